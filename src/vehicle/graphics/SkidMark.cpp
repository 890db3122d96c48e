// Skid marks and their pool (see SkidMark.h).
#include "vehicle/graphics/SkidMark.h"

#include "app/frame/AppDataPath.h"
#include "app/scene/VoskNiTextureCache.h"
#include "engine/core/NiFile.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiFadeProperty.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "engine/texture/NiTexture.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"
#include "vehicle/physics/WheelInfo.h"

#include <algorithm>
#include <cmath>

namespace {

// Points closer than this (horizontally, squared) to the last committed one
// are dropped: half the default tyre width.
constexpr float kSkidMinStepSquared = 2.25f;
// The ribbon lies this far above the tyre's lowest point.
constexpr float kSkidLift = 0.1f;
// u times the texture height stays within 0 .. this.
constexpr float kSkidMaxTexel = 2048.0f;
// The fade is visible only in its last 70 %.
constexpr float kSkidFadeVisible = 0.7f;

// Turns a vector into a unit vector, or the zero vector when its length is tiny or not a finite
// number. The test is written negated so that a NaN length fails it too. A zero result makes
// AddPoint collapse the new pair to one point rather than spread bad numbers through the strip.
NiPoint3 SkidUnitOrZero(const NiPoint3& v)
{
    const float length = v.Length();
    if (!(length >= 0.000001f) || !std::isfinite(length))
        return NiPoint3(0.0f, 0.0f, 0.0f);
    return v * (1.0f / length);
}

} // namespace

// ------------------------------------------------------------------ mark

CVoskGameObjectSkidMark::CVoskGameObjectSkidMark(const VoskString& name, CVoskGameObjectType* type)
    : CVoskGameObject(name, type)
{
}

CVoskGameObjectSkidMark::~CVoskGameObjectSkidMark() = default;

// The static cast holds only for marks that CreateMark made, and m_ucPooled is the sign of that. A
// mark built any other way skips the notice.
void CVoskGameObjectSkidMark::MarkRootChanged()
{
    if (CVoskGameObjectType* type = m_ucPooled ? GetType() : nullptr)
        static_cast<CVoskGameObjectSkidMarkType*>(type)->SetRootChanged();
}

// Merging can only enlarge the root's bound, so the place a recycled mark has left would stay
// inside it. Setting the moved flag makes the type's next Update gather the bound afresh instead.
void CVoskGameObjectSkidMark::MarkMoved()
{
    if (CVoskGameObjectType* type = m_ucPooled ? GetType() : nullptr)
        static_cast<CVoskGameObjectSkidMarkType*>(type)->SetRootMoved();
    MarkBoundChanged();
}

void CVoskGameObjectSkidMark::Reset(const NiPoint3& position)
{
    SetActive(true);
    // A holder that stored the earlier number now sees a different one and knows its mark has gone
    // to someone else.
    ++m_uiUse;
    m_spMarkNode->SetTranslate(position);
    m_ucReleased = 0;
    // A duration of -1 is what IsFading reads as "not fading", so Update goes back to waiting for
    // the last point.
    m_kFade = VoskFadeTimer{-1.0f, -1.0f, 1.0f, 1};
    m_kCommit = VoskFadeTimer{kCommitInterval, -1.0f, 1.0f, 1};
    auto* type = dynamic_cast<CVoskGameObjectSkidMarkType*>(GetType());
    // Fading scaled the vertex alphas in place, so colours must be restored from the template, but
    // only as far as the mark was used. An active length of 40 with 42 vertices restores 54. The
    // margin also covers a drawn pair that was never committed, which m_iVertexCount does not
    // include.
    const std::int32_t used = std::max(m_spStrip->GetActiveLength(), m_iVertexCount) + 12;
    if (type && type->GetTemplateStrip())
        CTriStrip::InitColorsAndUV(m_spStrip->GetPositions(), m_spStrip->GetColors(),
                                   m_spStrip->GetTextureCoords(), type->GetTemplateStrip(),
                                   std::min(used, CTriStrip::kCapacity));
    // Cleared only now, because the restore above takes its range from the old counts.
    m_iVertexCount = 0;
    m_spStrip->SetActiveLength(0);
    m_spStrip->MarkDataChanged();
    m_spMarkNode->UpdateDownward(-1.0f, true);
    MarkMoved();
    m_fWidth = 3.0f;
    m_fRadius = 4.0f;
    m_fLastAddTime = -1.0f;
    m_fFirstPointTime = -1.0f;
    m_fUDirection = 1.0f;
    // The cast cache compares addresses only, so it must not outlive the turn: another wheel could
    // later lie at the same address.
    m_pkCastWheel = nullptr;
    m_pkRayCastWheel = nullptr;
    MarkRootChanged();
    if (GetVizMgr())
        GetVizMgr()->NotifyObjectMoved(this);
}

