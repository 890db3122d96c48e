// The media screens: the entries of each kind with their thumbnails loaded
// outwards from the current one, locked films, what a choice leaves in the
// menu data, file names that would leave the data folders, and the viewer's
// pictures and text pages.
#include "menu/game/frontend/FrontEndTestSupport.h"

#include "engine/image/NiPixelData.h"
#include "engine/scene/NiTexturingProperty.h"
#include "gamedata/AppMenuData.h"
#include "menu/game/frontend/WinMediaView.h"
#include "menu/game/frontend/WinSelectMedia.h"

#include <vector>

namespace {

using namespace frontend_test;

// Exercises the media selection screen and the picture viewer on small scenes, tables and pictures
// written by the fixture. The tables contain gaps: a picture without its file, a thumbnail path
// leading upwards, a film path with a drive, and ids without a record. A selection is opened in
// one mode and driven by key taps, and its choice is read from the menu data. The viewer takes its
// entry and series flag from that same data, so they must be set before it opens. Positions count
// from 0, while the table ids used here count from 1.
class MediaScreensTest : public FrontEndTest {
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        SaveMenuScene(
            "ScrSelectMedia.nif",
            {Window("WinSelectMedia",
                    {Control("ControlLabel", "LblSelectMediaTitle"), Carousel("CrsSelectMedia", 1),
                     Control("ControlForm", "FrmSelectMedia"), Control("ControlLabel", "LblLocked")})});
        SaveMenuScene(
            "ScrMediaView.nif",
            {Window("WinMediaView",
                    {Carousel("CrsSelectItem", 1), Carousel("CrsSelectPage", 1),
                     Control("ControlForm", "FrmBackground"), Control("ControlForm", "FrmTransparent"),
                     Control("ControlLabel", "LblInfo"), Control("ControlLabel", "LblMediaViewTitle")})});
        // Picture 1 has two pages with text (the third is empty), picture 2
        // one; picture 3's file is missing.
        WriteFile("data/Common/Picture.ini",
                  "[Picture]\nPictureCount=3\n"
                  "[Picture0]\nId=1\nTitleID=700\nInformationList=900,901,902\n"
                  "NIFName=pics\\one.tga\n"
                  "[Picture1]\nId=2\nTitleID=701\nInformationList=903\nNIFName=two\n"
                  "[Picture2]\nId=3\nTitleID=702\nInformationList=\nNIFName=gone.bmp\n");
        // Entry 4's thumbnail and entry 5's picture id (9) are not in the
        // tables' reach.
        WriteFile("data/Common/ThumbnailPicture.ini",
                  "[ThumbnailPicture]\nThumbnailPictureCount=5\n"
                  "[ThumbnailPicture0]\nId=1\nTitleID=800\nNIFName=thumb1.tga\nPictureListIds=1,2\n"
                  "[ThumbnailPicture1]\nId=2\nTitleID=801\nNIFName=thumb2.tga\nPictureListIds=2\n"
                  "[ThumbnailPicture2]\nId=3\nTitleID=802\nNIFName=thumb3.tga\nPictureListIds=3\n"
                  "[ThumbnailPicture3]\nId=4\nTitleID=803\nNIFName=../thumb1.tga\nPictureListIds=1\n"
                  "[ThumbnailPicture4]\nId=5\nTitleID=804\nNIFName=thumb1.tga\nPictureListIds=9\n");
        std::string films = "[ThumbnailMovie]\nThumbnailMovieCount=4\n";
        const char* movies[] = {"film1.avi", "film2.avi", "film3.avi", "C:\\films\\film4.avi"};
        // Sections count from 0 and ids from 1: i = 1 writes section ThumbnailMovie1 with Id=2,
        // TitleID=811, NIFName=film2.tga and MovieName=film2.avi.
        for (int i = 0; i < 4; ++i)
            films += "[ThumbnailMovie" + std::to_string(i) + "]\nId=" + std::to_string(i + 1) +
                     "\nTitleID=" + std::to_string(810 + i) + "\nNIFName=film" + std::to_string(i + 1) +
                     ".tga\nMovieName=" + movies[i] + "\n";
        WriteFile("data/Common/ThumbnailMovie.ini", films);
        // The order of each list gives the carousel positions: cast position 2 is entry 4 and
        // position 4 is entry 7, which has no thumbnail record.
        WriteFile(
            "data/Common/Media.ini",
            "[Media]\nMediaCount=1\n[Media0]\nId=1\nMovieIds=1,2,3,4\nCastIds=1,2,4,5,7\nSeriesIds=2\n");
        for (const char* name : {"thumb1", "thumb2", "thumb3", "film1", "film2", "film3", "film4"})
            SavePicture(std::string("data/Thumbnail/") + name + ".nif");
        // The table calls this pics\one.tga, so finding it takes both the changed extension and
        // the backslash read as a folder separator.
        SavePicture("data/Pictures/pics/one.nif");
        SavePicture("data/Pictures/two.nif");
        WriteFile("data/TextLanguage/Langstrings.INI", "[Text]\n800=Cast one\n900=Page one\n901=Page two\n"
                                                       "902=\n903=Only page\n");
        StartMenu();
        // Sets the lock of all four films, so that the tests rest on no default. Index 2, the film
        // with id 3, is the locked one.
        for (std::uint32_t film = 0; film < 4; ++film)
            data->GetGameData().SetMovieLocked(film, film == 2 ? 1 : 0);
    }
    void SavePicture(const std::string& path)
    {
        // The pixels are left unset because the tests look at whether a texture is shown and
        // whether it changed, not at its colours.
        NiPointer<NiPixelData> pixels = new NiPixelData(2, 2, NiPixelFormat::RGBA32, 1);
        SaveScene(path, {pixels});
    }
    CVoskRCPtr<CWinSelectMedia> OpenSelection(std::int32_t mode)
    {
        CVoskRCPtr<CWinSelectMedia> selection(new CWinSelectMedia(menu.Get()));
        // The mode is requested before the screen opens, since it decides which list is shown. The
        // returned pointer keeps the screen alive, so its result can be read after it has
        // finished.
        selection->SetRequestedMode(mode);
        Open(selection.Get());
        return selection;
    }
    // The picture the form's node shows (null for none).
    NiTexturingProperty* Shown(const char* form) const
    {
        CVoskMenuControl* control = ControlOf(form);
        NiAVObject* node = control ? control->GetSceneNode() : nullptr;
        // The cast relies on the property type asked for. A missing control, a missing node and a
        // node without a texture all give null, so a null result alone does not prove that the
        // control exists.
        return node ? static_cast<NiTexturingProperty*>(node->GetProperty(NiProperty::TEXTURING)) : nullptr;
    }
    CAppMenuData& Menu() { return data->GetMenuData(); }
};

