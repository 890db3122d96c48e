// The car screen: the slots around the looping carousel, locked cars, the
// colour kept per car and the preview painted in it, the lists by category
// and in league play, what select and back store, and lists the scene
// cannot hold.
#include "menu/game/frontend/ChoiceScreensTestSupport.h"

#include "engine/geometry/NiTriShapeData.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiTexturingProperty.h"
#include "gamedata/AppMenuData.h"
#include "menu/game/frontend/WinSelectCar.h"

namespace {

using namespace choicescreens_test;
using apptest::MakeNode;

std::string Text(const char* type, const char* name, const std::string& properties)
{
    return std::string("[General]\r\nType=") + type + "\r\nName=" + name + "\r\n" + properties;
}

// The car screen's scene: title and locked labels, the car carousel with
// its 31 slot nodes, the colour carousel with four swatches (each a node
// with its own material below it) and the preview node (with an empty
// child slot in front of a stand when asked).
NiPointer<NiNode> CarScene(bool previewGap = false)
{
    NiPointer<NiNode> root = MakeNode("Scene Root");
    const std::string window = Text("AppWindow", "WinSelectCar", "");
    NiPointer<NiNode> win = MakeNode("WinSelectCar", window.c_str());
    win->AttachChild(new NiCamera);
    root->AttachChild(win);
    for (const char* label : {"LblSelectCarTitle", "LblLocked"})
        win->AttachChild(MakeNode(label, Text("ControlLabel", label, Shown()).c_str()));
    NiPointer<NiNode> cars =
        MakeNode("CrsSelectionCar", Text("ControlCarouselSimple", "CrsSelectionCar", Shown()).c_str());
    for (int i = 0; i < 3; ++i)
        cars->AttachChild(MakeNode(VoskString::Format("CrsSelectionCarValue%02ddummy", 22 + i).GetChars()));
    for (int i = 1; i <= 24; ++i)
        cars->AttachChild(MakeNode(VoskString::Format("CrsSelectionCarValue%02d", i).GetChars()));
    for (int i = 1; i <= 4; ++i)
        cars->AttachChild(MakeNode(VoskString::Format("CrsSelectionCarValue%02ddummy", i).GetChars()));
    win->AttachChild(cars);
    NiPointer<NiNode> colors =
        MakeNode("CrsSelectionColor", Text("ControlCarouselSimple", "CrsSelectionColor", Shown(4)).c_str());
    for (int i = 1; i <= 4; ++i) {
        NiPointer<NiNode> swatch = MakeNode(VoskString::Format("CrsSelectionColorValue%02d", i).GetChars());
        NiPointer<NiNode> face = MakeNode("Face");
        auto* material = new NiMaterialProperty;
        material->SetDiffuseColor(NiColor(0.5f, 0.5f, 0.5f));
        face->AttachProperty(material);
        swatch->AttachChild(face);
        colors->AttachChild(swatch);
    }
    win->AttachChild(colors);
    NiPointer<NiNode> preview = MakeNode("NulSelectedCar");
    if (previewGap)
        preview->SetChildAt(1, MakeNode("Stand"));
    win->AttachChild(preview);
    return root;
}

class SelectCarTest : public ChoiceScreensTest {
protected:
    void SetUp() override
    {
        cars = 30;
        ChoiceScreensTest::SetUp();
        SaveScene("data/menu/ScrSelectCar.nif", {CarScene()});
        for (int id = 1; id <= 5; ++id) {
            SavePicture(VoskString::Format("data/menu/ImgCarSelect%02d.nif", id).GetChars());
            SavePicture(VoskString::Format("data/menu/ImgCarSelect%02dLocked.nif", id).GetChars());
        }
        // Car 1: two colour sets (red, blue) and a preview whose body takes
        // the palette's first colour.
        WriteFile("data/vehicle/car1_0.ini", "[high]\ngraphicsinifilename=car1_graphics.ini\n");
        WriteFile("data/vehicle/car1_graphics.ini",
                  "[colorsets]\nsetcount=2\n[colorset_0]\narraycount=1\n"
                  "color_1=255,0,0\n[colorset_1]\narraycount=1\ncolor_1=0,0,255\n");
        NiPointer<NiNode> model = MakeNode("Racer");
        NiPointer<NiNode> paint = MakeNode("Paint", "[CarLook]\nColorIndex=1\n");
        const NiColorA grey(0.5f, 0.5f, 0.5f, 1.0f);
        paint->AttachChild(apptest::MakeStrip(1, 0.0f, &grey));
        model->AttachChild(paint);
        SaveScene("data/vehicle/MenuRacer01.nif", {model});
    }
    void TearDown() override
    {
        screen = nullptr;
        ChoiceScreensTest::TearDown();
    }
    // The game with these [order] lines; the menu's car entries loaded.
    void Start(const std::string& order)
    {
        std::string ids = "1";
        for (int id = 2; id <= cars; ++id)
            ids += "," + std::to_string(id);
        StartFrontEnd("[Active Data]\r\nCarIds=" + ids + "\r\n[order]\r\n" + order);
        CAppMenuData& menuData = data->GetMenuData();
        std::int32_t cursor = -1;
        if (menuData.LoadNextCarEntry(cursor))
            for (cursor = 0; menuData.LoadNextCarEntry(cursor);) {
            }
        menuData.m_uiChampionshipMode = 0;
        data->GetGameData().SetCarLocked(2, 1); // car 3
        screen = new CWinSelectCar(menu.Get());
    }
    const CAppMenuDataVehicleColor& Entry(std::int32_t id) const
    {
        return data->GetMenuData().GetCarEntry(static_cast<std::uint32_t>(id - 1));
    }
    NiTexturingProperty* SlotPicture(std::int32_t slot) const
    {
        NiNode* node = screen->GetSlotNode(slot);
        return node ? static_cast<NiTexturingProperty*>(node->GetProperty(NiProperty::TEXTURING)) : nullptr;
    }
    // The first vertex colour of the preview's painted body.
    NiColorA BodyColor() const
    {
        NiNode* model = Entry(1).GetPreviewModel();
        auto* paint = model ? NiDynamicCast<NiNode>(model->GetAt(0)) : nullptr;
        auto* body = paint ? NiDynamicCast<NiGeometry>(paint->GetAt(0)) : nullptr;
        return body && body->GetModelData()->GetColors() ? body->GetModelData()->GetColors()[0] : NiColorA();
    }
    void Close(std::int32_t key, std::uint32_t result)
    {
        Tap(key);
        RunUntilFinished(screen.Get());
        EXPECT_EQ(screen->GetResult(), result);
    }

