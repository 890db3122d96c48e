// The options and extras screens of the demo data set (see
// OptionsMediaScenes.h).
#include "menus/OptionsMediaScenes.h"

#include "ContentWriters.h"
#include "MenuMaker.h"
#include "SceneMaker.h"
#include "menus/MenuCaptions.h"

#include "engine/geometry/NiTriShape.h"

#include <cmath>
#include <cstdint>

namespace content {

namespace {

const NiColorA kPanelLow(0.08f, 0.25f, 0.30f, 1.0f);
const NiColorA kPanelHigh(0.12f, 0.40f, 0.45f, 1.0f);
const NiColorA kFaceLow(0.25f, 0.25f, 0.3f, 1.0f);
const NiColorA kFaceHigh(0.4f, 0.4f, 0.45f, 1.0f);

// A quad that shows the whole of a texture, white under it, facing the
// camera from (x0, z0) to (x1, z1) at depth y.
NiPointer<NiTriShape> PictureQuad(const char* name, float x0, float z0, float x1, float z1, float y)
{
    // Corners run bottom left, bottom right, top right, top left; the colours and texture
    // coordinates below follow the same order and must change with it.
    auto* positions =
        new NiPoint3[4]{NiPoint3(x0, y, z0), NiPoint3(x1, y, z0), NiPoint3(x1, y, z1), NiPoint3(x0, y, z1)};
    auto* colours = new NiColorA[4]{NiColorA(1, 1, 1, 1), NiColorA(1, 1, 1, 1), NiColorA(1, 1, 1, 1),
                                    NiColorA(1, 1, 1, 1)};
    // v is 1 along z0 and 0 along z1, which puts the texture's v = 0 edge at the top of the quad.
    auto* uvs = new NiPoint2[4]{NiPoint2(0, 1), NiPoint2(1, 1), NiPoint2(1, 0), NiPoint2(0, 0)};
    // Both triangles share the diagonal from corner 0 to corner 2 and run counter-clockwise as
    // seen from the camera. Swapping two indices would turn that half of the picture away.
    auto* triangles = new std::uint16_t[6]{0, 1, 2, 0, 2, 3};
    NiPointer<NiTriShape> shape = new NiTriShape(4, positions, nullptr, colours, uvs, 2, triangles);
    shape->SetName(name);
    return shape;
}

// A text carousel on a face from x0 to x1: its title on the left half (by
// text id; none when the id is -1) and the current item's text on the
// right; it comes towards the camera while focussed.
void OptionCarousel(const char* name, std::int32_t titleId, const CarouselItems& items, float x0, float x1,
                    float z0, float y, const std::string& properties, NiNode* window)
{
    // ItemCount and the item keys appended below come from the same CarouselItems, so the two
    // agree. The caller's properties must end in a line break, or the first item key would run
    // into them.
    std::string text = ControlText("ControlCarouselText", name,
                                   "Visible=1\r\nItemCount=" + std::to_string(items.count) +
                                       "\r\nLooping=0\r\nTextNode=TxtValue\r\nFont=deffont\r\n" + properties);
    text += items.keys;
    // This section goes last, since a key written after its header would belong to it and no
    // longer to the control. Frame 10 is the focussed pose keyed at the end of this function.
    text += "[Animations]\r\nEnabled=0,0\r\nFocussed=10,10\r\n";
    NiPointer<NiNode> carousel = MakeTextNode(name, text, window);
    carousel->AttachChild(Panel("Face", x0, z0, x1, z0 + 1.0f, y, kFaceLow, kFaceHigh));
    const bool titled = titleId >= 0;
    // With a title the face is split at its centre: from -5 to 5 the title takes -4.7 to 0 and the
    // value 0.2 to 4.7. Without one the value gets nearly the whole face: from 0.6 to 7.2 it takes
    // 1.1 to 6.9.
    const float middle = titled ? (x0 + x1) * 0.5f : x0 + 0.3f;
    NiPointer<NiNode> place = MakeTextNode("TxtValue", "", carousel);
    place->AttachChild(MakeTextPlace(middle + 0.2f, z0 + 0.1f, x1 - 0.3f, z0 + 0.9f, y - 0.1f));
    // The label's name swaps the carousel's first three letters for "Lbl", so CrsMusic gets
    // LblMusic. A titled carousel's name therefore needs at least those three letters.
    if (titled)
        Label((std::string("Lbl") + (name + 3)).c_str(), TextIdKey(titleId), x0 + 0.3f, z0 + 0.1f, middle,
              z0 + 0.9f, y - 0.1f, carousel);
    // 10/30 of a second is frame 10 at 30 frames a second, the frame that Focussed names above.
    // Changing one means changing the other.
    AttachPositionKeys(carousel,
                       {{0.0f, NiPoint3(0.0f, 0.0f, 0.0f)}, {10.0f / 30.0f, NiPoint3(0.0f, -0.6f, 0.0f)}});
}

// The links of a carousel in a column: up and down to its neighbours.
std::string Links(const char* up, const char* down)
{
    // A null neighbour leaves its key out, which marks the end of a column. Links run one way
    // only, so the neighbour has to name this carousel in its own links.
    std::string links;
    if (up)
        links += std::string("NextUp=") + up + "\r\n";
    if (down)
        links += std::string("NextDown=") + down + "\r\n";
    return links;
}

// Eleven items, "0" to "10", so an item's index equals the number it shows. They are plain texts
// because digits need no translation.
CarouselItems Steps()
{
    std::vector<std::string> steps;
    for (int i = 0; i <= 10; ++i)
        steps.push_back(std::to_string(i));
    return ItemTexts(steps);
}

// A screen's panel and title (a text id).
NiNode* ScreenPanel(NiNode* window, int titleId, float z0, float z1, float y)
{
    // Smaller y is nearer the camera: the panel lies 0.1 behind the control faces at y, and the
    // texts 0.1 in front of them.
    window->AttachChild(Panel("Panel", -7.0f, z0, 7.0f, z1, y + 0.1f, kPanelLow, kPanelHigh));
    Label("LblTitle", "Alignment=2\r\n" + TextIdKey(titleId), -6.5f, z1 - 1.0f, 6.5f, z1 - 0.2f, y - 0.1f,
          window);
    return window;
}

NiPointer<NiNode> SoundScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinSound", window);
    const float y = 4.0f; // depth 14: x within 8.1, z within 6.0
    ScreenPanel(window, caption::kSoundTitle, -2.6f, 3.6f, y);
    // Each row's links must mirror the other's: CrsMusic leads down to CrsSound, and CrsSound back
    // up to CrsMusic.
    OptionCarousel("CrsMusic", 3105, Steps(), -5.0f, 5.0f, 0.8f, y, Links(nullptr, "CrsSound"), window);
    OptionCarousel("CrsSound", 3106, Steps(), -5.0f, 5.0f, -1.0f, y, Links("CrsMusic", nullptr), window);
    return root;
}

NiPointer<NiNode> DisplayScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinDisplay", window);
    const float y = 4.0f;
    ScreenPanel(window, caption::kDisplayTitle, -3.6f, 3.6f, y);
    // The resolutions are literal texts and read the same in every language, while the two
    // carousels below take text ids. Rows are 1.6 apart and a face is 1.0 high, which leaves a gap
    // of 0.6.
    OptionCarousel("CrsResolution", caption::kResolution,
                   ItemTexts({"640 x 480", "800 x 600", "1024 x 768", "1280 x 1024", "1600 x 1200"}), -6.0f,
                   6.0f, 1.0f, y, Links(nullptr, "CrsColourDepth"), window);
    OptionCarousel("CrsColourDepth", caption::kColours, ItemTextIds({caption::k16Bit, caption::k32Bit}),
                   -6.0f, 6.0f, -0.6f, y, Links("CrsResolution", "CrsQuality"), window);
    OptionCarousel("CrsQuality", caption::kQuality, ItemTextIds({caption::kHigh, caption::kLow}), -6.0f, 6.0f,
                   -2.2f, y, Links("CrsColourDepth", nullptr), window);
    return root;
}

