// Fixture scenes of the value and marker controls (see MenuControlScenes.h).
#include "MenuControlScenes.h"

#include "MenuMaker.h"
#include "SceneMaker.h"

#include "engine/core/NiStream.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiMaterialProperty.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace content {

namespace {

// Builds small menu scenes in memory, each a tree of named nodes carrying control text, frame
// ranges and position keys, and passes them with their file names to SaveScenes.
// WriteMenuControlScenes calls MenuControlScenes, which runs one builder per scene; the builders
// share no mutable state and do not depend on each other's order. Inside a builder a node must
// exist before it can be passed as a parent. The texts refer to nodes by name and to moments by
// frame number, so both must agree with the nodes and keys built beside them. Key times are in
// seconds, hence the factor kFrame: frame 6 lies at 0.2 s.
constexpr float kFrame = 1.0f / 30.0f;

// A named stretch of a control's animation, in frames. Equal numbers name a single resting pose,
// and a start after the end, as in Selected_TO_Enabled from 6 to 0, names the same keys in the
// opposite direction. The name is only pointed to, so it must outlive the NodeText call, as a
// string literal does.
struct Range {
    const char* name;
    int start;
    int end;
};

// "[General]" with the type and name, "[Properties]" with the lines, and
// "[Animations]" with the ranges.
std::string NodeText(const char* type, const char* name, const std::string& properties,
                     std::initializer_list<Range> ranges = {})
{
    // The properties must be empty or end with their own CR LF, because the next section header is
    // appended directly behind them.
    std::string text =
        std::string("[General]\r\nType=") + type + "\r\nName=" + name + "\r\n[Properties]\r\n" + properties;
    // Without ranges the section header is left out too. A range {"Enabled", 0, 0} adds the line
    // Enabled=0,0.
    if (ranges.size() > 0) {
        text += "[Animations]\r\n";
        for (const Range& range : ranges)
            text += std::string(range.name) + "=" + std::to_string(range.start) + "," +
                    std::to_string(range.end) + "\r\n";
    }
    return text;
}

// A root with one shown window node of the name.
NiPointer<NiNode> WindowScene(const char* window, NiPointer<NiNode>& windowNode)
{
    // There are two results: the root is returned as the scene to save, and the window comes back
    // through windowNode so that the caller can hang its controls below it.
    NiPointer<NiNode> root = MakeTextNode("Scene Root", "", nullptr);
    windowNode = MakeTextNode(window, NodeText("AppWindow", window, "Visible=1\r\n"), root);
    return root;
}

// Each item names the bar in ProgressControl and carries its place in Index, so the bar's name and
// the item texts have to change together. The four ranges share frames 0 to 6: selecting runs them
// forwards, deselecting backwards.
NiPointer<NiNode> ProgressScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = WindowScene("WinFixtureProgress", window);
    // The bar comes first: items find it when they read their properties.
    MakeTextNode("PrgFixture", NodeText("ControlProgress", "PrgFixture", "Visible=1\r\n"), window);
    for (int i = 0; i < kProgressItems; ++i) {
        const std::string name = "PrgItem" + std::to_string(i);
        NiPointer<NiNode> item = MakeTextNode(
            name,
            NodeText("ControlProgressItem", name.c_str(),
                     "Visible=1\r\nIndex=" + std::to_string(i) + "\r\nProgressControl=PrgFixture\r\n",
                     {{"Enabled", 0, 0},
                      {"Enabled_TO_Selected", 0, 6},
                      {"Selected", 6, 6},
                      {"Selected_TO_Enabled", 6, 0}}),
            window);
        // The keys hold whole positions, not offsets, so x is repeated in each of them; leaving it
        // out would pull the items onto one spot. Item 2 stays at x 0.6 while z goes from 0 to 0.3
        // by frame 6. The key at frame 7 repeats that pose, so the track runs one frame past the
        // last range.
        const float x = 0.3f * static_cast<float>(i);
        AttachPositionKeys(item, {{0.0f, NiPoint3(x, 0, 0)},
                                  {6 * kFrame, NiPoint3(x, 0, 0.3f)},
                                  {7 * kFrame, NiPoint3(x, 0, 0.3f)}});
    }
    return root;
}

