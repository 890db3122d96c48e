// The sun specular of the track (see VoskSpecularInfo.h).
#include "level/VoskSpecularInfo.h"

#include "app/frame/AppDataPath.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "app/scene/VoskNiTextureCache.h"
#include "engine/geometry/NiGeometry.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiTextureEffect.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiSourceTexture.h"
#include "foundation/VoskFormula.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "level/VoskLevelLog.h"
#include "level/VoskTrackSettingsFile.h"

#include <cmath>
#include <cstdlib>

namespace {

// Builds a sphere-mapped environment effect for the sun and prepares geometry to receive it. Init
// reads the sun's settings, creates the effect and loads the brightness curve; until then
// UpdateForCamera has no effect to turn and does nothing. DetermineSpecular tells whether a
// geometry qualifies, and ApplySpecular sends its vertex colours through the curve and stores the
// result as vertex alpha, the weight of the effect. The curve is a pair of ascending lists of
// equal length, replaced together by the defaults when either is refused.
constexpr float kPi = 3.14159265358979f;

const char* const kSection = "Specular";
const char* const kInputKey = "InputIntensity";
const char* const kOutputKey = "OutputAlpha";

// One list item as a finite number: blanks around it allowed, nothing else.
bool ParseNumber(const VoskString& item, float& value)
{
    const char* text = item.GetChars();
    while (*text == ' ' || *text == '\t')
        ++text;
    if (!*text)
        return false;
    char* end = nullptr;
    const float parsed = std::strtof(text, &end);
    while (*end == ' ' || *end == '\t' || *end == '\r')
        ++end;
    // Text that is no number leaves end at its first character, so "abc" fails here just as "0.5x"
    // does. strtof also accepts "inf" and "nan", which the finite test refuses.
    if (*end || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// Reads a list into out; at the first bad value it logs which value of which
// key is wrong and returns false.
bool ReadList(const char* text, const char* key, CVoskArray<float>& out)
{
    out.RemoveAll(true);
    // Wrapping the text as a key=value entry lets the ini class split the list; null text counts
    // as empty.
    CVoskIniEntry entry(VoskString::Format("%s=%s", key, text ? text : ""));
    const int count = entry.GetListCount();
    if (count == 0) {
        VoskLevelLog("Value[0] (zero-based) of setting '%s' in section [%s] is not a valid number", key,
                     kSection);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        float value = 0.0f;
        if (!ParseNumber(entry.GetListString(i), value)) {
            VoskLevelLog("Value[%d] (zero-based) of setting '%s' in section [%s] is not a valid number", i,
                         key, kSection);
            return false;
        }
        // Equal neighbours pass, only a drop is refused: "0, 0.5, 0.5" is accepted, while "0, 0.5,
        // 0.4" fails at index 2. The output list is held to the same order as the input list.
        if (i > 0 && value < out[out.GetSize() - 1]) {
            VoskLevelLog(
                "Value[%d] (zero-based) of setting '%s' in section [%s] is not correct (not ascending)", i,
                key, kSection);
            return false;
        }
        if (!out.Add(value))
            return false;
    }
    return true;
}

float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

NiPoint3 NormalisedOrZero(const NiPoint3& v)
{
    const float length = v.Length();
    return length > 0.000001f ? v * (1.0f / length) : NiPoint3(0.0f, 0.0f, 0.0f);
}

} // namespace

// ---------------------------------------------------------------- params

CVoskSpecularParams::CVoskSpecularParams() { ResetCurve(); }

CVoskSpecularParams::~CVoskSpecularParams() = default;

void CVoskSpecularParams::ResetCurve()
{
    m_aInput = CVoskArray<float>(kDefaultInput, 4);
    m_aOutput = CVoskArray<float>(kDefaultOutput, 4);
}

bool CVoskSpecularParams::SetCurve(const char* inputText, const char* outputText)
{
    // If the input list fails, the output list is not read at all. Either array may then be partly
    // filled or stale, which is why a failure resets both.
    bool ok = ReadList(inputText, kInputKey, m_aInput) && ReadList(outputText, kOutputKey, m_aOutput);
    if (ok && m_aInput.GetSize() != m_aOutput.GetSize()) {
        VoskLevelLog("Nr of inputvalues (%u) does not equal nr of outputvalues (%u)", m_aInput.GetSize(),
                     m_aOutput.GetSize());
        ok = false;
    }
    if (!ok)
        ResetCurve();
    return ok;
}

bool CVoskSpecularParams::Load()
{
    CVoskRCPtr<CVoskIniFile> file;
    OpenIniFile(file, VoskString("Specular.ini"), "ini");
    if (!file.IsValid())
        return false;
    // Counted before the reads below can add missing keys, so that the save call gets the number
    // of entries the file came with.
    const std::uint32_t before = VoskCountIniEntries(file.Get());
    CVoskIniSection* section = file->FindSection(kSection);
    if (!section) {
        VoskLevelLog("Section '%s' not found in INI '%s'", kSection, file->GetName().GetChars());
        section = file->GetSection(kSection);
        if (!section)
            return false;
    }
    // Weights from data: a value that is no number keeps the current one.
    auto factor = [&](const char* key, float& value) {
        const float read = section->GetOrAddFloat(key, value);
        if (std::isfinite(read))
            value = read;
    };
    factor("m_RedFactor", m_fRedFactor);
    factor("m_GreenFactor", m_fGreenFactor);
    factor("m_BlueFactor", m_fBlueFactor);
    // The default text gives alpha 0 up to brightness 0.5, a steep rise to 0.51 at 0.51, and from
    // there alpha equal to brightness, so 0.75 gives 0.75.
    const VoskString input = section->GetOrAddString(kInputKey, "0.0, 0.5, 0.51, 1.0");
    const VoskString output = section->GetOrAddString(kOutputKey, "0.0, 0.0, 0.51, 1.0");
    const bool ok = SetCurve(input.GetChars(), output.GetChars());
    // A file whose curve was refused is left as the user wrote it.
    if (ok)
        VoskSaveIniDefaults(file.Get(), before);
    else
        VoskLevelLog("'%s' keeps its text: its curve is not used and it is not saved",
                     file->GetName().GetChars());
    return ok;
}

float CVoskSpecularParams::GetBrightness(float r, float g, float b) const
{
    const float brightness = r * m_fRedFactor + g * m_fGreenFactor + b * m_fBlueFactor;
    // Vertex colours come from data too; a sum that is not finite counts as black, so it never
    // reaches the curve.
    return std::isfinite(brightness) ? brightness : 0.0f;
}

float CVoskSpecularParams::Evaluate(float brightness) const
{
    // One count serves both arrays, which relies on SetCurve and ResetCurve leaving them equally
    // long.
    return VoskInterpolateLinear(brightness, static_cast<std::int32_t>(m_aInput.GetSize()),
                                 m_aInput.GetData(), m_aOutput.GetData());
}

// ---------------------------------------------------------------- info

CVoskSpecularInfo::CVoskSpecularInfo() : m_spParams(new CVoskSpecularParams) {}

CVoskSpecularInfo::~CVoskSpecularInfo() = default;

const char* CVoskSpecularInfo::GetSunSectionName(std::int32_t timeOfDay)
{
    // The number in the name is one above the time of day, so 2 gives "Sun3"; 0 and values outside
    // 1..3 use the plain "Sun".
    switch (timeOfDay) {
    case 1:
        return "Sun2";
    case 2:
        return "Sun3";
    case 3:
        return "Sun4";
    default:
        return "Sun";
    }
}

// Returns a right-handed frame of unit columns with the direction as its second column. For (1, 0,
// 0) the helper axis is y, the first column becomes (0, 0, 1) and the third (0, 1, 0).
NiMatrix3 CVoskSpecularInfo::MakeSunFrame(const NiPoint3& direction)
{
    const NiPoint3 d = NormalisedOrZero(direction);
    // Start from the world axis farthest from the direction.
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    // The axis with the smallest component of the direction is chosen, with x winning its ties. It
    // can't be parallel to a nonzero direction, so the cross product below doesn't vanish.
    NiPoint3 axis(1.0f, 0.0f, 0.0f);
    if (ay < ax && ay <= az)
        axis = NiPoint3(0.0f, 1.0f, 0.0f);
    else if (az < ax && az < ay)
        axis = NiPoint3(0.0f, 0.0f, 1.0f);
    const NiPoint3 first = NormalisedOrZero(d.Cross(axis));
    const NiPoint3 third = NormalisedOrZero(first.Cross(d));
    NiMatrix3 frame;
    frame.SetColumns(first, d, third);
    return frame;
}

void CVoskSpecularInfo::Init(const char* trackIniName, CVoskNiTextureCache* textureCache,
                             std::int32_t timeOfDay)
{
    CVoskRCPtr<CVoskIniFile> trackIni;
    if (trackIniName && *trackIniName)
        CVoskIniFileSystem::OpenRef(trackIni, trackIniName);
    const char* sectionName = GetSunSectionName(timeOfDay);
    const CVoskIniSection* sun = trackIni.IsValid() ? trackIni->FindSection(sectionName) : nullptr;

    // Stays null when the path is refused or there is no cache; the effect is still built, only
    // without a texture.
    NiTexture* map = nullptr;
    const VoskString path = CVoskIniSection::QueryString(sun, "SpecularMapPath", "data/bitmaps/TarSpec.nif");
    if (!VfsIsSafeRelative(path.GetChars()))
        VoskLevelLog("[%s] \"SpecularMapPath\" '%s' leaves the data folders; no specular map", sectionName,
                     path.GetChars());
    else if (textureCache)
        map = textureCache->Load(path.GetChars());

    NiPoint3 direction(1.0f, 0.0f, 0.0f);
    if (const CVoskIniEntry* entry = sun ? sun->FindEntry("direction") : nullptr) {
        float v[3] = {0.0f, 0.0f, 0.0f};
        // Missing or non-finite components become 0, so "0, 1" gives (0, 1, 0). The length doesn't
        // matter, as MakeSunFrame normalises.
        for (int i = 0; i < 3 && i < entry->GetListCount(); ++i) {
            v[i] = entry->GetListFloat(i);
            if (!std::isfinite(v[i]))
                v[i] = 0.0f;
        }
        direction = NiPoint3(v[0], v[1], v[2]);
    }
    // Kept as the unturned base from which UpdateForCamera derives each rotation.
    m_kSunFrame = MakeSunFrame(direction);

    // An environment map in sphere-map projection, added over the base map
    // in its own pass and weighted by the vertex alpha.
    m_spEffect = new NiTextureEffect;
    m_spEffect->SetEffectTexture(map);
    m_spEffect->SetTextureMode(NiDynamicEffect::ENVIRONMENT_MAP);
    m_spEffect->SetTextureCoordGen(NiTextureEffect::SPHERE_MAP);
    m_spEffect->SetTextureClamp(NiTexturingProperty::CLAMP_S_CLAMP_T);
    m_spEffect->SetTextureFilter(NiTexturingProperty::FILTER_BILERP);
    m_spEffect->SetUserValue(0, 128);
    m_spEffect->SetUserValue(1, 1);
    m_spEffect->SetRotate(m_kSunFrame);
    m_spEffect->SetSwitch(true);
    m_spEffect->Update(-1.0f);

    // A fresh object makes a repeated Init start from the default weights, not those of the
    // previous load. The result of Load can be ignored, because a refused curve has already been
    // replaced by the default one.
    m_spParams = new CVoskSpecularParams;
    m_spParams->Load();
}

void CVoskSpecularInfo::UpdateForCamera(const NiCamera* camera)
{
    if (!camera || !m_spEffect)
        return;
    NiPoint3 axis;
    // Column 0 of a camera's world rotation is its viewing direction in this engine.
    camera->GetWorldRotate().GetColumn(0, axis);
    float a = axis.x, b = axis.y;
    // A camera looking straight up or down has no horizontal heading, so the world x axis stands
    // in.
    if (std::fabs(a) <= 0.0001f && std::fabs(b) <= 0.0001f)
        a = 1.0f;
    const NiPoint3 heading = NormalisedOrZero(NiPoint3(a, b, 0.0f));
    NiPoint3 first;
    m_kSunFrame.GetColumn(0, first);
    // Shifts the cosine between the frame's first column and the heading from -1..1 to 0..2; the
    // clamp absorbs rounding. The angle below is linear in it: opposed gives 0 degrees,
    // perpendicular -90 and aligned -180.
    const float t = Clamp(first.Dot(heading) + 1.0f, 0.0f, 2.0f);
    NiMatrix3 turn;
    turn.SetRotationZ(-(kPi * t * 0.5f));
    // Turning the stored base frame, not the effect's current rotation, keeps the turns of
    // successive calls from adding up.
    m_spEffect->SetRotate(turn * m_kSunFrame);
    m_spEffect->Update(-1.0f);
}

bool CVoskSpecularInfo::DetermineSpecular(NiGeometry* geometry)
{
    if (!geometry)
        return false;
    const NiGeometryData* data = geometry->GetModelData();
    // Missing colours or withheld positions end here as well and are logged with the same "no
    // vertices" message. The counter caps how often it is written.
    if (!data || !data->GetVertices() || !data->GetColors() || data->GetVertexCount() == 0 ||
        data->ArePositionsWithheld()) {
        if (m_iNoVerticesMessages < kMaxMessages) {
            ++m_iNoVerticesMessages;
            VoskLevelLog("DetermineSpecular(): geometry %s has no vertices",
                         GetObjectName(geometry).GetChars());
        }
        return false;
    }
    auto* texturing = static_cast<NiTexturingProperty*>(geometry->GetProperty(NiProperty::TEXTURING));
    if (!texturing) {
        if (m_iNoTexturingMessages < kMaxMessages) {
            ++m_iNoTexturingMessages;
            VoskLevelLog("DetermineSpecular(): geometry %s has no texturing property",
                         GetObjectName(geometry).GetChars());
        }
        return false;
    }
    const NiTexturingProperty::Map* base = texturing->GetBaseMap();
    auto* texture = base ? NiDynamicCast<NiSourceTexture>(base->GetTexture()) : nullptr;
    if (!texture)
        return false;
    const unsigned int alphaMode = texture->GetFormatPreferences().m_uiAlphaMode;
    if (alphaMode != 1 && alphaMode != 3)
        return false;
    const auto* alpha = static_cast<const NiAlphaProperty*>(geometry->GetProperty(NiProperty::ALPHA));
    // ApplySpecular overwrites the vertex alpha, which a blended or alpha-tested surface may need
    // for its own transparency, so such geometry is refused.
    return !alpha || (!alpha->GetAlphaBlending() && !alpha->GetAlphaTesting());
}

void CVoskSpecularInfo::ApplySpecular(NiGeometry* geometry, NiRenderer* renderer)
{
    NiGeometryData* data = geometry ? geometry->GetModelData() : nullptr;
    NiColorA* colours = data ? data->GetColors() : nullptr;
    if (!colours)
        return;
    bool shows = false;
    for (unsigned int i = 0; i < data->GetVertexCount(); ++i) {
        NiColorA& c = colours[i];
        // Only alpha is written and it depends only on red, green and blue, so applying this twice
        // with the same curve gives the same result.
        c.a = m_spParams->Evaluate(m_spParams->GetBrightness(c.r, c.g, c.b));
        if (c.a > 0.001f)
            shows = true;
    }
    // Marked before the early return, because the alphas have been rewritten even when none of
    // them shows.
    data->MarkChanged(NiGeometryData::COLOR_MASK);
    if (!shows)
        return;
    // Sphere mapping derives its texture coordinates from the normals, so they are needed only
    // once some vertex has a visible weight.
    geometry->CreateNormals(true);
    geometry->ComputeModelNormals();
    data->MarkChanged(NiGeometryData::NORMAL_MASK);
    // Comes last, when colours and normals have their final values.
    MarkStaticTriGeometry(geometry, renderer);
}
