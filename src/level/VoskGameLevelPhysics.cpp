// The level's physics world: creation, stepping, materials and the pre-built
// surfaces of "PhysicsRoot" (see VoskGameLevel.h).
#include "level/VoskGameLevel.h"

#include "app/frame/AppDataPath.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/VoskLevelLog.h"
#include "physics/GlobalPhysicsOptions.h"
#include "physics/NiVoskPhysicsStreamable.h"
#include "physics/PhysicalSurface.h"
#include "physics/PhysicalWorldManager.h"

namespace {

// Creates the level's materials in its physics world.
class CVoskGameLevelMaterialHandler : public CVoskRC {
public:
    explicit CVoskGameLevelMaterialHandler(CPhysicalWorldManager* world) : m_pkWorld(world) {}
    virtual CPhysicalMaterial* CreateMaterial(const VoskString& name, float friction, float elasticity)
    {
        return m_pkWorld ? m_pkWorld->CreateMaterial(name, friction, elasticity) : nullptr;
    }

private:
    // Not owned: the handler borrows the level's world, so it must be released before that world
    // is deleted.
    CPhysicalWorldManager* m_pkWorld;
};

// Hands the record's pre-built surface data over to the world, entry by entry. Entries without
// data are passed over, and an entry that cannot be built is logged or skipped without stopping
// the rest.
void TakeSurfaces(CPhysicalWorldManager* world, NiVoskPhysicsStreamable* record)
{
    for (std::uint32_t i = 0; i < record->GetEntryCount(); ++i) {
        const NiVoskPhysicsStreamable::Entry* entry = record->GetEntry(i);
        if (!entry || !entry->m_pucData || world->FindSurface(entry->m_kName))
            continue; // a name the world has keeps its surface; the entry its data
        CPhysicalSurface* surface =
            world->BuildCompactSurface(entry->m_kName, 4, NiPoint3(1, 1, 1), NiPoint3(1, 1, 1));
        if (!surface)
            continue;
        VoskString error;
        // The surface gets the data taken out of the record here, not at the top of the loop, so
        // an entry skipped earlier still holds its own.
        if (!surface->SetCompactSurface(record->TakeEntryData(i), &error))
            VoskLevelLog("Physics surface '%s' of PhysicsRoot cannot be built: %s", entry->m_kName.GetChars(),
                         error.GetChars());
    }
}

} // namespace

void CVoskGameLevel::CreatePhysicsWorld()
{
    const GlobalPhysicsOptions& options = GlobalPhysicsOptions::GetInstance();
    // A rate of zero or less falls back to 60, which keeps the division below valid: 60 gives a
    // step of about 0.0167 s, 50 gives 0.02 s.
    const float rate = options.m_fPhysicsFrameRate > 0.0f ? options.m_fPhysicsFrameRate : 60.0f;
    m_pkPhysicsWorld = new CPhysicalWorldManager;
    m_pkPhysicsWorld->SetUp(1.0f / rate);
    m_pkPhysicsWorld->SetGravity(0.0f, 0.0f, -9.81f);
}

void CVoskGameLevel::DestroyPhysicsWorld()
{
    // Goes first because the handler points at the world deleted below; it also makes
    // HasMaterialHandler read false again.
    m_spMaterialHandler.Release();
    if (!m_pkPhysicsWorld)
        return;
    // The report needs the world as it was, so it comes before Shutdown.
    if (m_ucReportPhysics)
        m_pkPhysicsWorld->Report();
    m_pkPhysicsWorld->Shutdown();
    delete m_pkPhysicsWorld;
    // The stepping and loading methods test this pointer and do nothing once it is null.
    m_pkPhysicsWorld = nullptr;
}

void CVoskGameLevel::SimulatePhysics(float step)
{
    if (m_pkPhysicsWorld)
        m_pkPhysicsWorld->Simulate(step);
}

void CVoskGameLevel::UpdatePhysics(float delta)
{
    if (m_pkPhysicsWorld)
        m_pkPhysicsWorld->Update(delta);
}

float CVoskGameLevel::GetInitializeSimulationTime() const
{
    return GlobalPhysicsOptions::GetInstance().m_fInitializeSimulationTime;
}

void CVoskGameLevel::LoadMaterials()
{
    if (!m_pkPhysicsWorld)
        return;
    // Runs on the first call only. The default material is made before the file is opened, so it
    // is there even when the file is missing.
    if (m_spMaterialHandler.IsNull()) {
        auto* handler = new CVoskGameLevelMaterialHandler(m_pkPhysicsWorld);
        m_spMaterialHandler = handler;
        handler->CreateMaterial(VoskString("DefaultMaterial"), 1.0f, 0.4f);
    }
    // The cast holds because the block above stores this handler type in the pointer.
    auto* handler = static_cast<CVoskGameLevelMaterialHandler*>(m_spMaterialHandler.Get());
    VoskString path;
    AppGetDataPath(path, VoskString("material.ini"), "ini");
    CVoskRCPtr<CVoskIniFile> file;
    CVoskIniFileSystem::OpenRef(file, path.GetChars());
    if (file.IsNull())
        return;
    // Sections are numbered from 1 without gaps: with material1, material2 and material4, the loop
    // ends at 3 and material4 is not read.
    for (int n = 1;; ++n) {
        const VoskString name = VoskString::Format("material%d", n);
        const CVoskIniSection* section = file->FindSection(name.GetChars());
        if (!section)
            break;
        const VoskString material = section->GetString("name", "");
        if (m_pkPhysicsWorld->FindMaterial(material))
            continue; // the first definition of a name is kept
        handler->CreateMaterial(material, section->GetFloat("friction", 0.0f),
                                section->GetFloat("elasticity", 0.0f));
    }
}

void CVoskGameLevel::PreparePhysicsSurfaces(NiAVObject* physicsRoot)
{
    if (!m_pkPhysicsWorld || !physicsRoot)
        return;
    // The node may be the record itself; otherwise its direct children are searched, but nothing
    // deeper.
    if (auto* record = NiDynamicCast<NiVoskPhysicsStreamable>(physicsRoot)) {
        TakeSurfaces(m_pkPhysicsWorld, record);
        return;
    }
    if (NiNode* node = NiDynamicCast<NiNode>(physicsRoot))
        for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
            if (auto* record = NiDynamicCast<NiVoskPhysicsStreamable>(node->GetAt(i)))
                TakeSurfaces(m_pkPhysicsWorld, record);
}