// The thumb's track doubles as the table of slider positions, with position p at frame p.
// Thumb=NulThumb ties the control to the child node made after it.
NiPointer<NiNode> SliderScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = WindowScene("WinFixtureSlider", window);
    NiPointer<NiNode> slider =
        MakeTextNode("SldFixture",
                     NodeText("ControlSlider", "SldFixture",
                              "Visible=1\r\nCount=" + std::to_string(kSliderPositions) +
                                  "\r\nScrollTime=20\r\nThumb=NulThumb\r\n",
                              {{"Enabled", 0, 0}, {"Focussed", 0, 0}}),
                     window);
    NiPointer<NiNode> thumb = MakeTextNode("NulThumb", "", slider);
    // Position 3, for example, lies at kThumbStartX + 3 * kThumbStepX.
    auto at = [](int position) {
        return NiPoint3(kThumbStartX + kThumbStepX * static_cast<float>(position), 0, 0);
    };
    // These keys are written out for positions 0 to 4, with the last held at frame 5, while Count
    // in the text comes from kSliderPositions. A change of that constant needs the same change
    // here.
    AttachPositionKeys(thumb, {{0.0f, at(0)},
                               {kFrame, at(1)},
                               {2 * kFrame, at(2)},
                               {3 * kFrame, at(3)},
                               {4 * kFrame, at(4)},
                               {5 * kFrame, at(4)}});
    return root;
}

// Three states rest at frames 0, 10 and 20, and every ordered pair of them has its own move. The
// direct move 0_TO_2 runs through frame 10, the resting pose of state 1, and the moves to a lower
// state run backwards over the same keys.
NiPointer<NiNode> StateScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = WindowScene("WinFixtureState", window);
    NiPointer<NiNode> state =
        MakeTextNode("StaFixture",
                     NodeText("ControlState", "StaFixture", "Visible=1\r\nCurrentState=0\r\nStateCount=3\r\n",
                              {{"0", 0, 0},
                               {"1", 10, 10},
                               {"2", 20, 20},
                               {"0_TO_1", 0, 10},
                               {"1_TO_2", 10, 20},
                               {"2_TO_0", 20, 0},
                               {"0_TO_2", 0, 20},
                               {"2_TO_1", 20, 10},
                               {"1_TO_0", 10, 0}}),
                     window);
    // State 1 has no key of its own. Its frame 10 lies halfway between the keys at 0 and 20, so
    // its height comes from interpolation between z 0 and 1.
    AttachPositionKeys(state, {{0.0f, NiPoint3(0, 0, 0)},
                               {20 * kFrame, NiPoint3(0, 0, 1.0f)},
                               {21 * kFrame, NiPoint3(0, 0, 1.0f)}});
    return root;
}

// The buttons and the marker are tied together by name: each button's name is also the name of the
// marker range for its place, and a move joins two such names with _TO_. Renaming a button
// therefore means changing the range table as well as the names array.
NiPointer<NiNode> FollowerScene()
{
    // Made without a parent because the root does not exist yet; AttachChild links the two below.
    NiPointer<NiNode> window = MakeTextNode(
        "WinFixtureFollower",
        NodeText("AppWindow", "WinFixtureFollower", "Visible=1\r\nFirstControl=BtnA\r\n"), nullptr);
    NiPointer<NiNode> root = MakeTextNode("Scene Root", "", nullptr);
    root->AttachChild(window);
    const char* names[] = {"BtnA", "BtnB", "BtnC"};
    for (int i = 0; i < 3; ++i) {
        std::string links = "Visible=1\r\n";
        // The chain has open ends: the first button gets no NextUp and the last no NextDown, which
        // also keeps the index inside names. For i = 1 the links are NextUp=BtnA and
        // NextDown=BtnC.
        if (i > 0)
            links += std::string("NextUp=") + names[i - 1] + "\r\n";
        if (i < 2)
            links += std::string("NextDown=") + names[i + 1] + "\r\n";
        NiPointer<NiNode> button = MakeTextNode(names[i], NodeText("ControlButton", names[i], links), window);
        button->SetTranslate(NiPoint3(0, -0.5f * static_cast<float>(i), 0));
    }
    // The marker: one place per button (frames 0, 10, 20) and the moves
    // between them.
    NiPointer<NiNode> follower = MakeTextNode("NulFollower",
                                              NodeText("FocusFollower", "NulFollower", "",
                                                       {{"BtnA", 0, 0},
                                                        {"BtnB", 10, 10},
                                                        {"BtnC", 20, 20},
                                                        {"BtnA_TO_BtnB", 0, 10},
                                                        {"BtnB_TO_BtnC", 10, 20},
                                                        {"BtnC_TO_BtnB", 20, 10},
                                                        {"BtnB_TO_BtnA", 10, 0},
                                                        {"BtnA_TO_BtnC", 0, 20},
                                                        {"BtnC_TO_BtnA", 20, 0}}),
                                              window);
    // The marker has to meet the buttons, which stand at y 0, -0.5 and -1.0. Two keys suffice
    // because frame 10 is half of the way from 0 to 20, which gives -0.5 for BtnB with even
    // interpolation. Moving the buttons means moving these keys.
    AttachPositionKeys(follower, {{0.0f, NiPoint3(0, 0, 0)},
                                  {20 * kFrame, NiPoint3(0, -1.0f, 0)},
                                  {21 * kFrame, NiPoint3(0, -1.0f, 0)}});
    return root;
}

