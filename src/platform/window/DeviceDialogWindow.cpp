// Device selection dialog window over SDL, text through FreeType.
#include "platform/window/DeviceDialogWindow.h"

#include "platform/system/PlatformConsole.h"

#include <SDL.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace devdlg {

namespace {

// Runs a modal dialog with three lists, a check box and two buttons, painting every control itself
// with SDL. RunDialog opens the window and hands control to Dialog::Run, which waits for events,
// turns them into calls on the controller and repaints. The choices stay with the controller: the
// dialog asks for a fresh View before handling an event and before drawing, and keeps just focus,
// open list and scroll position. Text goes through TextCache, which renders each string once into
// a texture tied to the renderer. HasDisplay and ShowMessage share the same one-time video start.
const char* const FONT_FILES[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                  "/usr/share/fonts/truetype/freefont/FreeSans.ttf"};
constexpr int WIDTH = 400;
constexpr int HEIGHT = 240;
constexpr int FONT_PIXELS = 13;
constexpr int ROW_HEIGHT = 20;

// Controls by focus order.
enum Focus {
    // The first three values double as indexes into COMBOS and View::lists, so they must stay 0 to
    // 2 and in the same order.
    MODE = 0,
    DRIVER = 1,
    RESOLUTION = 2,
    CHECK = 3,
    OK_BUTTON = 4,
    CANCEL_BUTTON = 5,
    // Modulus for the Tab cycle; it must stay one past the last control.
    FOCUS_COUNT = 6
};

struct Box {
    int x, y, w, h;
    // Left and top edges count as inside, right and bottom do not, so boxes that touch never both
    // claim a pixel. A box with x 80 and w 102 covers 80 to 181.
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

const Box COMBOS[3] = {{100, 10, 288, 22}, {100, 52, 288, 22}, {100, 96, 288, 22}};
const Box CHECK_BOX = {80, 132, 240, 24};
const Box OK_BOX = {80, 190, 102, 28};
const Box CANCEL_BOX = {246, 190, 102, 28};

// Strings drawn as textures, made on first use.
class TextCache {
public:
    explicit TextCache(SDL_Renderer* renderer) : m_pkRenderer(renderer)
    {
        if (FT_Init_FreeType(&m_kLibrary) != 0)
            return;
        // Tried in order, and the first file that opens wins. With none, m_kFace stays null and
        // the dialog still runs, just without text.
        for (const char* file : FONT_FILES) {
            if (FT_New_Face(m_kLibrary, file, 0, &m_kFace) == 0)
                break;
            m_kFace = nullptr;
        }
        if (m_kFace)
            FT_Set_Pixel_Sizes(m_kFace, 0, FONT_PIXELS);
    }
    ~TextCache()
    {
        // Textures go first, so the renderer must still be alive here; the face is released before
        // the library that owns it.
        for (auto& [text, entry] : m_kTextures)
            SDL_DestroyTexture(entry.texture);
        if (m_kFace)
            FT_Done_Face(m_kFace);
        if (m_kLibrary)
            FT_Done_FreeType(m_kLibrary);
    }
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Draws the text with its top-left corner at (x, y), cut at maxWidth.
    void Draw(const std::string& text, int x, int y, int maxWidth)
    {
        const Entry* entry = Get(text);
        if (!entry || !entry->texture)
            return;
        // Source and target get the same width, so long text is cut off at the right instead of
        // being squeezed.
        const int w = std::min(entry->w, maxWidth);
        SDL_Rect src{0, 0, w, entry->h};
        SDL_Rect dst{x, y, w, entry->h};
        SDL_RenderCopy(m_pkRenderer, entry->texture, &src, &dst);
    }

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        int w = 0;
        int h = 0;
    };