// Parks the mark for reuse; nothing is destroyed. The early return keeps a second call from adding
// the mark to the free list again, and the flag set here is what ObtainSkidMark checks before
// handing the mark out.
void CVoskGameObjectSkidMark::Release()
{
    if (m_ucReleased)
        return;
    SetActive(false);
    m_ucReleased = 1;
    if (auto* type = dynamic_cast<CVoskGameObjectSkidMarkType*>(GetType()))
        type->PushFree(this);
}

// Works on the alphas as they stand, so successive calls multiply up. The caller must pass the
// ratio to the previous step, not the overall fade.
void CVoskGameObjectSkidMark::ScaleAlpha(float factor)
{
    // The active length counts triangles, and n triangles of a strip use n + 2 vertices. With no
    // triangles the committed vertex count serves instead.
    const std::int32_t drawn =
        std::min(m_spStrip->GetActiveLength() > 0 ? m_spStrip->GetActiveLength() + 2 : m_iVertexCount,
                 CTriStrip::kCapacity);
    // Whole colours times (1, 1, 1, factor): one vector product per vertex,
    // the colour itself unchanged.
    static_assert(sizeof(NiColorA) == 4 * sizeof(float));
    // The colours are walked as one flat float array, which the size check above permits; the
    // alpha of vertex i is element 4 * i + 3.
    float* c = &m_spStrip->GetColors()[0].r;
    const float k[4] = {1.0f, 1.0f, 1.0f, factor};
    // Four vertices a turn: the loop's own counting costs about what one
    // vertex's product does.
#pragma GCC unroll 4
    for (std::int32_t i = 0; i < drawn; ++i)
        for (int j = 0; j < 4; ++j)
            c[4 * i + j] *= k[j];
}

void CVoskGameObjectSkidMark::Finish(float fadeDuration)
{
    if (m_ucReleased)
        return;
    if (!HasTriangles()) {
        Release();
        return;
    }
    // The drawn end pair turns transparent: the ribbon ends softly.
    const std::int32_t end = m_spStrip->GetActiveLength();
    NiColorA* colors = m_spStrip->GetColors();
    // With an active length of 6 the drawn vertices are 0 to 7, so the end pair is 6 and 7. Since
    // fading only multiplies alphas, these two stay at zero until Reset restores them.
    colors[end].a = 0.0f;
    colors[end + 1].a = 0.0f;
    m_spStrip->MarkDataChanged();
    m_kFade = VoskFadeTimer{fadeDuration < 0.0f ? kDefaultFade : fadeDuration, -1.0f, 1.0f, 1};
}