// The cursor: the horizontal axis node runs x from -1 to 1 over frames 0
// and 1, the vertical one (under it) z from 0.75 down to -0.75, and the
// cursor node under both bobs while busy. The camera looks at it from -x.
NiPointer<NiNode> MouseScene()
{
    NiPointer<NiNode> root = MakeTextNode("Cursor Root", "", nullptr);
    // The property lines name the three nodes built below, which form one chain: NulMouse, NulX,
    // NulY, NulCursor. Offsets add up along the chain, so the two axes and the busy movement can
    // be set independently and still move the same arrow.
    NiPointer<NiNode> mouse = MakeTextNode(
        "NulMouse",
        NodeText(
            "Mouse", "NulMouse", "CursorNode=NulCursor\r\nXAxis=NulX\r\nYAxis=NulY\r\n",
            {{"Default", 0, 10}, {"Busy", 20, 30}, {"Default_TO_Busy", 10, 20}, {"Busy_TO_Default", 30, 40}}),
        root);
    NiPointer<NiNode> xAxis = MakeTextNode("NulX", "", mouse);
    // The time on this track stands for a coordinate: with even interpolation half a frame gives
    // the middle, y 0. The key at frame 2 holds the far end.
    AttachPositionKeys(
        xAxis,
        {{0.0f, NiPoint3(0, -1.0f, 0)}, {kFrame, NiPoint3(0, 1.0f, 0)}, {2 * kFrame, NiPoint3(0, 1.0f, 0)}});
    NiPointer<NiNode> yAxis = MakeTextNode("NulY", "", xAxis);
    AttachPositionKeys(yAxis, {{0.0f, NiPoint3(0, 0, 0.75f)},
                               {kFrame, NiPoint3(0, 0, -0.75f)},
                               {2 * kFrame, NiPoint3(0, 0, -0.75f)}});
    NiPointer<NiNode> cursor = MakeTextNode("NulCursor", "", yAxis);
    // The pose is still through Default (0 to 10) and peaks at frame 25, in the middle of Busy.
    // Frames 20 and 30 are both two thirds of the height, about 0.067 with even interpolation, so
    // Busy ends at the height where it starts and can repeat without a jump.
    AttachPositionKeys(cursor, {{0.0f, NiPoint3(0, 0, 0)},
                                {10 * kFrame, NiPoint3(0, 0, 0)},
                                {25 * kFrame, NiPoint3(0, 0, 0.1f)},
                                {40 * kFrame, NiPoint3(0, 0, 0)},
                                {41 * kFrame, NiPoint3(0, 0, 0)}});
    const NiColorA white(1, 1, 1, 1);
    cursor->AttachChild(
        MakeBoxShape("Arrow", NiPoint3(0, -0.05f, -0.05f), NiPoint3(0.05f, 0.05f, 0.05f), &white));
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetName("MouseCamera");
    // The cursor's plane is 2 units from the camera, so the half sizes 0.5 and 0.375 at distance 1
    // grow to 1.0 and 0.75, the same amounts the axis nodes travel to either side of zero.
    camera->SetFrustum({-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 20.0f});
    camera->SetTranslate(NiPoint3(-2.0f, 0, 0));
    // The camera hangs on the mouse node and not below an axis node; there it would travel along
    // with the cursor.
    mouse->AttachChild(camera);
    return root;
}

