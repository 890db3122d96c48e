// Bolt effect (see EffectBolt.h).
#include "effects/EffectBolt.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "foundation/VoskCompare.h"
#include "level/VoskGameLevel.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Draws a flickering ray between two scene nodes as ribbons of triangle strips. Setup has to run
// first: it reads the settings, finds the source, target and material nodes and registers the
// source. TestVisibility then drives the work at each new frame time: it brings the ray and the
// jitter axis into the source's space, UpdatePoints moves the chain of points, and UpdateSkins
// writes them out as vertices, building geometry on first use. Skin 0 follows the points directly,
// while a later skin copies the one before it at its own frequency.
bool SameNoCase(const VoskString& a, const char* b)
{
    return VoskCompareCounted(a.GetChars(), a.GetLength(), b, static_cast<int>(std::strlen(b)), 0) == 0;
}

// The unit vector, or zero for one shorter than the limit.
inline NiPoint3 Normalised(const NiPoint3& v, float limit = 1e-6f)
{
    const float length = std::sqrt(v.SqrLength());
    // The negated test also sends a NaN length to zero. A segment without length thus gets a zero
    // offset in BuildRibbon, and the ribbon narrows to a point there.
    if (!(length > limit))
        return NiPoint3(0.0f, 0.0f, 0.0f);
    return v * (1.0f / length);
}

constexpr float kJointShift = 0.7f;
const NiColorA kVertexColour(1.0f, 0.5f, 0.5f, 1.0f);

} // namespace

// Takes one number from the global generator as a seed, so later jitter leaves the global sequence
// alone.
CEffectBolt::CEffectBolt(const VoskString& name, CVoskGameObjectType* type)
    : CEffect(name, type), m_kRandom(static_cast<std::uint32_t>(VoskRandomGlobal().Next()))
{
}

CEffectBolt::~CEffectBolt() = default;

// The current settings serve as defaults, so a missing key keeps its value; AmplitudeVectorSpace
// differs and falls back to BS. The section may be null.
void CEffectBolt::ReadSettings(const CVoskIniSection* section)
{
    SSettings& s = m_kSettings;
    s.m_ucAdjustJointLength =
        CVoskIniSection::QueryBool(section, "AdjustJointLength", s.m_ucAdjustJointLength != 0) ? 1 : 0;
    s.m_fAmplitude1 = CVoskIniSection::QueryFloat(section, "Amplitude1", s.m_fAmplitude1);
    s.m_fAmplitude2 = CVoskIniSection::QueryFloat(section, "Amplitude2", s.m_fAmplitude2);
    // Keys ending in "Meters" are metres: ten scene units each.
    s.m_fCullDistance =
        CVoskIniSection::QueryFloat(section, "CullDistanceMeters", s.m_fCullDistance * 0.1f) * 10.0f;
    // A text that is none of the three, such as a misspelt one, selects camera space.
    const VoskString space = CVoskIniSection::QueryString(section, "AmplitudeVectorSpace", "BS");
    if (SameNoCase(space, "BS"))
        s.m_iAmplitudeSpace = SPACE_BOLT;
    else if (SameNoCase(space, "WS"))
        s.m_iAmplitudeSpace = SPACE_WORLD;
    else if (SameNoCase(space, "OS"))
        s.m_iAmplitudeSpace = SPACE_OBJECT;
    else
        s.m_iAmplitudeSpace = SPACE_CAMERA;
    if (const CVoskIniEntry* vector = section ? section->FindEntry("AmplitudeVector") : nullptr)
        if (vector->GetListCount() == 3) {
            // Normalising leaves the size of the jitter to Amplitude1 alone. A list that has not
            // exactly three numbers keeps the earlier vector.
            const NiPoint3 v(vector->GetListFloat(0), vector->GetListFloat(1), vector->GetListFloat(2));
            s.m_kAmplitudeVector = Normalised(v);
        }
    s.m_fFrequency = CVoskIniSection::QueryFloat(section, "Frequency", s.m_fFrequency);
    s.m_iNrPoints = CVoskIniSection::QueryInt(section, "NrPoints", s.m_iNrPoints);
    s.m_iNrSkins = CVoskIniSection::QueryInt(section, "NrSkins", s.m_iNrSkins);
    s.m_ucSingleStrip = CVoskIniSection::QueryBool(section, "SingleStrip", s.m_ucSingleStrip != 0) ? 1 : 0;
    s.m_ucSmoothMovement =
        CVoskIniSection::QueryBool(section, "SmoothMovement", s.m_ucSmoothMovement != 0) ? 1 : 0;
    s.m_fWidth = CVoskIniSection::QueryFloat(section, "Width", s.m_fWidth);
    // A ray needs its two ends; the counts stay within what one strip indexes.
    if (s.m_iNrPoints < kMinPoints)
        s.m_iNrPoints = kMinPoints;
    // At 4096 points, separate quads need 4 x 4095 = 16380 vertices, which 16-bit indices can
    // address; BuildSkinGeometry casts without a further check.
    if (s.m_iNrPoints > kMaxPoints)
        s.m_iNrPoints = kMaxPoints;
    if (s.m_iNrSkins < 0)
        s.m_iNrSkins = 0;
    if (s.m_iNrSkins > kMaxSkins)
        s.m_iNrSkins = kMaxSkins;
}