TEST_F(MediaScreensTest, FilmsOpenOnTheRememberedLockedFilmWhichCannotBeChosen)
{
    // Position 2 is film 3, the one locked in SetUp().
    Menu().SetMediaPosition(CWinSelectMedia::MODE_FILMS, 2);
    CVoskRCPtr<CWinSelectMedia> films = OpenSelection(CWinSelectMedia::MODE_FILMS);
    EXPECT_EQ(Label("LblSelectMediaTitle"), "#2036");
    EXPECT_EQ(films->GetItemCount(), 4);
    EXPECT_EQ(Item("CrsSelectMedia"), 2);
    EXPECT_TRUE(Visible("LblLocked"));
    EXPECT_FALSE(Visible("FrmSelectMedia"));
    EXPECT_EQ(Shown("FrmSelectMedia"), nullptr);
    Tap(KEYB_RETURN);
    EXPECT_EQ(Plays("Denied"), 1);
    Frames(menu.Get(), 3);
    EXPECT_FALSE(films->IsFinished());

    // Film 2 is free: its thumbnail, and a choice leaves its path.
    Tap(KEYB_LEFT);
    EXPECT_FALSE(Visible("LblLocked"));
    EXPECT_TRUE(Visible("FrmSelectMedia"));
    ASSERT_NE(Shown("FrmSelectMedia"), nullptr);
    Tap(KEYB_RETURN);
    RunUntilFinished();
    EXPECT_TRUE(films->IsFinished());
    EXPECT_EQ(films->GetResult(), CWinSelectMedia::RESULT_CHOSEN);
    EXPECT_EQ(films->GetChosenKind(), CWinSelectMedia::MODE_FILMS);
    EXPECT_STREQ(Menu().m_kFilmPath.GetChars(), "data/Video/film2.avi");
    EXPECT_EQ(Menu().GetMediaPosition(CWinSelectMedia::MODE_FILMS), 1);
    // The thumbnails went with the screen.
    EXPECT_EQ(films->GetThumbnails().GetCount(), 0);
    EXPECT_EQ(Shown("FrmSelectMedia"), nullptr);
}

