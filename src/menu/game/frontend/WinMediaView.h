// The extras' viewer of one picture entry: its pictures one at a time on the
// background, and over them, on a transparent panel, the pages of text each
// picture has. Select switches between picture and text; a series entry is
// shown as text only. Pictures load one per frame around the first.
#pragma once

#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"
#include "menu/game/frontend/MediaPictures.h"

#include <cstdint>
#include <vector>

class CFDPicture;

class CWinMediaView : public CAppStateWindow {
public:
    enum Result : std::int32_t {
        RESULT_NONE = 0,
        RESULT_BACK = 2,
    };

    explicit CWinMediaView(CAppStateMenuBase* owner);
    ~CWinMediaView() override;

    // Releases the pictures with the window's stop.
    void OnStop() override;
    void BindControls() override;
    void RegisterEvents() override;
    // Loads the entry the menu data names and shows its first picture.
    void Refresh() override;
    void OnShowBegin() override;
    void OnShowEnd() override;
    // One preload step, then the window's update.
    void DoUpdate() override;
    bool OnActionReleased(std::int32_t action) override;

    std::int32_t GetResult() const { return m_iResult; }
    std::int32_t GetEntryId() const { return m_iEntryId; }
    bool IsTextMode() const { return m_bTextMode; }
    std::int32_t GetPictureCount() const { return static_cast<std::int32_t>(m_aPictures.size()); }
    std::int32_t GetPageCount() const { return m_iPageCount; }
    const CAppMediaPictures& GetPictures() const { return m_kPictures; }

private:
    void LoadEntry();
    void ShowPicture();
    void SetTextMode(bool on);
    void OnItemChanged(CVoskMenuNode*);
    void OnPageChanged(CVoskMenuNode*);
    void ShowPage(std::int32_t page);
    void Focus(CVoskMenuControlField& field);
    std::int32_t CurrentPicture() const;
    bool IsSeries() const;

    std::int32_t m_iResult = RESULT_NONE;
    std::int32_t m_iEntryId = 0;
    bool m_bTextMode = false;
    std::int32_t m_iPageCount = 0;
    // The entry's picture records, one per item (null for an id the table
    // lacks).
    std::vector<CVoskRCPtr<CFDPicture>> m_aPictures;
    CAppMediaPictures m_kPictures;
    CVoskMenuControlField m_kItemCarousel;
    CVoskMenuControlField m_kPageCarousel;
    CVoskMenuControlField m_kPictureFrame;
    CVoskMenuControlField m_kTextPanel;
    CVoskMenuControlField m_kInfoLabel;
    CVoskMenuControlField m_kTitle;
};
