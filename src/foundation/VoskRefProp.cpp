// Reference records of objects that handles refer to.
#include "foundation/VoskRefProp.h"

CVoskObjectWithRefProp::~CVoskObjectWithRefProp()
{
    if (CVoskObjectRefProp* rec = m_pRefProp) {
        m_pRefProp = nullptr;
        // Handles may keep the record alive past this point, so its owner is cleared before the
        // object drops its own reference.
        rec->ClearOwner();
        rec->Release();
    }
}

CVoskObjectRefProp* CVoskObjectWithRefProp::CreateRefProp()
{
    if (!m_pRefProp) {
        m_pRefProp = new CVoskObjectRefProp(this);
        m_pRefProp->AddRef();
    }
    return m_pRefProp;
}

void CVoskObjectWithRefProp::GetRefProp(CVoskRCPtr<CVoskObjectRefProp>& out) { out = CreateRefProp(); }

std::int32_t CVoskObjectWithRefProp::GetHandleRefCount() const
{
    // One count is the object's own: 3 means two handles.
    return m_pRefProp ? m_pRefProp->GetRefCount() - 1 : 0;
}

void CVoskObjectWithRefProp::Delete(CVoskObjectWithRefProp* object)
{
    if (!object)
        return;
    // Cleared before the destructors start, so handles already read null while they run.
    if (object->m_pRefProp)
        object->m_pRefProp->ClearOwner();
    delete object;
}