// A box between the corners that glows in the colour (menu scenes carry
// no lights).
NiPointer<NiTriShape> GlowingBox(const char* name, const NiPoint3& lo, const NiPoint3& hi,
                                 const NiColorA& colour)
{
    NiPointer<NiTriShape> box = MakeBoxShape(name, lo, hi);
    NiPointer<NiMaterialProperty> material = new NiMaterialProperty;
    // Only red, green and blue are taken over; the alpha of the colour has no effect here.
    material->SetDiffuseColor(NiColor(colour.r, colour.g, colour.b));
    material->SetEmittance(NiColor(colour.r, colour.g, colour.b));
    box->AttachProperty(material);
    return box;
}

// A glowing box centred at the point with the half size.
NiPointer<NiTriShape> Box(const char* name, const NiPoint3& at, float half, const NiColorA& colour)
{
    // The half size reaches out from the centre on each axis, so 0.4 gives a box 0.8 wide.
    return GlowingBox(name, at - NiPoint3(half, half, half), at + NiPoint3(half, half, half), colour);
}

// The session screen, five units ahead of the camera: rows at heights 1
// (cars), 0 (wheel) and -1 (slider); items spread to the right (+z).
NiPointer<NiNode> SessionScene()
{
    NiPointer<NiNode> window = MakeTextNode(
        "WinFixtureSession",
        NodeText("AppWindow", "WinFixtureSession", "Visible=1\r\nFirstControl=CrsCar\r\n"), nullptr);
    NiPointer<NiNode> root = MakeTextNode("Scene Root", "", nullptr);
    root->AttachChild(window);
    // Moves the whole screen away from the camera at once. The controls and the marker are
    // children of the window, so their own positions stay relative to it.
    window->SetTranslate(NiPoint3(5.0f, 0, 0));

    // Cars: one box per car 1.2 apart on the strip, and the first again one
    // place after the last (the wrap's extra position); the strip slides left
    // by one place per kSessionFramesPerCar frames.
    const NiColorA cars[kSessionCars] = {
        {0.9f, 0.1f, 0.1f, 1}, {0.1f, 0.8f, 0.1f, 1}, {0.1f, 0.2f, 0.9f, 1}, {0.9f, 0.8f, 0.1f, 1}};
    // Focus runs down the rows through the NextDown and NextUp names: CrsCar, EdtName, SldVolume
    // and back. Carousel=NulCarStrip names the child that moves; the control node itself stays in
    // its row.
    NiPointer<NiNode> carousel = MakeTextNode(
        "CrsCar",
        NodeText("ControlCarouselSimple", "CrsCar",
                 "Visible=1\r\nItemCount=" + std::to_string(kSessionCars) +
                     "\r\nFramesPerItem=" + std::to_string(kSessionFramesPerCar) +
                     "\r\nLooping=1\r\nScrollTime=20\r\nCarousel=NulCarStrip\r\nNextDown=EdtName\r\n"),
        window);
    carousel->SetTranslate(NiPoint3(0, 1.0f, 0));
    NiPointer<NiNode> strip = MakeTextNode("NulCarStrip", "", carousel);
    // The loop runs one past the last car on purpose, and the modulo keeps the colour index in
    // range. With four cars, box 4 stands at z 4.8 in the colours of car 0.
    for (int i = 0; i <= kSessionCars; ++i)
        strip->AttachChild(
            Box("Car", NiPoint3(0, 0, 1.2f * static_cast<float>(i)), 0.4f, cars[i % kSessionCars]));
    // The strip's travel must equal the box spacing times the number of cars. With four cars it
    // ends at z -4.8, which puts the extra box exactly where car 0 stood at the start, so jumping
    // back to frame 0 shows no change.
    const float carEnd = static_cast<float>(kSessionCars * kSessionFramesPerCar) * kFrame;
    AttachPositionKeys(strip, {{0.0f, NiPoint3(0, 0, 0)},
                               {carEnd, NiPoint3(0, 0, -1.2f * kSessionCars)},
                               {carEnd + kFrame, NiPoint3(0, 0, -1.2f * kSessionCars)}});

    // The wheel: one shade of grey per character, 0.6 apart, one keyframe
    // per character and the extra position.
    const int characters = static_cast<int>(std::char_traits<char>::length(kSessionWheelItems));
    NiPointer<NiNode> edit =
        MakeTextNode("EdtName",
                     NodeText("ControlEdit", "EdtName",
                              std::string("Visible=1\r\nItems=") + kSessionWheelItems +
                                  "\r\nBackSpace=~\r\nCarousel=NulWheel\r\nLabel=LblName\r\n"
                                  "ScrollTime=20\r\nNextUp=CrsCar\r\nNextDown=SldVolume\r\n"),
                     window);
    NiPointer<NiNode> wheel = MakeTextNode("NulWheel", "", edit);
    for (int i = 0; i <= characters; ++i) {
        // The modulo gives the extra box the shade of the first character, and it needs at least
        // one character in the wheel. Character 3 gets 0.9, with blue at 1.0.
        const float shade = 0.3f + 0.2f * static_cast<float>(i % characters);
        wheel->AttachChild(Box("Character", NiPoint3(0, 0, 0.6f * static_cast<float>(i)), 0.2f,
                               NiColorA(shade, shade, shade + 0.1f, 1)));
    }
    // One frame moves the wheel by one spacing of 0.6, so character i is centred at frame i. The
    // spacing here and in the loop above must stay equal.
    AttachPositionKeys(wheel, {{0.0f, NiPoint3(0, 0, 0)},
                               {characters * kFrame, NiPoint3(0, 0, -0.6f * characters)},
                               {(characters + 1) * kFrame, NiPoint3(0, 0, -0.6f * characters)}});
    MakeTextNode("LblName", NodeText("ControlLabel", "LblName", "Visible=1\r\n"), window);

    // The slider: a bar and a thumb that runs along it, one frame per step.
    NiPointer<NiNode> slider =
        MakeTextNode("SldVolume",
                     NodeText("ControlSlider", "SldVolume",
                              "Visible=1\r\nCount=" + std::to_string(kSliderPositions) +
                                  "\r\nScrollTime=20\r\nThumb=NulVolumeThumb\r\nNextUp=EdtName\r\n"),
                     window);
    slider->SetTranslate(NiPoint3(0, -1.0f, 0));
    // The bar reaches 1.8 to either side while the thumb's edge gets to 1.6 + 0.15 = 1.75, so the
    // thumb stays within it. The bar begins at x 0.1, behind the thumb's front at -0.15, so the
    // thumb is drawn in front of it.
    slider->AttachChild(GlowingBox("Bar", NiPoint3(0.1f, -0.05f, -1.8f), NiPoint3(0.2f, 0.05f, 1.8f),
                                   NiColorA(0.4f, 0.4f, 0.5f, 1)));
    NiPointer<NiNode> thumb = MakeTextNode("NulVolumeThumb", "", slider);
    thumb->AttachChild(Box("Thumb", NiPoint3(0, 0, 0), 0.15f, NiColorA(1, 1, 1, 1)));
    // Index of the last position, and so the frame at which the thumb reaches the right end. Five
    // positions would give 4, with steps of 0.8. There must be at least two positions, or the
    // first two keys fall on the same time.
    const float last = static_cast<float>(kSliderPositions - 1);
    AttachPositionKeys(thumb, {{0.0f, NiPoint3(0, 0, -1.6f)},
                               {last * kFrame, NiPoint3(0, 0, 1.6f)},
                               {(last + 1) * kFrame, NiPoint3(0, 0, 1.6f)}});

    // The focus marker left of the rows: one place per row, the moves
    // between them.
    NiPointer<NiNode> marker = MakeTextNode("NulFocus",
                                            NodeText("FocusFollower", "NulFocus", "",
                                                     {{"CrsCar", 0, 0},
                                                      {"EdtName", 10, 10},
                                                      {"SldVolume", 20, 20},
                                                      {"CrsCar_TO_EdtName", 0, 10},
                                                      {"EdtName_TO_SldVolume", 10, 20},
                                                      {"SldVolume_TO_EdtName", 20, 10},
                                                      {"EdtName_TO_CrsCar", 10, 0}}),
                                            window);
    marker->AttachChild(Box("Marker", NiPoint3(0, 0, -2.2f), 0.12f, NiColorA(1, 0.5f, 0, 1)));
    // The rows stand at y 1, 0 and -1, and the halfway frame 10 gives 0 for the wheel. The table
    // has no direct move between CrsCar and SldVolume, since the focus links join only
    // neighbouring rows.
    AttachPositionKeys(marker, {{0.0f, NiPoint3(0, 1.0f, 0)},
                                {20 * kFrame, NiPoint3(0, -1.0f, 0)},
                                {21 * kFrame, NiPoint3(0, -1.0f, 0)}});
    return root;
}

