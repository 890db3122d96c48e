// The particle system type: settings, layers and shared pools (see
// ParticleSystemType.h).
#include "effects/ParticleSystemType.h"

#include "app/frame/AppDataPath.h"
#include "app/frame/Application.h"
#include "app/scene/VoskNiTextureCache.h"
#include "effects/Effect.h"
#include "effects/ParticleNodes.h"
#include "engine/geometry/NiTriShapeDynamicData.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiFadeProperty.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskVfs.h"
#include "level/VoskGameLevel.h"
#include "level/VoskLevelLog.h"
#include "level/VoskRandom.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Turns a node and its ini settings into a chain of layered particle systems and serves the
// resources those systems share. CreateObject chooses the settings source and calls CreateLayer
// once per layer, which reads the layer's sections, builds its colour sets and puts a render node
// under the level's scene root. Shapes go round in a loop: AcquireShape hands one out, ReturnShape
// parks it, and Update moves it to the free list. The render property getters hand out shared
// objects, so a change made to one shows in every system using it.
constexpr float kDegrees = 3.14159265358979f / 180.0f;

// A finite number of the section, or the default.
float ReadFloat(const CVoskIniSection* section, const char* key, float defaultValue)
{
    const float value = CVoskIniSection::QueryFloat(section, key, defaultValue);
    return std::isfinite(value) ? value : defaultValue;
}

// There are two different fallbacks: a missing entry gives defaultValue, but a non-finite item in
// an existing entry gives 0. A broken second item in "BottomRightUV" therefore reads as 0, not 1.
float ListItem(const CVoskIniEntry* entry, int index, float defaultValue)
{
    if (!entry)
        return defaultValue;
    const float value = entry->GetListFloat(index);
    return std::isfinite(value) ? value : 0.0f;
}

// The default replaces the point only as a whole, when the section or key is absent. Once the key
// exists, a non-finite component becomes 0 and is not taken from defaultValue.
NiPoint3 ReadPoint(const CVoskIniSection* section, const char* key, const NiPoint3& defaultValue)
{
    const CVoskIniEntry* entry = section ? section->FindEntry(key) : nullptr;
    if (!entry)
        return defaultValue;
    return NiPoint3(ListItem(entry, 0, 0.0f), ListItem(entry, 1, 0.0f), ListItem(entry, 2, 0.0f));
}

} // namespace

CParticleSystemType::CParticleSystemType(CVoskNiTextureCache* textureCache)
    : CVoskGameObjectType(VoskString("ParticleSystem")),
      m_spTextureCache(textureCache ? textureCache : new CVoskNiTextureCache("CParticleSystemType"))
{
    // Update is the one place where returned shapes become free again, so the type has to ask for
    // it.
    SetWantsUpdate(true);
}

CParticleSystemType::~CParticleSystemType()
{
    // Only records that are back in the free list are deleted here.
    for (CParticleRecord* record : m_aFreeRecords)
        delete record;
    m_aFreeRecords.RemoveAll(true);
    m_aFreeShapes.RemoveAll(true);
    m_aReturnedShapes.RemoveAll(true);
    // A parent node holds its own reference to a shape, so dropping m_aAllShapes alone would leave
    // the shape in the scene. The raw pointer lists are emptied first because m_aAllShapes is what
    // keeps their shapes alive.
    for (NiPointer<CNiDirectedTriangles>& shape : m_aAllShapes)
        if (NiNode* parent = shape->GetParent())
            parent->DetachChild(shape);
    m_aAllShapes.RemoveAll(true);
    m_kTexturing.RemoveAll();
}

// Colours are morphed while a layer is being created, so this has to run before CreateObject to
// affect a system; existing systems keep their colours.
void CParticleSystemType::ReadTrackSettings(CVoskIniFile* trackIni)
{
    if (!trackIni)
        return;
    m_kColorMorph.ReadFromIni(trackIni, false);
    // The current value is the default, so a track without this key keeps what an earlier track
    // set.
    m_ucUseColorMorph = CVoskIniSection::QueryBool(trackIni->FindSection("ParticleSystem"),
                                                   "UseColorMorphByDefault", m_ucUseColorMorph != 0)
                            ? 1
                            : 0;
}