// Settings come first because the skin loop needs their count and base frequency. A target or
// source that is not found stays null, and TestVisibility then keeps the ray hidden.
void CEffectBolt::Setup(NiAVObject* node, CVoskIniFile* ini)
{
    ReadSettings(ini ? ini->GetSection("BOLT") : nullptr);
    if (node) {
        const VoskString target = GetNodeProperty(node, "Effect", "TargetName", "");
        if (!target.IsEmpty()) {
            m_spTarget = FindReferencedNode(node, target);
            if (m_spTarget)
                ApplyChildrenAction(m_spTarget, false);
        }
        const VoskString source = GetNodeProperty(node, "Effect", "SourceName", "");
        if (source.IsEmpty()) {
            m_spSource = node;
        } else {
            m_spSource = FindReferencedNode(node, source);
            if (m_spSource)
                ApplyChildrenAction(m_spSource, false);
        }
    }
    for (std::int32_t i = 0; i < m_kSettings.m_iNrSkins; ++i) {
        SSkin skin;
        char section[32];
        std::snprintf(section, sizeof(section), "BoltSkin%d", static_cast<int>(i));
        const CVoskIniSection* settings = ini ? ini->FindSection(section) : nullptr;
        // Later skins default to slower copying: a base of 20 gives 20, 10 and 6.67, so skins 1
        // and 2 copy about every 0.1 and 0.15 seconds. Skin 0 is rebuilt directly and does not use
        // its value.
        skin.m_fFrequency = CVoskIniSection::QueryFloat(settings, "Frequency",
                                                        m_kSettings.m_fFrequency / static_cast<float>(i + 1));
        char material[32];
        std::snprintf(material, sizeof(material), "BoltMaterial%d", static_cast<int>(i));
        // A key set to empty text skips the search, and the skin then gets the emissive vertex
        // colours of BuildSkinGeometry.
        skin.m_sMaterialName = CVoskIniSection::QueryString(settings, "CloneMaterialFrom", material);
        if (!skin.m_sMaterialName.IsEmpty() && node) {
            skin.m_spMaterial = FindReferencedNode(node, skin.m_sMaterialName);
            if (skin.m_spMaterial)
                ApplyChildrenAction(skin.m_spMaterial, false);
        }
        m_aSkins.Add(skin);
    }
    if (m_spSource)
        RegisterNode(m_spSource);
}

// A single strip has two vertices per point, separate quads four per segment: ten points give 20
// or 36. BuildRibbon writes exactly this many, so its output must have room for them.
std::uint32_t CEffectBolt::GetSkinVertexCount() const
{
    const std::uint32_t n = static_cast<std::uint32_t>(m_kSettings.m_iNrPoints);
    return m_kSettings.m_ucSingleStrip ? 2 * n : 4 * (n - 1);
}

// Clearing flags and timers restarts the afterglow: when the ray returns, skin 1 waits a full
// period after skin 0, then skin 2 after skin 1.
void CEffectBolt::HideSkins()
{
    for (SSkin& skin : m_aSkins) {
        if (skin.m_spGeometry)
            skin.m_spGeometry->SetAppCulled(true);
        skin.m_ucShown = 0;
        skin.m_fCopyTimer = 0.0f;
    }
}

