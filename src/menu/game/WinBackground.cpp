// Background and navigation windows (see WinBackground.h).
#include "menu/game/WinBackground.h"

#include "app/frame/Application.h"
#include "engine/scene/NiAVObject.h"
#include "engine/scene/NiProperty.h"
#include "engine/scene/NiTexturingProperty.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/AppMenuData.h"
#include "level/VoskLevelLog.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuTexts.h"

namespace {

// Indexed by the element constants, so the order must match them: the constructor gives name i to
// field i. ELEMENT_COUNT fixes the size, and a name left out at the end would be a null pointer.
const char* const kElementNames[CAppStateWindow::ELEMENT_COUNT] = {
    "FrmBackground", "FrmWhiteBorder", "FrmScrController", "FrmScrSelectCar", "FrmTransparent",
};

// A field whose control is not bound is passed over, so hints can be set whether or not the scene
// has all their controls.
void ShowFieldControl(CVoskMenuControlField& field, bool visible)
{
    if (CVoskMenuControl* control = field.GetControl())
        control->SetVisible(visible);
}

// Without a data manager the answer is no, which makes SetHint choose the other icon.
bool IsLanguageFrench()
{
    CAppDataManager* data = AppMenuDataManager();
    return data && data->GetLanguage() == CAppDataManager::LANGUAGE_FRENCH;
}

} // namespace

// Only names the fields here; BindControls later ties each one to its control by way of
// BindControl.
CWinBackground::CWinBackground(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinBackground"), VoskString("ScrBackground.nif"))
{
    for (std::int32_t i = 0; i < ELEMENT_COUNT; ++i)
        m_akElements[i].SetName(VoskString(kElementNames[i]));
}

CWinBackground::~CWinBackground() = default;

void CWinBackground::BindControls()
{
    for (CVoskMenuControlField& field : m_akElements)
        BindControl(field);
}

CVoskMenuControl* CWinBackground::GetElement(std::int32_t element) const
{
    // Both ends are checked, so -1 and ELEMENT_COUNT itself give null instead of reading outside
    // the array.
    return element >= 0 && element < ELEMENT_COUNT ? m_akElements[element].GetControl() : nullptr;
}

void CWinBackground::SetElementVisible(std::int32_t element, bool visible)
{
    if (CVoskMenuControl* control = GetElement(element))
        control->SetVisible(visible);
}

bool CWinBackground::SetPicture(const VoskString& name, bool visible)
{
    // Visibility comes before the early returns, so it takes effect even when the picture stays
    // the same and the result is false.
    SetElementVisible(ELEMENT_PICTURE, visible);
    if (name.GetLength() == 0 || VoskMenuNamesEqual(name.GetChars(), m_sPicture.GetChars()))
        return false;
    if (!AppIsSafeMenuFileName(name, "background picture"))
        return false;
    // Loaded before the old texture is taken off, so a failed load leaves the node as it was.
    NiPointer<NiTexturingProperty> picture = AppLoadMenuPicture(name, "menu/Img");
    if (!picture) {
        VoskLevelLog("Background picture '%s' cannot be loaded: the old one stays", name.GetChars());
        return false;
    }
    CVoskMenuControl* control = GetElement(ELEMENT_PICTURE);
    if (NiAVObject* node = control ? control->GetSceneNode() : nullptr) {
        // The old texturing property goes first, and the updates come last so that they run over
        // the node with its new one.
        node->RemoveProperty(NiProperty::TEXTURING);
        node->AttachProperty(picture);
        node->Update(-1.0f, true);
        node->UpdatePropertyState();
        node->UpdateEffectState();
    }
    // Stored only after a successful load, so a name that failed is tried again at the next call.
    m_sPicture = name;
    return true;
}

CWinNavigation::CWinNavigation(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinNavigation"), VoskString("ScrNavigation.nif")),
      m_kAcceptLabel(VoskString("LblAccept")), m_kCancelLabel(VoskString("LblCancel")),
      m_kAcceptIcon(VoskString("FrmAccept")), m_kCancelUK(VoskString("FrmCancelUK")),
      m_kCancelFR(VoskString("FrmCancelFR"))
{
}

CWinNavigation::~CWinNavigation() = default;

void CWinNavigation::BindControls()
{
    for (CVoskMenuControlField* field :
         {&m_kAcceptLabel, &m_kCancelLabel, &m_kAcceptIcon, &m_kCancelUK, &m_kCancelFR})
        BindControl(*field);
}

void CWinNavigation::SetHint(std::int32_t slot, bool visible, const std::int32_t* textId,
                             const VoskString* text)
{
    CVoskMenuControlField* label = nullptr;
    if (slot == HINT_ACCEPT) {
        label = &m_kAcceptLabel;
        ShowFieldControl(m_kAcceptLabel, visible);
        ShowFieldControl(m_kAcceptIcon, visible);
    } else if (slot == HINT_CANCEL) {
        label = &m_kCancelLabel;
        ShowFieldControl(m_kCancelLabel, visible);
        // Both icons are set at each call, so one left over from another language is hidden: in
        // French with visible true, FR is shown and UK hidden.
        const bool french = IsLanguageFrench();
        ShowFieldControl(m_kCancelFR, french && visible);
        ShowFieldControl(m_kCancelUK, !french && visible);
    } else {
        // Leaves before label is used, since it is still null here.
        return;
    }
    auto* shown = label->GetControlAs<CVoskMenuControlLabel>();
    // The id wins when both are given; with neither, the label keeps its text.
    if (textId)
        SetLabelTextId(shown, *textId);
    else if (text)
        SetLabelText(shown, *text);
}
