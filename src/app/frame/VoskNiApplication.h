// The engine layer of the application object: its name and main settings file,
// data paths, fonts, geometry and texture caches, the renderer settings, the
// four start-up states and the split of a frame into update and two render
// passes. The main settings file is written back when the object goes.
#pragma once

#include "app/display/VoskNiRendererSettings.h"
#include "app/frame/NiApplication.h"
#include "app/frame/VoskNiEngineServices.h"
#include "app/text/VoskNiFont.h"
#include "app/text/VoskNiScreenBitmapCache.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CVoskIniFile;
class CVoskNiGeometryCache;
class CVoskNiTextureCache;

// Start-up states of the application.
enum : std::uint32_t {
    VOSKAPP_STATE_CONSTRUCTED = 0,
    VOSKAPP_STATE_DEVICES = 1,
    VOSKAPP_STATE_ENGINE = 2,
    VOSKAPP_STATE_RESOURCES = 3,
    VOSKAPP_STATE_RUNNING = 4,
    VOSKAPP_STATE_RENDER_PASS0 = 5,
};

class CVoskNiApplication : public NiApplication, public CVoskNiRendererHost, public CVoskNiEngineServices {
public:
    CVoskNiApplication(std::uint32_t platformMode, const char* appName, const char* iniName,
                       std::uint32_t width, std::uint32_t height, std::uint32_t bitDepth);
    ~CVoskNiApplication() override;

    bool Initialize() override;
    bool OnStateFlag(std::uint32_t a, std::uint32_t b) override;
    bool OnKeyDown(CVoskInputDevice* device, CVoskInputProperty* control) override;
    void OnIdle() override;
    bool CreateRenderer() override;

    // --- the layer's own virtual interface, in slot order
    virtual void LoadFonts(CVoskNiFontMgr* fonts);
    virtual bool BeforeEngineInitialize();
    virtual bool AfterEngineInitialize();
    virtual bool ConfigureFromIni(CVoskIniFile* mainSettings);
    virtual void UpdateFrame();
    virtual void RenderFrame();
    void AdjustDefaultRendererSettings(CVoskNiRendererSettings& settings) override;
    virtual void SelectDefaultVendor();
    void OnRendererReleasing() override;
    void OnRendererCreated(NiRenderer* renderer) override;
    virtual void RenderPass(std::uint32_t pass);
    virtual void ResolvePath(VoskString& out, const VoskString& name, const char* kind);

    // The path of a name of a kind (through ResolvePath).
    void GetDataPath(VoskString& out, const VoskString& name, const char* kind);
    // The main settings file, opened by the path of kind "root".
    void GetRootIni(CVoskRCPtr<CVoskIniFile>& out);
    void GetRootIniPath(VoskString& out);
    // False when the main settings file on disk exists but could not be read as
    // a settings text, or is read-only: it is then never written back (the
    // player's file stays).
    // False too for a file of the data set (the data roots are never written).
    bool IsRootIniWritable() const;
    // Writes the main settings file back (through a temporary file and a
    // rename); false when nothing was written.
    bool SaveRootIni();

    // Groups the display devices into vendors and fills the default settings.
    void EnumerateDisplayVendors();
    // The font of that name, else "deffont", else null.
    CVoskNiFont* FindFont(const char* name) const;

    // --- what the renderer settings ask of the application
    NiRenderer* GetRenderer() override;
    void SetRenderer(NiRenderer* renderer) override;
    std::uint32_t GetRendererType() override { return m_uiRendererType; }
    gfx::Window GetMainWindow() override;
    gfx::Window GetRenderWindow() override;
    void MoveMainWindow(int x, int y, int width, int height) override;
    NiColor GetBackgroundColor() override { return m_kBackgroundColor; }
    void SetFrameFields(bool hardware, bool fullscreen, std::uint32_t bitDepth) override;
    // Shows or hides the cursor for good: the show counter is driven past 0.
    void ShowCursor(bool show) override;

    // --- what fonts, texts and screen pictures ask of the application
    VoskString ResolvePath(const char* name, const char* kind) override;
    CVoskNiTextureCache* GetTextureCache() override { return m_spTextureCache.Get(); }

    const VoskString& GetAppName() const { return m_kAppName; }
    const VoskString& GetIniName() const { return m_kIniName; }
    std::int32_t GetFrameCounter() const { return m_iFrameCounter; }
    std::uint32_t GetStartupState() const { return m_uiStartupState; }
    std::uint8_t GetStateFlag() const { return m_ucStateFlag; }
    CVoskNiFontMgr* GetFontManager() const { return m_spFontMgr.Get(); }
    // Full-screen pictures by file name, kept for the whole run.
    CVoskNiScreenBitmapCache& GetScreenBitmaps() { return m_kScreenBitmaps; }
    CVoskNiGeometryCache* GetGeometryCache() const { return m_spGeometryCache.Get(); }
    CVoskNiRendererSetup& GetRendererSetup() { return m_kRendererSetup; }
    const VoskString& GetLastRendererError() const { return m_kRendererSetup.GetErrorText(); }

    // Writes the frame drawn once afterSeconds have passed since the first
    // frame to a PNG file, then quits (the game's `--screenshot`).
    void RequestScreenCapture(const VoskString& path, float afterSeconds);
    // While held (a race still loading), the capture waits and its seconds
    // count from the first frame after the hold, so a slow machine does not
    // capture the loading instead of what follows it.
    void HoldScreenCapture(bool hold) { m_bCaptureHeld = hold; }
    // Writes the frame drawn once afterSeconds have passed from now to a PNG
    // file and plays on: a look at a screen the game has reached by itself
    // (the game's `--capture-on-open`).
    void RequestScreenCaptureFromNow(const VoskString& path, float afterSeconds);

protected:
    // Notes whether the main settings file on disk is damaged (exists, but is
    // unreadable or no text) or missing; called when it is first opened.
    void CheckRootIniOnDisk();
    // Opens the main settings file at path instead of by the "root" kind's
    // rule; readOnly: it is read, never written back.
    void SetRootIniPath(const VoskString& path, bool readOnly);

    VoskString m_kAppName;
    VoskString m_kIniName;
    std::uint8_t m_ucStateFlag = 0;
    std::uint8_t m_ucSpare = 0;
    std::int32_t m_iFrameCounter = -1;
    std::uint32_t m_uiStartupState = VOSKAPP_STATE_CONSTRUCTED;
    CVoskRCPtr<CVoskNiFontMgr> m_spFontMgr;
    CVoskNiScreenBitmapCache m_kScreenBitmaps;
    CVoskRCPtr<CVoskNiGeometryCache> m_spGeometryCache;
    CVoskRCPtr<CVoskNiTextureCache> m_spTextureCache;
    CVoskNiRendererSetup m_kRendererSetup;
    CVoskRCPtr<CVoskIniFile> m_spRootIni;
    bool m_bRootIniChecked = false;
    bool m_bRootIniDamaged = false;
    bool m_bRootIniMissing = false;
    bool m_bRootIniReadOnly = false;
    VoskString m_kRootIniPath;
    VoskString m_kCapturePath;
    float m_fCaptureAfter = 0.0f;
    float m_fFirstFrameTime = -1.0f;
    bool m_bCaptureHeld = false;
    // A capture counted from its request, after which the game plays on.
    float m_fCaptureFrom = 0.0f;
    bool m_bCapturePlaysOn = false;
};