// Time of a frame (1/30 s) of a key.
float FrameAt(int frame) { return static_cast<float>(frame) * kFrame; }

// The four-vertex rectangle a menu text lays its characters in (width along
// x, height along y, top-left corner last), under a node of the name.
NiPointer<NiNode> MakeTextPlaceholder(const std::string& name, const std::string& text, NiNode* parent)
{
    NiPointer<NiNode> node = MakeTextNode(name, text, parent);
    // The corners run bottom left, bottom right, top right, top left; the node's origin is
    // therefore the top-left corner and the text area hangs 0.2 below it.
    auto* positions = new NiPoint3[4]{NiPoint3(0.0f, -0.2f, 0.0f), NiPoint3(1.0f, -0.2f, 0.0f),
                                      NiPoint3(1.0f, 0.0f, 0.0f), NiPoint3(0.0f, 0.0f, 0.0f)};
    // Both triangles share the diagonal from corner 0 to corner 2 and turn the same way,
    // counter-clockwise seen from +z, so they face the same side.
    auto* triangles = new std::uint16_t[6]{0, 1, 2, 0, 2, 3};
    // The arrays are handed to the shape data and are not freed here. The texture coordinates all
    // start at zero.
    auto* shape =
        new NiTriShape(new NiTriShapeData(4, positions, nullptr, nullptr, new NiPoint2[4]{}, 2, triangles));
    shape->SetName((name + "Shape").c_str());
    node->AttachChild(shape);
    return node;
}

