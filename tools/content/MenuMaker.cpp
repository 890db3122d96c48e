// Menu fixture scenes (see MenuMaker.h).
#include "MenuMaker.h"

#include "ContentWriters.h"
#include "SceneMaker.h"

#include "engine/core/NiMath.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiStencilProperty.h"
#include "engine/scene/NiVertexColorProperty.h"

#include <cmath>
#include <cstdint>

#include <filesystem>
#include <system_error>

namespace content {

namespace {

// Every state and state change of a control, one range each, in frames of
// 1/30 s: the node slides in from the left while it is shown, glows up
// (rises) while enabled and slides out again when hidden.
struct StateRange {
    const char* name;
    int start;
    int end;
};
const StateRange kAllStates[] = {
    {"Invisible", 0, 0},
    {"Invisible_TO_Visible", 0, 10},
    {"Invisible_TO_Enabled", 0, 10},
    {"Visible", 10, 10},
    {"Visible_TO_Enabled", 10, 20},
    {"Enabled", 20, 30},
    {"Enabled_TO_Visible", 30, 40},
    {"Visible_TO_Invisible", 40, 50},
    {"Enabled_TO_Invisible", 40, 50},
};

std::string AllStatesText()
{
    std::string text = "[General]\r\nType=ControlForm\r\nName=FrmAll\r\n[Properties]\r\nVisible=0\r\n"
                       "[Animations]\r\n";
    for (const StateRange& range : kAllStates)
        text += std::string(range.name) + "=" + std::to_string(range.start) + "," +
                std::to_string(range.end) + "\r\n";
    return text;
}

// A window with one control node of the text under it; the control slides
// along x over frames 0..10 and 40..50 and rises over 10..20 (keys in seconds).
NiPointer<NiNode> MakeWindowScene(const char* window, const char* control, const std::string& text,
                                  bool animated)
{
    NiPointer<NiNode> root = MakeTextNode("Scene Root", "", nullptr);
    NiPointer<NiNode> windowNode =
        MakeTextNode(window, std::string("[General]\r\nType=AppWindow\r\nName=") + window + "\r\n", root);
    NiPointer<NiNode> node = MakeTextNode(control, text, windowNode);
    if (animated)
        AttachPositionKeys(node, {{0.0f, NiPoint3(-1, 0, 0)},
                                  {10.0f / 30.0f, NiPoint3(0, 0, 0)},
                                  {20.0f / 30.0f, NiPoint3(0, 0, 0.2f)},
                                  {40.0f / 30.0f, NiPoint3(0, 0, 0.2f)},
                                  {50.0f / 30.0f, NiPoint3(-1, 0, 0)}});
    return root;
}

// --- Menu screens. Every window looks from (0, -10, 0) along +y with z up;
// at depth d the view spans x within 0.577 d and z within 0.433 d.

NiPointer<NiCamera> MakeMenuCamera()
{
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetName("MenuCamera");
    const float halfWidth = std::tan(NI_PI / 6.0f);
    camera->SetFrustum({-halfWidth, halfWidth, halfWidth * 0.75f, -halfWidth * 0.75f, 0.5f, 100.0f});
    camera->SetTranslate(NiPoint3(0.0f, -10.0f, 0.0f));
    return camera;
}

// A flat panel from (x0, z0) to (x1, z1) at depth y, coloured from its
// lower to its upper edge.
NiPointer<NiTriShape> Panel(const char* name, float x0, float z0, float x1, float z1, float y,
                            const NiColorA& lower, const NiColorA& upper)
{
    return MakeBoxShape(name, NiPoint3(x0, y, z0), NiPoint3(x1, y + 0.01f, z1), &lower, &upper);
}

NiPointer<NiTriShape> Panel(const char* name, float x0, float z0, float x1, float z1, float y,
                            const NiColorA& colour)
{
    return Panel(name, x0, z0, x1, z1, y, colour, colour);
}

// The four-corner shape a label lays its text in: from the top-left corner
// (the fourth vertex) right and down.
NiPointer<NiTriShape> TextPlace(float x0, float z0, float x1, float z1, float y)
{
    auto* positions =
        new NiPoint3[4]{NiPoint3(x0, y, z0), NiPoint3(x1, y, z0), NiPoint3(x1, y, z1), NiPoint3(x0, y, z1)};
    auto* uvs = new NiPoint2[4]{};
    auto* triangles = new std::uint16_t[6]{0, 1, 2, 0, 2, 3};
    NiPointer<NiTriShape> shape = new NiTriShape(4, positions, nullptr, nullptr, uvs, 2, triangles);
    shape->SetName("TextPlace");
    return shape;
}

std::string ControlText(const char* type, const char* name, const std::string& properties)
{
    return std::string("[General]\r\nType=") + type + "\r\nName=" + name + "\r\n[Properties]\r\n" +
           properties;
}

NiPointer<NiNode> Form(const char* name, bool visible, NiAVObject* shape, NiNode* parent)
{
    NiPointer<NiNode> node = MakeTextNode(
        name, ControlText("ControlForm", name, visible ? "Visible=1\r\n" : "Visible=0\r\n"), parent);
    node->AttachChild(shape);
    return node;
}

NiPointer<NiNode> Label(const char* name, const std::string& properties, float x0, float z0, float x1,
                        float z1, float y, NiNode* parent)
{
    NiPointer<NiNode> node = MakeTextNode(
        name, ControlText("ControlLabel", name, "Visible=1\r\nFont=deffont\r\n" + properties), parent);
    node->AttachChild(TextPlace(x0, z0, x1, z1, y));
    return node;
}

// The scene root with the window node (and its camera) under it.
NiPointer<NiNode> MenuWindowScene(const char* window, NiPointer<NiNode>& windowNode)
{
    NiPointer<NiNode> root = MakeTextNode("Scene Root", "", nullptr);
    windowNode =
        MakeTextNode(window, std::string("[General]\r\nType=AppWindow\r\nName=") + window + "\r\n", root);
    // The panels show their vertex colours unlit.
    auto* colours = new NiVertexColorProperty;
    colours->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    colours->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    windowNode->AttachProperty(colours);
    // Texts are laid out facing the other way from this camera's view: both
    // sides of every face are drawn.
    auto* sides = new NiStencilProperty;
    sides->SetDrawMode(NiStencilProperty::DRAW_BOTH);
    windowNode->AttachProperty(sides);
    NiPointer<NiCamera> camera = MakeMenuCamera();
    windowNode->AttachChild(camera);
    root->Update(0.0f);
    camera->LookAt(NiPoint3(0.0f, 0.0f, 0.0f), NiPoint3(0.0f, 0.0f, 1.0f));
    root->Update(0.0f);
    return root;
}

NiPointer<NiNode> BackgroundScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinBackground", window);
    const float y = 10.0f; // depth 20: x within 11.5, z within 8.6
    Form("FrmBackground", true,
         Panel("Picture", -12.0f, -9.0f, 12.0f, 9.0f, y, NiColorA(0.05f, 0.08f, 0.20f, 1.0f),
               NiColorA(0.15f, 0.28f, 0.55f, 1.0f)),
         window);
    NiPointer<NiNode> border =
        Form("FrmWhiteBorder", true,
             Panel("Top", -10.6f, 7.6f, 10.6f, 7.9f, y - 0.1f, NiColorA(0.95f, 0.95f, 0.95f, 1.0f)), window);
    const NiColorA white(0.95f, 0.95f, 0.95f, 1.0f);
    border->AttachChild(Panel("Bottom", -10.6f, -7.9f, 10.6f, -7.6f, y - 0.1f, white));
    border->AttachChild(Panel("Left", -10.6f, -7.9f, -10.3f, 7.9f, y - 0.1f, white));
    border->AttachChild(Panel("Right", 10.3f, -7.9f, 10.6f, 7.9f, y - 0.1f, white));
    Form("FrmScrController", false,
         Panel("Pad", -9.8f, -7.2f, -7.0f, -5.4f, y - 0.2f, NiColorA(0.9f, 0.5f, 0.1f, 1.0f)), window);
    Form("FrmScrSelectCar", false,
         Panel("Car", 7.0f, 5.4f, 9.8f, 7.2f, y - 0.2f, NiColorA(0.2f, 0.8f, 0.3f, 1.0f)), window);
    Form("FrmTransparent", false,
         Panel("Shade", -8.0f, -5.0f, 8.0f, 5.0f, y - 0.3f, NiColorA(0.25f, 0.25f, 0.3f, 1.0f)), window);
    return root;
}

NiPointer<NiNode> NavigationScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinNavigation", window);
    const float y = 5.0f; // depth 15: x within 8.6, z within 6.5
    window->AttachChild(Panel("Bar", -9.0f, -7.0f, 9.0f, -5.3f, y, NiColorA(0.1f, 0.1f, 0.12f, 1.0f)));
    Form("FrmAccept", true,
         Panel("Accept", -8.0f, -6.4f, -7.2f, -5.6f, y - 0.1f, NiColorA(0.2f, 0.8f, 0.3f, 1.0f)), window);
    Label("LblAccept", "TextID=1001\r\n", -7.0f, -6.4f, -1.5f, -5.6f, y - 0.1f, window);
    Form("FrmCancelUK", true,
         Panel("CancelUK", 1.0f, -6.4f, 1.8f, -5.6f, y - 0.1f, NiColorA(0.9f, 0.2f, 0.2f, 1.0f)), window);
    Form("FrmCancelFR", false,
         Panel("CancelFR", 1.0f, -6.4f, 1.8f, -5.6f, y - 0.1f, NiColorA(0.2f, 0.3f, 0.9f, 1.0f)), window);
    Label("LblCancel", "TextID=1004\r\n", 2.0f, -6.4f, 7.5f, -5.6f, y - 0.1f, window);
    return root;
}

