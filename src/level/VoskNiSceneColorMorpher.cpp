// The scene colour morph (see VoskNiSceneColorMorpher.h).
#include "level/VoskNiSceneColorMorpher.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "engine/geometry/NiGeometry.h"
#include "engine/geometry/NiGeometryData.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "level/NiVoskChunkListStreamable.h"
#include "level/VoskTrackSettingsFile.h"

#include <cfloat>
#include <cmath>

namespace {

// Longest run of 1.1 steps the over-lighting loop may take: enough to lift
// the smallest positive float above any cap, so it only ends runs that would
// never stop on their own.
constexpr int kMaxBrightenSteps = 2048;

// Replaces NaN and both infinities by the fallback; other values pass unchanged.
float Finite(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

// Orders elements by the address of their geometry data, so two elements for the same data compare
// equal and the sorted array can refuse the second. The order says nothing about the scene.
std::int32_t CompareElements(const CVoskRCPtr<VoskNiSceneColorMorpherData::CGeomElement>& a,
                             const CVoskRCPtr<VoskNiSceneColorMorpherData::CGeomElement>& b)
{
    const auto x = reinterpret_cast<std::uintptr_t>(a->m_spData.Get());
    const auto y = reinterpret_cast<std::uintptr_t>(b->m_spData.Get());
    return (x > y) - (x < y);
}

// The live colours of an element's geometry and how many of them have a saved
// colour; null when the geometry has none.
NiColorA* LiveColours(const VoskNiSceneColorMorpherData::CGeomElement& element, std::uint32_t& count)
{
    NiColorA* colours = element.m_spData->GetColors();
    count = element.m_spData->GetVertexCount();
    // The geometry may have more vertices now than when its colours were saved. Holding the count
    // to the smaller number keeps callers from reading past the saved colours or writing past the
    // live ones.
    if (count > static_cast<std::uint32_t>(element.m_aSaved.size()))
        count = static_cast<std::uint32_t>(element.m_aSaved.size());
    return colours;
}

bool IsExcluded(const NiNode* node)
{
    const char* text = GetNodeUserTextPtr(node);
    if (!text || !*text)
        return false;
    // The node's text is parsed as an ini file held in memory; nodes without text have returned
    // before this cost.
    CVoskRCPtr<CVoskIniFile> ini = new CVoskIniFakeFile(VoskString("node"), VoskString(text));
    return ini->GetBool("General", "ExcludeFromColorMorph", false);
}

} // namespace

// ---------------------------------------------------------------- data

VoskNiSceneColorMorpherData::CGeomElement::CGeomElement(NiGeometryData* data) : m_spData(data)
{
    // Geometry without colours leaves the saved list empty, so LiveColours later gives a count of
    // 0 for it.
    if (const NiColorA* colours = data->GetColors()) {
        m_aSaved.assign(colours, colours + data->GetVertexCount());
        // One component that is not finite clears the flag for the whole element, which sends it
        // through the checked path in Apply.
        for (const NiColorA& c : m_aSaved)
            if (!(std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a)))
                m_ucFinite = 0;
    }
}

VoskNiSceneColorMorpherData::CGeomElement::~CGeomElement() = default;

VoskNiSceneColorMorpherData::VoskNiSceneColorMorpherData(NiNode* root)
    : m_spRoot(root), m_aElements(&CompareElements)
{
}

VoskNiSceneColorMorpherData::~VoskNiSceneColorMorpherData() = default;

void VoskNiSceneColorMorpherData::CollectGeometry(NiNode* start)
{
    if (!start)
        return;
    // An explicit stack instead of recursion, so deep scenes do not use up the call stack. The
    // last node added is visited first.
    CVoskArray<NiNode*, std::int32_t> pending;
    pending.Add(start);
    while (!pending.IsEmpty()) {
        NiNode* node = pending[pending.GetSize() - 1];
        pending.RemoveAt(pending.GetSize() - 1);
        // The children have not been added yet, so skipping a node here leaves out its whole
        // subtree.
        if (IsExcluded(node))
            continue;
        for (unsigned int i = 0; i < node->GetArrayCount(); ++i) {
            NiAVObject* child = node->GetAt(i);
            if (!child)
                continue;
            if (auto* inner = NiDynamicCast<NiNode>(child)) {
                pending.Add(inner);
            } else if (auto* geometry = NiDynamicCast<NiGeometry>(child)) {
                NiGeometryData* data = geometry->GetModelData();
                if (!data)
                    continue;
                // The colours are copied before the duplicate test; a refused element is freed
                // with this local pointer. The sorted array holds the counted references, and
                // m_aInOrder only points at the same elements.
                CVoskRCPtr<CGeomElement> element = new CGeomElement(data);
                // Refused when the data is listed already; the walk's order
                // is kept for applying, which then runs through memory in
                // the order the scene was loaded.
                if (m_aElements.Add(element) >= 0)
                    m_aInOrder.Add(element.Get());
            } else if (auto* list = NiDynamicCast<NiVoskChunkListStreamable>(child)) {
                for (std::uint32_t e = 0; e < list->GetCount(); ++e) {
                    CChunkColorList* live = list->GetEntry(e).m_spColors.Get();
                    if (!live)
                        continue;
                    // A list shared by two entries is paired twice. Both copies are taken before
                    // anything is morphed, so morphing it twice from them gives the same result as
                    // once.
                    CVoskRCPtr<CChunkColorList> saved = new CChunkColorList;
                    saved->m_aPoints = live->m_aPoints;
                    m_aColorLists.Add(SColorListPair{live, saved});
                }
            }
        }
    }
}