// Runs in two phases. Until a fade is set it only watches the time since the last point and calls
// Finish when that grows too long; afterwards it steps the fade timer, scales the colours and at
// the end releases the mark.
void CVoskGameObjectSkidMark::Update(const CVoskGameFrameContext& context)
{
    if (m_ucReleased)
        return;
    const float t = context.m_fTime;
    if (!IsFading()) {
        // A last add time of -1 means no point has come yet; such a mark waits and is not ended
        // here.
        if (m_fLastAddTime == -1.0f || !(t - m_fLastAddTime > kEndAfter))
            return;
        Finish(kDefaultFade);
        return;
    }
    // Read before the timer advances, since the alpha step below is the ratio of the new fraction
    // to this one.
    const float before = m_kFade.m_fFraction;
    if (!UpdateFadeTimer(m_kFade, t)) {
        Release();
        return;
    }
    const float f = m_kFade.m_fFraction;
    if (f >= kSkidFadeVisible)
        return;
    // The steps multiply up to fraction / 0.7. Going from 0.75 to 0.63 gives 0.63 / 0.7 = 0.9;
    // going on to 0.315 gives 0.5, together 0.45, which is 0.315 / 0.7. The first step below the
    // threshold divides by 0.7 because nothing was scaled above it.
    float g = before <= kSkidFadeVisible ? (before > 0.0f ? f / before : 0.0f) : f / kSkidFadeVisible;
    // Near zero the ratio of two tiny fractions says little, so the fade is cut off and the mark
    // freed below.
    if (f < 0.01f || before < 0.01f)
        g = 0.0f;
    if (g < 0.01f) {
        Release();
        return;
    }
    // Only the colours change: the bounds stay.
    ScaleAlpha(g);
    m_spStrip->MarkDataChanged();
}

bool CVoskGameObjectSkidMark::TestVisibility(NiAVObject*, NiCamera* camera)
{
    if (m_ucReleased || !HasTriangles() || !camera || m_spStrip->GetWorldBound().m_fRadius < 1.0f)
        return false;
    // Culling the strip may change the camera's plane state, so it is saved here and put back
    // after the draw for whatever is tested next.
    const std::uint32_t planes = camera->GetPlaneState();
    const unsigned int active = camera->GetActivePlaneCount();
    m_spStrip->CullAndDraw(camera);
    camera->SetPlaneState(planes);
    camera->SetActivePlaneCount(active);
    return false;
}

// A failed cast is remembered as well, as null, so a wheel of another kind is not tested again
// while it keeps feeding the mark.
CRayCastWheelInfo* CVoskGameObjectSkidMark::RayCastWheelOf(CWheelInfo* wheel)
{
    if (wheel != m_pkCastWheel) {
        m_pkCastWheel = wheel;
        m_pkRayCastWheel = dynamic_cast<CRayCastWheelInfo*>(wheel);
    }
    return m_pkRayCastWheel;
}

// For a width of 3 the squared width is 9. Both edges below 7.2 never count as a bend; beyond that
// a difference over 2.25 does, or a ratio more than 10 % from 1. Squares of 10 and 9.5 pass as
// straight, 10 and 9 bend. The zero test on b also keeps the division from running on zero, as at
// zero width.
bool CVoskGameObjectSkidMark::RibbonBends(float a, float b, float w2)
{
    if (!(a >= 0.8f * w2 || b >= 0.8f * w2))
        return false;
    if (std::fabs(a - b) > 0.25f * w2)
        return true;
    // One side that did not move at all turns the ribbon about its end.
    if (b == 0.0f)
        return true;
    return std::fabs(a / b - 1.0f) > 0.1f;
}

// Makes the pair just written at index count permanent: the vertex count moves past it, so the
// next point appends instead of overwriting. The distance test, the travel direction and the
// commit interval all start again from here.
void CVoskGameObjectSkidMark::Commit(const NiPoint3& p, std::int32_t count, float time)
{
    m_kLastCommitted = p;
    m_kCommit = VoskFadeTimer{kCommitInterval, -1.0f, 1.0f, 1};
    // Called at once so that the new interval runs from this point's time, not from the next
    // point's.
    UpdateFadeTimer(m_kCommit, time);
    if (m_fFirstPointTime == -1.0f)
        m_fFirstPointTime = time;
    m_iVertexCount = count + 2;
    // count + 2 vertices make count triangles, so the very first pair, at count 0, draws nothing
    // yet.
    m_spStrip->SetActiveLength(count);
}