    // Returns the cached entry or builds it. The pointer stays valid across later calls because
    // std::map does not move its elements. The text alone is the key, since font size and colour
    // are the same for all strings.
    const Entry* Get(const std::string& text)
    {
        auto found = m_kTextures.find(text);
        if (found != m_kTextures.end())
            return &found->second;
        Entry entry;
        if (m_kFace && !text.empty()) {
            // FreeType gives these metrics in 1/64 pixel, so the shift by 6 yields whole pixels:
            // 832 becomes 13. The descender is negative, so subtracting it adds the part below the
            // baseline: (832 + 192) >> 6 is 16.
            const int ascender = int(m_kFace->size->metrics.ascender >> 6);
            const int height = int((m_kFace->size->metrics.ascender - m_kFace->size->metrics.descender) >> 6);
            int width = 0;
            // First pass: adds up the advances to size the surface. Each byte is taken as one
            // character code, and a glyph that fails to load adds no width here and is skipped
            // below too, so both passes agree.
            for (unsigned char c : text) {
                if (FT_Load_Char(m_kFace, c, FT_LOAD_DEFAULT) == 0)
                    width += int(m_kFace->glyph->advance.x >> 6);
            }
            SDL_Surface* surface =
                width > 0 ? SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32)
                          : nullptr;
            if (surface) {
                // Starts fully transparent, so whatever was painted behind the text shows between
                // the glyphs.
                SDL_FillRect(surface, nullptr, 0);
                auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
                int pen = 0;
                for (unsigned char c : text) {
                    if (FT_Load_Char(m_kFace, c, FT_LOAD_RENDER) != 0)
                        continue;
                    const FT_GlyphSlot g = m_kFace->glyph;
                    for (unsigned int row = 0; row < g->bitmap.rows; ++row) {
                        for (unsigned int col = 0; col < g->bitmap.width; ++col) {
                            const int px = pen + g->bitmap_left + int(col);
                            // bitmap_top counts upwards from the baseline while rows count
                            // downwards: with ascender 13 and bitmap_top 10 the glyph starts at
                            // row 3.
                            const int py = ascender - g->bitmap_top + int(row);
                            // A glyph may reach left of the pen or past its advance; those pixels
                            // are dropped so nothing is written outside the surface.
                            if (px < 0 || py < 0 || px >= width || py >= height)
                                continue;
                            std::uint8_t* p = pixels + py * surface->pitch + px * 4;
                            p[0] = p[1] = p[2] = 0;
                            // RGBA32 puts alpha in the fourth byte on any byte order. Black pixels
                            // carry the glyph's coverage as alpha, and the larger value wins where
                            // neighbouring glyphs overlap.
                            p[3] = std::max(p[3], g->bitmap.buffer[row * unsigned(g->bitmap.pitch) + col]);
                        }
                    }
                    pen += int(g->advance.x >> 6);
                }
                entry.texture = SDL_CreateTextureFromSurface(m_pkRenderer, surface);
                if (entry.texture)
                    SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
                entry.w = width;
                entry.h = height;
                SDL_FreeSurface(surface);
            }
        }
        // Empty entries are stored as well, so a string that gave no texture is not rendered again
        // at each repaint.
        return &m_kTextures.emplace(text, entry).first->second;
    }

    SDL_Renderer* m_pkRenderer;
    FT_Library m_kLibrary = nullptr;
    FT_Face m_kFace = nullptr;
    std::map<std::string, Entry> m_kTextures;
};

void Fill(SDL_Renderer* r, const Box& b, std::uint8_t grey)
{
    SDL_SetRenderDrawColor(r, grey, grey, grey, 255);
    SDL_Rect rect{b.x, b.y, b.w, b.h};
    SDL_RenderFillRect(r, &rect);
}

void Frame(SDL_Renderer* r, const Box& b, bool focused)
{
    SDL_SetRenderDrawColor(r, focused ? 0 : 96, focused ? 90 : 96, focused ? 200 : 96, 255);
    SDL_Rect rect{b.x, b.y, b.w, b.h};
    SDL_RenderDrawRect(r, &rect);
}

// Holds the interaction state of one dialog run and maps input to controller calls. It must be
// destroyed before its renderer, because m_kText owns textures made from it.
class Dialog {
public:
    Dialog(Controller& controller, SDL_Renderer* renderer)
        : m_kController(controller), m_pkRenderer(renderer), m_kText(renderer)
    {
    }

