// Animated water (see VoskGameObjectWater.h).
#include "trackside/VoskGameObjectWater.h"

#include "engine/geometry/NiGeometryData.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiNode.h"
#include "level/VoskLevelLog.h"

#include <cmath>

namespace {

// Animates a mesh by rewriting its vertex heights. OnAddedToLevel stores the resting vertices in
// world space, Update notes the frame time, and TestVisibility advances the wave timer and writes
// the new heights. Each height is computed from the resting position and not from the previous
// frame, so rounding errors do not build up.
constexpr std::uint32_t kWaveTableSize = 360;

// Built on the first call and then shared by all water objects.
const float* WaveTable()
{
    // One period over the table, with 3.14 as pi.
    static const struct Table {
        float values[kWaveTableSize];
        Table()
        {
            // The factor is 1/180, so the index acts as an angle in degrees: entry 90 is
            // sin(1.57), about 1.
            for (std::uint32_t i = 0; i < kWaveTableSize; ++i)
                values[i] = std::sin(static_cast<float>(i) * 0.0055555557f * 3.14f);
        }
    } s_table;
    return s_table.values;
}

// Index of a wave: the whole part of |coordinate x period| + phase, modulo 360.
// Numbers too large for an integer (or not finite) wrap to 0.
std::uint32_t WaveIndex(float coordinate, float period, float phase)
{
    // For coordinate -50, period 3 and phase 90 this is 150 + 90 = 240. Coordinate 50 gives the
    // same, so the pattern is mirrored about zero.
    const float value = std::fabs(coordinate * period) + phase;
    // Written as a negated test so that a NaN, which fails every comparison, also ends here
    // instead of reaching the integer cast.
    if (!(value >= 0.0f) || value >= 16777216.0f)
        return 0;
    return static_cast<std::uint32_t>(value) % kWaveTableSize;
}

float SettingOr(CVoskIniSection* section, const char* key, float defaultValue, const char* node)
{
    const float value = section ? section->GetOrAddFloat(key, defaultValue) : defaultValue;
    // An infinite or NaN setting would otherwise spread into the vertex heights or the timer.
    if (!std::isfinite(value)) {
        VoskLevelLog("Node '%s': [Water] %s is no finite number; %g is used", node, key,
                     static_cast<double>(defaultValue));
        return defaultValue;
    }
    return value;
}

} // namespace

float CVoskGameObjectWater::GetWaveTableEntry(std::uint32_t index)
{
    return index < kWaveTableSize ? WaveTable()[index] : 0.0f;
}

CVoskGameObjectWater::CVoskGameObjectWater(const VoskString& name, CVoskGameObjectType* type)
    : CVoskGameObject(name, type)
{
    m_kWaveTimer.Reset();
}

CVoskGameObjectWater::~CVoskGameObjectWater() = default;

void CVoskGameObjectWater::ReadSettings(CVoskIniFile* nodeIni)
{
    CVoskIniSection* section = nodeIni ? nodeIni->GetSection("Water") : nullptr;
    // Used only in the log message, but it is why SetNode has to come before ReadSettings.
    const char* node = GetNode() && GetNode()->GetName() ? GetNode()->GetName() : "";
    m_fWaveAmplitude = SettingOr(section, "waveamp", 5.0f, node);
    m_fWaveTime = SettingOr(section, "wavetime", 5.0f, node);
    m_fWavePeriodX = SettingOr(section, "waveperiodX", 3.0f, node);
    m_fWavePeriodY = SettingOr(section, "waveperiodY", 3.0f, node);
    m_kWaveTimer.Start(m_fWaveTime);
}