// Writes a left and right vertex pair at the committed end of the strip, then either commits it or
// leaves it provisional. A provisional pair is drawn, but the next point overwrites it, so the
// ribbon follows the wheel closely without using up vertices.
bool CVoskGameObjectSkidMark::AddPoint(CWheelInfo* wheel, float time)
{
    const std::int32_t count = m_iVertexCount;
    // Vertices come in pairs, so the last accepted count is 124; at 126 the mark is full and the
    // caller gets false.
    if (!wheel || count + 2 >= CTriStrip::kCapacity || m_ucReleased)
        return false;
    // Stamped before the distance test, so a wheel that skids almost on the spot still keeps its
    // mark from ending.
    m_fLastAddTime = time;
    const NiPoint3 p = wheel->GetPosition();
    NiPoint3* v = m_spStrip->GetPositions();

    NiPoint3 side;
    if (count < 2) {
        const NiMatrix3& r = wheel->GetRotation();
        // The first pair has no travel direction yet, so the wheel's own x axis gives the sideways
        // direction.
        side = r * NiPoint3(1.0f, 0.0f, 0.0f);
    } else {
        const NiPoint3 d = p - m_kLastCommitted;
        // Still true: the point is too near to be of use, but the mark can take more. Height is
        // left out of the distance.
        if (d.x * d.x + d.y * d.y <= kSkidMinStepSquared)
            return true;
        if (CRayCastWheelInfo* ray = RayCastWheelOf(wheel)) {
            // Square to the travel and lying in the ground plane: travel (0, 1, 0) with normal (0,
            // 0, 1) gives (1, 0, 0), the right side.
            side = SkidUnitOrZero(d.Cross(ray->GetGroundNormal()));
        } else {
            const NiPoint3 edge = v[count - 1] - v[count - 2];
            // Without a ground normal the previous pair's edge serves, stripped of its part along
            // the travel. The double cross product points the other way, hence the -1: edge (1, 0,
            // 0) and travel (0, 1, 0) give (-1, 0, 0), turned back to (1, 0, 0). This keeps left
            // and right from swapping.
            side = SkidUnitOrZero(edge.Cross(d).Cross(d)) * -1.0f;
        }
    }
    side = side * (m_fWidthScale * m_fWidth * 0.5f);
    // Strip positions are relative to the mark's node, which stays where the mark was handed out.
    NiPoint3 q = p - m_spMarkNode->GetTranslate();
    q.z -= m_fRadius - kSkidLift;
    // Odd vertices are the right edge, even ones the left; the texture steps and the bend test
    // below rely on this order.
    v[count + 1] = q + side;
    v[count] = q - side;

    if (count >= 2) {
        NiPoint2* uv = m_spStrip->GetTextureCoords();
        // Ten units of the right edge advance u by 1. The left edge takes the same step, so the
        // texture does not shear in bends.
        float du = std::sqrt((v[count + 1] - v[count - 1]).SqrLength()) / 10.0f * m_fUDirection;
        // Beyond the limit u runs backwards and the texture is mirrored. At a scale of 256 the
        // turn comes at u = 8, as 8 * 256 = 2048; below zero it turns forward again.
        const float next = (uv[count - 1].x + du) * m_fTextureScale;
        if (next >= kSkidMaxTexel || next < 0.0f) {
            m_fUDirection = -m_fUDirection;
            du = -du;
        }
        uv[count + 1].x = uv[count - 1].x + du;
        uv[count].x = uv[count - 2].x + du;
    }

    const float w = m_fWidth * m_fWidthScale;
    // Read before the strip's length changes, so that the comparison further down can tell whether
    // the bound did.
    const float bound = m_spStrip->GetBoundRadiusSquared();
    // The order of the tests matters. The first one holds for the opening pairs, where count - 1
    // and count - 2 would index before the array, so the bend test is not reached for them.
    if (m_spStrip->GetActiveLength() < 3 || !UpdateFadeTimer(m_kCommit, time) ||
        RibbonBends((v[count + 1] - v[count - 1]).SqrLength(), (v[count] - v[count - 2]).SqrLength(), w * w))
        Commit(p, count, time);
    else
        m_spStrip->SetActiveLength(count);
    m_spStrip->MarkDataChanged();
    // The world bounds follow once a frame at the type's update, before drawing.
    if (m_spStrip->GetBoundRadiusSquared() != bound)
        MarkBoundChanged();
    if (GetVizMgr())
        GetVizMgr()->NotifyObjectMoved(this);
    return true;
}

