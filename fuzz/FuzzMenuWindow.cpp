// A menu screen window over a scene whose node texts and "RunTime Settings"
// file come from the input (the window node's own keys, its controls, the
// settings' element keys and picture name), driven through its open, up to
// 200 menu keys from the input (pop-ups of any kind asked and answered on
// the way) and its close. The first key picks the screen: a test screen
// asking pop-ups of the input's kinds, or one of the game's screens with
// its own control names (the controls' kinds still from the input). No
// fault, no window state outside the five, and no file opened outside the
// menu data folders.
#include "FuzzCommon.h"
#include "app/input/AppActionHandler.h"
#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFileSystem.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateMenu.h"
#include "menu/game/AppStateWindow.h"
#include "menu/game/WinPause.h"
#include "menu/game/WinProgress.h"
#include "menu/game/WinSelectLanguage.h"
#include "menu/game/WinSplash.h"
#include "menu/game/frontend/WinControllerPC.h"
#include "menu/game/frontend/WinDisplay.h"
#include "menu/game/frontend/WinMediaView.h"
#include "menu/game/frontend/WinSelectMedia.h"
#include "menu/game/frontend/WinSound.h"
#include "platform/input/InputLayer.h"
#include "platform/input/InputScript.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kControls = 4;
constexpr std::size_t kMaxKeys = 200;
// Frames given to the show or the hide before the run moves on.
constexpr int kSettleFrames = 20;

// Opens files through the engine's creator, after checking that the name
// stays in the menu folders (the scene's, and the controls' external menu
// ini files).
class CheckingCreator : public CVoskFileBaseCreator {
public:
    CVoskFileBase* Open(const char* name, int mode) override
    {
        FUZZ_CHECK(name &&
                   (std::strncmp(name, "data/Menu/", 10) == 0 || std::strncmp(name, "data/menu/", 10) == 0 ||
                    std::strncmp(name, "data/MenuIni/", 13) == 0));
        FUZZ_CHECK(VfsIsSafeRelative(name) && !std::strchr(name + 10, ':'));
        return m_spEngine->Open(name, mode);
    }
    CVoskRCPtr<CVoskFileBaseCreator> m_spEngine{new CVoskNiFileCreator};
};

// The screen: its controls bound as fields; select asks a pop-up of the kind
// the next input byte names, back closes.
class FuzzScreen : public CAppStateWindow {
public:
    explicit FuzzScreen(CAppStateMenuBase* owner)
        : CAppStateWindow(owner, VoskString("WinFuzz"), VoskString("ScrFuzz.nif"))
    {
        for (int i = 0; i < kControls; ++i)
            m_akFields[i].SetName(VoskString::Format("Ctl%d", i));
    }
    void BindControls() override
    {
        for (CVoskMenuControlField& field : m_akFields)
            BindControl(field);
    }
    void Refresh() override
    {
        CAppStateWindow::Refresh();
        for (std::int32_t element = -1; element <= ELEMENT_COUNT; ++element)
            SetBackgroundElement(element, (element + m_iRefreshes) % 2 == 0);
        SetNavigationHint(m_iRefreshes % 3 - 1, true, m_iRefreshes);
        ++m_iRefreshes;
    }
    bool OnActionReleased(std::int32_t action) override
    {
        if (action == CVoskMenuControl::ACTION_SELECT) {
            ShowPopup(m_iNextKind, 1);
            return true;
        }
        if (action == CVoskMenuControl::ACTION_BACK) {
            Close();
            return true;
        }
        return false;
    }
    std::int32_t m_iNextKind = 0;

private:
    CVoskMenuControlField m_akFields[kControls];
    std::int32_t m_iRefreshes = 0;
};