    // Draws once up front, then after each handled event, so expose events repaint the window too.
    // A timeout just goes back to waiting without a redraw.
    Outcome Run()
    {
        Draw();
        while (!m_bDone) {
            SDL_Event e;
            if (!SDL_WaitEventTimeout(&e, 200))
                continue;
            Handle(e);
            if (!m_bDone)
                Draw();
        }
        return m_eOutcome;
    }

private:
    // The drop-down of an open list: its rows below the combo, as many as fit.
    Box ItemBox(int index) const
    {
        // Needs an open list: m_iOpen is used as an index here and in VisibleRows, and -1 would
        // read outside COMBOS.
        const Box& combo = COMBOS[m_iOpen];
        return {combo.x, combo.y + combo.h + (index - m_iScroll) * ROW_HEIGHT, combo.w, ROW_HEIGHT};
    }
    int VisibleRows() const
    {
        // Whole rows between the combo's lower edge and the window's bottom: for the third list
        // (240 - 118) / 20 gives 6. At least one row is always reported.
        return std::max(1, (HEIGHT - (COMBOS[m_iOpen].y + COMBOS[m_iOpen].h)) / ROW_HEIGHT);
    }

    void Finish(Outcome outcome)
    {
        m_eOutcome = outcome;
        m_bDone = true;
    }

    void Step(int list, int delta)
    {
        const ListView& view = m_kView.lists[list];
        if (view.items.empty())
            return;
        // Stops at both ends instead of wrapping. With nothing selected (-1), either direction
        // lands on item 0. The controller hears about real changes only.
        const int next = std::clamp(view.selection + delta, 0, int(view.items.size()) - 1);
        if (next != view.selection)
            m_kController.Select(list, next);
    }

    void Press(int focus)
    {
        if (focus == CHECK)
            m_kController.SetCheck(!m_kView.checked);
        else if (focus == OK_BUTTON)
            Finish(Outcome::Ok);
        else if (focus == CANCEL_BUTTON)
            Finish(Outcome::Cancel);
        else
            OpenList(focus);
    }

    void OpenList(int list)
    {
        // Must be set first, because VisibleRows reads it.
        m_iOpen = list;
        const int selection = std::max(0, m_kView.lists[list].selection);
        // Scrolls just far enough to show the selection as the last row: item 9 with 6 visible
        // rows gives 9 - 6 + 1 = 4, so rows 4 to 9 show.
        m_iScroll = std::max(0, selection - VisibleRows() + 1);
    }

    void Handle(const SDL_Event& e)
    {
        // Refreshed first so that steps, toggles and item counts work on the controller's current
        // state.
        m_kController.Describe(m_kView);
        switch (e.type) {
        case SDL_QUIT:
            Finish(Outcome::Cancel);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                Finish(Outcome::Cancel);
            break;
        case SDL_KEYDOWN:
            HandleKey(e.key.keysym.sym, (e.key.keysym.mod & KMOD_SHIFT) != 0);
            break;
        case SDL_MOUSEWHEEL:
            if (m_iOpen >= 0) {
                const int count = int(m_kView.lists[m_iOpen].items.size());
                // Wheel up is positive in SDL and moves towards the first row. The inner max keeps
                // the upper bound from going below 0 when all rows fit.
                m_iScroll = std::clamp(m_iScroll - e.wheel.y, 0, std::max(0, count - VisibleRows()));
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT)
                HandleClick(e.button.x, e.button.y, e.button.clicks >= 2);
            break;
        default:
            break;
        }
    }

    void HandleKey(SDL_Keycode key, bool shift)
    {
        // An open list takes all keys. Steps reach the controller at once, so closing has nothing
        // left to commit.
        if (m_iOpen >= 0) {
            const int list = m_iOpen;
            if (key == SDLK_ESCAPE || key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_SPACE)
                m_iOpen = -1;
            else if (key == SDLK_UP || key == SDLK_DOWN)
                Step(list, key == SDLK_UP ? -1 : 1);
            return;
        }
        switch (key) {
        case SDLK_TAB:
            // Shift+Tab adds 5 instead of subtracting 1, which keeps the value non-negative: from
            // 0 it goes to 5, the Cancel button.
            m_iFocus = (m_iFocus + (shift ? FOCUS_COUNT - 1 : 1)) % FOCUS_COUNT;
            break;
        case SDLK_UP:
        case SDLK_DOWN:
            if (m_iFocus <= RESOLUTION)
                Step(m_iFocus, key == SDLK_UP ? -1 : 1);
            break;
        case SDLK_SPACE:
            Press(m_iFocus);
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            // Enter confirms from any control except Cancel, so it neither opens a focused list
            // nor toggles the check box.
            Press(m_iFocus == CANCEL_BUTTON ? CANCEL_BUTTON : OK_BUTTON);
            break;
        case SDLK_ESCAPE:
            Finish(Outcome::Cancel);
            break;
        default:
            break;
        }
    }

