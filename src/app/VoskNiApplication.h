// The engine layer of the application object: its name and main settings file,
// data paths, fonts, geometry and texture caches, the renderer settings, the
// four start-up states and the split of a frame into update and two render
// passes. The main settings file is written back when the object goes.
#pragma once

#include "app/NiApplication.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CVoskIniFile;
class CVoskNiFontMgr;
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

// The renderer settings the application creates its renderer from.
struct CVoskNiRendererSettings {
    VoskString m_kVendor;        // empty: the default vendor
    std::uint32_t m_uiMode = 5;  // index into the resolution table (5: 640 x 480)
    std::uint32_t m_uiDepth = 1; // 0: 16 bits, 1: 32 bits
    bool m_bHardware = true;
    bool m_bFullscreen = true;
    bool m_bStencil = false;
    bool m_bSpare = false;
    std::uint32_t m_uiZDepth = 0xFFFFFFFFu; // 0: 16 bits, 1: deep, all ones: follow the colour depth
};

class CVoskNiApplication : public NiApplication {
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
    virtual void AdjustDefaultRendererSettings(CVoskNiRendererSettings& settings);
    virtual void SelectDefaultVendor();
    virtual void OnRendererReleasing();
    virtual void OnRendererCreated(NiRenderer* renderer);
    virtual void RenderPass(std::uint32_t pass);
    virtual void ResolvePath(VoskString& out, const VoskString& name, const char* kind);

    // The path of a name of a kind (through ResolvePath).
    void GetDataPath(VoskString& out, const VoskString& name, const char* kind);
    // The main settings file, opened by the path of kind "root".
    void GetRootIni(CVoskRCPtr<CVoskIniFile>& out);
    void GetRootIniPath(VoskString& out);
    // False when the main settings file on disk exists but could not be read as
    // a settings text: it is then never written back (the player's file stays).
    bool IsRootIniWritable() const { return !m_bRootIniDamaged; }
    // Writes the main settings file back (through a temporary file and a
    // rename); false when nothing was written.
    bool SaveRootIni();

    // Fills the default renderer settings (the display devices are listed once).
    void EnumerateDisplayVendors();
    // Creates the renderer from settings: 0 or 1 success, above 1 a failure.
    std::uint32_t CreateRendererFromSettings(const CVoskNiRendererSettings& settings);
    static void GetModeSize(std::uint32_t mode, std::uint32_t& width, std::uint32_t& height);

    const VoskString& GetAppName() const { return m_kAppName; }
    const VoskString& GetIniName() const { return m_kIniName; }
    std::int32_t GetFrameCounter() const { return m_iFrameCounter; }
    std::uint32_t GetStartupState() const { return m_uiStartupState; }
    std::uint8_t GetStateFlag() const { return m_ucStateFlag; }
    CVoskNiFontMgr* GetFontManager() const { return m_pkFontMgr; }
    CVoskNiGeometryCache* GetGeometryCache() const { return m_spGeometryCache.Get(); }
    CVoskNiTextureCache* GetTextureCache() const { return m_spTextureCache.Get(); }
    const CVoskNiRendererSettings& GetRendererSettings() const { return m_kSettings; }
    void SetRendererSettings(const CVoskNiRendererSettings& settings) { m_kSettings = settings; }
    const VoskString& GetLastRendererError() const { return m_kRendererError; }

protected:
    // Notes whether the main settings file on disk is damaged (exists, but is
    // unreadable or no text); called when it is first opened.
    void CheckRootIniOnDisk();

    VoskString m_kAppName;
    VoskString m_kIniName;
    std::uint8_t m_ucStateFlag = 0;
    std::uint8_t m_ucSpare = 0;
    std::int32_t m_iFrameCounter = -1;
    std::uint32_t m_uiStartupState = VOSKAPP_STATE_CONSTRUCTED;
    CVoskNiFontMgr* m_pkFontMgr = nullptr;
    CVoskRCPtr<CVoskNiGeometryCache> m_spGeometryCache;
    CVoskRCPtr<CVoskNiTextureCache> m_spTextureCache;
    VoskString m_kRendererError;
    CVoskNiRendererSettings m_kSettings;
    CVoskRCPtr<CVoskIniFile> m_spRootIni;
    bool m_bRootIniChecked = false;
    bool m_bRootIniDamaged = false;
    bool m_bRootIniSaved = false;
};