CVoskGameObject* CParticleSystemType::NewObject(const VoskString& name)
{
    return new CParticleSystem(name, this);
}

bool CParticleSystemType::IsSafeDataName(const VoskString& name)
{
    // Below the data roots, and no prefix of its own.
    const char* text = name.GetChars();
    // An empty name is refused too, so an empty "TextureName" ends up as Smoke.tga.
    return *text && VfsIsSafeRelative(text) && !std::strchr(text, ':');
}

// The scale is decided for all four numbers together. "255,128,0,255" becomes about 1, 0.5, 0, 1,
// while "1,1,1,1" stays as it is. In "255,128,0,1" the alpha is divided as well and ends near
// 0.004. A text with three numbers gets alpha 0.
NiColorA CParticleSystemType::ParseColor(const char* text)
{
    float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const char* p = text ? text : "";
    for (int i = 0; i < 4 && *p; ++i) {
        char* end = nullptr;
        const float value = std::strtof(p, &end);
        c[i] = (end != p && std::isfinite(value)) ? value : 0.0f;
        // The next item is found by its comma and not by where strtof stopped, so an unreadable
        // item costs only itself: "x,0.5" gives 0 and then 0.5.
        const char* comma = std::strchr(p, ',');
        if (!comma)
            break;
        p = comma + 1;
    }
    if (c[0] > 1.001f || c[1] > 1.001f || c[2] > 1.001f || c[3] > 1.001f)
        for (float& v : c)
            v /= 255.0f;
    return NiColorA(c[0], c[1], c[2], c[3]);
}

// Returns the first layer; the others are reached through the links CreateLayer sets. The result
// is null without a node or ini, or when "LayerCount" is negative.
CVoskGameObject* CParticleSystemType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni,
                                                   CVoskGameLevel* level, CApplication*)
{
    NiPointer<NiAVObject> hold(node); // released at the end of the call
    if (!node || !nodeIni)
        return nullptr;
    CVoskIniFile* settings = nodeIni;
    CVoskRCPtr<CVoskIniFile> file;
    const VoskString iniName = nodeIni->GetSection("ParticleSystem")->GetOrAddString("IniFile", "");
    if (!iniName.IsEmpty()) {
        if (IsSafeDataName(iniName)) {
            OpenIniFile(file, iniName, "Ini");
            // A file that does not open leaves settings on the node's own ini. When it does open,
            // it replaces the node's settings completely; the two are not merged.
            if (file.IsValid()) {
                HoldIniFile(file.Get());
                settings = file.Get();
            }
        } else {
            VoskLevelLog(
                "ParticleSystem: \"IniFile\" %s leaves the data folders; the node's own settings are used",
                iniName.GetChars());
        }
    }
    // This happens once per object, before the layers are made, and not once per layer. It also
    // takes effect when a negative "LayerCount" ends the call below.
    if (CVoskIniSection::QueryBool(settings->FindSection("Effect"), "NewRandomSeed", false))
        VoskRandomTableNext();
    CEffect::ApplyChildrenAction(node, false);

    // The key counts layers beyond the base one: 0 makes one system, 3 makes four, and 20 is cut
    // to 15 extra, which makes 16.
    std::int32_t extra = CVoskIniSection::QueryInt(settings->FindSection("ParticleSystem"), "LayerCount", 0);
    if (extra < 0)
        return nullptr;
    if (extra > kMaxLayers - 1) {
        VoskLevelLog("ParticleSystem: \"LayerCount\" %d is more than %d; %d layers are made", extra,
                     kMaxLayers - 1, kMaxLayers);
        extra = kMaxLayers - 1;
    }
    CParticleSystem* first = nullptr;
    CParticleSystem* previous = nullptr;
    for (std::int32_t layer = 0; layer <= extra; ++layer) {
        CParticleSystem* system = CreateLayer(layer, node, settings, level, previous);
        if (!first)
            first = system;
        previous = system;
    }
    return first;
}

