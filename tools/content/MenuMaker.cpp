// Menu fixture scenes (see MenuMaker.h).
#include "MenuMaker.h"

#include "ContentWriters.h"
#include "SceneMaker.h"
#include "menus/LeagueScenes.h"
#include "menus/MainMenuScene.h"

#include "engine/core/NiMath.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiMaterialProperty.h"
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

} // namespace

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

NiPointer<NiTriShape> TextPlace(float x0, float z0, float x1, float z1, float y)
{
    return MakeTextPlace(x0, z0, x1, z1, y);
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
NiPointer<NiNode> MenuWindowScene(const char* window, NiPointer<NiNode>& windowNode,
                                  const std::string& properties)
{
    NiPointer<NiNode> root = MakeTextNode("Scene Root", "", nullptr);
    std::string text = std::string("[General]\r\nType=AppWindow\r\nName=") + window + "\r\n";
    if (!properties.empty())
        text += "[Properties]\r\n" + properties;
    windowNode = MakeTextNode(window, text, root);
    AttachUnlitColours(windowNode);
    NiPointer<NiCamera> camera = MakeMenuCamera();
    windowNode->AttachChild(camera);
    root->Update(0.0f);
    camera->LookAt(NiPoint3(0.0f, 0.0f, 0.0f), NiPoint3(0.0f, 0.0f, 1.0f));
    root->Update(0.0f);
    return root;
}

namespace {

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

} // namespace

// A pop-up's panel with its message label.
NiPointer<NiNode> PopupScene(const char* name, NiPointer<NiNode>& window, int lines)
{
    NiPointer<NiNode> root = MenuWindowScene(name, window);
    const float y = 3.0f; // depth 13: x within 7.5, z within 5.6
    // The message wraps at the panel's width, from the top down: four lines
    // of 0.8 reach just above the yes/no buttons; more lines of the same
    // height take the room below, and the panel grows under them.
    const float line = 0.8f, top = 2.5f, bottom = top - line * static_cast<float>(lines);
    window->AttachChild(Panel("Panel", -5.5f, std::min(-3.0f, bottom - 0.4f), 5.5f, 3.0f, y,
                              NiColorA(0.08f, 0.25f, 0.30f, 1.0f), NiColorA(0.12f, 0.40f, 0.45f, 1.0f)));
    Label("LblInfo", "WordWrap=1\r\nLines=" + std::to_string(lines) + "\r\n", -5.0f, bottom, 5.0f, top,
          y - 0.1f, window);
    return root;
}

// A button on a panel from (x0, z0), w wide and 1.4 high, at depth y, with
// its label (a text id, or the given text when textId is -1) and its focus
// links; it rises towards the camera while it has the focus.
void Button(const char* name, const char* label, std::int32_t textId, const char* text, float x0, float z0,
            float w, float y, const std::string& links, NiNode* window)
{
    NiPointer<NiNode> button = MakeTextNode(name,
                                            ControlText("ControlButton", name, "Visible=1\r\n" + links) +
                                                "[Animations]\r\nEnabled=0,0\r\nFocussed=10,10\r\n",
                                            window);
    button->AttachChild(Panel("Face", x0, z0, x0 + w, z0 + 1.4f, y, NiColorA(0.3f, 0.3f, 0.35f, 1.0f),
                              NiColorA(0.5f, 0.5f, 0.55f, 1.0f)));
    const std::string caption =
        textId >= 0 ? "TextID=" + std::to_string(textId) + "\r\n" : std::string("Text=") + text + "\r\n";
    Label(label, caption, x0 + 0.5f, z0 + 0.2f, x0 + w - 0.5f, z0 + 1.2f, y - 0.1f, button);
    // The keys run a frame past the focussed time: the controller loops, and
    // a time at its very end would show its start.
    AttachPositionKeys(button, {{0.0f, NiPoint3(0.0f, 0.0f, 0.0f)},
                                {10.0f / 30.0f, NiPoint3(0.0f, -0.6f, 0.3f)},
                                {11.0f / 30.0f, NiPoint3(0.0f, -0.6f, 0.3f)}});
}

namespace {

NiPointer<NiNode> YesNoScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = PopupScene("WinYesNo", window);
    Button("BtnYes", "LblYes", 1005, nullptr, -4.5f, -2.2f, 4.0f, 2.9f, "NextRight=BtnNo\r\n", window);
    Button("BtnNo", "LblNo", 1006, nullptr, 0.5f, -2.2f, 4.0f, 2.9f, "NextLeft=BtnYes\r\n", window);
    return root;
}

// The title screen: the game's name on a banner and the press-start line.
NiPointer<NiNode> SplashScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinSplash", window);
    const float y = 6.0f; // depth 16: x within 9.2, z within 6.9
    window->AttachChild(Panel("Sky", -10.0f, -7.5f, 10.0f, 7.5f, y + 1.0f,
                              NiColorA(0.02f, 0.02f, 0.08f, 1.0f), NiColorA(0.30f, 0.12f, 0.35f, 1.0f)));
    window->AttachChild(Panel("Banner", -7.0f, 1.0f, 7.0f, 4.0f, y, NiColorA(0.75f, 0.35f, 0.05f, 1.0f),
                              NiColorA(0.95f, 0.70f, 0.10f, 1.0f)));
    window->AttachChild(Panel("Road", -8.0f, -6.0f, 8.0f, -4.5f, y, NiColorA(0.2f, 0.2f, 0.22f, 1.0f)));
    Label("LblTitle", "Text=KORVU\r\n", -5.0f, 1.6f, 5.0f, 3.4f, y - 0.1f, window);
    Label("LblPressStart", "TextID=1050\r\n", -5.0f, -2.6f, 5.0f, -1.6f, y - 0.1f, window);
    return root;
}

