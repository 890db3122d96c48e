// The front end's choice screens and their pictures (see
// FrontEndSelectScenes.h).
#include "menus/FrontEndSelectScenes.h"

#include "FontAtlas.h"
#include "MenuMaker.h"
#include "SceneMaker.h"
#include "menus/MenuCaptions.h"

#include "engine/render/NiCamera.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiVertexColorProperty.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace content {

namespace {

// Key times are written as frame numbers times this, at 30 frames a second: frame 10 falls at a
// third of a second.
constexpr float kFrame = 1.0f / 30.0f;
constexpr const char* kCardFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// A text carousel with its title (a text id) on the left and the item's
// text on the right, rising towards the camera while focussed.
void TextCarousel(const char* name, const char* title, int titleId, const CarouselItems& items, float z0,
                  float y, const std::string& links, NiNode* window)
{
    // The text node named here, TxtValue, is the child made below, so the two names must change
    // together. The focus links go in with the control's other properties.
    std::string text = ControlText("ControlCarouselText", name,
                                   "Visible=1\r\nItemCount=" + std::to_string(items.count) +
                                       "\r\nLooping=0\r\nTextNode=TxtValue\r\nFont=deffont\r\n" + links);
    // The item keys must go in before the Animations heading, since a key belongs to the section
    // above it.
    text += items.keys;
    // These are frame numbers into the position keys set below: frame 0 is the resting place and
    // frame 10 the raised one.
    text += "[Animations]\r\nEnabled=0,0\r\nFocussed=10,10\r\n";
    NiPointer<NiNode> carousel = MakeTextNode(name, text, window);
    carousel->AttachChild(Panel("Face", -6.0f, z0, 6.0f, z0 + 1.1f, y, NiColorA(0.25f, 0.25f, 0.3f, 1.0f),
                                NiColorA(0.4f, 0.4f, 0.45f, 1.0f)));
    NiPointer<NiNode> place = MakeTextNode("TxtValue", "", carousel);
    place->AttachChild(MakeTextPlace(0.5f, z0 + 0.1f, 5.5f, z0 + 1.0f, y - 0.1f));
    Label(title, TextIdKey(titleId), -5.5f, z0 + 0.1f, -0.5f, z0 + 1.0f, y - 0.1f, carousel);
    // The raised place is 0.6 nearer the camera, which looks along +y. Frame 11 repeats frame 10,
    // so the row holds still there instead of ending on a moving key.
    AttachPositionKeys(carousel, {{0.0f, NiPoint3(0.0f, 0.0f, 0.0f)},
                                  {10.0f * kFrame, NiPoint3(0.0f, -0.6f, 0.0f)},
                                  {11.0f * kFrame, NiPoint3(0.0f, -0.6f, 0.0f)}});
}

// Focus links of the i-th of a column of controls.
std::string ColumnLinks(const std::vector<const char*>& column, std::size_t i)
{
    // The ends of the column get one link each, so focus stops there and does not wrap. In a
    // column of three, the first gets only NextDown, the second both and the third only NextUp; a
    // single control gets an empty string.
    std::string links;
    if (i > 0)
        links += std::string("NextUp=") + column[i - 1] + "\r\n";
    if (i + 1 < column.size())
        links += std::string("NextDown=") + column[i + 1] + "\r\n";
    return links;
}

// A screen's title (a text id) across its top.
void Title(NiNode* window, int textId, float y)
{
    Label("LblTitle", TextIdKey(textId) + "Alignment=2\r\n", -6.5f, 4.4f, 6.5f, 5.3f, y - 0.1f, window);
}

// A flat quad from (x0, z0) to (x1, z1) at depth y with texture
// coordinates over the whole picture and white vertex colours, so a
// picture attached to its node shows as it is.
NiPointer<NiTriShape> PictureQuad(const char* name, float x0, float z0, float x1, float z1, float y)
{
    // The corners run from the lower left, counter-clockwise as the camera sees them, so with x0 <
    // x1 and z0 < z1 the quad faces the viewer.
    auto* positions =
        new NiPoint3[4]{NiPoint3(x0, y, z0), NiPoint3(x1, y, z0), NiPoint3(x1, y, z1), NiPoint3(x0, y, z1)};
    auto* colours = new NiColorA[4]{NiColorA(1, 1, 1, 1), NiColorA(1, 1, 1, 1), NiColorA(1, 1, 1, 1),
                                    NiColorA(1, 1, 1, 1)};
    // The second coordinate grows downwards: the lower corners have 1 and the upper ones 0, which
    // puts the picture's first row at the top.
    auto* uvs = new NiPoint2[4]{NiPoint2(0, 1), NiPoint2(1, 1), NiPoint2(1, 0), NiPoint2(0, 0)};
    // Two triangles share the diagonal from corner 0 to corner 2.
    auto* triangles = new std::uint16_t[6]{0, 1, 2, 0, 2, 3};
    NiPointer<NiTriShape> shape = new NiTriShape(4, positions, nullptr, colours, uvs, 2, triangles);
    shape->SetName(name);
    return shape;
}

NiPointer<NiNode> RacerSetupScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinRacerSetup", window);
    const float y = 3.0f;
    // Depth sets what covers what: the backing panel lies at y + 0.1, the row faces at y and the
    // texts at y - 0.1, nearest the camera. Parts that overlap need different depths or they
    // flicker into each other.
    window->AttachChild(Panel("Panel", -6.8f, -4.8f, 6.8f, 5.4f, y + 0.1f,
                              NiColorA(0.08f, 0.25f, 0.30f, 1.0f), NiColorA(0.12f, 0.40f, 0.45f, 1.0f)));
    Title(window, caption::kRaceSettings, y);
    // This order is both the order down the screen and the order in which focus moves. It runs
    // parallel to the rows table below, where entry i holds the title and items of control i.
    const std::vector<const char*> column = {"CrsLaps",   "CrsDifficulty", "CrsDamage", "CrsTraffic",
                                             "CrsPolice", "CrsGhostCar",   "CrsCatchup"};
    // Off comes first, so item 0 means off and item 1 on in all the rows that share this list.
    const CarouselItems onOff = ItemTextIds({caption::kOff, caption::kOn});
    // The loop below runs over the column's size and indexes this table unchecked, so a control
    // added to one must be added to the other at the same place.
    const struct {
        const char* title;
        int text;
        CarouselItems items;
    } rows[] = {{"LblLaps", caption::kLaps, ItemTexts({"2", "4", "6", "8", "8", "3"})},
                {"LblDifficulty", caption::kDifficulty,
                 ItemTextIds({caption::kEasy, caption::kNormal, caption::kHard})},
                {"LblDamage", caption::kDamage, onOff},
                {"LblTraffic", caption::kTraffic, onOff},
                {"LblPolice", caption::kPolice, onOff},
                {"LblGhostCar", caption::kGhostCar, onOff},
                {"LblCatchup", caption::kCatchUp, onOff}};
    // Rows are 1.1 high and 1.25 apart, which leaves a gap of 0.15. The seventh starts at 3.0 -
    // 7.5 = -4.5, just above the panel's lower edge at -4.8; an eighth would fall outside it.
    for (std::size_t i = 0; i < column.size(); ++i)
        TextCarousel(column[i], rows[i].title, rows[i].text, rows[i].items,
                     3.0f - 1.25f * static_cast<float>(i), y, ColumnLinks(column, i), window);
    return root;
}

