// The heads-up overlay scenes (see OverlayMaker.h).
#include "OverlayMaker.h"

#include "MenuMaker.h"
#include "SceneMaker.h"
#include "menus/MenuCaptions.h"

#include "engine/core/NiMath.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/render/NiCamera.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace content {

namespace {

// The camera stands at (0, -10, 0) looking along +y with z up; the texts lie
// in the plane y = 0, the bars' tracks just behind it. The top middle of the
// view is left to the rear-view mirror.
constexpr float kHalfWidth = 0.57735f; // tan 30 degrees
constexpr float kDepth = 10.0f;
constexpr float kOneFrame = 1.0f / 30.0f;

// Pixels of a 640-wide view of the height to the plane y = 0.
struct ViewMap {
    float height;
    float X(float px) const { return (px / 640.0f * 2.0f - 1.0f) * kHalfWidth * kDepth; }
    float Z(float py) const { return (1.0f - py / height * 2.0f) * kHalfWidth * kDepth * height / 640.0f; }
};

enum class Kind {
    Text,
    Bar,
    Sign,
    CountDown
};

// A text's first words: a value written out (numbers and signs), or a
// label named by its language text id.
struct FirstText {
    const char* text = "";
    int id = -1;
};

struct ElementLook {
    const char* entity;
    Kind kind;
    FirstText text;  // a text element's first text; a sign's words
    int alignment;   // texts: 0 left, 1 right, 2 centred
    NiColorA colour; // bars' markers and signs' panels
};

const ElementLook kLooks[] = {
    {"LapLabel", Kind::Text, {"", caption::kHudLap}, 0, {}},
    {"CurrentLap", Kind::Text, {"-"}, 1, {}},
    {"LapSlash", Kind::Text, {"/"}, 2, {}},
    {"LapCount", Kind::Text, {"0"}, 0, {}},
    {"CurrentTimeLabel", Kind::Text, {"", caption::kHudTime}, 0, {}},
    {"CurrentTime", Kind::Text, {"--:--:--"}, 0, {}},
    {"LastTimeLabel", Kind::Text, {"", caption::kHudLast}, 0, {}},
    {"LastTime", Kind::Text, {"--:--:--"}, 0, {}},
    {"BestTimeLabel", Kind::Text, {"", caption::kHudBest}, 0, {}},
    {"BestTime", Kind::Text, {"--:--:--"}, 0, {}},
    {"PositionLabel", Kind::Text, {"", caption::kHudPosition}, 0, {}},
    {"CurrentPosition", Kind::Text, {"-"}, 1, {}},
    {"PositionSlash", Kind::Text, {"/"}, 2, {}},
    {"PositionCount", Kind::Text, {"0"}, 0, {}},
    {"AmountOfMoneyLabel", Kind::Text, {"", caption::kHudMoney}, 0, {}},
    {"AmountOfMoney", Kind::Text, {"$ 0"}, 1, {}},
    {"Remark", Kind::Text, {""}, 2, {}},
    {"TurboText", Kind::Text, {"", caption::kHudTurbo}, 0, {}},
    {"Turbo", Kind::Bar, {}, 0, {0.2f, 0.8f, 1.0f, 1.0f}},
    {"DamageText", Kind::Text, {"", caption::kHudDamage}, 0, {}},
    {"Damage", Kind::Bar, {}, 0, {1.0f, 0.3f, 0.2f, 1.0f}},
    {"CurrentGear", Kind::Text, {"n"}, 2, {}},
    {"SpeedText", Kind::Text, {"0"}, 1, {}},
    {"SpeedTypeText", Kind::Text, {"", caption::kHudKilometresPerHour}, 0, {}},
    {"Speed", Kind::Bar, {}, 0, {1.0f, 0.8f, 0.2f, 1.0f}},
    {"WrongWay", Kind::Sign, {"", caption::kHudWrongWay}, 2, {0.8f, 0.1f, 0.1f, 1.0f}},
    {"CountDown", Kind::CountDown, {}, 2, {}},
};

// The time labels' column is as wide as the longest label any language
// gives them ("TEMPS RESTANT", "MEILLEUR TOUR", "BESTE RUNDE" in the font at
// the label's height), the values beside it. On the whole screen the labels
// are smaller than the values so that both end left of the rear-view mirror
// (from x 206, down to y 94); the remark stands below the rows. The lap
// and money labels and the wrong-way sign fit their longest word too
// ("RONDE", "ARGENT", "VERKEERDE RICHTING").
const std::vector<OverlayPlace> kPlaces = {
    {"LapLabel", {14, 18, 94, 40}, {14, 2, 80, 20}},
    {"CurrentLap", {94, 18, 114, 40}, {80, 2, 98, 20}},
    {"LapSlash", {114, 18, 126, 40}, {98, 2, 108, 20}},
    {"LapCount", {126, 18, 150, 40}, {108, 2, 128, 20}},
    {"CurrentTimeLabel", {14, 52, 122, 68}, {14, 22, 136, 40}},
    {"CurrentTime", {126, 50, 200, 70}, {140, 22, 244, 40}},
    {"LastTimeLabel", {14, 76, 122, 92}, {14, 42, 136, 60}},
    {"LastTime", {126, 74, 200, 94}, {140, 42, 244, 60}},
    {"BestTimeLabel", {14, 100, 122, 116}, {14, 62, 136, 80}},
    {"BestTime", {126, 98, 200, 118}, {140, 62, 244, 80}},
    {"PositionLabel", {520, 50, 572, 70}, {530, 2, 580, 20}},
    {"CurrentPosition", {572, 50, 594, 70}, {580, 2, 598, 20}},
    {"PositionSlash", {594, 50, 604, 70}, {598, 2, 608, 20}},
    {"PositionCount", {604, 50, 628, 70}, {608, 2, 630, 20}},
    {"AmountOfMoneyLabel", {500, 76, 570, 96}, {514, 22, 580, 40}},
    {"AmountOfMoney", {570, 76, 630, 96}, {580, 22, 630, 40}},
    {"Remark", {120, 126, 520, 146}, {120, 88, 520, 106}},
    {"TurboText", {14, 402, 92, 424}, {14, 194, 92, 212}},
    {"Turbo", {100, 408, 260, 418}, {100, 198, 250, 208}},
    {"DamageText", {14, 432, 110, 454}, {14, 214, 100, 232}},
    {"Damage", {112, 438, 260, 448}, {110, 218, 250, 228}},
    {"CurrentGear", {430, 402, 456, 424}, {440, 194, 466, 212}},
    {"SpeedText", {460, 402, 550, 424}, {470, 194, 560, 212}},
    {"SpeedTypeText", {554, 402, 630, 424}, {568, 194, 630, 212}},
    {"Speed", {430, 436, 630, 446}, {440, 218, 630, 228}},
    {"WrongWay", {200, 220, 440, 260}, {220, 100, 420, 130}},
    {"CountDown", {280, 128, 360, 200}, {290, 34, 350, 86}},
};

std::string ElementText(const char* type, const char* entity, const std::string& properties,
                        const std::string& animations = std::string())
{
    std::string text = std::string("[General]\r\nType=") + type +
                       "\r\n[Properties]\r\nOverlayEntity=" + entity + "\r\n" + properties;
    if (!animations.empty())
        text += "[Animations]\r\n" + animations;
    return text;
}

std::string TextKeys(const FirstText& text, int alignment)
{
    std::string keys = std::string("Font=deffont\r\nText=") + text.text + "\r\n";
    if (text.id != -1)
        keys += TextIdKey(text.id);
    return keys + "Alignment=" + std::to_string(alignment) + "\r\n";
}

// A fixed text ("Text" node) in the box.
NiPointer<NiNode> FixedText(const std::string& name, const FirstText& text, const ViewMap& view,
                            const OverlayBox& box, NiNode* parent)
{
    NiPointer<NiNode> node =
        MakeTextNode(name, "[General]\r\nType=Text\r\n[Properties]\r\n" + TextKeys(text, 2), parent);
    node->AttachChild(MakeTextPlace(view.X(box.x0), view.Z(box.y1), view.X(box.x1), view.Z(box.y0), 0.0f));
    return node;
}

void AddElement(const ElementLook& look, const OverlayBox& box, const ViewMap& view, NiNode* root)
{
    const float x0 = view.X(box.x0), x1 = view.X(box.x1), top = view.Z(box.y0), bottom = view.Z(box.y1);
    switch (look.kind) {
    case Kind::Text: {
        // The position glows by rising a little and settling back.
        const bool glows = std::string(look.entity) == "CurrentPosition";
        NiPointer<NiNode> node =
            MakeTextNode(look.entity,
                         ElementText("OverlayElementAnimableText", look.entity,
                                     TextKeys(look.text, look.alignment), glows ? "Glow=0,15\r\n" : ""),
                         root);
        node->AttachChild(MakeTextPlace(x0, bottom, x1, top, 0.0f));
        if (glows) {
            const float rise = (top - bottom) * 0.4f;
            AttachPositionKeys(node, {{0.0f, NiPoint3(0, 0, 0)},
                                      {0.25f, NiPoint3(0, -0.2f, rise)},
                                      {0.5f, NiPoint3(0, 0, 0)},
                                      {0.5f + kOneFrame, NiPoint3(0, 0, 0)}});
        }
        break;
    }
    case Kind::Bar: {
        // A dark track and a marker that slides along it over one second.
        NiPointer<NiNode> node = MakeTextNode(
            look.entity, ElementText("OverlayElementAnimable", look.entity, "", "Fill=0,30\r\n"), root);
        const NiColorA track(0.15f, 0.15f, 0.18f, 1.0f);
        node->AttachChild(
            MakeBoxShape("Track", NiPoint3(x0, 0.06f, bottom), NiPoint3(x1, 0.07f, top), &track, &track));
        const float width = (x1 - x0) * 0.08f;
        NiPointer<NiNode> marker = MakeTextNode("Marker", "", node);
        marker->AttachChild(MakeBoxShape("Fill", NiPoint3(x0, 0.03f, bottom),
                                         NiPoint3(x0 + width, 0.04f, top), &look.colour, &look.colour));
        const NiPoint3 end(x1 - x0 - width, 0, 0);
        AttachPositionKeys(marker, {{0.0f, NiPoint3(0, 0, 0)}, {1.0f, end}, {1.0f + kOneFrame, end}});
        break;
    }
    case Kind::Sign: {
        NiPointer<NiNode> node =
            MakeTextNode(look.entity, ElementText("OverlayElementAnimable", look.entity, ""), root);
        node->AttachChild(MakeBoxShape("Panel", NiPoint3(x0, 0.05f, bottom), NiPoint3(x1, 0.06f, top),
                                       &look.colour, &look.colour));
        FixedText(
            "WrongWayText", look.text, view,
            OverlayBox{box.x0, box.y0 + (box.y1 - box.y0) * 0.2f, box.x1, box.y1 - (box.y1 - box.y0) * 0.2f},
            node);
        break;
    }
    case Kind::CountDown: {
        // Four seconds of animation, one per sign; the sign of each second
        // stands in the box, the others behind the camera.
        NiPointer<NiNode> node = MakeTextNode(
            look.entity, ElementText("OverlayElementAnimable", look.entity, "", "Count=0,120\r\n"), root);
        const FirstText signs[4] = {{"3"}, {"2"}, {"1"}, {"", caption::kHudGo}};
        const char* const names[4] = {"Sign3", "Sign2", "Sign1", "SignGO"};
        const NiPoint3 away(0.0f, -2.0f * kDepth, 0.0f);
        const NiPoint3 here(0.0f, 0.0f, 0.0f);
        // The last sign's word may be longer than a digit: its box is as
        // high and wide enough for six letters, about the same centre.
        const float middle = (box.x0 + box.x1) * 0.5f, half = (box.y1 - box.y0) * 2.25f;
        const OverlayBox wide{middle - half, box.y0, middle + half, box.y1};
        for (int i = 0; i < 4; ++i) {
            NiPointer<NiNode> sign = FixedText(names[i], signs[i], view, i == 3 ? wide : box, node);
            const float from = static_cast<float>(i);
            std::vector<std::pair<float, NiPoint3>> keys;
            if (i > 0)
                keys.insert(keys.end(), {{0.0f, away}, {from - 0.001f, away}});
            keys.insert(keys.end(), {{from, here}, {from + 0.999f, here}});
            if (i < 3)
                keys.insert(keys.end(), {{from + 1.0f, away}, {4.0f + kOneFrame, away}});
            else
                keys.push_back({4.0f + kOneFrame, here});
            AttachPositionKeys(sign, keys);
        }
        break;
    }
    }
}

NiPointer<NiNode> OverlayScene(float height, bool half)
{
    const ViewMap view{height};
    NiPointer<NiNode> root = MakeTextNode("Scene Root", "", nullptr);
    AttachUnlitColours(root);
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetName("OverlayCamera");
    const float tall = kHalfWidth * height / 640.0f;
    camera->SetFrustum({-kHalfWidth, kHalfWidth, tall, -tall, 0.5f, 100.0f});
    camera->SetTranslate(NiPoint3(0.0f, -kDepth, 0.0f));
    root->AttachChild(camera);
    root->Update(0.0f);
    camera->LookAt(NiPoint3(0.0f, 0.0f, 0.0f), NiPoint3(0.0f, 0.0f, 1.0f));
    for (const ElementLook& look : kLooks)
        for (const OverlayPlace& place : kPlaces)
            if (std::string(place.entity) == look.entity)
                AddElement(look, half ? place.half : place.whole, view, root);
    root->Update(0.0f);
    return root;
}

} // namespace

const std::vector<OverlayPlace>& OverlayPlaces() { return kPlaces; }

std::vector<std::pair<std::string, NiPointer<NiNode>>> OverlayScenes()
{
    std::vector<std::pair<std::string, NiPointer<NiNode>>> scenes;
    scenes.emplace_back(kOverlayFile, OverlayScene(480.0f, false));
    scenes.emplace_back(kOverlayHalfFile, OverlayScene(240.0f, true));
    return scenes;
}

bool WriteOverlayScenes(const std::string& root, std::string& error)
{
    std::error_code made;
    std::filesystem::create_directories(root + "/data/nif", made);
    return SaveScenes(OverlayScenes(), error);
}

} // namespace content