// ---------------------------------------------------------------- morpher

VoskNiSceneColorMorpher::VoskNiSceneColorMorpher() = default;

// Frees the saved colours without writing them back. To give the scene its own colours again, call
// Apply with m_ucUsed at 0 first.
VoskNiSceneColorMorpher::~VoskNiSceneColorMorpher() { delete m_pkData; }

void VoskNiSceneColorMorpher::ReadSettings(CVoskIniSection* section, bool morphSectionKeys)
{
    if (!section)
        return;
    if (CVoskIniEntry* rgb = section->GetEntry("MorphColorRGB", "255, 255, 255")) {
        float c[3];
        for (int i = 0; i < 3; ++i) {
            // Bytes from data: a missing or unreadable item is 255, the rest
            // is held to 0..255.
            float value = i < rgb->GetListCount() ? rgb->GetListFloat(i) : 255.0f;
            // Must come before the clamp: both comparisons are false for NaN, which would slip
            // through. "300, -5" gives 255, 0 and 255 for the missing third item, so the colour
            // becomes 1, 0, 1.
            value = Finite(value, 255.0f);
            c[i] = (value < 0.0f ? 0.0f : (value > 255.0f ? 255.0f : value)) * (1.0f / 255.0f);
        }
        m_kColor = NiColorA(c[0], c[1], c[2], 1.0f);
    }
    m_ucUsed = section->GetOrAddBool(morphSectionKeys ? "Use" : "MorphUsed", m_ucUsed != 0) ? 1 : 0;
    m_ucOverLightingAllowed =
        section->GetOrAddBool("MorphOverLightingAllowed", m_ucOverLightingAllowed != 0) ? 1 : 0;
    const float value =
        section->GetOrAddFloat(morphSectionKeys ? "CurrentValue" : "MorphCurrentValue", m_fCurrentValue);
    // An unusable strength keeps the previous one.
    m_fCurrentValue = Finite(value, m_fCurrentValue);
}

void VoskNiSceneColorMorpher::ReadFromIni(CVoskIniFile* file, bool save)
{
    if (!file)
        return;
    // Counted before reading, because the GetOrAdd calls may add missing keys; the save compares
    // against this number.
    const std::uint32_t before = VoskCountIniEntries(file);
    ReadSettings(file->GetSection("MorphColor"), true);
    if (save)
        VoskSaveIniDefaults(file, before);
}

// Without over lighting only the strength scales the colour, and m_kColor plays no part. With it,
// the colour is tinted and then raised in steps of 1.1 towards its untinted brightness. For 0.5,
// 0.5, 0.5 with morph colour 1, 0.5, 0.5 and strength 1, the budget is 1.5 and the tinted sum 1.0.
// Four steps bring the sum to 1.4641, the fifth would pass 1.5, and the result is about 0.73,
// 0.37, 0.37.
NiColorA VoskNiSceneColorMorpher::MorphColour(const NiColorA& colour) const
{
    const float v = m_fCurrentValue;
    // Colours from scene data: a component that is no number counts as 0.
    const float r = Finite(colour.r, 0.0f), g = Finite(colour.g, 0.0f), b = Finite(colour.b, 0.0f);
    if (!m_ucOverLightingAllowed)
        return NiColorA(r * v, g * v, b * v, Finite(colour.a, 0.0f));
    const float cap = v > 1.0f ? v : 1.0f;
    const float budget = (r + g + b) * v;
    float x[3] = {m_kColor.r * v * r, m_kColor.g * v * g, m_kColor.b * v * b};
    for (int step = 0; step < kMaxBrightenSteps; ++step) {
        const float y[3] = {x[0] * 1.1f, x[1] * 1.1f, x[2] * 1.1f};
        // Stops before any channel reaches the cap, so the ratio between channels, and with it the
        // tint, is kept while brightening.
        if (y[0] >= cap || y[1] >= cap || y[2] >= cap)
            break;
        // A black vertex has a budget of 0 and stops here at once. Written as a negated
        // comparison, so a NaN sum ends the loop too.
        if (!(budget * cap > y[0] + y[1] + y[2]))
            break;
        // Scaling no longer changes anything, as with a black morph colour on a lit vertex: the
        // budget is positive but all channels stay 0.
        if (y[0] == x[0] && y[1] == x[1] && y[2] == x[2])
            break;
        x[0] = y[0], x[1] = y[1], x[2] = y[2];
    }
    // With a strength above 1 the cap is above 1 too, so channels can leave the loop over 1 and
    // are cut here.
    for (float& c : x)
        if (c > 1.0f)
            c = 1.0f;
    return NiColorA(x[0], x[1], x[2], Finite(colour.a, 0.0f));
}

