// Renderer base: list membership, draw state and the interface's fallbacks.
#include "engine/render/NiRenderer.h"

#include "engine/geometry/NiGeometry.h"
#include "engine/render/NiAccumulator.h"
#include "engine/scene/NiDynamicEffectState.h"
#include "engine/scene/NiPropertyState.h"

NiImplementTypeRecord(NiRenderer, NiObject);

NiRendererListNode* NiRenderer::ms_pkListHead = nullptr;

NiRenderer::NiRenderer()
{
    NiRendererListNode** link = &ms_pkListHead;
    while (*link)
        link = &(*link)->m_pkNext;
    *link = new NiRendererListNode{this, nullptr};
}

NiRenderer::~NiRenderer()
{
    for (NiRendererListNode** link = &ms_pkListHead; *link; link = &(*link)->m_pkNext) {
        if ((*link)->m_pkRenderer == this) {
            NiRendererListNode* node = *link;
            *link = node->m_pkNext;
            delete node;
            break;
        }
    }
}

void NiRenderer::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiObject::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}

void NiRenderer::PurgeMaterial(NiMaterialProperty*) {}
void NiRenderer::PurgeLight(NiDynamicEffect*) {}
void NiRenderer::PurgeGeometryData(NiGeometryData*) {}
void NiRenderer::PurgeSkinPartition(NiSkinPartition*) {}
void NiRenderer::PurgeTexture(NiTexture*) {}
void NiRenderer::PurgeAllTextures(std::uint32_t) {}

bool NiRenderer::MarkGeometryChanged(NiGeometry* geometry, std::uint32_t, std::uint32_t, std::uint32_t,
                                     std::uint32_t)
{
    // The renderer keeps the positions of static geometry: the CPU side no
    // longer uses them.
    NiGeometryData* data = geometry ? geometry->GetModelData() : nullptr;
    if (data)
        data->SetDataFlags(data->GetDataFlags() | NiGeometryData::POSITIONS_WITHHELD);
    return false;
}

bool NiRenderer::CreateSourceTextureData(NiSourceTexture*) { return false; }
bool NiRenderer::CreateRenderedTextureData(NiRenderedTexture*) { return false; }
bool NiRenderer::CreateBltSourceData(NiBltSource*) { return true; }

bool NiRenderer::SetClipPlaneHint(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)
{
    return false;
}

void NiRenderer::DrawTriShape(NiTriShapeData*, NiSkinInstance*, const NiTransform&, const NiBound&) {}
void NiRenderer::DrawTriStrips(NiTriStripsData*, NiSkinInstance*, const NiTransform&, const NiBound&) {}
void NiRenderer::DrawTriangles(NiTrianglesData*, const NiTransform&, const NiBound&) {}
void NiRenderer::DrawTriStrip(NiTriStripData*, const NiTransform&, const NiBound&) {}
void NiRenderer::DrawLines(NiLinesData*, const NiTransform&, const NiBound&) {}

void NiRenderer::SetPropertyState(NiPropertyState* state) { m_spPropertyState = state; }

void NiRenderer::SetEffectState(NiDynamicEffectState* state) { m_spEffectState = state; }

void NiRenderer::SetAccumulator(NiAccumulator* accumulator) { m_spAccumulator = accumulator; }
