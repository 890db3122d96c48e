// Renderer base: list membership, draw state, the render-target stack and the
// interface's fallbacks.
#include "engine/render/NiRenderer.h"

#include "engine/geometry/NiGeometry.h"
#include "engine/render/NiAccumulator.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/scene/NiDynamicEffectState.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/texture/NiRenderedTexture.h"
#include "foundation/VoskMem.h"

#include <cstring>

// Keeps the surroundings of a draw: the property and effect states, the accumulator and a stack of
// render targets, with counted references to them. State is put in place first and drawn with
// afterwards, as the screen polygon loop and the immediate draw both do. Batch calls fall back to
// drawing at once, and many other calls give a fixed answer or do nothing. Each renderer also
// enters one global list when constructed and leaves it when destroyed.
NiImplementTypeRecord(NiRenderer, NiObject);

NiRendererListNode* NiRenderer::ms_pkListHead = nullptr;

NiRenderer::NiRenderer()
{
    // Walking the links rather than the nodes lets an empty list need no case of its own. New
    // renderers go to the end, so the list is in order of construction.
    NiRendererListNode** link = &ms_pkListHead;
    while (*link)
        link = &(*link)->m_pkNext;
    *link = new NiRendererListNode{this, nullptr};
}

NiRenderer::~NiRenderer()
{
    // Link by link again, so that removing the head also updates ms_pkListHead.
    for (NiRendererListNode** link = &ms_pkListHead; *link; link = &(*link)->m_pkNext) {
        if ((*link)->m_pkRenderer == this) {
            NiRendererListNode* node = *link;
            *link = node->m_pkNext;
            delete node;
            break;
        }
    }
    // Each entry still on the stack holds a reference taken by PushRenderTarget, given back here
    // before the array goes.
    while (m_usTargetCount > 0)
        NiRefObjectRelease(m_ppkTargets[--m_usTargetCount]);
    // The size must be that of the allocation, hence the capacity and not the count, which is 0 by
    // now.
    if (m_ppkTargets)
        VoskMem::FreeSized(m_ppkTargets, m_usTargetCapacity * sizeof(NiRenderedTexture*));
    m_spEffectState = nullptr;
    m_spPropertyState = nullptr;
    m_spAccumulator = nullptr;
}

// A renderer is not duplicated: the copy is the same object.
NiObject* NiRenderer::CreateCopy() { return this; }

void NiRenderer::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiObject::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}

// ---------------------------------------------------------------------------
// Fallbacks of the interface

std::uint32_t NiRenderer::GetUnsupportedFeatures(NiPropertyState*, NiDynamicEffectState*)
{
    return DEFAULT_UNSUPPORTED_FEATURES;
}

bool NiRenderer::GetMirrorMode() const { return false; }
bool NiRenderer::SetMirrorMode(bool) { return false; }
// Succeeds only for a request to switch the W-buffer off, which is the state the fallback is in
// anyway.
bool NiRenderer::SetUseWBuffer(bool use) { return !use; }
void NiRenderer::SetClearDepth(float) {}
void NiRenderer::SetClearStencil(unsigned int) {}
float NiRenderer::GetFogMaximum() const { return 1.0f; }
void NiRenderer::SetFogMaximum(float) {}

bool NiRenderer::GetTextureMemory(std::uint32_t&, std::uint32_t&) const { return false; }

bool NiRenderer::GetTextureStatistics(std::uint32_t&, std::uint32_t&, std::uint32_t&, std::uint32_t&,
                                      std::uint32_t&, std::uint32_t&)
{
    return false;
}

std::uint32_t NiRenderer::GetTextureFrameMarker() const { return 0; }

bool NiRenderer::MarkGeometryChanged(NiGeometry* geometry, std::uint32_t, std::uint32_t, std::uint32_t,
                                     std::uint32_t)
{
    // The renderer keeps the positions of static geometry: the CPU side no
    // longer uses them.
    NiGeometryData* data = geometry ? geometry->GetModelData() : nullptr;
    // Other data flags are kept. A null geometry, or one without model data, is passed over with
    // the same answer.
    if (data)
        data->SetDataFlags(data->GetDataFlags() | NiGeometryData::POSITIONS_WITHHELD);
    return false;
}

// Reports that nothing was found by storing null through out, and hands the same pointer back; out
// itself may be null.
void** NiRenderer::LookupRendererData(std::uint32_t, void** out)
{
    if (out)
        *out = nullptr;
    return out;
}

// Stores the states in the members that ordinary draws use, because the batch calls below draw at
// once. For the same reason FlushBatch has nothing left to do.
void NiRenderer::SetBatchStates(NiPropertyState* properties, NiDynamicEffectState* effects)
{
    m_spPropertyState = properties;
    m_spEffectState = effects;
}

void NiRenderer::FlushBatch() {}

void NiRenderer::BatchTriShape(NiTriShapeData* data, NiSkinInstance* skin, const NiTransform& world,
                               const NiBound& worldBound)
{
    DrawTriShape(data, skin, world, worldBound);
}

void NiRenderer::BatchTriStrips(NiTriStripsData* data, NiSkinInstance* skin, const NiTransform& world,
                                const NiBound& worldBound)
{
    DrawTriStrips(data, skin, world, worldBound);
}