// A pop-up's panel with its message label.
NiPointer<NiNode> PopupScene(const char* name, NiPointer<NiNode>& window)
{
    NiPointer<NiNode> root = MenuWindowScene(name, window);
    const float y = 3.0f; // depth 13: x within 7.5, z within 5.6
    window->AttachChild(Panel("Panel", -5.5f, -3.0f, 5.5f, 3.0f, y, NiColorA(0.08f, 0.25f, 0.30f, 1.0f),
                              NiColorA(0.12f, 0.40f, 0.45f, 1.0f)));
    Label("LblInfo", "", -5.0f, 0.6f, 5.0f, 1.8f, y - 0.1f, window);
    return root;
}

// A button on a panel with its label and its focus link to the other
// button; it rises towards the camera while it has the focus.
void YesNoButton(const char* name, const char* label, std::int32_t textId, float x0, const std::string& link,
                 NiNode* window)
{
    const float y = 2.9f;
    NiPointer<NiNode> button = MakeTextNode(name,
                                            ControlText("ControlButton", name, "Visible=1\r\n" + link) +
                                                "[Animations]\r\nEnabled=0,0\r\nFocussed=10,10\r\n",
                                            window);
    button->AttachChild(Panel("Face", x0, -2.2f, x0 + 4.0f, -0.8f, y, NiColorA(0.3f, 0.3f, 0.35f, 1.0f),
                              NiColorA(0.5f, 0.5f, 0.55f, 1.0f)));
    Label(label, "TextID=" + std::to_string(textId) + "\r\n", x0 + 0.5f, -2.0f, x0 + 3.5f, -1.0f, y - 0.1f,
          button);
    AttachPositionKeys(button,
                       {{0.0f, NiPoint3(0.0f, 0.0f, 0.0f)}, {10.0f / 30.0f, NiPoint3(0.0f, -0.6f, 0.3f)}});
}