// The language choice: two flags' buttons side by side, named in their own
// language.
NiPointer<NiNode> SelectLanguageScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinSelectLanguage", window);
    const float y = 3.0f;
    window->AttachChild(Panel("Panel", -6.0f, -3.0f, 6.0f, 3.0f, y + 0.1f,
                              NiColorA(0.08f, 0.25f, 0.30f, 1.0f), NiColorA(0.12f, 0.40f, 0.45f, 1.0f)));
    Button("BtnEnglish", "LblEnglish", -1, "English", -5.0f, -0.7f, 4.5f, y, "NextRight=BtnDeutsch\r\n",
           window);
    Button("BtnDeutsch", "LblDeutsch", -1, "Deutsch", 0.5f, -0.7f, 4.5f, y, "NextLeft=BtnEnglish\r\n",
           window);
    return root;
}

// The progress screen: completion and time played with their values, and
// the reset button.
NiPointer<NiNode> LoadSaveScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinProgress", window);
    const float y = 3.0f;
    window->AttachChild(Panel("Panel", -6.0f, -3.5f, 6.0f, 3.5f, y + 0.1f,
                              NiColorA(0.08f, 0.25f, 0.30f, 1.0f), NiColorA(0.12f, 0.40f, 0.45f, 1.0f)));
    // The labels reach to the values' column: "Temps de jeu" fills it.
    Label("LblCompleted", "TextID=2211\r\n", -5.5f, 1.6f, 0.2f, 2.6f, y - 0.1f, window);
    Label("LblCompletedValue", "", 0.5f, 1.6f, 5.5f, 2.6f, y - 0.1f, window);
    Label("LblTimePlayed", "TextID=2212\r\n", -5.5f, 0.0f, 0.2f, 1.0f, y - 0.1f, window);
    Label("LblTimePlayedValue", "", 0.5f, 0.0f, 5.5f, 1.0f, y - 0.1f, window);
    Button("BtnReset", "LblReset", 2213, nullptr, -4.0f, -2.6f, 8.0f, y, "", window);
    return root;
}