bool NiRenderer::StartFrame() { return false; }
void NiRenderer::FinishFrame() {}
bool NiRenderer::ReservedA(std::uint32_t) { return true; }

// Null entries are skipped. Afterwards the property state of the last polygon drawn and a null
// effect state remain set; the earlier ones are not restored.
void NiRenderer::DrawScreenPolygons(NiScreenPolygon* const* polygons, unsigned int count)
{
    for (unsigned int i = 0; i < count; ++i) {
        if (!polygons[i])
            continue;
        SetPropertyState(polygons[i]->GetPropertyState());
        SetEffectState(nullptr);
        DrawScreenPolygon(polygons[i]);
    }
}

void NiRenderer::PurgeGeometryData(NiGeometryData*) {}
void NiRenderer::PurgeMaterial(NiMaterialProperty*) {}
void NiRenderer::PurgeLight(NiDynamicEffect*) {}
void NiRenderer::PurgeScreenTexture(NiScreenTexture*) {}
void NiRenderer::PurgeSkinPartition(NiSkinPartition*) {}
void NiRenderer::ReservedB(std::uint32_t) {}
void NiRenderer::PurgeScreenPolygon(NiScreenPolygon*) {}

bool NiRenderer::ReservedC(std::uint32_t) { return false; }
bool NiRenderer::ReservedD(std::uint32_t) { return false; }
bool NiRenderer::CreateBltSourceData(NiBltSource*) { return true; }

// ---------------------------------------------------------------------------
// Immediate draws

void NiRenderer::DrawImmediately(NiCamera* camera, NiAVObject* object)
{
    if (!object)
        return;
    // With the accumulator set aside the object cannot be deferred again.
    NiPointer<NiAccumulator> accumulator = m_spAccumulator;
    m_spAccumulator = nullptr;
    // The old states are held by counted pointers, so they outlive their replacement by the
    // object's own states during the draw.
    NiPointer<NiDynamicEffectState> effects = m_spEffectState;
    m_spEffectState = object->GetEffectState();
    NiPointer<NiPropertyState> properties = m_spPropertyState;
    m_spPropertyState = object->GetPropertyState();

    object->Draw(camera);

    // All three are put back, so the caller's state is unchanged by the draw in between.
    m_spPropertyState = properties;
    m_spEffectState = effects;
    m_spAccumulator = accumulator;
}

// ---------------------------------------------------------------------------
// Render targets

bool NiRenderer::PushRenderTarget(NiRenderedTexture* target)
{
    // Grows only when full, and refuses the push once MAX_RENDER_TARGETS entries are in use,
    // leaving the stack as it was.
    if (m_usTargetCount == m_usTargetCapacity) {
        if (m_usTargetCapacity == MAX_RENDER_TARGETS)
            return false;
        // Doubles the capacity, with a start from nothing: 0, 1, 2, 4, 8 and so on, cut to
        // MAX_RENDER_TARGETS.
        unsigned int grown = m_usTargetCount + (m_usTargetCount > 1 ? m_usTargetCount : 1u);
        if (grown > MAX_RENDER_TARGETS)
            grown = MAX_RENDER_TARGETS;
        auto** targets =
            static_cast<NiRenderedTexture**>(VoskMem::AllocSized(grown * sizeof(NiRenderedTexture*)));
        if (!targets)
            return false;
        // The pointers move together with the references they stand for, so no count changes.
        if (m_usTargetCount)
            std::memcpy(targets, m_ppkTargets, m_usTargetCount * sizeof(NiRenderedTexture*));
        if (m_ppkTargets)
            VoskMem::FreeSized(m_ppkTargets, m_usTargetCapacity * sizeof(NiRenderedTexture*));
        m_ppkTargets = targets;
        m_usTargetCapacity = static_cast<std::uint16_t>(grown);
    }
    // A null target is a valid entry and takes no reference.
    if (target)
        target->IncRefCount();
    // The entry is on the stack before SetRenderTarget is called and stays there whatever that
    // returns.
    m_ppkTargets[m_usTargetCount++] = target;
    return SetRenderTarget(target);
}

NiPointer<NiRenderedTexture> NiRenderer::PopRenderTarget()
{
    if (m_usTargetCount == 0)
        return nullptr;
    // The local pointer takes its own reference before the stack's is released; in the other order
    // the target could be destroyed before it is returned.
    NiPointer<NiRenderedTexture> removed = m_ppkTargets[--m_usTargetCount];
    NiRefObjectRelease(removed.Get());
    // Goes back to the entry below, or to null when the stack has become empty.
    SetRenderTarget(GetCurrentRenderTarget());
    return removed;
}

// Null can mean an empty stack or a null target on top. The stack keeps its reference; the caller
// gets none.
NiRenderedTexture* NiRenderer::GetCurrentRenderTarget() const
{
    return m_usTargetCount ? m_ppkTargets[m_usTargetCount - 1] : nullptr;
}

// ---------------------------------------------------------------------------
// Draw state

void NiRenderer::SetPropertyState(NiPropertyState* state) { m_spPropertyState = state; }

void NiRenderer::SetEffectState(NiDynamicEffectState* state) { m_spEffectState = state; }

void NiRenderer::SetAccumulator(NiAccumulator* accumulator) { m_spAccumulator = accumulator; }
