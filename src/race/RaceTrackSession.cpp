// A track loaded for driving (see RaceTrackSession.h).
#include "race/RaceTrackSession.h"

#include "app/frame/VoskGameClock.h"
#include "effects/Effect.h"
#include "effects/ParticleSystemType.h"
#include "effects/TrackLightTypes.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/ShadowSkin.h"
#include "level/VoskGameObjectDummy.h"
#include "level/VoskGameObjectPhantom.h"
#include "level/VoskGameObjectPlaceHolder.h"
#include "level/VoskGameObjectWithPhysics.h"
#include "level/VoskLevelLog.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskRaceChunkVizMgr.h"
#include "level/VoskWaypointSystem.h"
#include "race/RaceLoader.h"

namespace {

const char* const kTimeOfDaySections[4] = {"TimeOfDaySettings", "TimeOfDaySettings2", "TimeOfDaySettings3",
                                           "TimeOfDaySettings4"};
const char* const kFogSections[4] = {"Fog", "Fog2", "Fog3", "Fog4"};

// The particle type takes the track's colour morph from the track ini before
// the scene's systems are made, since their colours are morphed as they are
// read.
void RegisterTypes(CVoskGameLevel* level, CVoskIniFile* trackIni)
{
    level->RegisterGameObjectType(new CVoskGameObjectWithPhysicsType);
    level->RegisterGameObjectType(new CVoskRaceChunkDelimiterType);
    level->RegisterGameObjectType(new CVoskGameObjectWaypointType);
    level->RegisterGameObjectType(new CVoskGameObjectWithVehiclePhysicsWheelType);
    level->RegisterGameObjectType(new CVoskGameObjectDummyType(VoskString("Dummy")));
    level->RegisterGameObjectType(new CVoskGameObjectPhantomType(VoskString("Phantom")));
    level->RegisterGameObjectType(new CVoskGameObjectPlaceHolderType);
    // The node effects; debris may be removed unseen and stops colliding with
    // cars after one hit.
    const CEffectPhysicsRecord effects{true, 1, 0, 0};
    CEffect::RegisterTypes(level, &effects);
    auto* particles = new CParticleSystemType;
    particles->ReadTrackSettings(trackIni);
    level->RegisterGameObjectType(particles);
}

} // namespace

CRaceTrackSession::CRaceTrackSession(const SSettings& settings) : m_kSettings(settings) {}

CRaceTrackSession::~CRaceTrackSession() = default;

CVoskRaceChunkVizMgr* CRaceTrackSession::GetVizMgr() const
{
    return m_spLevel.IsValid() ? dynamic_cast<CVoskRaceChunkVizMgr*>(m_spLevel->GetVizMgr()) : nullptr;
}

bool CRaceTrackSession::Load(CVoskGameClock& clock, CApplication* application)
{
    CVoskRCPtr<CVoskIniFile> trackIni;
    CVoskIniFileSystem::OpenRef(trackIni, m_kSettings.m_kTrackIniFile.GetChars());
    // The track's types are offered only to the level this session loads, so
    // other loaders in the process keep their own registrations.
    CRaceLoader loader(m_kSettings.m_kSceneFile);
    CVoskIniFile* const settings = trackIni.Get();
    loader.AddLevelTypeRegistrar([settings](CVoskGameLevel* level) { RegisterTypes(level, settings); });
    loader.AddLevelTypeRegistrar(&RegisterTrackLightTypes);
    if (m_kSettings.m_pfnPlayerTypes)
        loader.AddLevelTypeRegistrar(m_kSettings.m_pfnPlayerTypes);
    const bool loaded = loader.LoadAll(clock, application);
    if (!loaded) {
        m_kError =
            loader.GetError().IsEmpty() ? VoskString("the race loader did not finish") : loader.GetError();
        return false;
    }
    for (const VoskString& error : loader.GetCreationErrors())
        m_aCreationErrors.Add(error);
    m_spLevel = dynamic_cast<CRaceGameLevel*>(loader.GetLevel());
    if (!m_spLevel.IsValid()) {
        m_kError = VoskString("the race loader made no race level");
        return false;
    }
    NiNode* root = m_spLevel->GetSceneRoot();

    // Time of day and fog of the chosen time. The level keeps the index: the
    // chunk system below picks the sun of the specular highlight by it.
    const std::int32_t time = m_kSettings.m_iTimeOfDay & 3;
    m_spLevel->SetTimeOfDayIndex(time);
    if (!trackIni.IsValid() || trackIni->GetSectionCount() == 0) {
        m_kError =
            VoskString::Format("Track settings '%s' cannot be read", m_kSettings.m_kTrackIniFile.GetChars());
        VoskLevelLog("%s", m_kError.GetChars());
        return false;
    }
    if (CVoskIniSection* section = trackIni->FindSection(kTimeOfDaySections[time])) {
        m_spLevel->GetTimeOfDay()->Read(section);
        CVoskRCPtr<CTimeOfDaySettings> fresh = new CTimeOfDaySettings;
        fresh->Read(section);
        fresh->ApplyToScene(root, true);
    }
    m_kFog.Read(trackIni->FindSection(kFogSections[time]));
    m_kFog.ApplyToNode(root);
    // The sky of the chosen time, with its sun corona.
    LoadTrackSky(m_spLevel.Get(), trackIni.Get(), time,
                 CRaceLoader::MakeFrameContext(clock, false, application, m_spLevel.Get()));

    // The scene colour morph of the track; it changes colours only when the
    // file's [MorphColor] is in use. Applied before the chunk system takes
    // the scene's colour lists, so that they are tinted too.
    m_kColorMorph.ReadFromIni(trackIni.Get(), false);
    m_kColorMorph.Apply(root);

    // The chunks, their delimiters and waypoints; then the shadow skin.
    CVoskRCPtr<CVoskRaceChunkVizMgr> manager = new CVoskRaceChunkVizMgr(m_kSettings.m_bCulling, false);
    manager->SetSettingsFileName(m_kSettings.m_kTrackIniFile);
    m_spLevel->SetVizMgr(manager.Get(), 0);
    m_spSkin = CShadowSkin::Create(root, m_spLevel.Get());
    if (m_spSkin.IsValid())
        manager->SetShadowSkin(m_spSkin.Get());
    root->Update(0.0f, true);
    return true;
}
