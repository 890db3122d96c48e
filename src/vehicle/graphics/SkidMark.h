// Skid marks: dark, translucent ribbons left on the road behind skidding
// wheels. Each ribbon is a level object owning one growable strip of at most
// 128 vertices, grown pair by pair as the wheel moves, then faded out and
// recycled. The type "SkidMarkType" keeps the shared render state under one
// node, "SkidRoot", and a pool of 20 marks made once at level start; marks
// are never created or destroyed while the race runs.
#pragma once

#include "engine/core/NiPoint3.h"
#include "engine/geometry/TriStrip.h"
#include "engine/scene/NiNode.h"
#include "engine/texture/NiTexture.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskFadeTimer.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectType.h"

#include <cstdint>

class CVoskGameObjectSkidMarkType;
class CVoskNiTextureCache;
class CRayCastWheelInfo;
class CWheelInfo;

// How a wheel marks the road: what the mark type reads (texture, blend mode,
// width factor) and what the wheel's mark control reads (the rest).
struct SSkidMarkSurface {
    // The mark uses the texture below instead of the type's shared one.
    std::uint8_t m_ucOwnTexture = 0;
    NiTexture* m_pkTexture = nullptr;
    // The wheel counts as skidding whatever its skid intensity.
    std::uint8_t m_ucAlwaysMark = 0;
    // 1 only wheels 0 and 1, 2 only wheels 2 and 3, any other value all.
    std::int32_t m_iWheelSet = 0;
    // 0 alpha blending, 1 additive.
    std::int32_t m_iBlendMode = 0;
    // Fade-out time of a finished mark; negative means 15 s.
    float m_fFadeDuration = -1.0f;
    float m_fWidthFactor = 1.0f;
    // A wheel off the ground keeps its mark going.
    std::uint8_t m_ucMarksOffGround = 0;
};

class CVoskGameObjectSkidMark : public CVoskGameObject {
    friend class CVoskGameObjectSkidMarkType;

public:
    static constexpr float kDefaultFade = 15.0f;
    // Pairs are committed at most this often unless the ribbon bends.
    static constexpr float kCommitInterval = 0.025f;
    // A mark without a new point for this long ends.
    static constexpr float kEndAfter = 0.1f;

    CVoskGameObjectSkidMark(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskGameObjectSkidMark() override;

    // Ages the mark: ends it 0.1 s after its last point, then fades it out
    // and frees it.
    void Update(const CVoskGameFrameContext& context) override;
    // Draws the strip itself and always answers false (the node is not drawn
    // a second time).
    bool TestVisibility(NiAVObject* node, NiCamera* camera) override;

    // Whether the ribbon turns: a is the new right edge's length squared, b
    // the left one's, against the ribbon's width squared.
    static bool RibbonBends(float a, float b, float widthSquared);

    // Adds the wheel's current position; false when the mark is full or free.
    bool AddPoint(CWheelInfo* wheel, float time);
    // Deactivates the mark and hands it back to its type's free list.
    void Release();
    // Ends the ribbon softly (its end pair transparent) and fades it out over
    // the duration (negative: 15 s); a mark without triangles is freed.
    void Finish(float fadeDuration);

    bool IsReleased() const { return m_ucReleased != 0; }
    // Counts the times the mark was handed out: a holder that kept the
    // number of its turn can tell when the mark went to someone else.
    std::uint32_t GetUse() const { return m_uiUse; }
    bool HasTriangles() const { return m_spStrip && m_spStrip->GetActiveLength() >= 1; }
    bool IsFading() const { return m_kFade.m_fDuration != -1.0f; }
    CTriStrip* GetStrip() const { return m_spStrip; }
    NiNode* GetMarkNode() const { return m_spMarkNode; }
    std::int32_t GetVertexCount() const { return m_iVertexCount; }
    const VoskFadeTimer& GetFadeTimer() const { return m_kFade; }
    float GetTextureScale() const { return m_fTextureScale; }
    float GetWidth() const { return m_fWidth; }
    float GetRadius() const { return m_fRadius; }
    void SetWidth(float width) { m_fWidth = width; }
    void SetRadius(float radius) { m_fRadius = radius; }
    void SetWidthScale(float scale) { m_fWidthScale = scale; }
    void SetTextureScale(float scale) { m_fTextureScale = scale; }

private:
    // Back to an empty ribbon at the position (a recycled mark).
    void Reset(const NiPoint3& position);
    void Commit(const NiPoint3& p, std::int32_t count, float time);
    // The wheel as a ray-cast wheel, or null: the type test is made once per
    // wheel that feeds the mark, not at every point.
    CRayCastWheelInfo* RayCastWheelOf(CWheelInfo* wheel);
    // Multiplies the alpha of every drawn vertex.
    void ScaleAlpha(float factor);
    void MarkRootChanged();
    // The strip's bound grew: its world bound follows at the type's update.
    void MarkBoundChanged()
    {
        m_ucBoundChanged = 1;
        MarkRootChanged();
    }
    // The mark moved: the root's bound is gathered anew.
    void MarkMoved();

    NiPointer<CTriStrip> m_spStrip;
    NiPointer<NiNode> m_spMarkNode;
    std::int32_t m_iVertexCount = 0;
    VoskFadeTimer m_kFade{-1.0f, -1.0f, 1.0f, 1};
    VoskFadeTimer m_kCommit{kCommitInterval, -1.0f, 1.0f, 1};
    float m_fLastAddTime = -1.0f;
    float m_fFirstPointTime = -1.0f;
    std::uint8_t m_ucReleased = 0;
    NiPoint3 m_kLastCommitted = NiPoint3(0.0f, 0.0f, 0.0f);
    float m_fWidth = 3.0f;
    float m_fRadius = 4.0f;
    float m_fWidthScale = 1.0f;
    float m_fTextureScale = 1.0f;
    float m_fUDirection = 1.0f;
    std::uint32_t m_uiUse = 0;
    std::uint8_t m_ucBoundChanged = 0;
    // The last wheel that fed the mark and its ray-cast form (cleared when
    // the mark is handed out again).
    CWheelInfo* m_pkCastWheel = nullptr;
    CRayCastWheelInfo* m_pkRayCastWheel = nullptr;
    // Made by the skid-mark type, which is then its type.
    std::uint8_t m_ucPooled = 0;
};

class CVoskGameObjectSkidMarkType : public CVoskGameObjectType {
public:
    static constexpr std::uint32_t kMaxMarks = 20;