NiPointer<NiNode> SelectTrackScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinSelectTrack", window);
    const float y = 3.0f;
    window->AttachChild(Panel("Panel", -6.8f, -4.8f, 6.8f, 5.4f, y + 0.1f,
                              NiColorA(0.08f, 0.25f, 0.30f, 1.0f), NiColorA(0.12f, 0.40f, 0.45f, 1.0f)));
    Title(window, caption::kChooseTrack, y);
    // The picture (or the locked label in its place) above the three rows.
    NiPointer<NiNode> frame =
        MakeTextNode("FrmSelectTrack", ControlText("ControlForm", "FrmSelectTrack", "Visible=1\r\n"), window);
    // The picture stands between the panel and the texts in depth, at y - 0.05.
    frame->AttachChild(PictureQuad("Picture", -3.2f, 0.2f, 3.2f, 4.0f, y - 0.05f));
    NiPointer<NiNode> locked =
        Label("LblLocked", TextIdKey(caption::kLocked) + "Alignment=2\r\nColor=255,90,80,255\r\n", -3.2f,
              1.6f, 3.2f, 2.6f, y - 0.1f, window);
    // The shade covers the same rectangle as the picture. As a child of the label it is shown and
    // hidden with it, and it lies just behind the label's letters.
    locked->AttachChild(
        Panel("Shade", -3.2f, 0.2f, 3.2f, 4.0f, y - 0.05f, NiColorA(0.2f, 0.2f, 0.22f, 1.0f)));
    // The index given to ColumnLinks below must be the control's own place in this list, or focus
    // would jump to the wrong row.
    const std::vector<const char*> column = {"CrsSelectTrack", "CrsSelectTime", "CrsSelectDirection"};
    // The screen gives the track carousel its items, the tracks' names.
    TextCarousel("CrsSelectTrack", "LblTrack", caption::kTrack, ItemTexts({""}), -1.2f, y,
                 ColumnLinks(column, 0), window);
    TextCarousel("CrsSelectTime", "LblTime", caption::kTimeOfDay,
                 ItemTextIds({caption::kDay, caption::kDusk, caption::kDawn, caption::kNight}), -2.5f, y,
                 ColumnLinks(column, 1), window);
    // The rows start at -1.2, -2.5 and -3.8, a step of 1.3, so this last one ends 1.0 above the
    // panel's lower edge.
    TextCarousel("CrsSelectDirection", "LblDirection", caption::kDirection,
                 ItemTextIds({caption::kForward, caption::kReverse}), -3.8f, y, ColumnLinks(column, 2),
                 window);
    return root;
}

