// The corona node: the glare sprite of one light source. It draws nothing
// while the scene is drawn; when the engine reaches it (its bound in view) it
// claims a corona instance of the level's lighting manager for the drawing
// camera. After the scene the manager runs each claimed instance twice: a
// visibility update (hidden test, fading; an instance whose corona was not
// drawn this frame goes back to the pool) and a draw of the sprite as a
// screen polygon whose size, opacity and turn follow distance and view angle.
#pragma once

#include "engine/core/NiColor.h"
#include "engine/core/NiPoint3.h"
#include "engine/core/NiRefObject.h"
#include "engine/scene/NiAVObject.h"
#include "foundation/VoskObject.h"
#include "level/VoskWeakHandle.h"

#include <cstdint>

class CVoskNiCorona;
class CVoskNiOverlayFrame;
class CVoskNiRuntimeLightingManager;
class NiCamera;
class NiNode;
class NiPropertyState;
class NiScreenPolygon;
class NiTexture;
class NiTexturingProperty;

// One drawing of a corona for one camera; the manager owns 32 of them.
class CVoskNiCoronaInstance : public CVoskObjectNoCopy {
public:
    enum State : std::int32_t {
        STATE_FREE = 0,
        STATE_FADING_IN = 1,
        STATE_ON = 2,
        STATE_FADING_OUT = 3,
    };

    explicit CVoskNiCoronaInstance(CVoskNiRuntimeLightingManager* manager);
    ~CVoskNiCoronaInstance();

    // Serves the corona for the camera from now on, fading in.
    void Claim(CVoskNiCorona* corona, NiCamera* camera, std::uint32_t stamp);
    // Back to the pool: out of its corona's slot, corona and camera let go.
    void Free();
    // Hidden test and fade step; frees an instance whose corona was not
    // drawn in the manager's current frame.
    void UpdateVisibility(float delta);
    // Places, colours and draws the sprite: into the shared draw when it
    // serves this instance's camera, else through the sprite's own camera.
    void Draw(CVoskNiOverlayFrame* frame = nullptr);

    bool IsFree() const { return m_iState == STATE_FREE; }
    // True when this frame's visibility update will run the hidden-point
    // probe (claimed, drawn in the frame, switched on, "RayCast").
    bool WillProbe(std::uint32_t frame) const;
    CVoskNiCorona* GetCorona() const;
    NiCamera* GetCamera() const { return m_spCamera; }
    NiScreenPolygon* GetSprite() const { return m_spSprite; }
    std::int32_t GetState() const { return m_iState; }
    float GetIntensity() const { return m_fIntensity; }
    bool IsVisible() const { return m_ucVisible != 0; }

    std::uint32_t m_uiStamp = 0;
    float m_fSize = 0.01f;
    float m_fOpacity = 1.0f;
    float m_fAngle = 0.0f;

private:
    CVoskNiRuntimeLightingManager* m_pkManager;
    NiPointer<CVoskNiCorona> m_spCorona;
    NiPointer<NiCamera> m_spCamera;
    float m_fIntensity = 0.0f;
    std::int32_t m_iState = STATE_FREE;
    NiPointer<NiCamera> m_spSpriteCamera;
    NiPointer<NiScreenPolygon> m_spSprite;
    std::uint8_t m_ucVisible = 0;
    NiPointer<NiTexturingProperty> m_spSpriteTexturing;
};

class CVoskNiCorona : public NiAVObject {
public:
    NiDeclareTypeRecord

        static constexpr std::uint32_t kSlotCount = 4;