// The screens the first key picks from, with the control names each binds.
struct SScreen {
    const char* pcScene;
    std::vector<const char*> kNames;
    CAppStateWindow* (*pfnMake)(CAppStateMenuBase* owner);
};
const SScreen kScreens[] = {
    {"ScrFuzz.nif",
     {"Ctl0", "Ctl1", "Ctl2", "Ctl3"},
     [](CAppStateMenuBase* owner) -> CAppStateWindow* { return new FuzzScreen(owner); }},
    {"PupEndRace.nif",
     {"LblExit", "BtnResume", "BtnRestart", "BtnExit", "CrsMusic", "CrsSound"},
     [](CAppStateMenuBase* owner) -> CAppStateWindow* { return new CWinPause(owner); }},
    {"ScrSplashScreen.nif",
     {"LblPressStart"},
     [](CAppStateMenuBase* owner) -> CAppStateWindow* { return new CWinSplash(owner); }},
    {"ScrSelectLanguage.nif",
     {"BtnEnglish", "BtnDeutsch"},
     [](CAppStateMenuBase* owner) -> CAppStateWindow* { return new CWinSelectLanguage(owner); }},
    {"ScrLoadSave.nif",
     {"BtnReset", "LblCompletedValue", "LblTimePlayedValue"},
     [](CAppStateMenuBase* owner) -> CAppStateWindow* { return new CWinProgress(owner); }},
    {"ScrSound.nif",
     {"CrsMusic", "CrsSound"},
     [](CAppStateMenuBase* owner) -> CAppStateWindow* { return new CWinSound(owner); }},
    {"ScrDisplay.nif",
     {"CrsResolution", "CrsColourDepth", "CrsQuality"},
     [](CAppStateMenuBase* owner) -> CAppStateWindow* { return new CWinDisplay(owner); }},
    {"ScrController.nif",
     {"LblControlls", "LblSteerLeftValue", "LblAccelerateValue", "LblVibration", "CrsTypes", "CrsPresets",
      "CrsSensitivity"},
     [](CAppStateMenuBase* owner) -> CAppStateWindow* { return new CWinControllerPC(owner); }},
    {"ScrSelectMedia.nif",
     {"LblSelectMediaTitle", "CrsSelectMedia", "FrmSelectMedia", "LblLocked"},
     [](CAppStateMenuBase* owner) -> CAppStateWindow* { return new CWinSelectMedia(owner); }},
    {"ScrMediaView.nif",
     {"CrsSelectItem", "CrsSelectPage", "FrmBackground", "FrmTransparent", "LblInfo", "LblMediaViewTitle"},
     [](CAppStateMenuBase* owner) -> CAppStateWindow* { return new CWinMediaView(owner); }},
};

const std::int32_t kKeys[] = {KEYB_LEFT,   KEYB_RIGHT, KEYB_UP,  KEYB_DOWN, KEYB_SPACE,
                              KEYB_RETURN, KEYB_ENTER, KEYB_ESC, KEYB_HOME};

std::string s_folder;
CInputScript s_script;
CInputScript::Device* s_keyboard = nullptr;
CVoskInputManager* s_input = nullptr;
int s_window = 0;

const char* const kDefaults[] = {
    "\x08\x04\x01\x05\x07\x02\x05\x00\x03\x06",
    ("[RunTime Settings]\r\nEnable=1\r\nBackgroundEnabled=1\r\nBackgroundImage=../Pic.nif\r\n"
     "BorderEnabled=0\r\n"),
    "[Properties]\r\nVisible=0\r\n",
    "[Properties]\r\nVisible=1\r\n",
    "[Properties]\r\nVisible=1\r\nText=Hello\r\n",
    "[Animations]\r\nEnabled=0,10\r\n",
    "",
};
constexpr int kParts = 3 + kControls;