// One key per position: position i at frame i x framesPerPosition, the
// node stepping by step each position (and the last held a frame more).
void AttachSteps(NiNode* node, int positions, int framesPerPosition, const NiPoint3& step)
{
    // Needs at least one position, because the closing key copies the last one and an empty list
    // has none. With 3 positions and 10 frames each, the keys fall on frames 0, 10 and 20, plus
    // the hold at 21.
    std::vector<std::pair<float, NiPoint3>> keys;
    for (int i = 0; i < positions; ++i)
        keys.emplace_back(FrameAt(i * framesPerPosition), step * static_cast<float>(i));
    keys.emplace_back(FrameAt((positions - 1) * framesPerPosition + 1), keys.back().second);
    AttachPositionKeys(node, keys);
}

// The plain carousel: its own node moves to the item's place; each item's
// idle and the steps between neighbours (the wrap included) are ranges.
NiPointer<NiNode> CarouselScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = WindowScene("WinFixtureCarousel", window);
    const int n = kMenuFixtureCarouselItems;
    // Put together by hand instead of through NodeText, because the moves below carry a third
    // number that Range has no field for.
    std::string text = "[General]\r\nType=ControlCarousel\r\nName=CrsFixture\r\n[Properties]\r\nVisible=1\r\n"
                       "ItemCount=" +
                       std::to_string(n) + "\r\n[Animations]\r\n";
    for (const char* state : {"Enabled", "Focussed"}) {
        for (int i = 0; i < n; ++i) {
            // Both states use the same frames, so an item has the same place whether the control
            // is enabled or focussed.
            const int frame = i * kMenuFixtureFramesPerItem;
            const std::string item = std::string(state) + "_ITEM" + std::to_string(i);
            text += item + "=" + std::to_string(frame) + "," + std::to_string(frame) + "\r\n";
            // The next and the previous item; adding n before the modulo keeps the index from
            // going negative at item 0. With 3 items and 10 frames each, item 0 gets the moves
            // 0,10 and 0,20, so the wrap runs over the whole track. From 3 items on the two
            // neighbours differ; with 2 the same line would be written twice.
            for (int j : {(i + 1) % n, (i + n - 1) % n})
                text += item + "_TO_" + state + "_ITEM" + std::to_string(j) + "=" + std::to_string(frame) +
                        "," + std::to_string(j * kMenuFixtureFramesPerItem) + ",20\r\n";
        }
    }
    NiPointer<NiNode> control = MakeTextNode("CrsFixture", text, window);
    AttachSteps(control, n, kMenuFixtureFramesPerItem, NiPoint3(0.0f, 0.0f, 0.1f));
    return root;
}