CParticleSystem* CParticleSystemType::CreateLayer(std::int32_t layer, NiAVObject* node,
                                                  CVoskIniFile* settings, CVoskGameLevel* level,
                                                  CParticleSystem* previous)
{
    const char* nodeName = node->GetName() ? node->GetName() : "";
    auto* system = static_cast<CParticleSystem*>(
        NewObject(VoskString::Format("#%u '%s'", static_cast<unsigned>(GetInstanceCount()), nodeName)));
    // Layer 0 uses the plain names, layer 2 uses "ParticleSystem2", "Particle2" and
    // "ExtraColorSet2-0" to "ExtraColorSet2-9". The dash keeps layer 2's sets apart from
    // "ExtraColorSet2", which is the base layer's own.
    VoskString systemSection("ParticleSystem"), particleSection("Particle"), colorSection("ExtraColorSet");
    if (layer > 0) {
        systemSection = VoskString::Format("ParticleSystem%d", layer);
        particleSection = VoskString::Format("Particle%d", layer);
        colorSection = VoskString::Format("ExtraColorSet%d-", layer);
    }
    if (previous) {
        previous->SetNext(system);
        system->SetParent(previous);
    }
    // The nodes are set before ReadSystemSection, because its "RemoveChildren" step asks the
    // system for its source node.
    system->SetNodes(node, node->GetParent());
    // All three positions start out equal, so the first comparison with a previous position shows
    // no movement of the emitter.
    system->m_kEmitterPosition = node->GetWorldTranslate();
    system->m_kPreviousFramePosition = system->m_kEmitterPosition;
    system->m_kPreviousStepPosition = system->m_kEmitterPosition;
    system->m_kEmitterRotation = node->GetWorldRotate();

    const CVoskIniSection* systemKeys = settings->GetSection(systemSection.GetChars());
    const CVoskIniSection* particleKeys = settings->GetSection(particleSection.GetChars());
    ReadSystemSection(system, systemKeys);
    ReadParticleSection(system, particleKeys);

    // Both conditions are needed: the track's morph must be in use, and the layer must not switch
    // it off. The track's default applies when the layer has no key.
    const bool morph = m_kColorMorph.m_ucUsed &&
                       CVoskIniSection::QueryBool(systemKeys, "UseColorMorph", m_ucUseColorMorph != 0);
    auto addColors = [&](const CVoskIniSection* section) {
        NiColorA start =
            ParseColor(CVoskIniSection::QueryString(section, "StartColorRGBA", "1,1,1,1").GetChars());
        NiColorA end =
            ParseColor(CVoskIniSection::QueryString(section, "EndColorRGBA", "1,1,1,1").GetChars());
        if (morph) {
            start = m_kColorMorph.MorphColour(start);
            end = m_kColorMorph.MorphColour(end);
        }
        system->AddColorSet(start, end);
    };
    // The particle section always supplies the first set, white to white if it names no colours.
    // Gaps in the numbering are skipped and do not end the search: sets 0 and 5 alone give three
    // in total.
    addColors(particleKeys);
    for (int k = 0; k < 10; ++k) {
        const VoskString name = VoskString::Format("%s%d", colorSection.GetChars(), k);
        if (const CVoskIniSection* extraSet = settings->FindSection(name.GetChars()))
            addColors(extraSet);
    }
    // With a single set there is no other colour to change to, so the value ReadParticleSection
    // stored is overridden. This must stay after the last addColors call.
    if (system->GetColorSetCount() == 1)
        system->m_iColorJitter = 0;

    NiPointer<NiParticleSystemNode> particleNode = new NiParticleSystemNode(system);
    // The render node hangs under the scene root and not under the source node. Without a level or
    // root it stays unattached, but the system still receives it.
    if (level)
        if (NiNode* root = level->GetSceneRoot())
            root->AttachChild(particleNode);
    system->SetParticleNode(particleNode);
    system->SetNode(particleNode, 1);
    system->RegisterNode(particleNode);
    particleNode->SetWorldBound(NiBound(system->m_kEmitterPosition, system->m_fBoundRadius));
    system->SetVisibilityNotify(true);

    // The section name has no layer number, so all layers read the same animation, each into its
    // own property object.
    if (const CVoskIniSection* animation = settings->FindSection("ParticleSystemEnableAnimation")) {
        CVoskRCPtr<CParticleEnableAnimation> property(new CParticleEnableAnimation);
        property->Load(animation, 0);
        system->SetEnableAnimation(property.Get());
    }
    return system;
}