// Serves as a hook for drawing, not as a test: each path returns true, so the node itself is not
// rejected here.
bool CEffectBolt::TestVisibility(NiAVObject* node, NiCamera* camera)
{
    if (!IsEnabled() || !m_spTarget || !m_spSource || !camera) {
        HideSkins();
        return true;
    }
    const NiAVObject* drawn = node ? node : static_cast<NiAVObject*>(m_spSource);
    const NiPoint3 fromCamera = drawn->GetWorldBound().m_kCenter - camera->GetWorldLocation();
    if (fromCamera.SqrLength() > m_kSettings.m_fCullDistance * m_kSettings.m_fCullDistance) {
        HideSkins();
        return true;
    }
    const CVoskGameFrameContext& frame = GetLevelFrame();
    if (frame.m_fTime == m_fLastFrameTime && camera == m_pkLastCamera)
        return true;

    // The source node's space.
    const NiMatrix3 toSource = m_spSource->GetWorldRotate().Transposed();
    const NiPoint3 worldBolt = m_spTarget->GetWorldTranslate() - m_spSource->GetWorldTranslate();
    // The transpose of a rotation is its inverse, so toSource takes world directions into the
    // space of the source, whose child the ribbon becomes.
    const NiPoint3 along = toSource * worldBolt;
    const NiPoint3 view = Normalised(camera->GetWorldDirection());
    NiPoint3 axis;
    switch (m_kSettings.m_iAmplitudeSpace) {
    case SPACE_BOLT:
        // Perpendicular to both ray and view, so the jitter shows at full size on screen. A ray
        // pointing along the view gives a zero axis and no sideways movement.
        axis = toSource * Normalised(worldBolt.Cross(view));
        break;
    case SPACE_OBJECT:
        axis = m_kSettings.m_kAmplitudeVector;
        break;
    case SPACE_WORLD:
        axis = toSource * m_kSettings.m_kAmplitudeVector;
        break;
    default:
        // From camera space to world, then into the source's space.
        axis = toSource * (camera->GetWorldRotate() * m_kSettings.m_kAmplitudeVector);
        break;
    }

    const std::uint32_t n = static_cast<std::uint32_t>(m_kSettings.m_iNrPoints);
    // The chain is made on the first drawn frame, when the ray is known. Ten points start at 0,
    // 1/9, 2/9 and so on; alternating directions send neighbours to opposite sides.
    if (m_aPositions.IsEmpty()) {
        const float last = static_cast<float>(n - 1);
        for (std::uint32_t i = 0; i < n; ++i) {
            SPoint point;
            point.m_fAlong = static_cast<float>(i);
            point.m_ucUp = (i % 2) == 0 ? 1 : 0;
            m_aCurrent.Add(point);
            m_aTargets.Add(point);
            m_aPositions.Add(along * (static_cast<float>(i) / last));
        }
    }
    // A second camera in the same frame gets past the check above but must not add the frame's
    // delta to the jitter and copy timers again.
    if (frame.m_fTime != m_fLastFrameTime) {
        // Points go before skins, because skin 0 is built from the positions written here.
        UpdatePoints(frame.m_fDelta, axis, along);
        UpdateSkins(frame.m_fDelta, toSource * view);
    }
    m_fLastFrameTime = frame.m_fTime;
    m_pkLastCamera = camera;
    return true;
}