// A volume carousel: its title and the value 0 to 10 on a text placeholder.
void VolumeCarousel(const char* name, const char* title, std::int32_t titleId, float z0, float y,
                    const std::string& links, NiNode* window)
{
    std::string text = ControlText(
        "ControlCarouselText", name,
        "Visible=1\r\nItemCount=11\r\nLooping=0\r\nTextNode=TxtValue\r\nFont=deffont\r\n" + links);
    for (int i = 0; i <= 10; ++i)
        text += "Text" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    text += "[Animations]\r\nEnabled=0,0\r\nFocussed=10,10\r\n";
    NiPointer<NiNode> carousel = MakeTextNode(name, text, window);
    carousel->AttachChild(Panel("Face", -5.0f, z0, 5.0f, z0 + 1.2f, y, NiColorA(0.25f, 0.25f, 0.3f, 1.0f),
                                NiColorA(0.4f, 0.4f, 0.45f, 1.0f)));
    NiPointer<NiNode> place = MakeTextNode("TxtValue", "", carousel);
    place->AttachChild(TextPlace(1.0f, z0 + 0.1f, 4.5f, z0 + 1.1f, y - 0.1f));
    Label(title, "TextID=" + std::to_string(titleId) + "\r\n", -4.5f, z0 + 0.1f, 0.5f, z0 + 1.1f, y - 0.1f,
          carousel);
    AttachPositionKeys(carousel, {{0.0f, NiPoint3(0.0f, 0.0f, 0.0f)},
                                  {10.0f / 30.0f, NiPoint3(0.0f, -0.6f, 0.0f)},
                                  {11.0f / 30.0f, NiPoint3(0.0f, -0.6f, 0.0f)}});
}

// The pause pop-up: what leaving means, the three buttons above each other
// and the two volume carousels.
NiPointer<NiNode> EndRaceScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinPause", window);
    // Depth 14 (x within 8.1, z within 6.0): behind the questions it asks,
    // above the navigation bar.
    const float y = 4.0f;
    window->AttachChild(Panel("Panel", -6.0f, -4.6f, 6.0f, 5.4f, y + 0.1f,
                              NiColorA(0.08f, 0.25f, 0.30f, 1.0f), NiColorA(0.12f, 0.40f, 0.45f, 1.0f)));
    Label("LblExit", "", -5.0f, 4.2f, 5.0f, 5.0f, y - 0.1f, window);
    // The buttons as wide as "Quitter la course".
    Button("BtnResume", "LblResume", 3100, nullptr, -4.0f, 2.5f, 8.0f, y, "NextDown=BtnRestart\r\n", window);
    Button("BtnRestart", "LblRestart", 3101, nullptr, -4.0f, 0.9f, 8.0f, y,
           "NextUp=BtnResume\r\nNextDown=BtnExit\r\n", window);
    Button("BtnExit", "LblQuit", 3102, nullptr, -4.0f, -0.7f, 8.0f, y,
           "NextUp=BtnRestart\r\nNextDown=CrsMusic\r\n", window);
    VolumeCarousel("CrsMusic", "LblMusic", 3105, -2.4f, y, "NextUp=BtnExit\r\nNextDown=CrsSound\r\n", window);
    VolumeCarousel("CrsSound", "LblSound", 3106, -4.0f, y, "NextUp=CrsMusic\r\n", window);
    return root;
}

// --- The test window. At depth 13 (y = 3) the view spans x within 7.5 and
// z within 5.6.

