// A track loaded for driving, as race control will load one (it stands in
// until race control exists): the race loader takes the scene to a race
// level with the track's object types; then the time of day (its index set
// on the level) and fog of the track ini file, the scene colour morph, the
// chunk visibility manager with its delimiters and waypoints, and the shadow
// skin. Cars are placed on it afterwards.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameFrameContext.h"
#include "level/VoskNiSceneColorMorpher.h"
#include "race/RaceLoader.h"

#include <cstdint>

class CApplication;
class CShadowSkin;
class CVoskGameClock;
class CVoskRaceChunkVizMgr;

class CRaceTrackSession : public CVoskRC {
public:
    struct SSettings {
        VoskString m_kSceneFile;       // e.g. "data/nif/track.nif"
        VoskString m_kTrackIniFile;    // e.g. "data/ini/track.ini"
        std::int32_t m_iTimeOfDay = 0; // 0 .. 3: the time-of-day and fog sections
        bool m_bCulling = true;
        // Types of the cars and players the race adds (run after the
        // track's types); offered for this load only.
        CRaceLoader::TypeRegistrar m_pfnPlayerTypes = nullptr;
    };

    explicit CRaceTrackSession(const SSettings& settings);
    ~CRaceTrackSession() override;

    // Runs the whole load; false with GetError() when it fails.
    bool Load(CVoskGameClock& clock, CApplication* application);
    const VoskString& GetError() const { return m_kError; }
    const CVoskArray<VoskString>& GetCreationErrors() const { return m_aCreationErrors; }

    CRaceGameLevel* GetLevel() const { return m_spLevel.Get(); }
    CVoskRaceChunkVizMgr* GetVizMgr() const;
    CShadowSkin* GetShadowSkin() const { return m_spSkin.Get(); }
    const FogSettings& GetFog() const { return m_kFog; }
    const VoskNiSceneColorMorpher& GetColorMorph() const { return m_kColorMorph; }
    const SSettings& GetSettings() const { return m_kSettings; }

private:
    SSettings m_kSettings;
    VoskString m_kError;
    CVoskArray<VoskString> m_aCreationErrors;
    CVoskRCPtr<CRaceGameLevel> m_spLevel;
    CVoskRCPtr<CShadowSkin> m_spSkin;
    FogSettings m_kFog;
    // Declared last: it lets go of the scene before the level does.
    VoskNiSceneColorMorpher m_kColorMorph;
};
