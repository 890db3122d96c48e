// The main menu scene (see MainMenuScene.h).
#include "menus/MainMenuScene.h"

#include "MenuMaker.h"
#include "SceneMaker.h"

#include <string>

namespace content {

namespace {

struct SRow {
    const char* name;
    const char* caption;
    int captionText;
    int firstText; // the items' texts follow one another
    const char* up;
    const char* down;
};

// The rows from the top; the language table holds their texts.
const SRow kRows[4] = {
    {"CrsSinglePlayer", "LblSinglePlayer", 2017, 2001, nullptr, "CrsMultiPlayer"},
    {"CrsMultiPlayer", "LblMultiPlayer", 2018, 2005, "CrsSinglePlayer", "CrsOptions"},
    {"CrsOptions", "LblOptions", 2019, 2010, "CrsMultiPlayer", "CrsExtras"},
    {"CrsExtras", "LblExtras", 2020, 2007, "CrsOptions", "BtnExit"},
};

// A row: its caption on the left, the current item's text on the right; the
// row comes towards the camera while it has the focus.
void Row(const SRow& row, int items, float z0, float y, NiNode* window)
{
    std::string text = "Visible=1\r\nItemCount=" + std::to_string(items) +
                       "\r\nLooping=1\r\nTextNode=TxtValue\r\nFont=deffont\r\n";
    if (row.up)
        text += std::string("NextUp=") + row.up + "\r\n";
    if (row.down)
        text += std::string("NextDown=") + row.down + "\r\n";
    for (int i = 0; i < items; ++i)
        text += "TextID" + std::to_string(i) + "=" + std::to_string(row.firstText + i) + "\r\n";
    NiPointer<NiNode> carousel = MakeTextNode(row.name,
                                              ControlText("ControlCarouselText", row.name, text) +
                                                  "[Animations]\r\nEnabled=0,0\r\nFocussed=10,10\r\n",
                                              window);
    carousel->AttachChild(Panel("Face", -6.5f, z0, 6.5f, z0 + 1.1f, y, NiColorA(0.20f, 0.22f, 0.30f, 1.0f),
                                NiColorA(0.35f, 0.38f, 0.50f, 1.0f)));
    carousel->AttachChild(Panel("Arrows", -1.3f, z0 + 0.35f, -1.0f, z0 + 0.75f, y - 0.05f,
                                NiColorA(0.95f, 0.70f, 0.10f, 1.0f)));
    NiPointer<NiNode> place = MakeTextNode("TxtValue", "", carousel);
    // The item's text takes the right half and more: "Steuerung Spieler 1"
    // fills it.
    place->AttachChild(TextPlace(-0.9f, z0 + 0.1f, 6.3f, z0 + 1.0f, y - 0.1f));
    Label(row.caption, "TextID=" + std::to_string(row.captionText) + "\r\n", -6.2f, z0 + 0.1f, -1.4f,
          z0 + 1.0f, y - 0.1f, carousel);
    // One key past the focussed pose: the looping controller then holds it.
    // Forward by little enough that the grown row keeps clear of the
    // screen's sides.
    AttachPositionKeys(carousel, {{0.0f, NiPoint3(0.0f, 0.0f, 0.0f)},
                                  {10.0f / 30.0f, NiPoint3(0.0f, -0.6f, 0.0f)},
                                  {11.0f / 30.0f, NiPoint3(0.0f, -0.6f, 0.0f)}});
}

} // namespace

NiPointer<NiNode> MainMenuScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinMain", window);
    const float y = 3.0f; // depth 13: x within 7.5, z within 5.6
    window->AttachChild(Panel("Banner", -4.0f, 3.6f, 4.0f, 5.0f, y + 0.1f,
                              NiColorA(0.75f, 0.35f, 0.05f, 1.0f), NiColorA(0.95f, 0.70f, 0.10f, 1.0f)));
    Label("LblTitle", "Text=KORVU\r\nAlignment=2\r\n", -3.0f, 3.8f, 3.0f, 4.8f, y, window);
    float z = 2.0f;
    for (int i = 0; i < 4; ++i) {
        Row(kRows[i], kMainMenuRowItems[i], z, y, window);
        z -= 1.4f;
    }
    Button("BtnExit", "LblExit", 2016, nullptr, -2.5f, -4.2f, 5.0f, y, "NextUp=CrsExtras\r\n", window);
    return root;
}

} // namespace content