// Each colour is read in full before its result is written, so in and out may be the same array.
void VoskNiSceneColorMorpher::MorphColours(const NiColorA* in, NiColorA* out, std::uint32_t count) const
{
    if (m_ucOverLightingAllowed) {
        for (std::uint32_t i = 0; i < count; ++i)
            out[i] = MorphColour(in[i]);
        return;
    }
    // The plain scaling: a component that is no finite number counts as 0,
    // as in MorphColour.
    const float v = m_fCurrentValue;
    // The comparison is false for NaN and for infinity, so both become 0.
    auto finite = [](float c) { return std::fabs(c) <= FLT_MAX ? c : 0.0f; };
    for (std::uint32_t i = 0; i < count; ++i) {
        const NiColorA c = in[i];
        out[i] = NiColorA(finite(c.r) * v, finite(c.g) * v, finite(c.b) * v, finite(c.a));
    }
}

void VoskNiSceneColorMorpher::MorphBytes(const std::uint8_t in[3], std::uint8_t out[3]) const
{
    const float k = 1.0f / 255.0f;
    // The alpha of 1 only fills the parameter; the result's alpha is not used.
    const NiColorA c = MorphColour(NiColorA(in[0] * k, in[1] * k, in[2] * k, 1.0f));
    out[0] = CChunkColorList::EncodeColor(c.r);
    out[1] = CChunkColorList::EncodeColor(c.g);
    out[2] = CChunkColorList::EncodeColor(c.b);
}

void VoskNiSceneColorMorpher::Apply(NiNode* sceneRoot)
{
    using Data = VoskNiSceneColorMorpherData;
    if (m_ucUsed) {
        // Collected once and kept while the morph stays in use. Later calls ignore sceneRoot and
        // do not pick up geometry added since; switching off and on again collects afresh.
        if (!m_pkData) {
            m_pkData = new Data(sceneRoot);
            m_pkData->CollectGeometry(sceneRoot);
        }
        for (Data::CGeomElement* element : m_pkData->m_aInOrder) {
            std::uint32_t n = 0;
            NiColorA* colours = LiveColours(*element, n);
            if (!colours)
                continue;
            if (element->m_ucFinite && !m_ucOverLightingAllowed) {
                // Known finite colours: the plain scaling without checks.
                const NiColorA* from = element->m_aSaved.data();
                const float v = m_fCurrentValue;
                for (std::uint32_t i = 0; i < n; ++i)
                    colours[i] = NiColorA(from[i].r * v, from[i].g * v, from[i].b * v, from[i].a);
            } else {
                MorphColours(element->m_aSaved.data(), colours, n);
            }
            // Tells the geometry data that its colours were written in place.
            element->m_spData->MarkChanged(NiGeometryData::COLOR_MASK);
        }
        for (const Data::SColorListPair& pair : m_pkData->m_aColorLists) {
            CVoskArray<SChunkColorPoint>& live = pair.m_spLive->m_aPoints;
            const CVoskArray<SChunkColorPoint>& saved = pair.m_spSaved->m_aPoints;
            // Starts from the saved points on each call, so strengths do not multiply up; fields
            // other than r, g and b keep their saved values.
            live = saved;
            for (SChunkColorPoint& p : live) {
                const std::uint8_t in[3] = {p.r, p.g, p.b};
                std::uint8_t out[3];
                MorphBytes(in, out);
                p.r = out[0], p.g = out[1], p.b = out[2];
            }
        }
        return;
    }
    // Nothing was collected, so nothing was morphed and there is nothing to restore.
    if (!m_pkData)
        return;
    for (const CVoskRCPtr<Data::CGeomElement>& element : m_pkData->m_aElements) {
        std::uint32_t n = 0;
        NiColorA* colours = LiveColours(*element, n);
        if (!colours)
            continue;
        for (std::uint32_t i = 0; i < n; ++i)
            colours[i] = element->m_aSaved[i];
        element->m_spData->MarkChanged(NiGeometryData::COLOR_MASK);
    }
    for (const Data::SColorListPair& pair : m_pkData->m_aColorLists)
        pair.m_spLive->m_aPoints = pair.m_spSaved->m_aPoints;
    // Dropped only after the restore. The next Apply in use must save the colours anew, and by now
    // the live ones are unmorphed again.
    delete m_pkData;
    m_pkData = nullptr;
}
