// Menu fixture scenes (see MenuMaker.h).
#include "MenuMaker.h"

#include "ContentWriters.h"
#include "SceneMaker.h"

#include "engine/core/NiStream.h"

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
    for (const auto& [file, root] : MenuFixtureScenes()) {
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