NiPointer<NiNode> SelectRoleScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinSelectRole", window);
    const float y = 3.0f;
    window->AttachChild(Panel("Panel", -6.8f, -4.8f, 6.8f, 5.4f, y + 0.1f,
                              NiColorA(0.08f, 0.25f, 0.30f, 1.0f), NiColorA(0.12f, 0.40f, 0.45f, 1.0f)));
    Title(window, caption::kChooseSide, y);
    NiPointer<NiNode> frame =
        MakeTextNode("FrmSelectRole", ControlText("ControlForm", "FrmSelectRole", "Visible=1\r\n"), window);
    frame->AttachChild(PictureQuad("Picture", -3.2f, -0.8f, 3.2f, 4.0f, y - 0.05f));
    // The items stand in the same order as the role pictures in the ini file that
    // WriteFrontEndSelectContent writes: police is 0 and fugitive 1. The screen has this one
    // control only, so there are no focus links.
    TextCarousel("CrsSelectRole", "LblRole", caption::kSide,
                 ItemTextIds({caption::kPolice, caption::kFugitive}), -2.6f, y, "", window);
    return root;
}

// The car screen: the strip of 31 cards scrolls along x (item k at frame
// k x kCarCardFrames puts card k + 3 in the middle), the four swatches sit
// below with a marker that moves under the chosen one, and the preview
// turns on the right behind the strip.
NiPointer<NiNode> SelectCarScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinSelectCar", window);
    const float y = 3.0f;
    window->AttachChild(Panel("Panel", -6.8f, -4.8f, 6.8f, 5.4f, y + 0.3f,
                              NiColorA(0.08f, 0.25f, 0.30f, 1.0f), NiColorA(0.12f, 0.40f, 0.45f, 1.0f)));
    Label("LblSelectCarTitle", "TextID=2701\r\nAlignment=2\r\n", -6.5f, 4.4f, 6.5f, 5.3f, y - 0.1f, window);

    // The Carousel key names the strip node made below. FramesPerItem shares its constant with the
    // strip's keys, so a step of one item moves the strip by exactly one card.
    NiPointer<NiNode> cars = MakeTextNode(
        "CrsSelectionCar",
        ControlText("ControlCarouselSimple", "CrsSelectionCar",
                    "Visible=1\r\nItemCount=1\r\nLooping=1\r\nCarousel=NulCarStrip\r\nFramesPerItem=" +
                        std::to_string(kCarCardFrames) + "\r\nScrollTime=25\r\n") +
            "[Animations]\r\nEnabled=0,0\r\nFocussed=0,0\r\n",
        window);
    NiPointer<NiNode> strip = MakeTextNode("NulCarStrip", "", cars);
    for (int slot = 0; slot < 31; ++slot) {
        std::string name;
        // Slots 0 to 2 are the dummies 22 to 24, slots 3 to 26 the real cards 01 to 24, and slots
        // 27 to 30 the dummies 01 to 04. The dummies repeat the cards from the other end, so the
        // strip has neighbours on both sides where it wraps.
        if (slot < 3)
            name = "CrsSelectionCarValue" + std::to_string(22 + slot) + "dummy";
        else if (slot < 27)
            name =
                std::string("CrsSelectionCarValue") + (slot - 2 < 10 ? "0" : "") + std::to_string(slot - 2);
        else
            name = "CrsSelectionCarValue0" + std::to_string(slot - 26) + "dummy";
        NiPointer<NiNode> card = MakeTextNode(name, "", strip);
        const float x = kCarCardSpacing * static_cast<float>(slot);
        card->AttachChild(PictureQuad("Card", x - 1.6f, 1.0f, x + 1.6f, 3.4f, y - 0.1f));
    }
    // Item k centres card k + 3; one key a frame past the last item holds it.
    const float last = 24.0f * kCarCardFrames * kFrame;
    // At item 0 the strip is moved back three spacings, which puts slot 3, card 01, at x = 0. At
    // frame 24 x kCarCardFrames slot 27 is there, the dummy of card 01, so jumping back to the
    // start shows the same card.
    AttachPositionKeys(strip, {{0.0f, NiPoint3(-3.0f * kCarCardSpacing, 0.0f, 0.0f)},
                               {last, NiPoint3(-27.0f * kCarCardSpacing, 0.0f, 0.0f)},
                               {last + kFrame, NiPoint3(-27.0f * kCarCardSpacing, 0.0f, 0.0f)}});

    NiPointer<NiNode> colors = MakeTextNode(
        "CrsSelectionColor",
        ControlText("ControlCarouselSimple", "CrsSelectionColor",
                    "Visible=1\r\nItemCount=4\r\nLooping=0\r\nCarousel=NulColorMarker\r\nFramesPerItem=" +
                        std::to_string(kCarCardFrames) + "\r\nScrollTime=10\r\n") +
            "[Animations]\r\nEnabled=0,0\r\nFocussed=0,0\r\n",
        window);
    // The swatches are centred at x = -5.4, -3.9, -2.4 and -0.9, each one unit wide.
    for (int k = 0; k < 4; ++k) {
        const std::string name = "CrsSelectionColorValue0" + std::to_string(k + 1);
        NiPointer<NiNode> swatch = MakeTextNode(name, "", colors);
        const float x = -5.4f + 1.5f * static_cast<float>(k);
        NiPointer<NiTriShape> face =
            MakeBoxShape("Swatch", NiPoint3(x - 0.5f, y - 0.1f, -2.2f), NiPoint3(x + 0.5f, y - 0.09f, -1.2f));
        // The swatch shows its material's emissive colour, which the screen
        // sets from the car's colour set.
        auto* material = new NiMaterialProperty;
        material->SetDiffuseColor(NiColor(0.5f, 0.5f, 0.5f));
        material->SetEmittance(NiColor(0.5f, 0.5f, 0.5f));
        material->SetAlpha(1.0f);
        face->AttachProperty(material);
        // Vertex colours are ignored and only the emissive term is used, so neither the box's own
        // colours nor the lights alter the colour shown.
        auto* lighting = new NiVertexColorProperty;
        lighting->SetSourceMode(NiVertexColorProperty::SOURCE_IGNORE);
        lighting->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
        face->AttachProperty(lighting);
        swatch->AttachChild(face);
    }
    NiPointer<NiNode> marker = MakeTextNode("NulColorMarker", "", colors);
    // The marker is drawn under the first swatch, centred at -5.4, and the keys below move it from
    // there.
    marker->AttachChild(
        Panel("Marker", -6.0f, -2.5f, -4.8f, -2.3f, y - 0.1f, NiColorA(0.95f, 0.75f, 0.2f, 1.0f)));
    // Three items cover 4.5 units, the 1.5 between swatches times three, so item k stands under
    // swatch k. A change of the swatch spacing has to be made here too.
    AttachPositionKeys(marker, {{0.0f, NiPoint3(0.0f, 0.0f, 0.0f)},
                                {3.0f * kCarCardFrames * kFrame, NiPoint3(4.5f, 0.0f, 0.0f)},
                                {(3.0f * kCarCardFrames + 1.0f) * kFrame, NiPoint3(4.5f, 0.0f, 0.0f)}});
    // The label lies over the row of swatches, at almost the same height and width.
    NiPointer<NiNode> locked =
        Label("LblLocked", TextIdKey(caption::kLocked) + "Alignment=2\r\nColor=255,90,80,255\r\n", -6.0f,
              -2.3f, -0.5f, -1.2f, y - 0.1f, window);
    (void)locked;

    // The preview turns once in eight seconds on the right.
    NiPointer<NiNode> turn = MakeTextNode(
        "RotSelectedCar",
        "[General]\r\nType=Rotator\r\nName=RotSelectedCar\r\n[Properties]\r\nRotationPeriod=800\r\n"
        "RotationVectorZ=100\r\n",
        window);
    // The rotator turns about its own origin, so the place is set on this node and what hangs
    // below stays centred on the axis.
    turn->SetTranslate(NiPoint3(3.2f, y - 1.0f, -2.0f));
    // The screen scales the preview place eight times up; the menu models
    // are a unit long, so this node brings the car to some three units,
    // beside the swatches and below the card strip.
    NiPointer<NiNode> size = MakeTextNode("NulSelectedCarSize", "", turn);
    // 0.4 times the screen's eight gives 3.2 units for a model one unit long. The factor has a
    // node of its own because the screen sets the scale of the place inside it.
    size->SetScale(0.4f);
    MakeTextNode("NulSelectedCar", "", size);
    return root;
}