// Keys that fall back to a member keep the value the system already had; the others fall back to
// the constant given here. A null section therefore yields a complete set of defaults.
void CParticleSystemType::ReadSystemSection(CParticleSystem* s, const CVoskIniSection* k)
{
    s->m_iCustomType = CVoskIniSection::QueryInt(k, "CustomType", s->m_iCustomType);
    s->m_fElasticity = ReadFloat(k, "Elasticity", s->m_fElasticity);
    std::int32_t maximum = CVoskIniSection::QueryInt(k, "MaximumNumber", s->m_iMaximumNumber);
    // 20000 becomes 10920 and -5 becomes 0. At 6 vertices per particle the upper limit is exactly
    // the 65520 vertices at which AcquireShape cuts off, so a larger number would not fit its
    // shape.
    if (maximum > kMaxParticles || maximum < 0) {
        VoskLevelLog("ParticleSystem: \"MaximumNumber\" %d is outside 0..%d", maximum, kMaxParticles);
        maximum = maximum < 0 ? 0 : kMaxParticles;
    }
    s->m_iMaximumNumber = maximum;
    s->m_fGrowthAccelerator = ReadFloat(k, "GrowthAccelerator", s->m_fGrowthAccelerator);
    s->m_fGravity = ReadFloat(k, "Gravity", s->m_fGravity);
    s->m_fGenerationRadius = ReadFloat(k, "GenerationRadius", s->m_fGenerationRadius);
    s->m_ucDistortion = CVoskIniSection::QueryBool(k, "Distortion", s->m_ucDistortion != 0) ? 1 : 0;
    s->m_fStretchTime = ReadFloat(k, "StretchTime", s->m_fStretchTime);
    const std::int32_t blend = CVoskIniSection::QueryInt(k, "BlendMode", s->m_iBlendMode);
    // An unknown mode leaves the earlier one in place. The range matches the four slots of
    // m_aspAlpha.
    if (blend >= 0 && blend <= 3)
        s->m_iBlendMode = blend;
    s->m_fStartRotation = ReadFloat(k, "StartRotation", 0.0f) * kDegrees;
    s->m_iGroundPlaneType = CVoskIniSection::QueryInt(k, "GroundPlaneType", s->m_iGroundPlaneType);
    s->m_fGroundPlaneZ = ReadFloat(k, "GroundPlaneZ", s->m_fGroundPlaneZ);
    s->m_fAirFriction = ReadFloat(k, "AirFriction", s->m_fAirFriction);
    s->m_fBounceElasticity = ReadFloat(k, "BounceElasticity", s->m_fBounceElasticity);
    s->m_fDelay = ReadFloat(k, "DelayTime", s->m_fDelay);
    s->m_ucMoving = CVoskIniSection::QueryBool(k, "Moving", s->m_ucMoving != 0) ? 1 : 0;
    s->m_fMinCameraLODAdjust = ReadFloat(k, "MinCameraLODAdjust", m_fDefaultMinCameraLODAdjust);
    s->m_fCullRange = ReadFloat(k, "CullRangeMeters", -1.0f);
    const float range = ReadFloat(k, "MaxVisibleRangeMeters", -1.0f);
    // Metres are stored times 10, so 50 becomes 500. Zero or less selects the type's default,
    // which is used without scaling. "CullRangeMeters" above is stored as read.
    s->m_fMaxVisibleRange = range > 0.0f ? range * 10.0f : m_fDefaultMaxVisibleRange;
    const std::int32_t interpolate = CVoskIniSection::QueryInt(k, "InterpolatePosition", 0);
    s->m_iInterpolatePosition = (interpolate >= 0 && interpolate <= 3) ? interpolate : 0;
    if (CVoskIniSection::QueryBool(k, "RemoveChildren", false))
        if (NiNode* node = NiDynamicCast<NiNode>(s->GetSourceNode()))
            for (unsigned int i = node->GetArrayCount(); i-- > 0;)
                node->DetachChildAt(i);
    s->SetEnabled(CVoskIniSection::QueryBool(k, "Enable", true));
    s->m_sCollideResponse = CVoskIniSection::QueryString(k, "CollideResponse", "Off");
    s->m_iEnableBudget = CVoskIniSection::QueryInt(k, "MaxEnableCount", -1);
    // The key is a percentage: 25 is stored as 0.25.
    s->m_fSizeVariation = ReadFloat(k, "SizeFactor", 0.0f) * 0.01f;
    const CVoskIniEntry* topLeft = k ? k->FindEntry("TopLeftUV") : nullptr;
    s->m_fTopLeftU = ListItem(topLeft, 0, 0.0f);
    s->m_fTopLeftV = ListItem(topLeft, 1, 0.0f);
    const CVoskIniEntry* bottomRight = k ? k->FindEntry("BottomRightUV") : nullptr;
    s->m_fBottomRightU = ListItem(bottomRight, 0, 1.0f);
    s->m_fBottomRightV = ListItem(bottomRight, 1, 1.0f);
    s->m_kOffset = ReadPoint(k, "OffsetXYZ", NiPoint3(0.0f, 0.0f, 0.0f));
    s->m_ucUseLocalOffset = CVoskIniSection::QueryBool(k, "UseLocalOffset", false) ? 1 : 0;
    s->SetFaceNormal(ReadPoint(k, "FaceNormal", NiPoint3(0.0f, 0.0f, 0.0f)));
    s->m_kDirection = ReadPoint(k, "DirectionXYZ", NiPoint3(0.0f, 0.0f, 1.0f));

    const VoskString texture = CVoskIniSection::QueryString(k, "TextureName", "Smoke.tga");
    VoskString textureName = texture;
    if (!IsSafeDataName(texture)) {
        VoskLevelLog("ParticleSystem: \"TextureName\" %s leaves the data folders; Smoke.tga is used",
                     texture.GetChars());
        textureName = "Smoke.tga";
    }
    AppGetDataPath(s->m_sTexturePath, textureName, "Bitmaps");
    m_spTextureCache->Load(s->m_sTexturePath.GetChars());

    // These limit the system itself; the keys of the same name in the particle section limit
    // single particles.
    s->m_fSystemLifeMin = ReadFloat(k, "MinimumLifeTime", -1.0f);
    s->m_fSystemLifeMax = ReadFloat(k, "MaximumLifeTime", -1.0f);
    // Restart follows the reads above so that it works with the new settings.
    s->Restart();
    s->SetSpeedCompensationFactor(ReadFloat(k, "SpeedCompensationFactor", 10.0f));
}

