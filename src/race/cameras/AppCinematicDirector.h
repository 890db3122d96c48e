// The race's director of one human player's view: the shared properties
// (sky, sun corona, chunks, chase, bumper, crash and circling cameras, the
// heads-up display, the markers over the other cars) and the seven camera
// modes the race phases select by name, plus the 3D listener that follows
// the car.
#pragma once

#include "engine/core/NiColor.h"
#include "race/cameras/CameraFramework.h"

#include <memory>

class CAppCameraPropertyBumperCam;
class CAppCameraPropertyCrashCam;
class CAppCameraPropertyFollowVehicle;
class CAppCameraPropertyMarkers;
class CAppCameraPropertyOverlay;
class CAppCameraPropertyStaticPostRenderEffect;
class CAppPlayerVehicle;
class CVehicle;
class CGameRunSettings;
class CVoskCameraPropertyStaticSkyBox;
class CVoskCameraPropertyStaticSunCorona;
class CVoskCameraPropertyStaticVisibilityManager;
class CVoskGameClock;
class CVoskIniFile;
class CVoskIniSection;
class CVoskNiTextureCache;

// The mode names the game flow selects.
extern const char* const kCameraModeIntro;
extern const char* const kCameraModeLineUp;
extern const char* const kCameraModeCountdown;
extern const char* const kCameraModeRace;
extern const char* const kCameraModeFinish;
extern const char* const kCameraModeTotalLoss;
extern const char* const kCameraModeBumper;

class CAppCinematicDirectorType : public CVoskGameObjectCinematicDirectorType {
public:
    CAppCinematicDirectorType() : CVoskGameObjectCinematicDirectorType(VoskString("AppCinematicDirector")) {}
    const char* GetClassName() const override { return "CAppCinematicDirectorType"; }
};

class CAppCinematicDirector : public CVoskGameObjectCinematicDirector {
public:
    // The properties the modes share (owned by the modes that hold them).
    struct CameraSet {
        CVoskRCPtr<CVoskCameraPropertyStaticSkyBox> m_spSkyBox;
        CVoskRCPtr<CVoskCameraPropertyStaticSunCorona> m_spSunCorona;
        CVoskRCPtr<CVoskCameraPropertyStaticVisibilityManager> m_spVisibility;
        CVoskRCPtr<CAppCameraPropertyFollowVehicle> m_spFollow;
        CVoskRCPtr<CAppCameraPropertyOverlay> m_spOverlay;
        CVoskRCPtr<CAppCameraPropertyBumperCam> m_spBumper;
        CVoskRCPtr<CAppCameraPropertyCrashCam> m_spCrash;
        CVoskRCPtr<CAppCameraPropertyMarkers> m_spMarkers;
        CVoskRCPtr<CAppCameraPropertyStaticPostRenderEffect> m_spPostEffect;
        CVoskRCPtr<CVoskIniFile> m_spIni;
        CVoskGameObjectWeak m_kVehicle;
        VoskString m_sCarName;
        CVoskIniSection* m_pkCarSection = nullptr;
    };

    CAppCinematicDirector(const VoskString& name, CVoskGameObjectType* type);
    ~CAppCinematicDirector() override;

    // Before Setup: the track's settings for the sky colour, the game-run
    // settings (mute effects, modes; the data manager's when unset) and the
    // director's ini file (the data folder's "CinematicDirector.ini" when unset).
    void SetTrackSettings(const CVoskIniFile* trackIni, std::int32_t timeOfDay)
    {
        m_pkTrackIni = trackIni;
        m_iTimeOfDay = timeOfDay;
    }
    void SetRunSettings(CGameRunSettings* settings) { m_pkRunSettings = settings; }
    // The settings given, else the data manager's; null without either.
    CGameRunSettings* GetRunSettings() const;
    void SetIniFile(CVoskIniFile* ini);
    // Whether the "Countdown" and "Race" builds write the settings file back
    // with the defaults they added. Off in the game: it never writes into
    // its data set.
    void SetWriteBack(bool on) { m_bWriteBack = on; }

    // Binds the view to the car (its update parent), lays out its viewport
    // (layouts 1 and 2 are half screens), builds the properties and the seven
    // modes and selects "Race". The director must be in the car's level. The
    // race's clock (for the crash camera's slow motion) is held weakly: the
    // race's controller owns it and may go first.
    void Setup(CVehicle* vehicle, std::int32_t viewportLayout, CVoskNiCamera* camera,
               std::weak_ptr<CVoskGameClock> clock, CVoskNiTextureCache* textureCache, bool singleView);

    // The listener of this view at the car (position and velocity over the
    // scene scale) with the camera's turn; nothing once the car is gone.
    void UpdateListener(const CVoskGameFrameContext& frame) override;

    // The sky colour of the "Race" mode from the track's settings.
    static NiColor ReadSkyColor(const CVoskIniFile* trackIni, std::int32_t timeOfDay);

    const CameraSet* GetCameraSet() const { return m_pkCameraSet.get(); }
    CVehicle* GetVehicle() const;
    // The car as a player's car (race info, role); null for another car.
    CAppPlayerVehicle* GetPlayerVehicle() const;
    std::int32_t GetViewportLayout() const { return m_iViewportLayout; }
    CVoskIniFile* GetIniFile() const { return m_spIni.Get(); }

private:
    void BuildSharedProperties(CVehicle* car, const std::weak_ptr<CVoskGameClock>& clock, bool singleView,
                               CVoskNiTextureCache* textures);
    void BuildModes(CVehicle* car);
    void Register(CVoskCameraController* controller, bool selectable, bool save);
    bool IsMuteEffects() const;

    std::unique_ptr<CameraSet> m_pkCameraSet;
    CVoskGameObjectWeak m_kVehicle;
    std::int32_t m_iViewportLayout = 0;
    const CVoskIniFile* m_pkTrackIni = nullptr;
    std::int32_t m_iTimeOfDay = 0;
    CGameRunSettings* m_pkRunSettings = nullptr;
    CVoskRCPtr<CVoskIniFile> m_spIni;
    bool m_bWriteBack = false;
};
