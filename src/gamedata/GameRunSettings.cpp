// Game-run settings (see GameRunSettings.h).
#include "gamedata/GameRunSettings.h"

#include "app/frame/Application.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskIniFileSystem.h"
#include "gamedata/AppDataManager.h"

CGameRunSettings::CGameRunSettings() = default;

CGameRunSettings::~CGameRunSettings() = default;

CGameRunSettings* CGameRunSettings::FromApplication(const CApplication* application)
{
    auto* data = application ? dynamic_cast<CAppDataManager*>(application->GetDataManager()) : nullptr;
    return data ? data->GetGameRunSettings() : nullptr;
}

void CGameRunSettings::Reset()
{
    for (std::uint32_t& option : m_auiOptionSwitches)
        option = 1;
}

CVoskIniFile* CGameRunSettings::GetTrackIniFile()
{
    if (m_sTrackIniPath.IsEmpty())
        return nullptr;
    const char* path = m_sTrackIniPath.GetChars();
    if (m_spCurrentTrackFile.IsValid() &&
        VoskComparePaths(m_spCurrentTrackFile->GetName().GetChars(), path) == 0)
        return m_spCurrentTrackFile.Get();
    if (m_spPreviousTrackFile.IsValid() &&
        VoskComparePaths(m_spPreviousTrackFile->GetName().GetChars(), path) == 0) {
        CVoskRCPtr<CVoskIniFile> swap = m_spCurrentTrackFile;
        m_spCurrentTrackFile = m_spPreviousTrackFile;
        m_spPreviousTrackFile = swap;
        return m_spCurrentTrackFile.Get();
    }
    CVoskRCPtr<CVoskIniFile> opened;
    CVoskIniFileSystem::OpenRef(opened, path);
    if (opened.IsNull())
        return nullptr;
    if (m_spCurrentTrackFile.IsValid())
        m_spPreviousTrackFile = m_spCurrentTrackFile;
    m_spCurrentTrackFile = opened;
    return m_spCurrentTrackFile.Get();
}