void CParticleSystemType::ReadParticleSection(CParticleSystem* s, const CVoskIniSection* k)
{
    s->m_fAngleMin = ReadFloat(k, "MinimumAngle", 0.0f);
    s->m_fAngleMax = ReadFloat(k, "MaximumAngle", 10.0f);
    s->m_fSpeedMin = ReadFloat(k, "MinimumSpeed", 25.0f);
    s->m_fSpeedMax = ReadFloat(k, "MaximumSpeed", 40.0f);
    s->m_fStartSize = ReadFloat(k, "StartSize", 5.0f);
    s->m_fEndSize = ReadFloat(k, "EndSize", 15.0f);
    s->m_fLifeMin = ReadFloat(k, "MinimumLifeTime", 1.0f);
    s->m_fLifeMax = ReadFloat(k, "MaximumLifeTime", 2.0f);
    // Rotation speeds are given in degrees and stored in radians, so 180 becomes about 3.14. The
    // minimum and maximum angle above are stored unconverted.
    s->m_fRotationSpeedMin = ReadFloat(k, "MinimumRotationSpeed", 0.0f) * kDegrees;
    s->m_fRotationSpeedMax = ReadFloat(k, "MaximumRotationSpeed", 0.0f) * kDegrees;
    s->m_fRotationSpeedMultiplier = ReadFloat(k, "RotationSpeedMultiplier", 1.0f);
    s->m_fAspectMin = ReadFloat(k, "MinAspectRatio", 1.0f);
    s->m_fAspectMax = ReadFloat(k, "MaxAspectRatio", 1.0f);
    const std::int32_t jitter = CVoskIniSection::QueryInt(k, "ColorJitter", 0);
    // A value outside 0..3 turns into 0. CreateLayer may still reset it once the colour sets are
    // counted.
    s->m_iColorJitter = (jitter >= 0 && jitter <= 3) ? jitter : 0;
    s->m_fJitterTimeMin = ReadFloat(k, "MinColorJitterTime", 0.1f);
    s->m_fJitterTimeMax = ReadFloat(k, "MaxColorJitterTime", 0.2f);
    s->m_ucForceConstantDelay = CVoskIniSection::QueryBool(k, "ForceConstantDelay", false) ? 1 : 0;
}