// A flat square facing the camera with normals, so that lights shade it.
NiPointer<NiTriShape> LitSquare(const char* name, float half, const NiColor& colour)
{
    auto* positions = new NiPoint3[4]{NiPoint3(-half, 0.0f, -half), NiPoint3(half, 0.0f, -half),
                                      NiPoint3(half, 0.0f, half), NiPoint3(-half, 0.0f, half)};
    auto* normals =
        new NiPoint3[4]{NiPoint3(0, -1, 0), NiPoint3(0, -1, 0), NiPoint3(0, -1, 0), NiPoint3(0, -1, 0)};
    auto* triangles = new std::uint16_t[6]{0, 2, 1, 0, 3, 2};
    NiPointer<NiTriShape> shape = new NiTriShape(4, positions, normals, nullptr, nullptr, 2, triangles);
    shape->SetName(name);
    auto* material = new NiMaterialProperty;
    material->SetAmbientColor(colour);
    material->SetDiffuseColor(colour);
    material->SetEmittance(NiColor(0.0f, 0.0f, 0.0f));
    material->SetAlpha(1.0f);
    shape->AttachProperty(material);
    // Lit by the window's lights, not by the panels' emissive colours.
    auto* lighting = new NiVertexColorProperty;
    lighting->SetSourceMode(NiVertexColorProperty::SOURCE_IGNORE);
    lighting->SetLightingMode(NiVertexColorProperty::LIGHTING_E_A_D);
    shape->AttachProperty(lighting);
    return shape;
}

// A button: its face with its label; it comes towards the camera while
// focussed and goes in while pressed.
void TestButton(const char* name, const char* text, float z, const char* up, const char* down, NiNode* window)
{
    const float y = 2.9f;
    NiPointer<NiNode> button =
        MakeTextNode(name,
                     ControlText("ControlButton", name,
                                 std::string("Visible=1\r\nNextUp=") + up + "\r\nNextDown=" + down +
                                     "\r\nNextRight=ChkSound\r\n") +
                         "[Animations]\r\nEnabled=0,0\r\nEnabled_TO_Focussed=0,10\r\nFocussed=10,10\r\n"
                         "Focussed_TO_Enabled=10,0\r\nFocussed_TO_Pressed=10,16\r\nPressed=16,16\r\n"
                         "Pressed_TO_Focussed=16,10\r\n",
                     window);
    button->AttachChild(Panel("Face", -6.5f, z, -1.5f, z + 1.3f, y, NiColorA(0.25f, 0.25f, 0.32f, 1.0f),
                              NiColorA(0.45f, 0.45f, 0.55f, 1.0f)));
    Label((std::string("Lbl") + name).c_str(), std::string("Text=") + text + "\r\nAlignment=1\r\n", -6.2f,
          z + 0.2f, -1.8f, z + 1.1f, y - 0.1f, button);
    // The keys run a frame past the last state's time: the controller loops,
    // and a time at its very end would show its start.
    AttachPositionKeys(button, {{0.0f, NiPoint3(0.0f, 0.0f, 0.0f)},
                                {10.0f / 30.0f, NiPoint3(0.3f, -1.2f, 0.0f)},
                                {16.0f / 30.0f, NiPoint3(0.3f, 0.4f, 0.0f)},
                                {17.0f / 30.0f, NiPoint3(0.3f, 0.4f, 0.0f)}});
}

// A box with a tick that comes out in front of it while checked: the
// control of the type (a check box or an option) with the text beside it.
void TestTickBox(const char* type, const char* name, const char* text, const std::string& properties, float z,
                 NiNode* window)
{
    const float y = 2.9f;
    NiPointer<NiNode> box =
        MakeTextNode(name,
                     ControlText(type, name, "Visible=1\r\n" + properties) +
                         "[Animations]\r\nEnabled=0,0\r\nFocussed=0,0\r\nEnabled_Checked=10,10\r\n"
                         "Focussed_Checked=10,10\r\nEnabled_TO_Enabled_Checked=0,10\r\n"
                         "Enabled_Checked_TO_Enabled=10,0\r\nFocussed_TO_Focussed_Checked=0,10\r\n"
                         "Focussed_Checked_TO_Focussed=10,0\r\n",
                     window);
    box->AttachChild(Panel("Box", 1.0f, z, 1.9f, z + 0.9f, y, NiColorA(0.85f, 0.85f, 0.9f, 1.0f)));
    NiPointer<NiNode> tick = MakeTextNode("Tick", "", box);
    tick->AttachChild(Panel("Mark", 1.2f, z + 0.2f, 1.7f, z + 0.7f, y, NiColorA(0.1f, 0.7f, 0.2f, 1.0f)));
    // Behind the box while unchecked, in front of it while checked.
    AttachPositionKeys(tick, {{0.0f, NiPoint3(0.0f, 0.3f, 0.0f)},
                              {10.0f / 30.0f, NiPoint3(0.0f, -0.3f, 0.0f)},
                              {11.0f / 30.0f, NiPoint3(0.0f, -0.3f, 0.0f)}});
    Label((std::string("Lbl") + name).c_str(), std::string("Text=") + text + "\r\n", 2.1f, z, 6.5f, z + 0.9f,
          y - 0.1f, box);
}

