// Application preload and the application's caches (see AppPreload.h).
#include "app/frame/AppPreload.h"

#include "app/frame/AppDataPath.h"
#include "app/frame/Application.h"
#include "app/scene/VoskNiGeometryCache.h"
#include "app/scene/VoskNiTextureCache.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"

// Sends each entry of the preload list to the cache its destination names, and creates the
// application's three caches on demand. CApplication::Preload is called again with the same cursor
// for as long as it returns true, and keeps one CAppPreload between those calls. A false result
// deletes that object and sets the done flag. ReleasePreload clears the flag and drops the
// application's hold on the caches.
CAppPreload::CAppPreload(CVoskNiGeometryCache* physics, CVoskNiGeometryCache* misc,
                         CVoskNiTextureCache* textures)
    : m_spPhysicsCache(physics), m_spMiscCache(misc), m_spTextureCache(textures)
{
}

CAppPreload::~CAppPreload() = default;

VoskString CAppPreload::ResolvePath(const VoskString& fileName, const VoskString& folder)
{
    VoskString path;
    // An empty folder becomes "root", because an empty kind would fall to the frame's general rule
    // and give "data//" before the name.
    AppGetDataPath(path, fileName, folder.IsEmpty() ? "root" : folder.GetChars());
    return path;
}

void CAppPreload::HandleEntry(const VoskString& path, const VoskString& destination,
                              const VoskString& parameter, int& errors)
{
    const char* name = destination.GetChars();
    auto cacheObject = [&](CVoskNiGeometryCache* cache) {
        NiPointer<NiNode> copy;
        // A cache that was not supplied counts as an error, just like a failed load.
        if (!cache || !cache->Get(path.GetChars(), nullptr, parameter.GetChars(), copy, "", false))
            ++errors;
    };
    if (VoskCompareText(name, "INIRawText", 0) == 0) {
        CVoskRCPtr<CVoskIniFile> file;
        CVoskIniFileSystem::OpenRef(file, path.GetChars());
        if (file.IsValid())
            CVoskIniFileSystem::KeepText(file.Get());
    } else if (VoskCompareText(name, "PhysicsGeomCache", 0) == 0) {
        cacheObject(m_spPhysicsCache.Get());
    } else if (VoskCompareText(name, "MiscNifCache", 0) == 0) {
        cacheObject(m_spMiscCache.Get());
    } else if (VoskCompareText(name, "TextureCache", 0) == 0) {
        if (m_spTextureCache.IsValid())
            m_spTextureCache->Load(path.GetChars());
    } else {
        ++errors;
    }
}

CVoskNiGeometryCache* CApplication::GetPhysicsGeometryCache()
{
    // Made on the first request and kept until ReleasePreload; a request after that makes a new,
    // empty cache.
    if (m_spPhysicsGeometryCache.IsNull())
        m_spPhysicsGeometryCache = new CVoskNiGeometryCache("CApplication(physics)", false, false);
    return m_spPhysicsGeometryCache.Get();
}

CVoskNiGeometryCache* CApplication::GetMiscGeometryCache()
{
    if (m_spMiscGeometryCache.IsNull())
        m_spMiscGeometryCache = new CVoskNiGeometryCache("CApplication(misc)", false, false);
    return m_spMiscGeometryCache.Get();
}

CVoskNiTextureCache* CApplication::GetGeneralTextureCache()
{
    if (m_spGeneralTextureCache.IsNull())
        m_spGeneralTextureCache = new CVoskNiTextureCache("General use");
    return m_spGeneralTextureCache.Get();
}

namespace {

// The preload fills the application's caches once; it is done until they go.
bool g_bPreloadDone = false;

} // namespace

bool AppIsPreloadDone() { return g_bPreloadDone; }

bool CApplication::Preload(int& cursor)
{
    // Built on the first call only. After a false result the pointer is null again, so a further
    // call would start with a new object.
    if (!m_pkPreload)
        m_pkPreload =
            new CAppPreload(GetPhysicsGeometryCache(), GetMiscGeometryCache(), GetGeneralTextureCache());
    VoskString list;
    GetDataPath(list, VoskString("PreLoad.INI"), "Ini");
    const bool result = m_pkPreload->Load(list.GetChars(), cursor);
    if (!result) {
        delete m_pkPreload;
        m_pkPreload = nullptr;
        g_bPreloadDone = true;
    }
    return result;
}

void CApplication::ReleasePreload()
{
    // The preload holds its own counted references to the caches, so it has to go as well before
    // clearing the pointers below can free them. Deleting a null pointer does nothing, so this
    // also works when no preload is under way.
    delete m_pkPreload;
    m_pkPreload = nullptr;
    g_bPreloadDone = false;
    m_spPhysicsGeometryCache = nullptr;
    m_spMiscGeometryCache = nullptr;
    m_spGeneralTextureCache = nullptr;
}
