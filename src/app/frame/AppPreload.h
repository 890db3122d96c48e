// The application's preload: fills the physics and miscellaneous geometry
// caches, the general texture cache and the kept settings texts from the
// batches of the preload list, by each batch's destination name.
#pragma once

#include "app/frame/VoskPreload.h"
#include "foundation/VoskRC.h"

class CVoskNiGeometryCache;
class CVoskNiTextureCache;

class CAppPreload : public CVoskPreload {
public:
    CAppPreload(CVoskNiGeometryCache* physics, CVoskNiGeometryCache* misc, CVoskNiTextureCache* textures);
    ~CAppPreload() override;

    // "INIRawText" keeps the settings file's text; "PhysicsGeomCache" and
    // "MiscNifCache" cache the scene object named by the parameter (the cache
    // keeps its master, the copy is dropped); "TextureCache" loads the
    // texture. A failed load or an unknown destination counts one error.
    void HandleEntry(const VoskString& path, const VoskString& destination, const VoskString& parameter,
                     int& errors) override;
    // The application's path of the file with the folder as its kind.
    VoskString ResolvePath(const VoskString& fileName, const VoskString& folder) override;

private:
    CVoskRCPtr<CVoskNiGeometryCache> m_spPhysicsCache;
    CVoskRCPtr<CVoskNiGeometryCache> m_spMiscCache;
    CVoskRCPtr<CVoskNiTextureCache> m_spTextureCache;
};

// Whether the application's preload ("PreLoad.INI") has run to its end, or
// found nothing to load, since the application's caches were last dropped.
bool AppIsPreloadDone();