// The race's loading screen: what loads (championship, race, track, a line
// of information) and a progress bar of 101 positions whose thumb runs
// along a track.
NiPointer<NiNode> LoadScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinLoad", window);
    const float y = 4.0f;
    window->AttachChild(Panel("Panel", -7.5f, -4.5f, 7.5f, 4.5f, y, NiColorA(0.05f, 0.10f, 0.25f, 1.0f),
                              NiColorA(0.10f, 0.20f, 0.40f, 1.0f)));
    Label("LblLoadTitle", "TextID=2040\r\n", -7.0f, 3.4f, 7.0f, 4.2f, y - 0.1f, window);
    Label("LblChampionship", "", -7.0f, 2.2f, 7.0f, 3.0f, y - 0.1f, window);
    Label("LblRace", "", -7.0f, 1.2f, 7.0f, 2.0f, y - 0.1f, window);
    Label("LblTrack", "", -7.0f, 0.2f, 7.0f, 1.0f, y - 0.1f, window);
    // Two lines: a league race gives the place to reach and the goal.
    Label("LblInfo", "Lines=2\r\n", -7.0f, -1.8f, 7.0f, -0.2f, y - 0.1f, window);
    Label("LblLoading", "TextID=2041\r\n", -7.0f, -2.8f, 7.0f, -2.0f, y - 0.1f, window);
    window->AttachChild(
        Panel("Track", -6.0f, -3.9f, 6.0f, -3.5f, y - 0.1f, NiColorA(0.3f, 0.3f, 0.35f, 1.0f)));
    NiPointer<NiNode> slider =
        MakeTextNode("SldProgress",
                     ControlText("ControlSlider", "SldProgress",
                                 "Visible=1\r\nCount=101\r\nScrollTime=0\r\nThumb=NulThumb\r\n") +
                         "[Animations]\r\nEnabled=0,0\r\nFocussed=0,0\r\n",
                     window);
    NiPointer<NiNode> thumb = MakeTextNode("NulThumb", "", slider);
    thumb->AttachChild(
        Panel("Thumb", -6.0f, -4.0f, -5.6f, -3.4f, y - 0.2f, NiColorA(0.95f, 0.75f, 0.2f, 1.0f)));
    AttachPositionKeys(thumb, {{0.0f, NiPoint3(0.0f, 0.0f, 0.0f)},
                               {100.0f / 30.0f, NiPoint3(11.6f, 0.0f, 0.0f)},
                               {101.0f / 30.0f, NiPoint3(11.6f, 0.0f, 0.0f)}});
    return root;
}

} // namespace

