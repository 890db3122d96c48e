// Game-object types (see VoskGameObjectType.h).
#include "level/VoskGameObjectType.h"

#include "engine/core/NiRefObject.h"
#include "engine/scene/NiAVObject.h"

CVoskGameObjectType::CVoskGameObjectType(const VoskString& name) : m_name(name) {}

CVoskGameObjectType::~CVoskGameObjectType()
{
    // Weak links share the anchor, which is reference counted and can outlive the type. Clearing
    // it stops them from leading to a destroyed type.
    if (m_spAnchor.IsValid())
        m_spAnchor->Clear();
}

CVoskWeakAnchor<CVoskGameObjectType>* CVoskGameObjectType::GetWeakAnchor()
{
    // Made on first request and then reused, so the single Clear in the destructor reaches every
    // link given out.
    if (m_spAnchor.IsNull())
        m_spAnchor = new CVoskWeakAnchor<CVoskGameObjectType>(this);
    return m_spAnchor.Get();
}

CVoskGameObject* CVoskGameObjectType::CreateObject(NiAVObject*, CVoskIniFile*, CVoskGameLevel*, CApplication*)
{
    // A type that does not override this yields no objects, so callers must expect null.
    return nullptr;
}

void CVoskGameObjectType::Initialize(const CVoskGameFrameContext&) {}
void CVoskGameObjectType::Finalize(const CVoskGameFrameContext&) {}
void CVoskGameObjectType::DescribeSettings(CVoskIniFile*) {}
void CVoskGameObjectType::Update(const CVoskGameFrameContext&) {}
CVoskGameObject* CVoskGameObjectType::NewObject(const VoskString&) { return nullptr; }
void CVoskGameObjectType::NotifyTypesAndObjects(std::uint32_t) {}
void CVoskGameObjectType::EnableEventsAll(std::uint32_t) {}
bool CVoskGameObjectType::OwnsNodeAnimations(NiAVObject*) const { return false; }

CVoskGameObject* CVoskGameObjectType::Create(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                             CApplication* application)
{
    // Keeps the node alive even if CreateObject detaches it from its parent, as the placeholder
    // type does.
    NiPointer<NiAVObject> hold(node);
    return CreateObject(node, nodeIni, level, application);
}

void CVoskGameObjectType::HoldIniFile(CVoskIniFile* file)
{
    // The reference lasts until ReleaseIniFiles or the type's end.
    if (file)
        m_heldIniFiles.Add(CVoskRCPtr<CVoskIniFile>(file));
}