// The simple carousel: a strip of items that scrolls one keyframe per item,
// with one more position past the last drawn like the first.
NiPointer<NiNode> CarouselSimpleScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = WindowScene("WinFixtureCarouselSimple", window);
    NiPointer<NiNode> control = MakeTextNode(
        "CrsFixtureSimple",
        "[General]\r\nType=ControlCarouselSimple\r\nName=CrsFixtureSimple\r\n[Properties]\r\nVisible=1\r\n"
        "Carousel=Strip\r\nItemCount=" +
            std::to_string(kMenuFixtureCarouselItems) +
            "\r\nFramesPerItem=" + std::to_string(kMenuFixtureFramesPerItem) +
            "\r\nScrollTime=20\r\n[Animations]\r\nClickLeft=0,5\r\nClickRight=5,10\r\n",
        window);
    NiPointer<NiNode> strip = MakeTextNode("Strip", "", control);
    // The strip steps by -1 while the items below stand 1 apart, so at position i item i is at x
    // 0. The two spacings have to stay opposite and equal.
    AttachSteps(strip, kMenuFixtureCarouselItems + 1, kMenuFixtureFramesPerItem, NiPoint3(-1.0f, 0.0f, 0.0f));
    // The extra node past the end takes the name Item0 again, so two children of the strip share
    // that name.
    for (int i = 0; i <= kMenuFixtureCarouselItems; ++i)
        MakeTextNode("Item" + std::to_string(i % kMenuFixtureCarouselItems), "", strip)
            ->SetTranslate(NiPoint3(static_cast<float>(i), 0.0f, 0.0f));
    return root;
}

// The text carousel: three colour names on one text placeholder.
NiPointer<NiNode> CarouselTextScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = WindowScene("WinFixtureCarouselText", window);
    NiPointer<NiNode> control = MakeTextNode(
        "CrsFixtureText",
        "[General]\r\nType=ControlCarouselText\r\nName=CrsFixtureText\r\n[Properties]\r\nVisible=1\r\n"
        "TextNode=TxtItem\r\nItemCount=3\r\nText0=Red\r\nText1=Green\r\nText2=Blue\r\n[Animations]\r\n"
        "Enabled=0,0\r\nFocussed=10,10\r\nEnabled_TO_Focussed=0,10\r\nFocussed_TO_Enabled=10,0\r\n"
        "Focussed_TO_Focussed=10,15\r\nClickLeft=15,20\r\nClickRight=20,25\r\n",
        window);
    // There is a key at each boundary of the ranges in the text. ClickRight (20 to 25) begins in
    // the pose where ClickLeft ends, x -0.1, and crosses to 0.1, so moving one key changes the
    // ranges on both sides of it.
    AttachPositionKeys(control, {{FrameAt(0), NiPoint3(0, 0, 0)},
                                 {FrameAt(10), NiPoint3(0, 0, 0.1f)},
                                 {FrameAt(15), NiPoint3(0, 0, 0.15f)},
                                 {FrameAt(20), NiPoint3(-0.1f, 0, 0.1f)},
                                 {FrameAt(25), NiPoint3(0.1f, 0, 0.1f)},
                                 {FrameAt(26), NiPoint3(0.1f, 0, 0.1f)}});
    MakeTextPlaceholder("TxtItem", "", control);
    return root;
}

// The character wheel over "ABC~" (one keyframe per character and the
// extra position) typing into its label.
NiPointer<NiNode> EditScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = WindowScene("WinFixtureEdit", window);
    // The wheel string sets the number of keys: for "ABC~" the count is 4, which gives positions 0
    // to 4 at frames 0 to 4, z going from 0 to -0.8, and the hold at frame 5.
    const int count = static_cast<int>(std::strlen(kMenuFixtureWheelItems));
    NiPointer<NiNode> control =
        MakeTextNode("EdtFixture",
                     std::string("[General]\r\nType=ControlEdit\r\nName=EdtFixture\r\n"
                                 "[Properties]\r\nVisible=1\r\nCarousel=Wheel\r\nItems=") +
                         kMenuFixtureWheelItems + "\r\nLabel=LblFixtureName\r\nScrollTime=15\r\n",
                     window);
    NiPointer<NiNode> wheel = MakeTextNode("Wheel", "", control);
    AttachSteps(wheel, count + 1, 1, NiPoint3(0.0f, 0.0f, -0.2f));
    MakeTextPlaceholder(
        "LblFixtureName",
        "[General]\r\nType=ControlLabel\r\nName=LblFixtureName\r\n[Properties]\r\nVisible=1\r\n", window);
    return root;
}

