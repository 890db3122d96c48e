// Game-run settings (see GameRunSettings.h).
#include "gamedata/GameRunSettings.h"

#include "app/frame/AppDataPath.h"
#include "app/frame/Application.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskIniFileSystem.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/GameDataLog.h"

namespace {

// Both filters dereference the entry unchecked, which holds because AddPlayerInfo lets no null
// into the array.
bool IsHumanPlayerInfo(const CVoskRCPtr<CPlayerInfo>* info) { return (*info)->IsHuman(); }
bool IsComputerPlayerInfo(const CVoskRCPtr<CPlayerInfo>* info) { return !(*info)->IsHuman(); }

// Turns a refused name into an empty string, which GetTrackIniPath and GetTrackIniFile then treat
// like having no track.
VoskString SafeName(const VoskString& name, const char* what)
{
    return GameDataCheckFileName(name.GetChars(), what) ? name : VoskString();
}

} // namespace

CGameRunSettings::CGameRunSettings() = default;

CGameRunSettings::~CGameRunSettings() = default;

CGameRunSettings* CGameRunSettings::FromApplication(const CApplication* application)
{
    auto* data = application ? dynamic_cast<CAppDataManager*>(application->GetDataManager()) : nullptr;
    return data ? data->GetGameRunSettings() : nullptr;
}

void CGameRunSettings::Reset()
{
    m_uiRunType = 0;
    m_iTrackId = -1;
    m_uiDifficulty = 1;
    m_uiPlayerMode = 0;
    m_uiLapCount = 3;
    m_kPlayerInfos.RemoveAll();
    m_uiTimeOfDay = 1;
    m_uiValueA = m_uiValueB = m_uiValueC = 1;
    m_ucMuteEffects = 0;
}

void CGameRunSettings::AddPlayerInfo(CPlayerInfo* info)
{
    // A null is dropped here, since FindPlayerInfo and the iterator filters read each entry
    // without a check.
    if (info)
        m_kPlayerInfos.Add(CVoskRCPtr<CPlayerInfo>(info));
}

CPlayerInfo* CGameRunSettings::FindPlayerInfo(std::uint32_t kind) const
{
    for (const CVoskRCPtr<CPlayerInfo>& info : m_kPlayerInfos)
        if (info->m_uiKind == kind)
            return info.Get();
    return nullptr;
}

CGameRunSettings::PlayerInfoIterator* CGameRunSettings::CreateHumanIterator() const
{
    return new CVoskFilteredArrayIterator<CVoskRCPtr<CPlayerInfo>>(m_kPlayerInfos, &IsHumanPlayerInfo);
}

CGameRunSettings::PlayerInfoIterator* CGameRunSettings::CreateComputerIterator() const
{
    return new CVoskFilteredArrayIterator<CVoskRCPtr<CPlayerInfo>>(m_kPlayerInfos, &IsComputerPlayerInfo);
}

const CFDTrack* CGameRunSettings::GetTrack() const
{
    if (!m_pkDatabase)
        return nullptr;
    // Single races (run types 0 and 1) race the track of their track id;
    // every other run type the track of league race 1.
    if (m_uiRunType <= 1)
        return m_pkDatabase->FindTrack(m_iTrackId);
    const CLeagueRace* league = m_pkDatabase->FindLeagueRace(1);
    return league ? league->GetTrack() : nullptr;
}

VoskString CGameRunSettings::GetTrackIniFileName() const
{
    const CTrack* track = GetTrack();
    return track ? SafeName(track->GetIniFilename(), "track settings file") : VoskString();
}

VoskString CGameRunSettings::GetTrackNifName() const
{
    const CTrack* track = GetTrack();
    return track ? SafeName(track->GetNIFName(), "track scene") : VoskString();
}

VoskString CGameRunSettings::GetTrackIniPath() const
{
    const VoskString name = GetTrackIniFileName();
    // Returned before a path is built, so an empty result still tells GetTrackIniFile that there
    // is nothing to open.
    if (name.IsEmpty())
        return name;
    VoskString path;
    AppGetDataPath(path, name, "Tracks");
    return path;
}

// The cache keeps the reference and the caller gets a plain pointer. After track A is asked for,
// then B, then C, the cache no longer holds A's file, so a caller that needs it longer must hold
// its own reference.
CVoskIniFile* CGameRunSettings::GetTrackIniFile()
{
    const VoskString trackPath = GetTrackIniPath();
    if (trackPath.IsEmpty())
        return nullptr;
    const char* path = trackPath.GetChars();
    // A hit depends on the file's own name comparing equal to the freshly resolved path, so a
    // changed track id is noticed here without any explicit invalidation.
    if (m_spCurrentTrackFile.IsValid() &&
        VoskComparePaths(m_spCurrentTrackFile->GetName().GetChars(), path) == 0)
        return m_spCurrentTrackFile.Get();
    if (m_spPreviousTrackFile.IsValid() &&
        VoskComparePaths(m_spPreviousTrackFile->GetName().GetChars(), path) == 0) {
        // With A opened, then B, the current file is B and the previous one A; asking for A again
        // exchanges the two without opening anything. The local reference keeps B alive while its
        // slot is overwritten.
        CVoskRCPtr<CVoskIniFile> swap = m_spCurrentTrackFile;
        m_spCurrentTrackFile = m_spPreviousTrackFile;
        m_spPreviousTrackFile = swap;
        return m_spCurrentTrackFile.Get();
    }
    // Opened into a local first, so that a null result leaves both cached files as they were.
    CVoskRCPtr<CVoskIniFile> opened;
    CVoskIniFileSystem::OpenRef(opened, path);
    if (opened.IsNull())
        return nullptr;
    // The current file moves down and pushes out the older one. On the first open there is nothing
    // to move, and the previous slot stays empty.
    if (m_spCurrentTrackFile.IsValid())
        m_spPreviousTrackFile = m_spCurrentTrackFile;
    m_spCurrentTrackFile = opened;
    return m_spCurrentTrackFile.Get();
}