    enum VisibilityTest : std::int32_t {
        TEST_ALWAYS = 0,
        TEST_ZBUFFER = 1,
        TEST_RAYCAST = 2,
    };
    enum InfluenceSource : std::int32_t {
        SOURCE_DISTANCE = 0,
        SOURCE_VIEW_ANGLE = 1,
    };
    enum InfluenceTarget : std::int32_t {
        TARGET_SIZE = 0,
        TARGET_OPACITY = 1,
        TARGET_ANGLE = 2,
    };
    // Rows of the curve table, each (quadratic, linear, constant).
    enum CurveRow : std::uint32_t {
        VIEW_ON_SIZE = 0,
        VIEW_ON_ANGLE,
        VIEW_ON_OPACITY,
        DISTANCE_ON_SIZE,
        DISTANCE_ON_ANGLE,
        DISTANCE_ON_OPACITY,
        CURVE_ROWS,
    };

    // Attaches itself to the parent (when given); the texture is a name of
    // the "Bitmaps" kind, loaded through the manager's texture cache.
    CVoskNiCorona(NiNode* parent, const char* textureName, CVoskNiRuntimeLightingManager* manager);
    ~CVoskNiCorona() override;

    void SetPropertyState(NiPropertyState* state) override;
    NiPropertyState* GetPropertyState() const override { return m_spPropertyState; }
    void Draw(NiCamera* camera) override;
    void UpdateWorldBound() override;

    void SetVisibilityTest(std::int32_t mode) { m_iVisibilityTest = mode; }
    std::int32_t GetVisibilityTest() const { return m_iVisibilityTest; }
    // Other sources or targets change nothing.
    void SetInfluence(std::int32_t source, std::int32_t target, float quadratic, float linear,
                      float constant);
    const float* GetCurve(std::uint32_t row) const { return m_aafCurves[row]; }
    // Local translation, then an update at time 0.
    void SetTranslation(const NiPoint3& translation);
    // Empties the slot that holds the instance.
    void RemoveInstance(CVoskNiCoronaInstance* instance);
    CVoskNiCoronaInstance* GetInstance(std::uint32_t slot) const
    {
        return slot < kSlotCount ? m_apInstances[slot] : nullptr;
    }
    CVoskNiRuntimeLightingManager* GetManager() const { return m_kManager.Get(); }
    NiTexture* GetTexture() const { return m_spTexture; }

    // The main settings' [Optimize] "CoronaRayCastAllowed" and
    // "CoronaVisibilityPercentage", read once per process (adding missing
    // keys); tests set them directly.
    static bool IsRayCastAllowed();
    static float GetVisibilityPercentage();
    static void SetRayCastSettings(bool allowed, float percentage);
    static void ForgetRayCastSettings();
    // The decision of the hidden-point test ("RayCast") for this frame, for
    // the instance that asks (null: a probe made now).
    bool DecideRayCastVisibility(NiCamera* camera, const CVoskNiCoronaInstance* instance = nullptr);

    // Written directly by their users.
    NiPoint3 m_kDirection = NiPoint3(0.0f, 0.0f, 0.0f);
    NiColor m_kColor = NiColor(1.0f, 1.0f, 1.0f);
    std::uint8_t m_ucShare = 0;
    float m_fMaxRange = 0.0f;
    float m_fMinSize = 0.0f;
    float m_fMinOpacity = 0.0f;
    float m_fFadeInSpeed = 1000.0f;
    float m_fFadeOutSpeed = 1000.0f;
    std::uint8_t m_ucSwitchedOn = 1;
    float m_fDepthBias = 0.1f;

private:
    friend class CVoskNiCoronaInstance;
    static void ReadRayCastSettings();

    CVoskNiCoronaInstance* m_apInstances[kSlotCount] = {};
    CVoskWeakHandle<CVoskNiRuntimeLightingManager> m_kManager;
    std::int32_t m_iVisibilityTest = TEST_ALWAYS;
    float m_aafCurves[CURVE_ROWS][3] = {
        {0.0f, 0.0f, 0.0f},  {0.0f, 0.0f, 0.0f},   {0.0f, 0.0f, 0.0f},
        {0.0f, 0.0f, 0.09f}, {0.0f, 0.005f, 0.0f}, {0.0f, 0.0f, 0.8f},
    };
    NiPointer<NiTexture> m_spTexture;
    NiPointer<NiPropertyState> m_spPropertyState;
};