NiPointer<NiNode> CreditsScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinCredits", window);
    const float y = 3.0f;
    window->AttachChild(Panel("Panel", -6.8f, -4.8f, 6.8f, 5.4f, y + 0.1f,
                              NiColorA(0.05f, 0.05f, 0.10f, 1.0f), NiColorA(0.15f, 0.10f, 0.25f, 1.0f)));
    Title(window, caption::kCredits, y);
    // The text ids are counted up from kCreditLines, so the four lines need consecutive ids in the
    // language table. The lines start at z = 2.6, 1.2, -0.2 and -1.6.
    for (int i = 0; i < 4; ++i) {
        const std::string name = "LblLine" + std::to_string(i);
        const float z = 2.6f - 1.4f * static_cast<float>(i);
        // Lines of forty letters fit across the panel.
        Label(name.c_str(), TextIdKey(caption::kCreditLines + i) + "Alignment=2\r\n", -6.5f, z, 6.5f,
              z + 0.75f, y - 0.1f, window);
    }
    return root;
}

NiPointer<NiNode> DemoModeScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinPlayDemo", window);
    const float y = 3.0f;
    window->AttachChild(Panel("Panel", -8.0f, -6.0f, 8.0f, 6.0f, y + 0.1f,
                              NiColorA(0.02f, 0.02f, 0.06f, 1.0f), NiColorA(0.20f, 0.10f, 0.30f, 1.0f)));
    const char* logos[] = {"FrmLogoT5KDemo", "FrmLogoKVTDemo", "FrmLogoZNQDemo", "FrmLogoWQDemo"};
    // The logos start at x = -6.0, -2.8, 0.4 and 3.6 and are 2.4 wide, so the row ends at 6.0 and
    // is centred on the screen.
    for (int i = 0; i < 4; ++i) {
        const float x = -6.0f + 3.2f * static_cast<float>(i);
        Form(logos[i], false,
             Panel("Logo", x, 2.0f, x + 2.4f, 3.6f, y - 0.05f, NiColorA(0.6f, 0.6f, 0.7f, 1.0f)), window);
    }
    Label("LblTitle", "Text=KORVU\r\nAlignment=2\r\n", -5.0f, 0.0f, 5.0f, 1.6f, y - 0.1f, window);
    Label("LblPressStart", "TextID=1050\r\nAlignment=2\r\n", -5.0f, -2.6f, 5.0f, -1.6f, y - 0.1f, window);
    return root;
}

