// The sky of a track: a small scene of its own (a dome or box, clouds, maybe
// a sun corona) that the type loads once and that every sky box object draws
// first through a sky camera of its own, turning with the race camera but
// never moving, without depth test or write, so the track is drawn over it.
// The sun corona is drawn on its own after the level, over the track.
#pragma once

#include "engine/core/NiRefObject.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectType.h"
#include "level/VoskWeakHandle.h"

#include <cstdint>

class CVoskGameObjectCorona;
class CVoskIniFile;
class CVoskIniSection;
class CVoskNiCamera;
class CVoskNiScene;
class NiMatrix3;
class NiRenderer;

class CVoskGameObjectSkyBoxType : public CVoskGameObjectType {
public:
    explicit CVoskGameObjectSkyBoxType(const VoskString& fileName = VoskString());
    ~CVoskGameObjectSkyBoxType() override;

    // Loads the sky scene; a file that cannot be loaded leaves no sky.
    void Initialize(const CVoskGameFrameContext& context) override;
    // Makes corona objects of the sky scene's root children that ask for one.
    void Finalize(const CVoskGameFrameContext& context) override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CVoskGameObjectSkyBoxType"; }

    // "Height", "Rotate", "Filename" (prefixed: "SkyBoxHeight", "SkyBoxRotate",
    // "SkyBoxFileName"); a missing key keeps the current value.
    void ReadSkyBoxSettings(const CVoskIniSection* section, bool prefixed);
    // The track ini's "SkyBox" section of the time of day: no suffix for 0,
    // "2" to "4" for 1 to 3.
    void ReadTrackSettings(const CVoskIniFile* trackIni, std::int32_t timeOfDay);
    // A new type with the track's settings, registered with the level; false
    // when the level already has a "SkyBox" type.
    static bool Register(CVoskGameLevel* level, const CVoskIniFile* trackIni, std::int32_t timeOfDay);

    // The next sky camera (a new default camera once the file's cameras are
    // used up), placed under a node of its own at the sky's height and turn.
    CVoskRCPtr<CVoskNiCamera> TakeSkyInstance();

    // What follows the last "\", then the last "/", then the last ":".
    static VoskString CutToLastComponent(const VoskString& name);

    CVoskNiScene* GetSkyScene() const { return m_spScene.Get(); }
    CVoskGameObjectCorona* GetSkyCorona() const;
    std::uint32_t GetInstancesHandedOut() const { return m_uiInstancesHandedOut; }
    float GetRotate() const { return m_fRotate; }
    float GetHeight() const { return m_fHeight; }
    const VoskString& GetFileName() const { return m_sFileName; }

private:
    float m_fRotate = 0.0f;
    float m_fHeight = 0.0f;
    VoskString m_sFileName;
    CVoskRCPtr<CVoskNiScene> m_spScene;
    CVoskWeakHandle<CVoskGameObject> m_kSkyCorona;
    std::uint32_t m_uiInstancesHandedOut = 0;
};

class CVoskGameObjectSkyBox : public CVoskGameObject {
public:
    CVoskGameObjectSkyBox(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskGameObjectSkyBox() override;

    // A sky box for one viewer, made by the level's "SkyBox" type and added
    // to the level; null without that type.
    static CVoskGameObjectSkyBox* Create(const CVoskGameFrameContext& context);

    void Update(const CVoskGameFrameContext&) override {}
    // Pass 0: draws the sky without its sun corona.
    void UpdatePass(const CVoskGameFrameContext& context, std::int32_t pass) override;
    // Pass 0: draws only the sun corona (after the level, over the track).
    void RenderSunCorona(const CVoskGameFrameContext& context, std::int32_t pass);
    void SetSkyRotation(const NiMatrix3& rotation);
    void SetSkyViewport(float left, float right, float top, float bottom);
    // The renderer the sky camera draws with; without one the application's.
    void SetSkyRenderer(NiRenderer* renderer);

    CVoskNiCamera* GetSkyCamera() const { return m_spCamera.Get(); }
    CVoskNiScene* GetSkyScene() const { return m_spScene.Get(); }

private:
    void TakeScene(CVoskGameObjectSkyBoxType* type);
    bool PrepareCamera(const CVoskGameFrameContext& context);

    CVoskRCPtr<CVoskNiScene> m_spScene;
    CVoskRCPtr<CVoskNiCamera> m_spCamera;
};