    void HandleClick(int x, int y, bool doubleClick)
    {
        if (m_iOpen >= 0) {
            const int list = m_iOpen;
            const int count = int(m_kView.lists[list].items.size());
            for (int i = m_iScroll; i < count && i < m_iScroll + VisibleRows(); ++i) {
                if (!ItemBox(i).Contains(x, y))
                    continue;
                m_kController.Select(list, i);
                m_iOpen = -1;
                if (doubleClick && m_kController.Activate(list, i))
                    Finish(Outcome::Ok);
                return;
            }
            // A click beside the rows just closes the list and is used up, so a control under the
            // pointer does not react to it.
            m_iOpen = -1;
            return;
        }
        for (int list = 0; list < 3; ++list) {
            if (COMBOS[list].Contains(x, y)) {
                m_iFocus = list;
                OpenList(list);
                return;
            }
        }
        // The whole 240 x 24 area reacts, not just the small square that is drawn.
        if (CHECK_BOX.Contains(x, y)) {
            m_iFocus = CHECK;
            Press(CHECK);
        } else if (OK_BOX.Contains(x, y)) {
            Press(OK_BUTTON);
        } else if (CANCEL_BOX.Contains(x, y)) {
            Press(CANCEL_BUTTON);
        }
    }

    void Draw()
    {
        m_kController.Describe(m_kView);
        SDL_Renderer* r = m_pkRenderer;
        SDL_SetRenderDrawColor(r, 212, 208, 200, 255);
        SDL_RenderClear(r);
        for (int list = 0; list < 3; ++list) {
            const ListView& view = m_kView.lists[list];
            const Box& combo = COMBOS[list];
            m_kText.Draw(view.label, 10, combo.y + 3, 88);
            Fill(r, combo, 255);
            Frame(r, combo, m_iFocus == list);
            // An unset or out-of-range selection leaves the combo blank. The 24 pixels taken off
            // the width keep the text clear of the arrow.
            if (view.selection >= 0 && view.selection < int(view.items.size()))
                m_kText.Draw(view.items[std::size_t(view.selection)], combo.x + 4, combo.y + 3, combo.w - 24);
            // The drop-down arrow.
            SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
            // Five lines, each one pixel shorter at both ends, form a triangle pointing down: the
            // first spans 9 pixels, the last is a single one.
            for (int i = 0; i < 5; ++i)
                SDL_RenderDrawLine(r, combo.x + combo.w - 16 + i, combo.y + 9 + i, combo.x + combo.w - 8 - i,
                                   combo.y + 9 + i);
        }
        Fill(r, {CHECK_BOX.x, CHECK_BOX.y + 5, 14, 14}, 255);
        Frame(r, {CHECK_BOX.x, CHECK_BOX.y + 5, 14, 14}, m_iFocus == CHECK);
        if (m_kView.checked)
            Fill(r, {CHECK_BOX.x + 3, CHECK_BOX.y + 8, 8, 8}, 0);
        m_kText.Draw(m_kView.checkText, CHECK_BOX.x + 20, CHECK_BOX.y + 4, CHECK_BOX.w + 60);
        for (int button = OK_BUTTON; button <= CANCEL_BUTTON; ++button) {
            const Box& b = button == OK_BUTTON ? OK_BOX : CANCEL_BOX;
            Fill(r, b, 230);
            Frame(r, b, m_iFocus == button);
            m_kText.Draw(button == OK_BUTTON ? "OK" : "CANCEL", b.x + 10, b.y + 6, b.w - 12);
        }
        // Painted last, because the open list lies over the controls below its combo.
        if (m_iOpen >= 0) {
            const ListView& view = m_kView.lists[m_iOpen];
            for (int i = m_iScroll; i < int(view.items.size()) && i < m_iScroll + VisibleRows(); ++i) {
                const Box b = ItemBox(i);
                Fill(r, b, i == view.selection ? 180 : 250);
                m_kText.Draw(view.items[std::size_t(i)], b.x + 4, b.y + 3, b.w - 8);
            }
            Frame(r,
                  {COMBOS[m_iOpen].x, COMBOS[m_iOpen].y + COMBOS[m_iOpen].h, COMBOS[m_iOpen].w,
                   std::min(int(view.items.size()) - m_iScroll, VisibleRows()) * ROW_HEIGHT},
                  true);
        }
        SDL_RenderPresent(r);
    }