// Targets jump at the jitter frequency, while the current points approach them on each call;
// smooth movement fills the time between jumps that way. Needs two points or more, which
// ReadSettings ensures.
void CEffectBolt::UpdatePoints(float dt, const NiPoint3& axis, const NiPoint3& along)
{
    const std::uint32_t n = m_aPositions.GetSize();
    const SSettings& s = m_kSettings;
    m_fJitterTimer += dt;
    // Frequency 20 fires after more than 0.05 seconds. The timer restarts at zero, so a long frame
    // causes one jump, not several.
    if (m_fJitterTimer > 1.0f / s.m_fFrequency) {
        m_fJitterTimer = 0.0f;
        for (std::uint32_t i = 1; i + 1 < n; ++i) {
            SPoint& target = m_aTargets[i];
            // Measured afresh from the index, so a point cannot drift along the ray: with
            // Amplitude2 at 0.5, point 3 lands between 2.5 and 3.5 segments.
            target.m_fAlong = static_cast<float>(i) - s.m_fAmplitude2 + 2.0f * s.m_fAmplitude2 * Uniform();
            // About one step in three is large, from half of Amplitude1 up to nearly all of it;
            // the others stay below a fifth.
            const bool big = m_kRandom.Next() % 3 == 1;
            const float step =
                big ? s.m_fAmplitude1 * (0.5f + 0.5f * Uniform()) : s.m_fAmplitude1 * 0.2f * Uniform();
            if (target.m_ucUp) {
                target.m_fSideways += step;
                // The walk turns only after passing the limit: with amplitude 1, 0.9 plus a step
                // of 0.6 stands at 1.5 until the next step leads back.
                if (target.m_fSideways > s.m_fAmplitude1)
                    target.m_ucUp = 0;
            } else {
                target.m_fSideways -= step;
                if (target.m_fSideways < -s.m_fAmplitude1)
                    target.m_ucUp = 1;
            }
        }
    }
    float blend = 1.0f;
    if (s.m_ucSmoothMovement) {
        // The share of the remaining gap covered now: 0.01 seconds at frequency 20 gives 0.2. The
        // cap at 1 keeps a long frame from overshooting the target.
        blend = dt * s.m_fFrequency;
        blend = blend > 1.0f ? 1.0f : (blend > 0.0f ? blend : 0.0f); // also a number that is none
    }
    // The ends follow the nodes, the inner points their jitter.
    const float segments = static_cast<float>(n - 1);
    m_aPositions[0] = NiPoint3(0.0f, 0.0f, 0.0f);
    m_aPositions[n - 1] = along;
    for (std::uint32_t i = 1; i + 1 < n; ++i) {
        SPoint& current = m_aCurrent[i];
        const SPoint& target = m_aTargets[i];
        current.m_fSideways += (target.m_fSideways - current.m_fSideways) * blend;
        current.m_fAlong += (target.m_fAlong - current.m_fAlong) * blend;
        current.m_ucUp = target.m_ucUp;
        // Sideways counts in scene units along the axis, but the other part is a share of the ray:
        // 3.2 of 9 segments lies at about 0.36 of its length.
        m_aPositions[i] = axis * current.m_fSideways + along * (current.m_fAlong / segments);
    }
}

// Offsets each point at right angles to segment and view, which turns the flat side to the viewer.
// The offset goes both ways, so a Width of 1 gives a ribbon 2 units across.
void CEffectBolt::BuildRibbon(const NiPoint3& view, NiPoint3* out) const
{
    const std::uint32_t n = m_aPositions.GetSize();
    const NiPoint3* positions = m_aPositions.GetData();
    const float width = m_kSettings.m_fWidth;
    if (m_kSettings.m_ucSingleStrip) {
        NiPoint3 previous(0.0f, 0.0f, 0.0f);
        for (std::uint32_t i = 0; i < n; ++i) {
            const bool last = i + 1 == n;
            // The last point has no segment after it and takes the direction of the one before.
            const NiPoint3 d = last ? Normalised(positions[i] - positions[i - 1])
                                    : Normalised(positions[i + 1] - positions[i]);
            const NiPoint3 offset = Normalised(d.Cross(view)) * width;
            NiPoint3 s = offset;
            // Averaging the offsets of both segments gives an inner joint one shared edge, so the
            // strip does not tear at a turn.
            if (i > 0 && !last)
                s = (previous + offset) * 0.5f;
            previous = offset;
            out[2 * i] = positions[i] + s;
            out[2 * i + 1] = positions[i] - s;
        }
        return;
    }
    NiPoint3 previousDirection(0.0f, 0.0f, 0.0f);
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
        const NiPoint3& start = positions[i];
        const NiPoint3& end = positions[i + 1];
        const NiPoint3 d = Normalised(end - start);
        const NiPoint3 s = Normalised(d.Cross(view)) * width;
        NiPoint3 shift(0.0f, 0.0f, 0.0f);
        // Grows with the turn: straight on gives no shift, 60 degrees gives 0.7 x 0.5 = 0.35 and a
        // right angle the full 0.7. The first quad has no joint before it.
        if (m_kSettings.m_ucAdjustJointLength && i > 0)
            shift = d * (kJointShift * (1.0f - std::fabs(d.Dot(previousDirection))));
        // The start of a quad after a joint reaches back over the gap the
        // turn opens.
        out[4 * i] = start + s - shift;
        out[4 * i + 1] = start - s - shift;
        out[4 * i + 2] = end + s;
        out[4 * i + 3] = end - s;
        previousDirection = d;
    }
}