TEST_F(MediaScreensTest, ThumbnailsLoadOnePerFrameOutwardsFromTheCurrentItem)
{
    Menu().SetMediaPosition(CWinSelectMedia::MODE_FILMS, 1);
    // Unlocks the one locked film, so that all four thumbnails are expected to load.
    data->GetGameData().SetMovieLocked(2, 0);
    CVoskRCPtr<CWinSelectMedia> films(new CWinSelectMedia(menu.Get()));
    films->SetRequestedMode(CWinSelectMedia::MODE_FILMS);
    // Opened by hand instead of through OpenSelection(), so that the loop below can watch from the
    // first frame on.
    menu->SetSubState(films.Get());
    const CAppMediaPictures& thumbnails = films->GetThumbnails();
    // The current one when the screen fills, then each frame's step: 2,
    // then 0, then 3; then nothing is left.
    std::vector<std::int32_t> order;
    for (int frame = 0; frame < 6; ++frame) {
        // Comparing the flags before and after a frame shows what that frame loaded. Item 1 is
        // left out of the count because it loads when the screen fills, outside the one-per-frame
        // steps.
        std::vector<bool> before;
        for (std::int32_t i = 0; i < 4; ++i)
            before.push_back(thumbnails.IsLoaded(i));
        Frame(menu.Get());
        int added = 0;
        for (std::int32_t i = 0; i < 4; ++i)
            if (!before[static_cast<std::size_t>(i)] && thumbnails.IsLoaded(i) && i != 1) {
                order.push_back(i);
                ++added;
            }
        EXPECT_LE(added, 1) << frame;
    }
    EXPECT_TRUE(thumbnails.IsLoaded(1));
    // From item 1 the distances are +1, -1 and +2, giving 2, 0 and 3; -2 would be item -1, which
    // does not exist.
    EXPECT_EQ(order, (std::vector<std::int32_t>{2, 0, 3}));
    EXPECT_EQ(thumbnails.GetStep(), 4);
}

TEST_F(MediaScreensTest, UnsafeOrUnknownNamesShowAndPlayNothing)
{
    // Film 4's path names a drive: refused.
    Menu().SetMediaPosition(CWinSelectMedia::MODE_FILMS, 3);
    CVoskRCPtr<CWinSelectMedia> films = OpenSelection(CWinSelectMedia::MODE_FILMS);
    Tap(KEYB_RETURN);
    Frames(menu.Get(), 3);
    EXPECT_EQ(Plays("Denied"), 1);
    EXPECT_FALSE(films->IsFinished());
    EXPECT_TRUE(Menu().m_kFilmPath.IsEmpty());

    // Cast: entry 4's thumbnail leaves the data folders, entry 7 is not in
    // the table (the lookup's first record is not it).
    Tap(KEYB_ESC);
    RunUntilFinished();
    EXPECT_EQ(films->GetResult(), CWinSelectMedia::RESULT_BACK);
    // Position 2 in the cast list 1,2,4,5,7 is entry 4.
    Menu().SetMediaPosition(CWinSelectMedia::MODE_CAST, 2);
    CVoskRCPtr<CWinSelectMedia> cast = OpenSelection(CWinSelectMedia::MODE_CAST);
    EXPECT_EQ(Label("LblSelectMediaTitle"), "#2034");
    EXPECT_EQ(cast->GetItemCount(), 5);
    EXPECT_EQ(Shown("FrmSelectMedia"), nullptr);
    EXPECT_FALSE(Visible("FrmSelectMedia"));
    // Two steps pass entry 5 and reach position 4, which is entry 7.
    Tap(KEYB_RIGHT);
    Tap(KEYB_RIGHT);
    EXPECT_EQ(Item("CrsSelectMedia"), 4);
    EXPECT_EQ(Shown("FrmSelectMedia"), nullptr);
    Tap(KEYB_RETURN);
    Frames(menu.Get(), 3);
    // The count runs on from the refused film above, so this refusal makes it two.
    EXPECT_EQ(Plays("Denied"), 2);
    EXPECT_FALSE(cast->IsFinished());
}

