// Data manager (see AppDataManager.h).
#include "gamedata/AppDataManager.h"

#include "app/frame/AppDataPath.h"
#include "foundation/VoskIniFile.h"

CAppDataManager::CAppDataManager()
    : m_spLanguages(new CVoskIntPairList(VoskString())), m_spRunSettings(new CGameRunSettings)
{
    static const char* const kNames[] = {"dutch", "english", "french", "german"};
    for (std::int32_t id = 0; id < 4; ++id)
        m_spLanguages->Add(new CVoskIntPair(VoskString(kNames[id]), id));
}

CAppDataManager::~CAppDataManager() = default;

void CAppDataManager::Init()
{
    m_bLoaded = true;
    LoadLanguage();
}

void CAppDataManager::Shutdown() { m_bLoaded = false; }

VoskString CAppDataManager::GetLanguageName() const
{
    const std::int32_t index = m_spLanguages->FindIndexById(static_cast<std::int32_t>(m_uiLanguage));
    if (index < 0)
        return VoskString("english");
    return m_spLanguages->GetAt(static_cast<std::uint32_t>(index))->GetName();
}

void CAppDataManager::LoadLanguage()
{
    CVoskLanguage& texts = CVoskLanguage::GetInstance();
    texts.Clear();
    for (const char* name : {"Langstrings.INI", "Langstrings2.INI"}) {
        CVoskRCPtr<CVoskIniFile> file;
        OpenIniFile(file, VoskString(name), "TextLanguage");
        if (file.IsValid())
            texts.Load(*file);
    }
    m_kMemoryCardTexts.Clear();
    CVoskRCPtr<CVoskIniFile> cards;
    OpenIniFile(cards, VoskString("MCStrings.INI"), "TextLanguage");
    if (cards.IsValid())
        m_kMemoryCardTexts.Load(*cards);
}