// ------------------------------------------------------------------ type

CVoskGameObjectSkidMarkType::CVoskGameObjectSkidMarkType() : CVoskGameObjectType(VoskString("SkidMarkType"))
{
    SetWantsUpdate(true);
}

// The scene holds the root as a child, so without detaching it would stay there after the type is
// gone.
CVoskGameObjectSkidMarkType::~CVoskGameObjectSkidMarkType()
{
    if (m_spRoot && m_spRoot->GetParent())
        m_spRoot->GetParent()->DetachChild(m_spRoot);
}

// Gives a bare mark without strip, node or pool flag; CreateMark adds those.
CVoskGameObject* CVoskGameObjectSkidMarkType::NewObject(const VoskString& name)
{
    return new CVoskGameObjectSkidMark(name, this);
}

CVoskGameObjectSkidMarkType* CVoskGameObjectSkidMarkType::FindIn(CVoskGameLevel* level)
{
    return level ? dynamic_cast<CVoskGameObjectSkidMarkType*>(level->FindType(VoskString("SkidMarkType")))
                 : nullptr;
}

// Null for an index past the end and also for a mark that no longer exists, since the list holds
// weak handles.
CVoskGameObjectSkidMark* CVoskGameObjectSkidMarkType::GetMark(std::uint32_t i) const
{
    return i < m_aAll.GetSize() ? static_cast<CVoskGameObjectSkidMark*>(m_aAll[i].Get()) : nullptr;
}

void CVoskGameObjectSkidMarkType::Initialize(const CVoskGameFrameContext& context)
{
    CVoskGameObjectType::Initialize(context);
    if (m_spTextureCache.IsNull())
        m_spTextureCache = new CVoskNiTextureCache("CVoskGameObjectSkidMarkType");

    auto* vertexColor = new NiVertexColorProperty;
    // The ribbon's look comes from its vertex colours and not from the lights, which is why
    // scaling their alpha is enough to fade it.
    vertexColor->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    vertexColor->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    auto* alpha = new NiAlphaProperty;
    alpha->SetAlphaBlending(true);
    alpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
    alpha->SetDestBlendMode(NiAlphaProperty::ALPHA_INVSRCALPHA);
    alpha->SetNoSorter(false);
    alpha->SetSortGroup(4);
    auto* texturing = new NiTexturingProperty;
    texturing->SetApplyMode(NiTexturingProperty::APPLY_DEFAULT);
    VoskString path;
    AppGetDataPath(path, VoskString("skidtexture.tga"), "bitmaps");
    // A data set without the texture draws plain translucent ribbons.
    NiTexture* texture =
        NiFileExists(path.GetChars()) == 0 ? m_spTextureCache->Load(path.GetChars()) : nullptr;
    texturing->SetBaseTexture(texture);
    texturing->SetBaseFilterMode(NiTexturingProperty::FILTER_BILERP);
    auto* zbuffer = new NiZBufferProperty;
    zbuffer->SetZBufferTest(true);
    // Solid things in front hide the ribbon, but it leaves no depth itself, so overlapping
    // translucent ribbons do not cut each other out.
    zbuffer->SetZBufferWrite(false);
    auto* fade = new NiFadeProperty;
    fade->SetFlags(static_cast<std::uint16_t>(fade->GetFlags() & ~0x3u));
    // Without the texture the height stays 1.0 (a texture scale of 0 would
    // keep u from ever turning).
    m_spTexture = texture;
    // A height of 0 is not taken over; ObtainSkidMark asks again later while m_ucHeightKnown is
    // unset.
    if (texture && texture->GetHeight() > 0) {
        m_fTextureHeight = float(texture->GetHeight());
        m_ucHeightKnown = 1;
    }

    m_spRoot = new NiNode;
    m_spRoot->SetName("SkidRoot");
    m_spRoot->AttachProperty(vertexColor);
    m_spRoot->AttachProperty(alpha);
    m_spRoot->AttachProperty(texturing);
    m_spRoot->AttachProperty(zbuffer);
    m_spRoot->AttachProperty(fade);
    m_spRoot->UpdatePropertyState();
    m_spRoot->UpdateDownward(-1.0f, true);
    m_spTemplate = new CTriStrip;
}