NiPointer<NiNode> ControllerScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinControllerPC", window);
    const float y = 4.0f;
    window->AttachChild(Panel("Panel", -7.6f, -4.4f, 7.6f, 5.2f, y + 0.1f, kPanelLow, kPanelHigh));
    Label("LblControlls", "Alignment=2\r\n", -7.0f, 4.3f, 7.0f, 5.0f, y - 0.1f, window);
    // The bindings on the left, one row per race action, named by the
    // binding rows' text ids in this order.
    const char* const rows[] = {"LblSteerLeftValue", "LblSteerRightValue", "LblAccelerateValue",
                                "LblBreakValue",     "LblNitroValue",      "LblCameraValue",
                                "LblRespawnValue",   "LblMenuValue",       "LblHornValue"};
    float z = 3.3f;
    for (int i = 0; i < 9; ++i) {
        // Skipping "Lbl" makes LblSteerLeftValue's caption LblNameSteerLeftValue. The captions
        // take ids 2144 to 2152; the next id, 2153, is already kSteering, so a tenth row would
        // need the ids moved.
        Label((std::string("LblName") + (rows[i] + 3)).c_str(), TextIdKey(caption::kBindingRows + i), -7.2f,
              z, -3.6f, z + 0.7f, y - 0.1f, window);
        Label(rows[i], "", -3.4f, z, 0.2f, z + 0.7f, y - 0.1f, window);
        z -= 0.85f;
    }
    // z has been lowered nine times by now, from 3.3 to -4.35, so this label sits one step under
    // the last binding and just inside the panel's lower edge at -4.4.
    Label("LblVibration", "", -7.2f, z, 0.2f, z + 0.7f, y - 0.1f, window);
    // The choice on the right.
    const int types = caption::kKeyboard, presets = caption::kPresets;
    OptionCarousel("CrsTypes", -1, ItemTextIds({types, types + 1, types + 2, types + 3}), 0.6f, 7.2f, 2.4f, y,
                   Links(nullptr, "CrsPresets"), window);
    OptionCarousel("CrsPresets", -1, ItemTextIds({presets, presets + 1, presets + 2}), 0.6f, 7.2f, 0.9f, y,
                   Links("CrsTypes", "CrsSensitivity"), window);
    OptionCarousel("CrsSensitivity", caption::kSteering, Steps(), 0.6f, 7.2f, -0.6f, y,
                   Links("CrsPresets", nullptr), window);
    return root;
}