    CVoskRCPtr<CWinSelectCar> screen;
};

TEST_F(SelectCarTest, SlotsWrapTheListAroundTheCarousel)
{
    Start("vehicles=1,2,3,4,5\r\n");
    Open(screen.Get());
    ASSERT_EQ(screen->GetCarIds().GetSize(), 5u);
    // Slot 3 + k shows car k mod 5; the three before the first show the
    // last three; car 3 shows its locked picture.
    const struct {
        std::int32_t slot;
        std::int32_t car;
    } cases[] = {{0, 3}, {1, 4}, {2, 5}, {3, 1}, {5, 3}, {7, 5}, {8, 1}, {11, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        NiTexturingProperty* expected = c.car == 3 ? Entry(3).GetLockedPicture() : Entry(c.car).GetPicture();
        ASSERT_TRUE(expected);
        EXPECT_EQ(SlotPicture(c.slot), expected);
    }
    EXPECT_EQ(SlotPicture(12), nullptr);
    EXPECT_EQ(screen->GetPreviewNode()->GetScale(), CWinSelectCar::kPreviewScale);
}

TEST_F(SelectCarTest, ALockedCarHidesColoursAndPreviewAndCannotBeChosen)
{
    Start("vehicles=1,2,3\r\n");
    data->GetGameData().GetQuickRace().m_uiCarIndex1 = 2; // wants car 3
    Open(screen.Get());
    EXPECT_EQ(screen->GetCurrentCarId(), 3);
    EXPECT_TRUE(Visible(screen.Get(), "LblLocked"));
    EXPECT_FALSE(Visible(screen.Get(), "CrsSelectionColor"));
    EXPECT_EQ(screen->GetPreviewNode()->GetChildCount(), 0u);
    const std::int32_t color = Item(screen.Get(), "CrsSelectionColor");
    Tap(KEYB_DOWN);
    Tap(KEYB_RETURN);
    Frames(menu.Get(), 10);
    EXPECT_EQ(Item(screen.Get(), "CrsSelectionColor"), color);
    EXPECT_FALSE(screen->IsFinished());
    EXPECT_EQ(Plays("Confirm"), 0);
    EXPECT_EQ(data->GetGameData().GetQuickRace().m_uiCarIndex1, 2u);
    // Left to car 2: unlocked, colours shown.
    Tap(KEYB_LEFT);
    Frames(menu.Get(), 20);
    EXPECT_EQ(screen->GetCurrentCarId(), 2);
    EXPECT_FALSE(Visible(screen.Get(), "LblLocked"));
    EXPECT_TRUE(Visible(screen.Get(), "CrsSelectionColor"));
}

TEST_F(SelectCarTest, EachCarKeepsItsColourAndThePreviewIsPaintedInIt)
{
    Start("vehicles=1,2\r\n");
    data->GetGameData().GetQuickRace().m_uiCarIndex1 = 0;
    Open(screen.Get());
    ASSERT_EQ(screen->GetCurrentCarId(), 1);
    ASSERT_EQ(screen->GetPreviewNode()->GetChildCount(), 1u);
    EXPECT_EQ(screen->GetPreviewNode()->GetAt(0), Entry(1).GetPreviewModel());
    EXPECT_GT(BodyColor().r, BodyColor().b); // red
    // Two colour sets: the other two swatches keep their own colour.
    EXPECT_EQ(screen->GetSwatchMaterial(0)->GetDiffuseColor(), NiColor(1, 0, 0));
    EXPECT_EQ(screen->GetSwatchMaterial(1)->GetEmittance(), NiColor(0, 0, 1));
    EXPECT_EQ(screen->GetSwatchMaterial(2)->GetDiffuseColor(), NiColor(0.5f, 0.5f, 0.5f));

    Tap(KEYB_DOWN);
    Frames(menu.Get(), 20);
    EXPECT_EQ(screen->GetCurrentColor(), 1);
    EXPECT_EQ(data->GetMenuData().GetCarColor(1), 1);
    EXPECT_GT(BodyColor().b, BodyColor().r); // blue
    Tap(KEYB_RIGHT);
    Frames(menu.Get(), 20);
    EXPECT_EQ(screen->GetCurrentCarId(), 2);
    EXPECT_EQ(screen->GetCurrentColor(), 0);
    Tap(KEYB_LEFT);
    Frames(menu.Get(), 20);
    EXPECT_EQ(screen->GetCurrentCarId(), 1);
    EXPECT_EQ(screen->GetCurrentColor(), 1);
    EXPECT_EQ(Item(screen.Get(), "CrsSelectionColor"), 1);
    EXPECT_GT(BodyColor().b, BodyColor().r);

    Close(KEYB_RETURN, CWinSelectCar::RESULT_CHOSEN);
    EXPECT_EQ(data->GetGameData().GetQuickRace().m_uiCarIndex1, 0u);
    EXPECT_EQ(data->GetGameData().GetQuickRace().m_uiPaint1, 1u);
    // The preview leaves the scene with the screen.
    screen->Stop();
    EXPECT_EQ(screen->GetPreviewNode()->GetChildCount(), 0u);
    EXPECT_EQ(Entry(1).GetPreviewModel()->GetParent(), nullptr);
}

TEST_F(SelectCarTest, APreviewPlaceWithAnEmptySlotTakesTheCar)
{
    // The scene file's preview node holds an empty slot before its child:
    // clearing it must not wait on the empty slot for ever.
    SaveScene("data/menu/ScrSelectCar.nif", {CarScene(true)});
    Start("vehicles=1,2\r\n");
    data->GetGameData().GetQuickRace().m_uiCarIndex1 = 0;
    Open(screen.Get());
    ASSERT_EQ(screen->GetCurrentCarId(), 1);
    ASSERT_EQ(screen->GetPreviewNode()->GetArrayCount(), 1u);
    EXPECT_EQ(screen->GetPreviewNode()->GetAt(0), Entry(1).GetPreviewModel());
    screen->Stop();
    EXPECT_EQ(screen->GetPreviewNode()->GetArrayCount(), 0u);
}

TEST_F(SelectCarTest, ListsByCategoryAndLeaguePlayWithoutLocks)
{
    Start("vehicles=1,2,3\r\nCopVehicles=4,5\r\nFugitiveVehicles=6\r\n");
    const struct {
        std::int32_t category;
        std::uint32_t kind;
        std::vector<std::int32_t> ids;
    } cases[] = {{CWinSelectCar::CATEGORY_ANY, 0, {1, 2, 3}},
                 {CWinSelectCar::CATEGORY_POLICE, 0, {4, 5}},
                 {CWinSelectCar::CATEGORY_FUGITIVE, 0, {6}},
                 // The current league's cars (1 and 2), whatever the category.
                 {CWinSelectCar::CATEGORY_POLICE, 1, {1, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.category) + " " + std::to_string(c.kind));
        data->GetMenuData().m_uiChampionshipMode = c.kind;
        screen->SetVehicleCategory(c.category);
        Open(screen.Get());
        ASSERT_EQ(screen->GetCarIds().GetSize(), c.ids.size());
        for (std::size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ(screen->GetCarIds()[static_cast<std::uint32_t>(i)], c.ids[i]);
        Close(KEYB_ESC, CWinSelectCar::RESULT_BACK);
    }
    // In league play a car locked in the saved game is not locked; select
    // stores the league choice, not the quick race's.
    data->GetGameData().SetCarLocked(1, 1);
    data->GetMenuData().m_uiChampionshipCar = 1;
    Open(screen.Get());
    EXPECT_EQ(screen->GetCurrentCarId(), 2);
    EXPECT_FALSE(CWinSelectCar::IsCarLocked(2));
    const CAppGameDataQuickRace before = data->GetGameData().GetQuickRace();
    Tap(KEYB_LEFT);
    Frames(menu.Get(), 20);
    Close(KEYB_RETURN, CWinSelectCar::RESULT_CHOSEN);
    EXPECT_EQ(data->GetMenuData().m_uiChampionshipCar, 0u);
    EXPECT_TRUE(data->GetGameData().GetQuickRace() == before);
}

TEST_F(SelectCarTest, AStaleLeagueOffersNoCarAndCannotBeChosen)
{
    // A championship or league index kept from an older run that the tables
    // no longer hold: no car is listed, select refuses, back leaves.
    Start("vehicles=1,2,3\r\n");
    CAppMenuData& menuData = data->GetMenuData();
    menuData.m_uiChampionshipMode = 1;
    const std::uint32_t current = menuData.m_uiCurrentChampionship;
    const struct {
        const char* name;
        std::uint32_t championship;
        std::uint32_t league;
    } cases[] = {{"championship", CAppMenuData::kChampionships + 2, 0}, {"league", current, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        menuData.m_uiCurrentChampionship = c.championship;
        menuData.SetChampionshipCounter(current, c.league);
        Open(screen.Get());
        EXPECT_EQ(screen->GetCarIds().GetSize(), 0u);
        EXPECT_EQ(screen->GetCurrentCarId(), -1);
        Tap(KEYB_RETURN);
        Frames(menu.Get(), 10);
        EXPECT_FALSE(screen->IsFinished());
        Close(KEYB_ESC, CWinSelectCar::RESULT_BACK);
    }
    // The same league at a held index lists its cars again.
    menuData.m_uiCurrentChampionship = current;
    menuData.SetChampionshipCounter(current, 0);
    Open(screen.Get());
    EXPECT_EQ(screen->GetCarIds().GetSize(), 2u);
    Close(KEYB_ESC, CWinSelectCar::RESULT_BACK);
}

TEST_F(SelectCarTest, BackKeepsTheChoiceAndAnUnknownCarStartsAtTheFirst)
{
    Start("vehicles=4,5\r\n");
    CAppGameDataQuickRace& quick = data->GetGameData().GetQuickRace();
    quick.m_uiCarIndex2 = 0; // car 1: not listed
    quick.m_uiPaint2 = 2;
    screen->SetPlayer(1);
    Open(screen.Get());
    EXPECT_EQ(screen->GetCurrentCarId(), 4);
    Tap(KEYB_RIGHT);
    Frames(menu.Get(), 20);
    Close(KEYB_ESC, CWinSelectCar::RESULT_BACK);
    EXPECT_EQ(quick.m_uiCarIndex2, 0u);
    EXPECT_EQ(quick.m_uiPaint2, 2u);
    Open(screen.Get());
    Close(KEYB_RETURN, CWinSelectCar::RESULT_CHOSEN);
    EXPECT_EQ(quick.m_uiCarIndex2, 3u);
}

TEST_F(SelectCarTest, ListsTheSceneCannotHold)
{
    // 30 cars: the first 24 (ids without a Cars record, 0 and 99, left out).
    std::string many = "0,99";
    for (int id = 1; id <= 30; ++id)
        many += "," + std::to_string(id);
    Start("vehicles=" + many + "\r\nCopVehicles=\r\n");
    data->GetGameData().GetQuickRace().m_uiCarIndex1 = 23;
    Open(screen.Get());
    ASSERT_EQ(screen->GetCarIds().GetSize(), 24u);
    EXPECT_EQ(screen->GetCarIds()[0], 1);
    EXPECT_EQ(screen->GetCurrentCarId(), 24);
    Tap(KEYB_RIGHT);
    Frames(menu.Get(), 20);
    EXPECT_EQ(screen->GetCurrentCarId(), 1);
    Close(KEYB_ESC, CWinSelectCar::RESULT_BACK);
    // An empty list: no car, select does nothing, back leaves.
    screen->SetVehicleCategory(CWinSelectCar::CATEGORY_POLICE);
    Open(screen.Get());
    EXPECT_EQ(screen->GetCarIds().GetSize(), 0u);
    EXPECT_EQ(screen->GetCurrentCarId(), -1);
    for (std::int32_t key : {KEYB_LEFT, KEYB_DOWN, KEYB_RETURN})
        Tap(key);
    Frames(menu.Get(), 10);
    EXPECT_FALSE(screen->IsFinished());
    Close(KEYB_ESC, CWinSelectCar::RESULT_BACK);
}

} // namespace