NiPointer<NiNode> MenuTestScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinTest", window, "Visible=1\r\nFirstControl=BtnOne\r\n");
    const float y = 3.0f;
    window->AttachChild(Panel("Backdrop", -7.2f, -5.4f, 7.2f, 5.4f, y + 1.0f,
                              NiColorA(0.05f, 0.07f, 0.18f, 1.0f), NiColorA(0.12f, 0.22f, 0.45f, 1.0f)));

    // The two lights shade only the logo; the panels show their own colours.
    NiPointer<NiAmbientLight> ambient = new NiAmbientLight;
    ambient->SetName("TestAmbient");
    ambient->SetAmbientColor(NiColor(0.25f, 0.25f, 0.3f));
    ambient->SetDiffuseColor(NiColor(0.0f, 0.0f, 0.0f));
    ambient->SetSpecularColor(NiColor(0.0f, 0.0f, 0.0f));
    ambient->SetDimmer(1.0f);
    NiPointer<NiDirectionalLight> key = new NiDirectionalLight;
    key->SetName("TestKeyLight");
    key->SetDiffuseColor(NiColor(1.0f, 0.9f, 0.7f));
    key->SetAmbientColor(NiColor(0.0f, 0.0f, 0.0f));
    key->SetSpecularColor(NiColor(0.0f, 0.0f, 0.0f));
    key->SetDimmer(1.0f);
    // Shining into the view, from the upper left.
    NiPoint3 along(0.5f, 0.8f, -0.35f);
    along.Normalize();
    NiPoint3 side = along.UnitCross(NiPoint3(0.0f, 0.0f, 1.0f));
    NiPoint3 up = side.UnitCross(along);
    NiMatrix3 rotation;
    rotation.SetColumnPoint(0, along);
    rotation.SetColumnPoint(1, up);
    rotation.SetColumnPoint(2, side);
    key->SetRotate(rotation);
    for (NiLight* light : {static_cast<NiLight*>(ambient), static_cast<NiLight*>(key)}) {
        window->AttachChild(light);
        window->AttachEffect(light);
    }

    Label("LblTitle", "Text=Test screen\r\nColor=255,230,120,255\r\n", -6.5f, 3.6f, 3.0f, 5.0f, y - 0.2f,
          window);
    Label("LblHint", "Text=Arrows move, Enter selects\r\nLines=2\r\nWordWrap=1\r\nColor=200,220,255,255\r\n",
          1.0f, 1.9f, 6.5f, 3.0f, y - 0.2f, window);
    Label("LblStatus", "Text=Nothing chosen\r\nColor=255,255,255,255\r\n", -6.5f, -5.2f, 0.0f, -4.4f,
          y - 0.2f, window);
    // The labels' places lean: the title's top back, the hint turned, the
    // status towards the camera at its top.
    const struct {
        const char* label;
        float lean;
        float turn;
    } kLeans[] = {{"LblTitle", 0.8f, 0.0f}, {"LblHint", 0.0f, 1.2f}, {"LblStatus", -0.5f, 0.3f}};
    for (const auto& lean : kLeans) {
        NiAVObject* node = window->FindByName(lean.label);
        auto* place = node ? NiDynamicCast<NiGeometry>(node->FindByName("TextPlace")) : nullptr;
        if (!place || !place->GetModelData())
            continue;
        NiPoint3* positions = place->GetModelData()->GetVertices();
        positions[1].y += lean.turn;
        positions[2].y += lean.turn + lean.lean;
        positions[3].y += lean.lean;
    }

    TestButton("BtnOne", "Start", 1.2f, "BtnThree", "BtnTwo", window);
    TestButton("BtnTwo", "Options", -0.6f, "BtnOne", "BtnThree", window);
    TestButton("BtnThree", "Quit", -2.4f, "BtnTwo", "BtnOne", window);
    TestTickBox("ControlCheckBox", "ChkSound", "Sound", "NextLeft=BtnOne\r\nNextDown=OptSlow\r\n", 0.9f,
                window);
    TestTickBox("ControlOption", "OptSlow", "Slow",
                "Group=1\r\nNextUp=ChkSound\r\nNextDown=OptMedium\r\nNextLeft=BtnTwo\r\n", -0.4f, window);
    TestTickBox("ControlOption", "OptMedium", "Medium",
                "Group=1\r\nNextUp=OptSlow\r\nNextDown=OptFast\r\nNextLeft=BtnTwo\r\n", -1.5f, window);
    TestTickBox("ControlOption", "OptFast", "Fast", "Group=1\r\nNextUp=OptMedium\r\nNextLeft=BtnThree\r\n",
                -2.6f, window);

    // The logo turns about the vertical once every four seconds.
    NiPointer<NiNode> rotator = MakeTextNode(
        "RotLogo",
        "[General]\r\nType=Rotator\r\nName=RotLogo\r\n[Properties]\r\nRotationPeriod=" +
            std::to_string(static_cast<int>(kMenuTestLogoPeriod * 100.0f)) + "\r\nRotationVectorZ=100\r\n",
        window);
    rotator->SetTranslate(NiPoint3(5.4f, y - 0.5f, 3.9f));
    rotator->AttachChild(LitSquare("Logo", 0.65f, NiColor(0.9f, 0.35f, 0.1f)));
    root->Update(0.0f);
    return root;
}