void CVoskGameObjectSkidMarkType::Finalize(const CVoskGameFrameContext& context)
{
    CVoskGameObjectType::Finalize(context);
    CVoskGameLevel* level = context.m_pkLevel ? context.m_pkLevel : GetLevel();
    if (!m_spRoot)
        Initialize(context);
    if (NiNode* scene = level ? level->GetSceneRoot() : nullptr) {
        scene->AttachChild(m_spRoot);
        m_spRoot->UpdatePropertyState();
        m_spRoot->Update(-1.0f, true);
    }
    // Ends when CreateMark answers null, at the limit of live marks or at once without a level.
    // Each mark is parked as Release would leave it; without the released flag ObtainSkidMark
    // would drop it from the list.
    while (CVoskGameObjectSkidMark* mark = CreateMark(NiPoint3(0.0f, 0.0f, 0.0f), level)) {
        mark->SetActive(false);
        mark->m_ucReleased = 1;
        m_aFree.Add(CVoskGameObjectWeak(mark));
    }
}

CVoskGameObjectSkidMark* CVoskGameObjectSkidMarkType::CreateMark(const NiPoint3& position,
                                                                 CVoskGameLevel* level)
{
    // The limit counts living marks: 23 made and 3 destroyed are 20, so no more. Marks destroyed
    // by the level thus make room for new ones.
    if (!level || !m_spRoot || GetInstanceCount() - GetDestroyedCount() >= kMaxMarks)
        return nullptr;
    NiPointer<CTriStrip> strip = new CTriStrip(m_spTemplate);
    auto* mark = static_cast<CVoskGameObjectSkidMark*>(
        NewObject(VoskString::Format("Skid%u", static_cast<unsigned>(GetInstanceCount()))));
    NiPointer<NiNode> node = new NiNode;
    node->SetName(mark->GetName().GetChars());
    node->AttachChild(strip);
    node->SetTranslate(position);
    mark->m_spStrip = strip;
    mark->m_spMarkNode = node;
    mark->SetNode(node, 1);
    mark->m_ucPooled = 1;
    ++mark->m_uiUse;
    mark->RegisterNode(node);
    m_spRoot->AttachChild(node);
    // Done after attaching to the root, so that the node picks up the root's shared properties.
    node->UpdatePropertyState();
    m_spRoot->Update(-1.0f, true);
    level->AddGameObject(mark);
    m_aAll.Add(CVoskGameObjectWeak(mark));
    return mark;
}

void CVoskGameObjectSkidMarkType::PushFree(CVoskGameObjectSkidMark* mark)
{
    m_aFree.Add(CVoskGameObjectWeak(mark));
}

// Takes the most recently freed mark first and drops entries whose mark is gone or no longer
// released. With the list empty a new mark is made only if the limit leaves room.
CVoskGameObjectSkidMark* CVoskGameObjectSkidMarkType::ObtainSkidMark(const NiPoint3& position,
                                                                     const CVoskGameFrameContext& context)
{
    while (!m_aFree.IsEmpty()) {
        auto* mark = static_cast<CVoskGameObjectSkidMark*>(m_aFree[m_aFree.GetSize() - 1].Get());
        m_aFree.RemoveAt(m_aFree.GetSize() - 1);
        // A mark the level took away early is not handed out again.
        if (mark && mark->m_ucReleased) {
            mark->Reset(position);
            return mark;
        }
    }
    return CreateMark(position, context.m_pkLevel ? context.m_pkLevel : GetLevel());
}