    Controller& m_kController;
    SDL_Renderer* m_pkRenderer;
    TextCache m_kText;
    // Reused between calls; Describe fills it again before it is read.
    View m_kView;
    int m_iFocus = OK_BUTTON;
    // Index of the open list, or -1 when all are closed.
    int m_iOpen = -1;
    // First visible row of the open list; OpenList sets it anew each time.
    int m_iScroll = 0;
    bool m_bDone = false;
    Outcome m_eOutcome = Outcome::Cancel;
};

// Video stays initialised once started, as for the GL context: drivers
// loaded again at each start keep memory of their own.
bool StartVideo()
{
    // The static runs the start once and keeps its result, so a failed start is not tried again by
    // later calls.
    static const bool s_bStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    return s_bStarted;
}

bool IsHeadlessDriver(const char* driver)
{
    return driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}

// Puts back the GL context that was current when it was made: the dialog's
// and the message box's windows leave none current, and the renderer made
// after the dialog needs the game's.
class KeepCurrentGLContext {
public:
    KeepCurrentGLContext() : m_pkWindow(SDL_GL_GetCurrentWindow()), m_pkContext(SDL_GL_GetCurrentContext()) {}
    ~KeepCurrentGLContext()
    {
        // Does nothing when no context was current at the start or when the same one still is.
        if (m_pkContext && SDL_GL_GetCurrentContext() != m_pkContext)
            SDL_GL_MakeCurrent(m_pkWindow, m_pkContext);
    }
    KeepCurrentGLContext(const KeepCurrentGLContext&) = delete;
    KeepCurrentGLContext& operator=(const KeepCurrentGLContext&) = delete;

private:
    SDL_Window* m_pkWindow;
    SDL_GLContext m_pkContext;
};

} // namespace

Outcome RunDialog(Controller& controller)
{
    if (!StartVideo())
        return Outcome::Unavailable;
    // Declared before the window is made, so its destructor runs after the window is destroyed and
    // restores the context last.
    const KeepCurrentGLContext keep;
    View view;
    controller.Describe(view);
    SDL_Window* window = SDL_CreateWindow(view.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          WIDTH, HEIGHT, SDL_WINDOW_SHOWN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    // Remains the result when either the window or the renderer cannot be made.
    Outcome outcome = Outcome::Unavailable;
    if (renderer) {
        SDL_RaiseWindow(window);
        // The inner scope ends the dialog, and with it the cached textures, before the renderer is
        // destroyed below.
        Dialog dialog(controller, renderer);
        outcome = dialog.Run();
    }
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    return outcome;
}

bool HasDisplay()
{
    // Checked before StartVideo, so a headless setting answers without starting video. The driver
    // really in use is checked again below, as SDL may have picked it by itself.
    if (IsHeadlessDriver(SDL_getenv("SDL_VIDEODRIVER")))
        return false;
    if (!StartVideo())
        return false;
    return SDL_GetNumVideoDisplays() > 0 && !IsHeadlessDriver(SDL_GetCurrentVideoDriver());
}

void ShowMessage(const char* caption, const char* text)
{
    const KeepCurrentGLContext keep;
    // The box is not attempted without a display; a box that fails to show falls back to the
    // console line as well, so the text is not lost.
    if (!HasDisplay() || SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) != 0)
        PlatformConsoleLine(caption ? caption : "", ": ", text ? text : "");
}

} // namespace devdlg