std::vector<std::pair<std::string, NiPointer<NiNode>>> MenuScreenScenes()
{
    std::vector<std::pair<std::string, NiPointer<NiNode>>> scenes;
    scenes.emplace_back(kMenuBackgroundFile, BackgroundScene());
    scenes.emplace_back(kMenuNavigationFile, NavigationScene());
    NiPointer<NiNode> infoWindow;
    scenes.emplace_back(kMenuInfoFile, PopupScene("WinInfo", infoWindow));
    scenes.emplace_back(kMenuYesNoFile, YesNoScene());
    scenes.emplace_back(kMenuSplashFile, SplashScene());
    scenes.emplace_back(kMenuSelectLanguageFile, SelectLanguageScene());
    scenes.emplace_back(kMenuLoadSaveFile, LoadSaveScene());
    scenes.emplace_back(kMenuEndRaceFile, EndRaceScene());
    NiPointer<NiNode> cardWindow;
    // The card's messages run to some 160 characters with the saved game's
    // folder and file names filled in (a file kept aside, what was read in
    // its place): seven lines.
    scenes.emplace_back(kMenuMemoryCardFile, PopupScene("WinMemoryCard", cardWindow, 7));
    scenes.emplace_back(kMenuLoadFile, LoadScene());
    scenes.emplace_back(kMenuMainFile, MainMenuScene());
    for (auto& scene : LeagueScenes())
        scenes.push_back(std::move(scene));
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
    scenes.emplace_back(kMenuTestFile, MenuTestScene());
    if (!SaveScenes(scenes, error))
        return false;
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

void AttachUnlitColours(NiNode* node)
{
    // The panels show their vertex colours unlit.
    auto* colours = new NiVertexColorProperty;
    colours->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    colours->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    node->AttachProperty(colours);
    // Texts are laid out facing the other way from the cameras' view: both
    // sides of every face are drawn.
    auto* sides = new NiStencilProperty;
    sides->SetDrawMode(NiStencilProperty::DRAW_BOTH);
    node->AttachProperty(sides);
}

NiPointer<NiTriShape> MakeTextPlace(float x0, float z0, float x1, float z1, float y)
{
    auto* positions =
        new NiPoint3[4]{NiPoint3(x0, y, z0), NiPoint3(x1, y, z0), NiPoint3(x1, y, z1), NiPoint3(x0, y, z1)};
    auto* uvs = new NiPoint2[4]{};
    auto* triangles = new std::uint16_t[6]{0, 1, 2, 0, 2, 3};
    NiPointer<NiTriShape> shape = new NiTriShape(4, positions, nullptr, nullptr, uvs, 2, triangles);
    shape->SetName("TextPlace");
    return shape;
}

bool SaveScenes(const std::vector<std::pair<std::string, NiPointer<NiNode>>>& scenes, std::string& error)
{
    for (const auto& [file, root] : scenes) {
        NiStream stream;
        stream.InsertObject(root);
        if (!stream.Save(("file:" + file).c_str())) {
            error = file + ": " + NiStream::GetLastErrorMessage();
            return false;
        }
    }
    return true;
}

} // namespace content
