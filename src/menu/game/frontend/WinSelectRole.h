// The role screen of a police chase: the player picks the police (item 0)
// or the fugitive (item 1), each shown with its picture from
// "ScrSelectRole.ini". The choice is the quick race's vehicle category
// (3 police, 4 fugitive); back clears it to 0. Result 1 chosen, 2 back.
#pragma once

#include "engine/core/NiRefObject.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>
#include <vector>

class NiTexturingProperty;

class CWinSelectRole : public CAppStateWindow {
public:
    enum Result : std::uint32_t {
        RESULT_NONE = 0,
        RESULT_CHOSEN = 1,
        RESULT_BACK = 2,
    };

    explicit CWinSelectRole(CAppStateMenuBase* owner);
    ~CWinSelectRole() override;

    void BindControls() override;
    // The carousel's handlers, then the role pictures (their number capped
    // at the carousel's items).
    void RegisterEvents() override;
    void OnShowBegin() override;
    void OnShowEnd() override;
    bool OnActionReleased(std::int32_t action) override;

    std::uint32_t GetPictureCount() const { return static_cast<std::uint32_t>(m_aPictures.size()); }

private:
    void LoadPictures();
    void UpdatePicture();
    void OnRoleChanged(CVoskMenuNode*) { UpdatePicture(); }

    std::vector<NiPointer<NiTexturingProperty>> m_aPictures;
    CVoskMenuControlField m_kRole;
    CVoskMenuControlField m_kPicture;
};