// Runs once per skin; later frames overwrite the vertices in place, so the counts chosen here stay
// fixed. The arrays pass to the NiTriStrips and are not freed here.
void CEffectBolt::BuildSkinGeometry(SSkin& skin, std::uint32_t index, const NiPoint3& view)
{
    NiNode* source = NiDynamicCast<NiNode>(static_cast<NiAVObject*>(m_spSource));
    const std::uint32_t count = GetSkinVertexCount();
    const std::uint32_t n = m_aPositions.GetSize();
    auto* positions = new NiPoint3[count];
    auto* colours = new NiColorA[count];
    auto* uvs = new NiPoint2[count];
    for (std::uint32_t v = 0; v < count; ++v) {
        colours[v] = kVertexColour;
        // Even vertices lie on one edge of the ribbon and odd ones on the other, so the texture
        // runs across its width.
        uvs[v] = NiPoint2((v % 2) == 0 ? 0.0f : 1.0f, 0.0f);
    }
    BuildRibbon(view, positions);
    const bool single = m_kSettings.m_ucSingleStrip != 0;
    const std::uint16_t strips = static_cast<std::uint16_t>(single ? 1 : n - 1);
    auto* lengths = new std::uint16_t[strips];
    auto* lists = new std::uint16_t[count];
    for (std::uint32_t v = 0; v < count; ++v)
        lists[v] = static_cast<std::uint16_t>(v);
    for (std::uint16_t i = 0; i < strips; ++i)
        lengths[i] = static_cast<std::uint16_t>(single ? count : 4);
    // A strip has two triangles fewer than vertices: ten points give 20 - 2 = 18 in one strip, or
    // 2 x 9 = 18 over nine strips.
    const std::uint16_t triangles = static_cast<std::uint16_t>(single ? count - 2 : 2 * (n - 1));
    skin.m_spGeometry = new NiTriStrips(static_cast<std::uint16_t>(count), positions, nullptr, colours, uvs,
                                        triangles, strips, lengths, lists);
    NiTriStrips* geometry = skin.m_spGeometry;
    geometry->SetCollisionSwitch(geometry->GetCollisionSwitch() | NiAVObject::SWITCH_CLASSIFY_BOUND);
    if (NiNode* material = NiDynamicCast<NiNode>(static_cast<NiAVObject*>(skin.m_spMaterial))) {
        // The properties of the direct children are attached as they are, shared with the material
        // node and not cloned.
        for (unsigned int c = 0; c < material->GetArrayCount(); ++c)
            if (NiAVObject* child = material->GetAt(c)) {
                const NiAVObject::PropertyList& properties = child->GetPropertyList();
                for (NiTListIterator pos = properties.GetHeadPos(); pos;)
                    if (NiProperty* property = properties.GetNext(pos))
                        geometry->AttachProperty(property);
            }
    } else {
        NiPointer<NiVertexColorProperty> colour = new NiVertexColorProperty;
        colour->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
        colour->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
        geometry->AttachProperty(colour);
    }
    NiPointer<NiZBufferProperty> depth = new NiZBufferProperty;
    depth->SetZBufferTest(true);
    // With the test on and writing off, nearer scenery covers the ray, but overlapping skins and
    // quads do not hide each other through depth.
    depth->SetZBufferWrite(false);
    geometry->AttachProperty(depth);
    // Later skins stay culled until UpdateSkins has copied a first shape into them.
    geometry->SetAppCulled(index != 0);
    skin.m_ucShown = index == 0 ? 1 : 0;
    if (source) {
        source->AttachChild(geometry);
        geometry->UpdatePropertyState();
        geometry->UpdateEffectState();
    }
}