// The edit grid: 3 x 2 cells over "ABCDE~" and a text of 4 cells; every
// cell shows its character through a menu text and rises while highlighted.
NiPointer<NiNode> EditGridScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = WindowScene("WinFixtureEditGrid", window);
    NiPointer<NiNode> grid =
        MakeTextNode("GrdFixture",
                     std::string("[General]\r\nType=ControlEditGrid\r\nName=GrdFixture\r\n[Properties]\r\n"
                                 "Visible=1\r\nColCount=3\r\nRowCount=2\r\nTextLength=4\r\nCharacters=") +
                         kMenuFixtureGridCharacters +
                         "\r\n[Animations]\r\nSelect=0,5\r\nSelected=5,5\r\nDeselect=5,10\r\n",
                     window);
    // Builds one cell below the grid, so the grid must be made first. The cell node carries the
    // movement and a child named after it with Txt added carries the text rectangle, which rises
    // with it.
    auto cell = [&grid](const std::string& name, const NiPoint3& at) {
        NiPointer<NiNode> node = MakeTextNode(name, "", grid);
        node->SetTranslate(at);
        // The keys hold the cell's full position and must start from at, or the cells would gather
        // at the grid's origin. Frames 0, 5 and 10 match the ranges Select, Selected and Deselect
        // in the grid's text.
        AttachPositionKeys(node,
                           {{FrameAt(0), at}, {FrameAt(5), at + NiPoint3(0, 0, 0.1f)}, {FrameAt(10), at}});
        MakeTextPlaceholder(name + "Txt", "[General]\r\nType=Text\r\n", node);
    };
    // The bounds repeat RowCount=2 and ColCount=3 from the grid's text and have to follow them; 3
    // x 2 gives six cells, one for each of the six characters.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            char name[32];
            // The column comes before the row in the name: column 2 of row 1 is
            // GrdFixtureCell_02_01, placed at x 2, y -1. The result has 20 characters and fits the
            // buffer.
            std::snprintf(name, sizeof(name), "GrdFixtureCell_%02d_%02d", c, r);
            cell(name, NiPoint3(static_cast<float>(c), -static_cast<float>(r), 0.0f));
        }
    // One cell per character of the typed text, matching TextLength=4. They stand at y 1, one row
    // above the grid's first row at y 0.
    for (int i = 0; i < 4; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "GrdFixtureChar_%02d", i);
        cell(name, NiPoint3(static_cast<float>(i), 1.0f, 0.0f));
    }
    return root;
}

} // namespace

// Pairs each file name with a freshly built root, so every call gives new scenes that share no
// nodes with earlier ones. A new scene needs its builder above and a line here to be written out.
std::vector<std::pair<std::string, NiPointer<NiNode>>> MenuControlScenes()
{
    std::vector<std::pair<std::string, NiPointer<NiNode>>> scenes;
    scenes.emplace_back(kMenuProgressFile, ProgressScene());
    scenes.emplace_back(kMenuSliderFile, SliderScene());
    scenes.emplace_back(kMenuStateFile, StateScene());
    scenes.emplace_back(kMenuFollowerFile, FollowerScene());
    scenes.emplace_back(kMenuMouseFile, MouseScene());
    scenes.emplace_back(kMenuSessionFile, SessionScene());
    scenes.emplace_back(kMenuFixtureCarouselFile, CarouselScene());
    scenes.emplace_back(kMenuFixtureCarouselSimpleFile, CarouselSimpleScene());
    scenes.emplace_back(kMenuFixtureCarouselTextFile, CarouselTextScene());
    scenes.emplace_back(kMenuFixtureEditFile, EditScene());
    scenes.emplace_back(kMenuFixtureEditGridFile, EditGridScene());
    return scenes;
}

bool WriteMenuControlScenes(const std::string& root, std::string& error)
{
    std::error_code made;
    // The error_code overload does not throw when creating fails, and directories that already
    // exist are no error, so the call can be repeated. The function's result comes from SaveScenes
    // alone.
    std::filesystem::create_directories(root + "/data/menu", made);
    return SaveScenes(MenuControlScenes(), error);
}

} // namespace content