NiPointer<NiNode> SelectMediaScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinSelectMedia", window);
    const float y = 4.0f;
    window->AttachChild(Panel("Panel", -6.0f, -4.2f, 6.0f, 5.2f, y + 0.2f, kPanelLow, kPanelHigh));
    Label("LblSelectMediaTitle", "Alignment=2\r\n", -5.5f, 4.3f, 5.5f, 5.0f, y - 0.1f, window);
    Form("FrmSelectMedia", true, PictureQuad("Thumbnail", -4.0f, -1.6f, 4.0f, 4.0f, y), window);
    // Drawn over the thumbnail: it lies 0.1 nearer the camera and within the picture's height.
    Label("LblLocked", "Alignment=2\r\n" + TextIdKey(caption::kLocked), -4.0f, 0.8f, 4.0f, 1.6f, y - 0.1f,
          window);
    // The scene is written with a single placeholder item, and with no links because this is the
    // screen's only carousel.
    OptionCarousel("CrsSelectMedia", -1, ItemTexts({""}), -5.0f, 5.0f, -3.2f, y, "", window);
    return root;
}

NiPointer<NiNode> MediaViewScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinMediaView", window);
    const float y = 4.0f;
    // The layers go from back to front: the picture at y + 0.3, the shade at y + 0.1, the info
    // text at y - 0.1 and the carousel faces at y - 0.2. Keep this order, or the picture would
    // cover the text.
    Form("FrmBackground", true, PictureQuad("Picture", -7.6f, -4.4f, 7.6f, 5.0f, y + 0.3f), window);
    Form("FrmTransparent", false,
         Panel("Shade", -6.0f, -2.6f, 6.0f, 3.0f, y + 0.1f, NiColorA(0.05f, 0.05f, 0.1f, 1.0f)), window);
    Label("LblMediaViewTitle", "Alignment=2\r\n", -7.0f, 4.3f, 7.0f, 5.0f, y - 0.2f, window);
    // A page runs to three lines over the shade, above the page carousel.
    Label("LblInfo", "Alignment=2\r\nLines=3\r\nWordWrap=1\r\n", -5.6f, -1.0f, 5.6f, 1.4f, y - 0.1f, window);
    OptionCarousel("CrsSelectItem", -1, ItemTexts({""}), -3.0f, 3.0f, -4.0f, y - 0.2f, "", window);
    // The face spans z -2.2 to -1.2, just under the info text, which ends at -1.0, and still on
    // the shade, which ends at -2.6. CrsSelectItem lies below the shade.
    OptionCarousel("CrsSelectPage", -1, ItemTexts({""}), -3.0f, 3.0f, -2.2f, y - 0.2f, "", window);
    return root;
}

