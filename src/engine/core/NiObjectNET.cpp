// Named engine objects: name, extra-data list and controller chain.
#include "engine/core/NiObjectNET.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiSystem.h"

#include "engine/scene/NiTimeController.h"

#include <cstring>

NiImplementTypeRecord(NiObjectNET, NiObject);

NiObjectNET::NiObjectNET() : m_pName(nullptr) {}

NiObjectNET::~NiObjectNET()
{
    CutControllerChain();
    delete[] m_pName;
}

void NiObjectNET::CutControllerChain()
{
    // Controllers do not count their target: one that outlives this object
    // (held elsewhere, as a sequence holds its own) must not keep pointing at
    // it, nor keep the rest of this object's chain alive. A chain link left in
    // place could close a counted loop: a sequence's controller bound to its
    // manager's own target sits ahead of the manager in that chain.
    NiPointer<NiTimeController> controller = std::move(m_spControllers);
    while (controller) {
        controller->ForgetTarget(this);
        NiPointer<NiTimeController> next = controller->GetNext();
        controller->SetNext(nullptr);
        controller = std::move(next);
    }
}

void NiObjectNET::SetName(const char* name)
{
    // The new text may be the old name itself.
    char* copy = NiCopyText(name);
    delete[] m_pName;
    m_pName = copy;
}

NiExtraData* NiObjectNET::GetExtraData() const { return m_spExtraData; }

void NiObjectNET::AddExtraData(NiExtraData* extraData)
{
    if (!extraData)
        return;
    NiPointer<NiExtraData> hold = extraData;
    // An element already in the list moves to the front; linking it again in
    // place would make it its own successor.
    RemoveExtraData(extraData);
    extraData->SetNext(m_spExtraData);
    m_spExtraData = extraData;
}

void NiObjectNET::RemoveExtraData(NiExtraData* extraData)
{
    if (!extraData)
        return;
    NiExtraData* previous = nullptr;
    for (NiExtraData* element = m_spExtraData; element; previous = element, element = element->GetNext()) {
        if (element != extraData)
            continue;
        NiPointer<NiExtraData> hold = element;
        if (previous)
            previous->SetNext(element->GetNext());
        else
            m_spExtraData = element->GetNext();
        element->SetNext(nullptr);
        return;
    }
}

NiTimeController* NiObjectNET::GetControllers() const { return m_spControllers; }

void NiObjectNET::SetControllers(NiTimeController* controller) { m_spControllers = controller; }

void NiObjectNET::RemoveController(NiTimeController* controller)
{
    if (!controller)
        return;
    NiTimeController* previous = nullptr;
    for (NiTimeController* element = m_spControllers; element;
         previous = element, element = element->GetNext()) {
        if (element != controller)
            continue;
        NiPointer<NiTimeController> hold = element;
        if (previous)
            previous->SetNext(element->GetNext());
        else
            m_spControllers = element->GetNext();
        element->SetNext(nullptr);
        return;
    }
}

NiTimeController* NiObjectNET::FindControllerOfType(const NiTypeRecord* record) const
{
    for (NiTimeController* element = m_spControllers; element; element = element->GetNext()) {
        if (element->DerivesFrom(record))
            return element;
    }
    return nullptr;
}

void NiObjectNET::CopyInto(NiObjectNET* copy)
{
    AddToCopyMap(copy);

    copy->SetName(nullptr);
    if (m_pName) {
        switch (GetCopyNameMode()) {
        case COPY_NAME_SAME:
            copy->SetName(m_pName);
            break;
        case COPY_NAME_UNIQUE: {
            std::size_t length = std::strlen(m_pName);
            char* name = new char[length + 2];
            std::memcpy(name, m_pName, length);
            name[length] = '$';
            name[length + 1] = 0;
            delete[] copy->m_pName;
            copy->m_pName = name;
            break;
        }
        default:
            break;
        }
    }

    // Each element's copy becomes the new head, so the copy's list holds the
    // copies in reverse order.
    for (NiExtraData* element = m_spExtraData; element; element = element->GetNext())
        copy->AddExtraData(static_cast<NiExtraData*>(element->CreateCopy()));

    // A controller that a sequence copied before its target keeps that one
    // copy: a second would run beside the one the sequence binds.
    if (m_spControllers) {
        NiObject* made = GetCopyOf(m_spControllers);
        copy->m_spControllers = static_cast<NiTimeController*>(made ? made : m_spControllers->CreateCopy());
    }
}

void NiObjectNET::FixUpCopy()
{
    if (m_spControllers)
        m_spControllers->FixUpCopy();
}

void NiObjectNET::ReadFromStream(NiStream& stream)
{
    NiObject::ReadFromStream(stream);
    delete[] m_pName;
    m_pName = stream.ReadString();
    stream.ReadLinkID(); // extra-data head
    stream.ReadLinkID(); // controller head
}

void NiObjectNET::ResolveLinks(NiStream& stream)
{
    NiObject::ResolveLinks(stream);
    m_spExtraData = stream.GetNextOwnedObject<NiExtraData>();
    m_spControllers = stream.GetNextOwnedObject<NiTimeController>();
}

bool NiObjectNET::RegisterForSave(NiStream& stream)
{
    if (!NiObject::RegisterForSave(stream))
        return false;
    if (m_spExtraData)
        m_spExtraData->RegisterForSave(stream);
    if (m_spControllers)
        m_spControllers->RegisterForSave(stream);
    return true;
}

void NiObjectNET::WriteToStream(NiStream& stream) const
{
    NiObject::WriteToStream(stream);
    stream.WriteString(m_pName);
    stream.WriteLinkID(m_spExtraData);
    stream.WriteLinkID(m_spControllers);
}

bool NiObjectNET::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other))
        return false;
    const NiObjectNET* net = static_cast<const NiObjectNET*>(other);
    if (m_pName || net->m_pName) {
        if (!m_pName || !net->m_pName || std::strcmp(m_pName, net->m_pName) != 0)
            return false;
    }

    const NiExtraData* a = m_spExtraData;
    const NiExtraData* b = net->m_spExtraData;
    for (; a && b; a = a->GetNext(), b = b->GetNext()) {
        if (!a->IsSameAs(b))
            return false;
    }
    if (a || b)
        return false;

    const NiTimeController* c = m_spControllers;
    const NiTimeController* d = net->m_spControllers;
    for (; c && d; c = c->GetNext(), d = d->GetNext()) {
        if (!c->IsSameAs(d))
            return false;
    }
    if (c || d)
        return false;
    return true;
}

void NiObjectNET::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiObject::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    if (m_pName)
        NiAppendDebugString(strings, "%s = %s", "m_pName", m_pName);
    else
        NiAppendDebugString(strings, "%s = NULL", "m_pName");
    for (const NiExtraData* element = m_spExtraData; element; element = element->GetNext())
        element->AppendDebugStrings(strings);
    for (const NiTimeController* element = m_spControllers; element; element = element->GetNext())
        element->AppendDebugStrings(strings);
}