NiPointer<NiNode> YesNoScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = PopupScene("WinYesNo", window);
    YesNoButton("BtnYes", "LblYes", 1005, -4.5f, "NextRight=BtnNo\r\n", window);
    YesNoButton("BtnNo", "LblNo", 1006, 0.5f, "NextLeft=BtnYes\r\n", window);
    return root;
}

} // namespace

std::vector<std::pair<std::string, NiPointer<NiNode>>> MenuScreenScenes()
{
    std::vector<std::pair<std::string, NiPointer<NiNode>>> scenes;
    scenes.emplace_back(kMenuBackgroundFile, BackgroundScene());
    scenes.emplace_back(kMenuNavigationFile, NavigationScene());
    NiPointer<NiNode> infoWindow;
    scenes.emplace_back(kMenuInfoFile, PopupScene("WinInfo", infoWindow));
    scenes.emplace_back(kMenuYesNoFile, YesNoScene());
    return scenes;
}

std::vector<std::pair<std::string, NiPointer<NiNode>>> MenuFixtureScenes()
{
    std::vector<std::pair<std::string, NiPointer<NiNode>>> scenes;
    scenes.emplace_back(kMenuFixtureAllFile,
                        MakeWindowScene("WinFixtureAll", "FrmAll", AllStatesText(), true));
    scenes.emplace_back(kMenuFixtureNoneFile,
                        MakeWindowScene("WinFixtureNone", "FrmNone",
                                        "[General]\r\nType=ControlForm\r\nName=FrmNone\r\n[Properties]\r\n"
                                        "Visible=0\r\n",
                                        false));
    scenes.emplace_back(
        kMenuFixtureIniFile,
        MakeWindowScene("WinFixtureIni", "FrmIni",
                        "[General]\r\nType=ControlForm\r\nName=FrmIni\r\nini=FixtureMenu.ini\r\n"
                        "[Properties]\r\nContextHelpID=1\r\n",
                        true));
    return scenes;
}

bool WriteMenuFixtures(const std::string& root, std::string& error)
{
    std::error_code made;
    std::filesystem::create_directories(root + "/data/menu", made);
    std::vector<std::pair<std::string, NiPointer<NiNode>>> scenes = MenuFixtureScenes();
    for (auto& scene : MenuScreenScenes())
        scenes.push_back(std::move(scene));
    for (const auto& [file, root] : scenes) {
        NiStream stream;
        stream.InsertObject(root);
        if (!stream.Save(("file:" + file).c_str())) {
            error = file + ": " + NiStream::GetLastErrorMessage();
            return false;
        }
    }
    IniText ini;
    IniText::Section& properties = ini.Add("FrmIni_Properties");
    properties.lines = {{"Visible", "1"}, {"ContextHelpID", "5"}};
    IniText::Section& animations = ini.Add("FrmIni_Animations");
    animations.lines = {{"Enabled", "20,30"}, {"Enabled_TO_Invisible", "40,50"}};
    if (!WriteIni(kMenuFixtureMenuIni, ini)) {
        error = kMenuFixtureMenuIni;
        return false;
    }
    return true;
}

} // namespace content