CVoskGameObjectSkidMark* CVoskGameObjectSkidMarkType::ObtainSkidMark(const NiPoint3& position,
                                                                     const CVoskGameFrameContext& context,
                                                                     const SSkidMarkSurface& surface)
{
    CVoskGameObjectSkidMark* mark = ObtainSkidMark(position, context);
    if (!mark)
        return nullptr;
    // Reset leaves the width and texture scales alone, so both are set on each hand-out; otherwise
    // a recycled mark would keep those of its last surface.
    mark->m_fWidthScale = surface.m_fWidthFactor;
    NiNode* node = mark->m_spMarkNode;
    if (!surface.m_ucOwnTexture) {
        if (!m_ucHeightKnown && m_spTexture && m_spTexture->GetHeight() > 0) {
            m_fTextureHeight = float(m_spTexture->GetHeight());
            m_ucHeightKnown = 1;
        }
        // The root's shared properties apply.
        const bool had = node->GetProperty(NiProperty::TEXTURING) || node->GetProperty(NiProperty::ALPHA);
        // A recycled mark may still carry its own properties from an earlier surface, and these
        // would override the shared ones. The property state is refreshed only if there was
        // something to remove.
        node->RemoveProperty(NiProperty::TEXTURING);
        node->RemoveProperty(NiProperty::ALPHA);
        mark->m_fTextureScale = m_fTextureHeight;
        if (had)
            node->UpdatePropertyState();
        return mark;
    }
    auto* texturing = static_cast<NiTexturingProperty*>(node->GetProperty(NiProperty::TEXTURING));
    if (!texturing) {
        texturing = new NiTexturingProperty;
        node->AttachProperty(texturing);
    }
    texturing->SetApplyMode(NiTexturingProperty::APPLY_DEFAULT);
    texturing->SetBaseTexture(surface.m_pkTexture);
    texturing->SetBaseFilterMode(NiTexturingProperty::FILTER_BILERP);
    mark->m_fTextureScale = surface.m_pkTexture ? float(surface.m_pkTexture->GetHeight()) : -1.0f;
    auto* alpha = static_cast<NiAlphaProperty*>(node->GetProperty(NiProperty::ALPHA));
    if (!alpha) {
        alpha = new NiAlphaProperty;
        node->AttachProperty(alpha);
    }
    alpha->SetAlphaBlending(true);
    alpha->SetAlphaTesting(false);
    alpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
    alpha->SetDestBlendMode(surface.m_iBlendMode == 1 ? NiAlphaProperty::ALPHA_ONE
                                                      : NiAlphaProperty::ALPHA_INVSRCALPHA);
    node->UpdatePropertyState();
    return mark;
}

void CVoskGameObjectSkidMarkType::Update(const CVoskGameFrameContext& context)
{
    CVoskGameObjectType::Update(context);
    if (!m_ucRootChanged || !m_spRoot)
        return;
    // The marks' nodes never move while they grow or fade: only the bounds
    // of the strips that grew change, and with them the root's.
    NiBound root = m_spRoot->GetWorldBound();
    for (const CVoskGameObjectWeak& handle : m_aAll) {
        auto* mark = static_cast<CVoskGameObjectSkidMark*>(handle.Get());
        if (!mark || !mark->m_ucBoundChanged)
            continue;
        // Inner bounds come first: the node's bound is built from the strip's, and the root's from
        // the node's.
        mark->m_spStrip->UpdateWorldBound();
        mark->m_spMarkNode->UpdateWorldBound();
        mark->m_ucBoundChanged = 0;
        if (!m_ucRootMoved)
            root.Merge(mark->m_spMarkNode->GetWorldBound());
    }
    if (m_ucRootMoved)
        m_spRoot->UpdateWorldBound();
    else
        m_spRoot->SetWorldBound(root);
    m_ucRootChanged = 0;
    m_ucRootMoved = 0;
}
