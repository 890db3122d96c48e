// Carousels seen from the screens (see AppMenuCarousel.h).
#include "menu/game/AppMenuCarousel.h"

#include "menu/framework/VoskMenuControlField.h"
#include "menu/framework/VoskMenuEvent.h"
#include "menu/framework/controls/VoskMenuControlCarousel.h"

#include <cmath>

// Lets a screen read, set and register a carousel without knowing which of three control classes
// its field holds. The item and count lookups try each class in turn, and the value, target, show
// and register functions build on them, so a field without a carousel ends in a default value, no
// action or false. The two conversions at the end stand apart and map between a value from 0 to 1
// and the steps 0 to 10.
CVoskMenuPropertyInt* AppCarouselItem(const CVoskMenuControlField& field)
{
    if (auto* plain = field.GetControlAs<CVoskMenuControlCarousel>())
        return &plain->GetCurrentItem();
    if (auto* simple = field.GetControlAs<CVoskMenuControlCarouselSimple>())
        return &simple->GetCurrentItem();
    if (auto* text = field.GetControlAs<CVoskMenuControlCarouselText>())
        return &text->GetCurrentItem();
    return nullptr;
}

CVoskMenuPropertyInt* AppCarouselItemCount(const CVoskMenuControlField& field)
{
    if (auto* plain = field.GetControlAs<CVoskMenuControlCarousel>())
        return &plain->GetItemCount();
    if (auto* simple = field.GetControlAs<CVoskMenuControlCarouselSimple>())
        return &simple->GetItemCount();
    if (auto* text = field.GetControlAs<CVoskMenuControlCarouselText>())
        return &text->GetItemCount();
    return nullptr;
}

std::int32_t AppCarouselValue(const CVoskMenuControlField& field)
{
    const CVoskMenuPropertyInt* item = AppCarouselItem(field);
    return item ? item->GetCommitted() : 0;
}

std::int32_t AppCarouselTarget(const CVoskMenuControlField& field, std::int32_t fallback)
{
    const CVoskMenuPropertyInt* item = AppCarouselItem(field);
    return item ? item->GetTarget() : fallback;
}

void AppShowCarouselItem(const CVoskMenuControlField& field, std::int32_t item)
{
    const CVoskMenuPropertyInt* count = AppCarouselItemCount(field);
    // The bound is the requested count: with 5 items, 0 to 4 pass and 5 leaves the carousel as it
    // is.
    if (!count || item < 0 || item >= count->GetRequested())
        return;
    if (auto* text = field.GetControlAs<CVoskMenuControlCarouselText>())
        text->SetCurrentItem(item);
    else if (CVoskMenuPropertyInt* current = AppCarouselItem(field))
        current->Set(item);
}

bool AppRegisterCarousel(CAppStateWindow* window, const CVoskMenuControlField& field, CVoskMenuEvent* changed,
                         CAppStateWindow::FocusSound sound)
{
    // Takes a reference at once, so an event that nobody else holds is released on the early
    // return below instead of leaking.
    CVoskRCPtr<CVoskMenuEvent> hold(changed);
    auto* control = field.GetControlAs<CVoskMenuControlInteractive>();
    CVoskMenuPropertyInt* item = AppCarouselItem(field);
    if (!control || !item)
        return false;
    CVoskMenuEvent* focus =
        CVoskMenuEvent::Bind<CAppStateWindow>(window, &CAppStateWindow::PlayFocusSoundEvent);
    if (sound == CAppStateWindow::FOCUS_SOUND_ON_ENTER)
        control->GetFocussed().AddEnteredTrue(focus);
    else
        control->GetFocussed().AddLeavingTrue(focus);
    item->AddChangingEvent(
        CVoskMenuEvent::Bind<CAppStateWindow>(window, &CAppStateWindow::PlaySelectionSoundEvent));
    if (changed)
        item->AddChangedEvent(changed);
    return true;
}

std::int32_t AppTenthsToItem(float value)
{
    // NaN would slip past both range comparisons and reach the integer cast, where the result is
    // undefined. Infinity also gives 0 here, not 10.
    if (!std::isfinite(value) || value <= 0.0f)
        return 0;
    if (value >= 1.0f)
        return 10;
    // Adding 0.5 before the cut rounds to the nearest step: 0.94 becomes 9.9 and gives 9, 0.96
    // becomes 10.1 and gives 10.
    return static_cast<std::int32_t>(value * 10.0f + 0.5f);
}

float AppItemToTenths(std::int32_t item)
{
    return static_cast<float>(item < 0 ? 0 : item > 10 ? 10 : item) / 10.0f;
}