// The name across a card, in the card font, centred, white.
void DrawName(Image& image, const std::string& name)
{
    // A quarter of the image's height is 16 on a card 64 pixels high.
    DrawTextLine(image, kCardFont, static_cast<int>(image.height / 4), name, 0xFF, 0xFF, 0xFF);
}

} // namespace

Image MenuCardImage(const MenuCard& card, bool locked)
{
    Image image(128, 64);
    const std::uint8_t grey[3] = {70, 70, 76};
    // A locked card drops its own colour for the grey, but keeps its name.
    const std::uint8_t* rgb = locked ? grey : card.rgb;
    for (std::uint32_t yy = 0; yy < image.height; ++yy)
        for (std::uint32_t xx = 0; xx < image.width; ++xx) {
            std::uint8_t* p = image.At(xx, yy);
            // The border is four pixels wide: columns 0 to 3 and 124 to 127, and the same at the
            // top and bottom.
            const bool edge = xx < 4 || yy < 4 || xx >= image.width - 4 || yy >= image.height - 4;
            // A locked card is crossed by a dark bar.
            const bool bar = locked && yy >= 44 && yy < 52;
            // Border and bar take half the fill's brightness, so a channel of 150 becomes 75 there
            // and the locked grey's 70 becomes 35.
            for (int c = 0; c < 3; ++c)
                p[c] = edge || bar ? static_cast<std::uint8_t>(rgb[c] / 2) : rgb[c];
            p[3] = 255;
        }
    // The name is drawn last, so that neither the fill nor the bar paints over it. An empty name
    // leaves a plain card, which the track and role pictures rely on.
    if (!card.name.empty())
        DrawName(image, card.name);
    return image;
}

