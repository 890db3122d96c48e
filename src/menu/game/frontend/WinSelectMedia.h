// The extras' choice of a picture entry (cast or series) or a film: a text
// carousel of the entries of one media kind with the thumbnail of the
// current one. Films can be locked (the saved game unlocks them by winning):
// a locked film shows the locked label, no thumbnail, and cannot be chosen.
// Thumbnails load one per frame around the entry the screen opened on.
#pragma once

#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"
#include "menu/game/frontend/MediaPictures.h"

#include <cstdint>
#include <vector>

class CFixedRecord;

class CWinSelectMedia : public CAppStateWindow {
public:
    enum Mode : std::int32_t {
        MODE_CAST = 1,
        MODE_SERIES = 2,
        MODE_FILMS = 3,
    };
    enum Result : std::int32_t {
        RESULT_NONE = 0,
        RESULT_CHOSEN = 1,
        RESULT_BACK = 2,
    };

    explicit CWinSelectMedia(CAppStateMenuBase* owner);
    ~CWinSelectMedia() override;

    // Releases the thumbnails with the window's stop.
    void OnStop() override;
    void BindControls() override;
    void RegisterEvents() override;
    // Fills the carousel with the entries of the requested kind, on the
    // position the kind was left at, and shows its thumbnail.
    void Refresh() override;
    void OnShowBegin() override;
    void OnShowEnd() override;
    // Remembers the position and lets the thumbnails go.
    void OnHideEnd() override;
    // One preload step, then the window's update.
    void DoUpdate() override;
    bool OnActionReleased(std::int32_t action) override;

    // The kind to show when the screen opens next (1 cast, 2 series, 3 films).
    void SetRequestedMode(std::int32_t mode) { m_iRequestedMode = mode; }
    std::int32_t GetMode() const { return m_iMode; }
    std::int32_t GetResult() const { return m_iResult; }
    // The kind chosen with result 1 (0 otherwise).
    std::int32_t GetChosenKind() const { return m_iResult == RESULT_CHOSEN ? m_iMode : 0; }
    std::int32_t GetItemCount() const { return static_cast<std::int32_t>(m_aRecords.size()); }
    std::int32_t GetCurrentItem() const;
    bool IsLocked(std::int32_t item) const;
    const CAppMediaPictures& GetThumbnails() const { return m_kThumbnails; }

private:
    void OnItemChanged(CVoskMenuNode*);
    void UpdatePicture();
    void Choose();
    void Leave();
    // The record of the item; null outside or unresolved.
    CFixedRecord* Record(std::int32_t item) const;

    std::int32_t m_iResult = RESULT_NONE;
    std::int32_t m_iMode = MODE_CAST;
    std::int32_t m_iRequestedMode = MODE_CAST;
    // The listed records of the mode, one per item (held: the tables may be
    // reloaded while the screen is away).
    std::vector<CVoskRCPtr<CFixedRecord>> m_aRecords;
    CAppMediaPictures m_kThumbnails;
    CVoskMenuControlField m_kTitle;
    CVoskMenuControlField m_kCarousel;
    CVoskMenuControlField m_kPictureFrame;
    CVoskMenuControlField m_kLockedLabel;
};
