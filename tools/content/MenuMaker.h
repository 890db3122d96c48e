// Menu fixture scenes of the demo data set: tiny windows whose control nodes
// carry node ini text (type, name, properties) and name ranges of their own
// keyframe animation for each state and state change. One scene per
// behaviour: a control with every state animation, one with none, and one
// whose settings live in an external menu ini file.
#pragma once

#include "engine/core/NiColor.h"
#include "engine/core/NiRefObject.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiNode.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class NiAVObject;
class NiCamera;

namespace content {

// Scene files (kind "Menu") and the external menu ini (kind "MenuIni").
inline constexpr const char* kMenuFixtureAllFile = "data/menu/ScrFixtureAll.nif";
inline constexpr const char* kMenuFixtureNoneFile = "data/menu/ScrFixtureNone.nif";
inline constexpr const char* kMenuFixtureIniFile = "data/menu/ScrFixtureIni.nif";
inline constexpr const char* kMenuFixtureMenuIni = "data/MenuIni/FixtureMenu.ini";

// The three scenes by file name: each root holds one window node ("AppWindow")
// with one form control under it.
std::vector<std::pair<std::string, NiPointer<NiNode>>> MenuFixtureScenes();

// The standing windows of every menu state, the two pop-ups and the game's
// small screens, by file name: the background with its picture, border and
// decoration elements, the navigation bar with the accept and cancel hints,
// the information pop-up, the yes/no question and the screens below. Each window holds its own camera; the
// windows drawn later sit nearer to it.
inline constexpr const char* kMenuBackgroundFile = "data/menu/ScrBackground.nif";
inline constexpr const char* kMenuNavigationFile = "data/menu/ScrNavigation.nif";
inline constexpr const char* kMenuInfoFile = "data/menu/PupInfo.nif";
inline constexpr const char* kMenuYesNoFile = "data/menu/PupYesNo.nif";
// The title screen, the language choice, the progress screen and the
// in-race pause pop-up.
inline constexpr const char* kMenuSplashFile = "data/menu/ScrSplashScreen.nif";
inline constexpr const char* kMenuSelectLanguageFile = "data/menu/ScrSelectLanguage.nif";
inline constexpr const char* kMenuLoadSaveFile = "data/menu/ScrLoadSave.nif";
inline constexpr const char* kMenuEndRaceFile = "data/menu/PupEndRace.nif";
// The memory-card pop-up: a panel with its message label.
inline constexpr const char* kMenuMemoryCardFile = "data/menu/PupMemoryCard.nif";
// The race's loading screen: its labels and the "SldProgress" bar.
inline constexpr const char* kMenuLoadFile = "data/menu/ScrLoadMenu.nif";
std::vector<std::pair<std::string, NiPointer<NiNode>>> MenuScreenScenes();

// The four-corner shape a text lays itself in (plane y, x0..x1 across, z0
// at the bottom, z1 at the top): from the top-left corner (the fourth
// vertex) right and down.
NiPointer<NiTriShape> MakeTextPlace(float x0, float z0, float x1, float z1, float y);
// Vertex colours shown unlit and both sides of every face drawn, for the
// node's subtree.
void AttachUnlitColours(NiNode* node);

// Parts of the menu screens. Every window looks from (0, -10, 0) along +y
// with z up; at depth d the view spans x within 0.577 d and z within 0.433 d.
NiPointer<NiCamera> MakeMenuCamera();
// A flat panel from (x0, z0) to (x1, z1) at depth y, coloured from its lower
// to its upper edge (or in one colour).
NiPointer<NiTriShape> Panel(const char* name, float x0, float z0, float x1, float z1, float y,
                            const NiColorA& lower, const NiColorA& upper);
NiPointer<NiTriShape> Panel(const char* name, float x0, float z0, float x1, float z1, float y,
                            const NiColorA& colour);
NiPointer<NiTriShape> TextPlace(float x0, float z0, float x1, float z1, float y);
// A control node's ini text: its type, name and properties.
std::string ControlText(const char* type, const char* name, const std::string& properties);
NiPointer<NiNode> Form(const char* name, bool visible, NiAVObject* shape, NiNode* parent);
NiPointer<NiNode> Label(const char* name, const std::string& properties, float x0, float z0, float x1,
                        float z1, float y, NiNode* parent);
// The scene root with the window node (and its camera) under it.
NiPointer<NiNode> MenuWindowScene(const char* window, NiPointer<NiNode>& windowNode,
                                  const std::string& properties = std::string());
// A pop-up's panel with its message label of that many lines.
NiPointer<NiNode> PopupScene(const char* name, NiPointer<NiNode>& window, int lines = 4);
// A button on a panel from (x0, z0), w wide and 1.4 high, at depth y, with
// its label (a text id, or the given text when textId is -1) and its focus
// links; it rises towards the camera while it has the focus.
void Button(const char* name, const char* label, std::int32_t textId, const char* text, float x0, float z0,
            float w, float y, const std::string& links, NiNode* window);

// Saves each scene into its file name below the mounted output; false and
// the failing file in error otherwise.
bool SaveScenes(const std::vector<std::pair<std::string, NiPointer<NiNode>>>& scenes, std::string& error);

// The test window: its own camera and two lights, three labels on tilted
// text places, three buttons whose up and down links make a ring (each
// comes towards the camera while focussed and goes in while pressed), a
// check box, a group of three options and a spinning lit logo. The buttons,
// check box and options show their ticks and faces by keyframe ranges.
inline constexpr const char* kMenuTestFile = "data/menu/ScrTest.nif";
inline constexpr const char* kMenuTestControls[] = {"BtnOne",  "BtnTwo",    "BtnThree", "ChkSound",
                                                    "OptSlow", "OptMedium", "OptFast",  "LblTitle",
                                                    "LblHint", "LblStatus"};
// The logo turns once in this many seconds.
inline constexpr float kMenuTestLogoPeriod = 4.0f;
NiPointer<NiNode> MenuTestScene();

// Writes the fixture, test and screen scenes and the external menu ini below root,
// the mounted output; false and the failing file in error otherwise.
bool WriteMenuFixtures(const std::string& root, std::string& error);

} // namespace content
