// Carousel properties by field (see AppCarouselFields.h).
#include "menu/game/AppCarouselFields.h"

#include "menu/framework/VoskMenuControlField.h"
#include "menu/framework/controls/VoskMenuControlCarousel.h"

// Finds a property of the carousel bound to a field by trying the three carousel classes in turn,
// since the field does not tell which one it holds. The first cast that succeeds supplies the
// address of the control's own property, so callers must not delete it or keep it longer than the
// control.
CVoskMenuPropertyInt* AppCarouselCurrentItem(const CVoskMenuControlField& field)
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
    // Reached when all three casts fail, so callers must test for null.
    return nullptr;
}