// --- Pools.

CParticleRecord* CParticleSystemType::AllocParticle()
{
    // A recycled record is not cleared and carries its last contents, so the caller has to set the
    // fields it relies on.
    if (m_aFreeRecords.IsEmpty())
        return new CParticleRecord;
    CParticleRecord* record = m_aFreeRecords[m_aFreeRecords.GetSize() - 1];
    m_aFreeRecords.RemoveAt(m_aFreeRecords.GetSize() - 1);
    return record;
}

CNiDirectedTriangles* CParticleSystemType::AcquireShape(std::int32_t vertexCount)
{
    std::int32_t n = vertexCount < 0 ? 0 : vertexCount;
    // Rounding up to steps of 16 lets nearby sizes share shapes: 6 particles need 36 vertices and
    // get 48. The limit 65520 is the largest multiple of 16 that fits the 16-bit counts.
    n = (n + 15) & ~15;
    if (n > 65520)
        n = 65520;
    for (std::uint32_t i = 0; i < m_aFreeShapes.GetSize(); ++i) {
        CNiDirectedTriangles* shape = m_aFreeShapes[i];
        // Only an exact match of the rounded count is reused. The shape comes back as it was left,
        // with its old vertices and active counts; the initial values below are for new shapes
        // only.
        if (shape->GetModelData()->GetVertexCount() == n) {
            // The last entry fills the gap, so removal does not shift the list. Its order carries
            // no meaning.
            m_aFreeShapes[i] = m_aFreeShapes[m_aFreeShapes.GetSize() - 1];
            m_aFreeShapes.RemoveAt(m_aFreeShapes.GetSize() - 1);
            return shape;
        }
    }
    const auto count = static_cast<std::uint16_t>(n);
    auto* positions = new NiPoint3[count];
    auto* colors = new NiColorA[count];
    auto* textures = new NiPoint2[count];
    auto* list = new std::uint16_t[count > 0 ? count : 1];
    for (std::uint16_t i = 0; i < count; ++i) {
        positions[i] = NiPoint3(0.0f, 0.0f, 0.0f);
        colors[i] = NiColorA(1.0f, 1.0f, 1.0f, 1.0f);
        textures[i] = NiPoint2(0.0f, 0.0f);
        // Each vertex is used once, so triangle k takes vertices 3k to 3k+2. With 16 vertices
        // there are 5 triangles and one vertex is left over.
        list[i] = i;
    }
    NiPointer<NiTriShapeDynamicData> data = new NiTriShapeDynamicData;
    data->SetArrays(count, positions, nullptr, colors, textures);
    data->SetTriangles(static_cast<std::uint16_t>(count / 3), list);
    data->SetActiveTriangleCount(static_cast<std::uint16_t>(count / 3));
    data->SetActiveVertexCount(count);
    data->SetChangeFlags(0xFFFF);
    NiPointer<CNiDirectedTriangles> shape = new CNiDirectedTriangles(data);
    shape->UpdateDownward(-1.0f, true);
    // This reference keeps the returned raw pointer valid after the local smart pointers are gone.
    // Shapes stay in this list until the destructor, so the other two lists can hold plain
    // pointers.
    m_aAllShapes.Add(shape);
    return shape;
}