Image MenuTrackCardImage(const MenuCard& track)
{
    // The name is cleared on a copy, since the caller's card is const and MenuCardImage draws any
    // name it finds.
    MenuCard unnamed = track;
    unnamed.name.clear();
    Image image = MenuCardImage(unnamed, false);
    // A light ring for the circuit.
    const float cx = image.width * 0.5f, cy = image.height * 0.5f, rx = image.width * 0.32f,
                ry = image.height * 0.28f;
    for (std::uint32_t yy = 0; yy < image.height; ++yy)
        for (std::uint32_t xx = 0; xx < image.width; ++xx) {
            const float dx = (static_cast<float>(xx) - cx) / rx, dy = (static_cast<float>(yy) - cy) / ry;
            // The distance is measured in radii of the ellipse, so 1.0 lies on its outline. The
            // radii are about 41 and 18 pixels, which makes the band from 0.82 to 1.0 some 7
            // pixels thick at the sides and 3 at the top and bottom.
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r > 0.82f && r < 1.0f) {
                std::uint8_t* p = image.At(xx, yy);
                // This moves each channel three quarters of the way to white: 55 becomes 255 - 200
                // / 4 = 205. The card's tint stays visible in the ring, and no value can pass 255.
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<std::uint8_t>(255 - (255 - p[c]) / 4);
            }
        }
    return image;
}

NiPointer<NiNode> MenuRacerModel(const MenuCard& car)
{
    // The node's name takes the id as it is, MenuRacer7, while the file name made in
    // WriteFrontEndSelectContent pads it to 07.
    NiPointer<NiNode> model = MakeTextNode("MenuRacer" + std::to_string(car.id), "");
    // Painted from the colour set: the body's grey vertex colours take the
    // set's first colour.
    NiPointer<NiNode> paint = MakeTextNode("Paint", "[CarLook]\r\nColorIndex=1\r\n", model);
    const NiColorA light(0.8f, 0.8f, 0.8f, 1.0f);
    const NiColorA dark(0.5f, 0.5f, 0.5f, 1.0f);
    // Only the body hangs below the paint node. The cabin and wheels are attached to the model
    // itself, outside the part marked for the colour set.
    paint->AttachChild(
        MakeBoxShape("Body", NiPoint3(-0.22f, -0.5f, 0.05f), NiPoint3(0.22f, 0.5f, 0.22f), &dark, &light));
    const NiColorA glass(0.1f, 0.12f, 0.18f, 1.0f);
    model->AttachChild(MakeBoxShape("Cabin", NiPoint3(-0.18f, -0.15f, 0.22f), NiPoint3(0.18f, 0.25f, 0.36f),
                                    &glass, &glass));
    const NiColorA tyre(0.05f, 0.05f, 0.05f, 1.0f);
    // Bit 0 of i picks the side and bit 1 the end: 0 and 1 are the pair at y = -0.38, 2 and 3 the
    // pair at 0.28. The wheels stand on z = 0 and reach 0.08 out beyond the body on either side.
    for (int i = 0; i < 4; ++i) {
        const float x = (i & 1) ? 0.2f : -0.3f;
        const float yy = (i & 2) ? 0.28f : -0.38f;
        model->AttachChild(MakeBoxShape("Wheel", NiPoint3(x, yy, 0.0f), NiPoint3(x + 0.1f, yy + 0.18f, 0.14f),
                                        &tyre, &tyre));
    }
    // The update comes after the last child is attached, so that world transforms and bounds take
    // in the whole car.
    model->Update(0.0f);
    return model;
}