TEST_F(MediaScreensTest, CastEntryTogglesBetweenPicturesAndPages)
{
    // No position is set, so the screen opens on the first cast entry, id 1, which lists pictures
    // 1 and 2.
    CVoskRCPtr<CWinSelectMedia> cast = OpenSelection(CWinSelectMedia::MODE_CAST);
    Tap(KEYB_RETURN);
    RunUntilFinished();
    EXPECT_EQ(cast->GetChosenKind(), CWinSelectMedia::MODE_CAST);
    EXPECT_EQ(Menu().m_iThumbnailPictureId, 1);
    EXPECT_EQ(Menu().m_ucSeries, 0);

    CVoskRCPtr<CWinMediaView> view(new CWinMediaView(menu.Get()));
    Open(view.Get());
    EXPECT_EQ(Label("LblMediaViewTitle"), "#800");
    EXPECT_EQ(view->GetPictureCount(), 2);
    EXPECT_FALSE(view->IsTextMode());
    EXPECT_TRUE(Visible("CrsSelectItem"));
    EXPECT_FALSE(Visible("CrsSelectPage"));
    EXPECT_FALSE(Visible("FrmTransparent"));
    EXPECT_FALSE(Visible("LblInfo"));
    NiTexturingProperty* first = Shown("FrmBackground");
    ASSERT_NE(first, nullptr);
    Tap(KEYB_RIGHT);
    ASSERT_NE(Shown("FrmBackground"), nullptr);
    EXPECT_NE(Shown("FrmBackground"), first);

    // Text: picture 2 has one page, so no page carousel; back on picture 1
    // two pages (the empty third is left out).
    Tap(KEYB_RETURN);
    EXPECT_TRUE(view->IsTextMode());
    EXPECT_EQ(view->GetPageCount(), 1);
    EXPECT_EQ(Label("LblInfo"), "#903");
    EXPECT_TRUE(Visible("FrmTransparent"));
    EXPECT_FALSE(Visible("CrsSelectItem"));
    EXPECT_FALSE(Visible("CrsSelectPage"));
    // Text mode hides the item carousel, so changing the picture takes three taps: back to the
    // pictures, left to picture 1, then into the text again.
    Tap(KEYB_RETURN);
    Tap(KEYB_LEFT);
    Tap(KEYB_RETURN);
    EXPECT_EQ(view->GetPageCount(), 2);
    EXPECT_TRUE(Visible("CrsSelectPage"));
    EXPECT_EQ(Label("LblInfo"), "#900");
    Tap(KEYB_RIGHT);
    EXPECT_EQ(Label("LblInfo"), "#901");
    // Escape leaves the viewer straight from the text, without first returning to the pictures.
    Tap(KEYB_ESC);
    RunUntilFinished();
    EXPECT_EQ(view->GetResult(), CWinMediaView::RESULT_BACK);
    EXPECT_EQ(view->GetPictures().GetCount(), 0);
}

TEST_F(MediaScreensTest, SeriesOpenAsTextAndEntriesWithoutPicturesShowNothing)
{
    // The series list holds just entry 2, whose one picture is picture 2 with its single page,
    // text 903.
    CVoskRCPtr<CWinSelectMedia> series = OpenSelection(CWinSelectMedia::MODE_SERIES);
    Tap(KEYB_RETURN);
    RunUntilFinished();
    EXPECT_EQ(Menu().m_iThumbnailPictureId, 2);
    EXPECT_EQ(Menu().m_ucSeries, 1);
    CVoskRCPtr<CWinMediaView> view(new CWinMediaView(menu.Get()));
    Open(view.Get());
    // One picture: no item carousel; select does not leave the text.
    EXPECT_TRUE(view->IsTextMode());
    EXPECT_FALSE(Visible("CrsSelectItem"));
    EXPECT_EQ(Label("LblInfo"), "#903");
    Tap(KEYB_RETURN);
    EXPECT_TRUE(view->IsTextMode());
    Tap(KEYB_ESC);
    RunUntilFinished();

    // An entry whose one picture file is missing, and one whose picture id
    // the table lacks: nothing shown, no pages.
    Menu().m_ucSeries = 0;
    // Entry 3 leads to picture 3, which also lists no texts; entry 5 leads to the unknown picture
    // 9; 42 has no thumbnail record at all.
    for (std::int32_t entry : {3, 5, 42}) {
        SCOPED_TRACE(entry);
        Menu().m_iThumbnailPictureId = entry;
        view = new CWinMediaView(menu.Get());
        Open(view.Get());
        EXPECT_EQ(Shown("FrmBackground"), nullptr);
        EXPECT_FALSE(Visible("FrmBackground"));
        EXPECT_FALSE(Visible("CrsSelectItem"));
        // Select still switches to the text when there is neither a picture nor a page to show.
        Tap(KEYB_RETURN);
        EXPECT_TRUE(view->IsTextMode());
        EXPECT_EQ(view->GetPageCount(), 0);
        EXPECT_FALSE(Visible("CrsSelectPage"));
        Tap(KEYB_ESC);
        RunUntilFinished();
        EXPECT_TRUE(view->IsFinished());
    }
}

TEST_F(MediaScreensTest, PictureFileNamesTakeTheSceneExtension)
{
    // Only a dot in the last part of the path starts an extension: d.e/f keeps its folder's dot
    // and gains .nif, while x.y.z loses just .z. An empty name stays empty instead of becoming
    // ".nif", and backslashes are kept.
    const struct {
        const char* name;
        const char* file;
    } cases[] = {{"a.tga", "a.nif"}, {"dir\\b.bmp", "dir\\b.nif"}, {"c", "c.nif"}, {"d.e/f", "d.e/f.nif"},
                 {"", ""},           {"x.y.z", "x.y.nif"}};
    for (const auto& c : cases)
        EXPECT_STREQ(CAppMediaPictures::PictureFileName(VoskString(c.name)).GetChars(), c.file) << c.name;
}

} // namespace