void CVoskGameObjectWater::OnAddedToLevel()
{
    NiNode* node = NiDynamicCast<NiNode>(GetNode());
    // A shape that is already set means this has run before; a second run would append the base
    // vertices again.
    if (!node || m_spShape)
        return;
    // Only direct children are searched and the first triangle shape wins; further shapes stay
    // still.
    for (unsigned int i = 0; i < node->GetArrayCount() && !m_spShape; ++i)
        m_spShape = NiDynamicCast<NiTriShape>(node->GetAt(i));
    if (!m_spShape)
        return;
    NiGeometryData* data = m_spShape->GetModelData();
    const NiPoint3* vertices = data ? data->GetVertices() : nullptr;
    const std::uint32_t count = vertices ? data->GetVertexCount() : 0;
    const NiTransform& world = m_spShape->GetWorldTransform();
    // The world positions are taken before the shape's own rotation and translation are cleared
    // below.
    for (std::uint32_t i = 0; i < count; ++i)
        m_aBaseVertices.Add(world.m_Translate + world.m_Rotate * vertices[i]);
    m_spShape->SetRotate(NiMatrix3::IDENTITY);
    m_spShape->SetTranslate(NiPoint3(0, 0, 0));
}

void CVoskGameObjectWater::Update(const CVoskGameFrameContext& context) { m_fFrameTime = context.m_fTime; }

// The visibility test doubles as the animation step and returns true on both paths, so it does not
// hide the mesh.
bool CVoskGameObjectWater::TestVisibility(NiAVObject*, NiCamera*)
{
    // A false Step marks the end of a wave cycle: the timer starts again and is stepped at once,
    // so the fraction read below belongs to the new cycle.
    if (!m_kWaveTimer.Step(m_fFrameTime)) {
        m_kWaveTimer.Start(m_fWaveTime);
        m_kWaveTimer.Step(m_fFrameTime);
    }
    NiGeometryData* data = m_spShape ? m_spShape->GetModelData() : nullptr;
    NiPoint3* vertices = data ? data->GetVertices() : nullptr;
    if (!vertices)
        return true;
    // Scales the fraction to table entries: a quarter of the cycle shifts both waves by 90.
    const float phase = m_kWaveTimer.m_fFraction * 360.0f;
    const float shapeZ = m_spShape->GetWorldTranslate().z;
    const float* table = WaveTable();
    // The shape's vertices may have been replaced meanwhile: never past either array.
    std::uint32_t count = data->GetVertexCount();
    if (count > m_aBaseVertices.GetSize())
        count = m_aBaseVertices.GetSize();
    for (std::uint32_t i = 0; i < count; ++i) {
        const NiPoint3& base = m_aBaseVertices[i];
        const std::uint32_t a = WaveIndex(base.y, m_fWavePeriodY, phase);
        const std::uint32_t b = WaveIndex(base.x, m_fWavePeriodX, phase);
        // The base height is in world space, so the shape's height is taken off again. With table
        // values 1 and 0.5, amplitude 5, base height 10 and shape height 4, the result is 2.5 + 10
        // - 4 = 8.5.
        vertices[i].z = table[a] * table[b] * m_fWaveAmplitude + base.z - shapeZ;
    }
    // Tells the renderer that the positions differ; without it the old heights could stay on
    // screen.
    data->MarkChanged(NiGeometryData::VERTEX_MASK);
    return true;
}

CVoskGameObjectWaterType::CVoskGameObjectWaterType() : CVoskGameObjectType(VoskString("Water")) {}

CVoskGameObject* CVoskGameObjectWaterType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni,
                                                        CVoskGameLevel*, CApplication*)
{
    if (!node)
        return nullptr;
    NiPointer<NiAVObject> hold(node);
    const char* name = node->GetName() ? node->GetName() : "";
    // The instance count helps to tell equally named nodes apart: "lake" with a count of 3 becomes
    // "lake_3".
    auto* object = new CVoskGameObjectWater(VoskString::Format("%s_%u", name, GetInstanceCount()), this);
    object->SetNode(node, 2);
    object->ReadSettings(nodeIni);
    object->RegisterNode(node);
    return object;
}