void Frame(CAppState* state)
{
    s_input->Update(0.0f);
    state->PreUpdate();
    state->Update();
    state->PostUpdate();
    state->Render(0);
    state->Render(1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NiRegisterEngineClasses();
    s_folder = FuzzDataFolder("menuwindow", "data/menu");
    std::filesystem::create_directories(s_folder + "/data/MenuIni");
    VoskPushFileProvider(new CheckingCreator);
    InputLayerUseScript(&s_script);
    s_keyboard = &s_script.AddKeyboard();
    s_input = new CVoskInputManager;
    s_input->Initialize(nullptr, &s_window);
    SetInputManager(s_input);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string parts[kParts];
    FuzzSplitParts(data, size, kDefaults, kParts, parts);
    const std::string& keys = parts[0];
    // The window node's external menu ini: its RunTime Settings and any
    // sections of its own properties.
    FuzzWriteFile(s_folder + "/data/MenuIni/Fuzz.ini", parts[1]);
    CVoskIniFileSystem::CloseFile("data/MenuIni/Fuzz.ini");

    // Twelve choices, the test screen for those no screen fills.
    const std::size_t pick = keys.empty() ? 0 : static_cast<std::uint8_t>(keys[0]) % 12;
    const SScreen& screenKind = kScreens[pick < std::size(kScreens) ? pick : 0];
    // Window > controls, each control's type chosen by its text's length.
    {
        NiPointer<NiNode> root(new NiNode);
        root->SetName("Scene Root");
        auto* window = new NiNode;
        window->SetName("WinFuzz");
        const std::string windowText =
            "[General]\r\nType=AppWindow\r\nName=WinFuzz\r\nini=Fuzz.ini\r\n" + parts[2];
        window->AddExtraData(new NiStringExtraData(windowText.c_str()));
        root->AttachChild(window);
        const char* types[] = {"ControlButton",        "ControlLabel",    "ControlForm",
                               "ControlCheckBox",      "ControlCarousel", "ControlCarouselText",
                               "ControlCarouselSimple"};
        for (std::size_t i = 0; i < screenKind.kNames.size(); ++i) {
            const std::string& own = parts[3 + i % kControls];
            auto* node = new NiNode;
            node->SetName(VoskString::Format("Node%d", static_cast<int>(i)).GetChars());
            const std::string text = std::string("[General]\r\nType=") +
                                     types[(own.size() + i / kControls) % std::size(types)] +
                                     "\r\nName=" + screenKind.kNames[i] + "\r\n" + own;
            node->AddExtraData(new NiStringExtraData(text.c_str()));
            window->AttachChild(node);
        }
        NiStream stream;
        stream.InsertObject(root);
        FUZZ_CHECK(stream.Save((std::string("data/menu/") + screenKind.pcScene).c_str()));
    }

    {
        CVoskRCPtr<CAppStateMenu> menu(new CAppStateMenu(VoskString("Fuzz"), 0));
        menu->Start();
        menu->CreatePopups();
        CVoskRCPtr<CAppStateWindow> screen(screenKind.pfnMake(menu.Get()));
        auto* fuzzScreen = dynamic_cast<FuzzScreen*>(screen.Get());
        menu->SetSubState(screen.Get());
        for (int i = 0; i < kSettleFrames; ++i)
            Frame(menu.Get());
        for (std::size_t i = 1; i < keys.size() && i <= kMaxKeys; ++i) {
            const auto byte = static_cast<std::uint8_t>(keys[i]);
            const std::uint8_t scan = VoskKeyScanCode(kKeys[byte % std::size(kKeys)]);
            if (fuzzScreen)
                fuzzScreen->m_iNextKind = static_cast<std::int32_t>(byte >> 4) - 1;
            s_keyboard->SetKey(scan, true);
            Frame(menu.Get());
            s_keyboard->SetKey(scan, false);
            Frame(menu.Get());
            FUZZ_CHECK(screen->GetWindowState() >= CAppStateWindowBase::WINDOW_CLOSED &&
                       screen->GetWindowState() <= CAppStateWindowBase::WINDOW_POPUP);
        }
        screen->Close();
        for (int i = 0; i < kSettleFrames; ++i)
            Frame(menu.Get());
        menu->Stop();
    }
    CVoskIniFileSystem::PurgeUnused();
    return 0;
}