void CParticleSystemType::Update(const CVoskGameFrameContext& context)
{
    NiRenderer* renderer = nullptr;
    if (context.m_pkApplication)
        renderer = context.m_pkApplication->GetRenderer();
    // The renderer's copy of the geometry is purged before the shape can be handed out again, so a
    // new user does not meet the old data. Without a renderer the shapes are still freed.
    for (CNiDirectedTriangles* shape : m_aReturnedShapes) {
        if (renderer)
            renderer->PurgeGeometryData(shape->GetModelData());
        m_aFreeShapes.Add(shape);
    }
    m_aReturnedShapes.RemoveAll();
}

// --- Shared render properties.

NiAlphaProperty* CParticleSystemType::GetAlphaProperty(std::int32_t blendMode)
{
    const std::int32_t mode = (blendMode >= 0 && blendMode <= 3) ? blendMode : 0;
    // The slot is taken by reference, so the new property is stored in the array and later calls
    // find it.
    NiPointer<NiAlphaProperty>& slot = m_aspAlpha[mode];
    if (!slot) {
        slot = new NiAlphaProperty;
        slot->SetAlphaBlending(true);
        slot->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
        slot->SetDestBlendMode(NiAlphaProperty::ALPHA_INVSRCALPHA);
        slot->SetAlphaTesting(true);
        slot->SetTestMode(NiAlphaProperty::TEST_GREATER);
        // With the test "greater than 0", fully transparent pixels are dropped in every mode,
        // including mode 2, which does not blend.
        slot->SetTestRef(0);
        slot->SetNoSorter(false);
        slot->SetSortGroup(2);
        // Mode 0 keeps the usual alpha blend set above. Mode 1 adds the particle's colour to the
        // background, mode 2 draws without blending, and mode 3 blends like 0 but opts out of
        // sorting.
        switch (mode) {
        case 1:
            slot->SetDestBlendMode(NiAlphaProperty::ALPHA_ONE);
            break;
        case 2:
            slot->SetAlphaBlending(false);
            slot->SetNoSorter(true);
            break;
        case 3:
            slot->SetNoSorter(true);
            break;
        default:
            break;
        }
    }
    return slot;
}

NiTexturingProperty* CParticleSystemType::GetTexturingProperty(NiTexture* texture)
{
    // The texture's address is the key, so each texture gets one property that stays until the
    // destructor. A null texture has key 0 and an entry of its own.
    const auto key = reinterpret_cast<std::uintptr_t>(texture);
    NiPointer<NiTexturingProperty> property;
    if (m_kTexturing.GetAt(key, property))
        return property;
    property = new NiTexturingProperty;
    property->SetApplyMode(2);
    property->SetBaseTexture(texture);
    property->SetBaseFilterMode(NiTexturingProperty::FILTER_BILERP);
    m_kTexturing.SetAt(key, property);
    return property;
}

NiZBufferProperty* CParticleSystemType::GetZBufferProperty()
{
    if (!m_spZBuffer) {
        m_spZBuffer = new NiZBufferProperty;
        // Particles are hidden by nearer solid objects but write no depth themselves; otherwise a
        // transparent quad would cut out particles drawn later behind it.
        m_spZBuffer->SetZBufferTest(true);
        m_spZBuffer->SetZBufferWrite(false);
    }
    return m_spZBuffer;
}

NiVertexColorProperty* CParticleSystemType::GetVertexColorProperty()
{
    if (!m_spVertexColor) {
        m_spVertexColor = new NiVertexColorProperty;
        // The vertex colour is used as emissive light and only emissive light counts, so particles
        // show their set colours whatever the scene lighting is.
        m_spVertexColor->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
        m_spVertexColor->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    }
    return m_spVertexColor;
}

NiFadeProperty* CParticleSystemType::GetFadeProperty()
{
    if (!m_spFade) {
        m_spFade = new NiFadeProperty;
        // Clears the two lowest flag bits and leaves the rest as the constructor set them.
        m_spFade->SetFlags(static_cast<std::uint16_t>(m_spFade->GetFlags() & ~0x3u));
    }
    return m_spFade;
}