std::vector<std::pair<std::string, NiPointer<NiNode>>> FrontEndSelectScenes()
{
    // Each path is paired with a newly built scene, so a second call gives separate nodes.
    return {{kMenuRacerSetupFile, RacerSetupScene()}, {kMenuSelectTrackFile, SelectTrackScene()},
            {kMenuSelectRoleFile, SelectRoleScene()}, {kMenuSelectCarFile, SelectCarScene()},
            {kMenuCreditsFile, CreditsScene()},       {kMenuDemoModeFile, DemoModeScene()}};
}

bool WriteFrontEndSelectContent(const std::vector<MenuCard>& tracks, const std::vector<MenuCard>& cars,
                                std::string& error)
{
    // The folders must exist before the first file is written. The error names both, since the
    // test does not tell which one failed.
    if (!MakeOutputFolder("data/menu") || !MakeOutputFolder("data/vehicle")) {
        error = "data/menu, data/vehicle";
        return false;
    }
    // SaveScenes fills in error itself, unlike the picture and ini writes below, where it is set
    // by hand. The first failure ends the work, and files written before it stay on disk.
    if (!SaveScenes(FrontEndSelectScenes(), error))
        return false;
    // The role pictures: a blue police card and a red fugitive card. They
    // and the track cards carry no words: the screens name the role and
    // the track below the picture from the language's table.
    const MenuCard roles[] = {{1, "", {30, 50, 150}}, {2, "", {170, 40, 30}}};
    // Entry i belongs to roles[i], and the ini below lists the same files under the same numbers
    // without their folder, so all three change together.
    const char* roleFiles[] = {"data/menu/ImgRolePolice.nif", "data/menu/ImgRoleFugitive.nif"};
    for (int i = 0; i < 2; ++i)
        if (!WritePixelDataFile(roleFiles[i], MenuCardImage(roles[i], false), false)) {
            error = roleFiles[i];
            return false;
        }
    // The count must match the number of entries, which are numbered from 0.
    IniText roleIni;
    roleIni.Add("Role nifs").lines = {
        {"count", "2"}, {"0", "ImgRolePolice.nif"}, {"1", "ImgRoleFugitive.nif"}};
    if (!WriteIni(kMenuSelectRoleIni, roleIni)) {
        error = kMenuSelectRoleIni;
        return false;
    }
    // Ids below ten get a leading zero: 7 gives 07 and 12 stays 12.
    auto twoDigits = [](int id) { return std::string(id < 10 ? "0" : "") + std::to_string(id); };
    for (const MenuCard& track : tracks) {
        const std::string file = "data/menu/ImgTrack" + twoDigits(track.id) + ".nif";
        if (!WritePixelDataFile(file, MenuTrackCardImage(track), false)) {
            error = file;
            return false;
        }
    }
    std::vector<std::pair<std::string, NiPointer<NiNode>>> models;
    for (const MenuCard& car : cars) {
        // Each car gets two pictures: car 7 gives ImgCarSelect07.nif and then
        // ImgCarSelect07Locked.nif. Tracks get only the plain one, as the track screen has its own
        // locked label and shade.
        for (bool locked : {false, true}) {
            const std::string file =
                "data/menu/ImgCarSelect" + twoDigits(car.id) + (locked ? "Locked" : "") + ".nif";
            if (!WritePixelDataFile(file, MenuCardImage(car, locked), false)) {
                error = file;
                return false;
            }
        }
        // The models are only collected here and saved together after the loop, so a picture that
        // fails leaves no model written.
        models.emplace_back("data/vehicle/MenuRacer" + twoDigits(car.id) + ".nif", MenuRacerModel(car));
    }
    return SaveScenes(models, error);
}

} // namespace content