void CEffectBolt::UpdateSkins(float dt, const NiPoint3& view)
{
    const std::uint32_t n = m_aPositions.GetSize();
    const std::uint32_t count = GetSkinVertexCount();
    bool changed = false;
    // Goes from last to first so that a skin copies its predecessor before that one is
    // overwritten; in the other order one shape could run through several skins in a single frame.
    for (std::uint32_t i = m_aSkins.GetSize(); i-- > 0;) {
        SSkin& skin = m_aSkins[i];
        if (!skin.m_spGeometry)
            BuildSkinGeometry(skin, i, view);
        NiGeometryData* data = skin.m_spGeometry->GetModelData();
        if (!data || data->GetVertexCount() != count)
            continue;
        if (i == 0) {
            BuildRibbon(view, data->GetVertices());
            if (skin.m_spGeometry->GetAppCulled())
                m_ucBoundPassed = 0;
            skin.m_spGeometry->SetAppCulled(false);
            skin.m_ucShown = 1;
            // Depends on the ends and the settings, not on the jitter. With default amplitude and
            // width, a ray of 200 units gets radius 100 + 1 + 1 = 102; one of 60 gets 32, raised
            // to 50.
            const NiPoint3 middle = m_aPositions[n - 1] * 0.5f;
            float radius = std::sqrt(middle.SqrLength()) + std::fabs(m_kSettings.m_fAmplitude1) +
                           std::fabs(m_kSettings.m_fWidth);
            if (!(radius >= kMinBoundRadius))
                radius = kMinBoundRadius;
            data->SetBound(NiBound(middle, radius));
        } else {
            const SSkin& previous = m_aSkins[i - 1];
            // Also guards the first pass, when the previous skin has no geometry yet: its flag is
            // set no earlier than its geometry.
            if (!previous.m_ucShown)
                continue;
            skin.m_fCopyTimer += dt;
            const float period = 1.0f / skin.m_fFrequency;
            if (!(skin.m_fCopyTimer > period))
                continue;
            // Keeps the excess, so the copy rate holds on average: with a period of 0.1, a timer
            // at 0.12 carries 0.02 over.
            skin.m_fCopyTimer -= period;
            NiGeometryData* from = previous.m_spGeometry->GetModelData();
            std::memcpy(data->GetVertices(), from->GetVertices(), sizeof(NiPoint3) * count);
            data->SetBound(from->GetBound());
            if (skin.m_spGeometry->GetAppCulled())
                m_ucBoundPassed = 0; // a skin appears: the bounds above take it in
            skin.m_spGeometry->SetAppCulled(false);
            skin.m_ucShown = 1;
        }
        data->MarkChanged(NiGeometryData::VERTEX_MASK);
        skin.m_spGeometry->UpdateDownward(-1.0f, false);
        changed = true;
    }
    // The bounds above the source change only when the ray's bound does (its
    // ends moved, or a skin appeared): one pass up to the root then.
    const NiBound& bound = m_aSkins.IsEmpty() || !m_aSkins[0].m_spGeometry
                               ? m_kPassedBound
                               : m_aSkins[0].m_spGeometry->GetModelData()->GetBound();
    // While the ends stand still the bound repeats, so jitter alone causes no pass up to the root.
    if (changed && (m_ucBoundPassed == 0 || !(bound.m_kCenter == m_kPassedBound.m_kCenter) ||
                    bound.m_fRadius != m_kPassedBound.m_fRadius)) {
        m_spSource->Update(-1.0f);
        m_kPassedBound = bound;
        m_ucBoundPassed = 1;
    }
}

// --- Type.

CVoskGameObject* CEffectBoltType::NewObject(const VoskString& name) { return new CEffectBolt(name, this); }

// The template lists three skins, though an effect without the NrSkins key gets one. Their
// frequencies use the same division as the defaults in Setup.
void CEffectBoltType::DescribeSettings(CVoskIniFile* templateFile)
{
    CVoskIniSection* effect = DescribeEffectNames(templateFile);
    if (!effect)
        return;
    effect->GetOrAddString("SourceName", "");
    CVoskIniSection* bolt = templateFile->GetSection("BOLT");
    bolt->GetOrAddBool("AdjustJointLength", true);
    bolt->GetEntryFloat("Amplitude1", 1.0f, 2);
    bolt->GetEntryFloat("Amplitude2", 0.5f, 2);
    bolt->GetEntryFloat("Width", 1.0f, 2);
    bolt->GetEntryFloat("Frequency", 20.0f, 2);
    bolt->GetOrAddBool("SingleStrip", false);
    bolt->GetOrAddInt("NrSkins", 3);
    bolt->GetOrAddBool("SmoothMovement", false);
    for (int i = 0; i < 3; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "BoltSkin%d", i);
        CVoskIniSection* skin = templateFile->GetSection(name);
        skin->GetEntryFloat("Frequency", 20.0f / static_cast<float>(i + 1), 2);
        std::snprintf(name, sizeof(name), "BoltMaterial%d", i);
        skin->GetOrAddString("CloneMaterialFrom", name);
    }
}

bool CEffectBoltType::CreateOwnParts(CEffect* effect, NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel*,
                                     CApplication*)
{
    // The cast relies on the effect coming from this type's NewObject. A missing target is no
    // failure here; the bolt just stays hidden.
    static_cast<CEffectBolt*>(effect)->Setup(node, ini);
    return true;
}