    CVoskGameObjectSkidMarkType();
    ~CVoskGameObjectSkidMarkType() override;

    const char* GetClassName() const override { return "CVoskGameObjectSkidMarkType"; }
    // The shared properties, the texture and the template strip.
    void Initialize(const CVoskGameFrameContext& context) override;
    // Hangs the root under the level's scene and makes the pool of marks.
    void Finalize(const CVoskGameFrameContext& context) override;
    // Brings the bounds of the marks that grew and of the root up to date,
    // once a frame.
    void Update(const CVoskGameFrameContext& context) override;
    CVoskGameObject* NewObject(const VoskString& name) override;

    // A free mark reset at the position and set up for the surface, or null
    // when every mark is in use.
    CVoskGameObjectSkidMark* ObtainSkidMark(const NiPoint3& position, const CVoskGameFrameContext& context,
                                            const SSkidMarkSurface& surface);
    // The same without touching the mark's properties.
    CVoskGameObjectSkidMark* ObtainSkidMark(const NiPoint3& position, const CVoskGameFrameContext& context);

    NiNode* GetRootNode() const { return m_spRoot; }
    CTriStrip* GetTemplateStrip() const { return m_spTemplate; }
    float GetTextureHeight() const { return m_fTextureHeight; }
    std::uint32_t GetFreeCount() const { return m_aFree.GetSize(); }
    std::uint32_t GetMarkCount() const { return m_aAll.GetSize(); }
    CVoskGameObjectSkidMark* GetMark(std::uint32_t i) const;
    void SetRootChanged() { m_ucRootChanged = 1; }
    void SetRootMoved() { m_ucRootMoved = 1; }

    // The level's "SkidMarkType", or null.
    static CVoskGameObjectSkidMarkType* FindIn(CVoskGameLevel* level);

private:
    friend class CVoskGameObjectSkidMark;

    CVoskGameObjectSkidMark* CreateMark(const NiPoint3& position, CVoskGameLevel* level);
    void PushFree(CVoskGameObjectSkidMark* mark);

    CVoskRCPtr<CVoskNiTextureCache> m_spTextureCache;
    std::uint8_t m_ucRootChanged = 1;
    // A mark moved: the root's bound is merged from all marks again (while
    // marks only grow their bounds are merged into it).
    std::uint8_t m_ucRootMoved = 1;
    NiPointer<NiNode> m_spRoot;
    NiPointer<CTriStrip> m_spTemplate;
    // The marks belong to the level; these only find them again.
    CVoskArray<CVoskGameObjectWeak> m_aFree;
    CVoskArray<CVoskGameObjectWeak> m_aAll;
    float m_fTextureHeight = 1.0f;
    // The shared texture, whose height may be known only once a renderer has
    // taken it: asked again when a mark is handed out.
    NiPointer<NiTexture> m_spTexture;
    std::uint8_t m_ucHeightKnown = 0;
};