// A picture drawn from the seed: a sky falling from top to horizon, a sun,
// and a ground of stripes.
Image DrawPicture(std::uint32_t width, std::uint32_t height, std::uint32_t seed)
{
    Image image(width, height);
    // Seeds 0 to 4 move the sun from 0.25 to 0.75 of the width. The tint repeats every five seeds
    // as well, while the stripes swap with odd and even, so seeds ten apart draw the same picture.
    const float sunX = 0.25f + 0.5f * static_cast<float>(seed % 5) / 4.0f;
    const float sunY = 0.3f;
    const std::uint8_t tint[][3] = {
        {230, 120, 60}, {80, 140, 230}, {140, 220, 120}, {220, 200, 90}, {190, 90, 200}};
    const auto& t = tint[seed % 5];
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(width);
            const float v = static_cast<float>(y) / static_cast<float>(height);
            std::uint8_t* p = image.At(x, y);
            float r, g, b;
            if (v < 0.6f) {
                // Red and green rise from 0.3 of the tint at the top to about 0.9 at the horizon,
                // blue from 0.5 to 0.8, so the sky is darkest and bluest at the top.
                r = t[0] * (0.3f + v);
                g = t[1] * (0.3f + v);
                b = t[2] * (0.5f + 0.5f * v);
                // Scaling by width over height measures both distances in picture heights, which
                // keeps the sun round in a picture that isn't square. Its radius is the root of
                // 0.012, about 0.11 of the height or 14 pixels in 128.
                const float dx = (u - sunX) * static_cast<float>(width) / static_cast<float>(height);
                const float dy = v - sunY;
                if (dx * dx + dy * dy < 0.012f)
                    r = g = b = 250.0f;
            } else {
                // Each stripe is a fortieth of the height, so the ground holds bands 24 to 39.
                // Adding the seed swaps light and dark between odd and even seeds.
                const bool stripe = (static_cast<std::uint32_t>(v * 40.0f) + seed) % 2 == 0;
                r = stripe ? 60.0f : 40.0f;
                g = stripe ? 70.0f : 50.0f;
                b = stripe ? 60.0f : 45.0f;
            }
            // Capped before the cast, as converting a float beyond a byte's range is undefined.
            p[0] = static_cast<std::uint8_t>(std::fmin(r, 255.0f));
            p[1] = static_cast<std::uint8_t>(std::fmin(g, 255.0f));
            p[2] = static_cast<std::uint8_t>(std::fmin(b, 255.0f));
            p[3] = 255;
        }
    return image;
}

} // namespace

std::vector<std::pair<std::string, NiPointer<NiNode>>> OptionsMediaScenes()
{
    return {{kMenuSoundFile, SoundScene()},
            {kMenuDisplayFile, DisplayScene()},
            {kMenuControllerFile, ControllerScene()},
            {kMenuSelectMediaFile, SelectMediaScene()},
            {kMenuMediaViewFile, MediaViewScene()}};
}

bool WriteOptionsMediaScenes(const std::string&, std::string& error)
{
    // The seed runs on from the thumbnails into the pictures, so adding a thumbnail changes how
    // every later picture is drawn.
    std::uint32_t seed = 0;
    for (const char* name : kMediaThumbnails)
        if (!WritePixelDataFile(name, DrawPicture(128, 128, seed++), false)) {
            // The first failure ends the run with that file's name in error. Files already written
            // stay, and the scenes are saved only once all the images are.
            error = name;
            return false;
        }
    for (const char* name : kMediaPictures)
        if (!WritePixelDataFile(name, DrawPicture(256, 256, seed++), false)) {
            error = name;
            return false;
        }
    return SaveScenes(OptionsMediaScenes(), error);
}

} // namespace content
