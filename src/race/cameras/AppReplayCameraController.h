// The finish view's television-style replay: track-side cameras from the
// track ini's "ReplayCam<waypoint>" sections, each used while the car's
// current waypoint lies strictly within its range of the camera's waypoint;
// the camera's type property takes the place of the view's follow camera.
#pragma once

#include "engine/core/NiPoint3.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskIntPair.h"
#include "race/cameras/CameraFramework.h"

#include <cstdint>

class CPhysicalWorldManager;
class CVoskIniFile;
class CVoskWaypointSystem;

// "Default" 0, "Static View" 1, "Static Zoom" 2, "Dynamic View" 3, "Dynamic Rail" 4.
class CReplayCameraTypesPairList : public CVoskIntPairList {
public:
    CReplayCameraTypesPairList();
};

class CAppReplayCameraController : public CVoskCameraController {
public:
    enum EType : std::int32_t {
        TYPE_DEFAULT = 0,
        TYPE_STATIC_VIEW = 1,
        TYPE_STATIC_ZOOM = 2,
        TYPE_DYNAMIC_VIEW = 3,
        TYPE_DYNAMIC_RAIL = 4,
        TYPE_COUNT = 5
    };
    struct SReplayCamera {
        std::int32_t m_iWaypoint = 0;
        std::int32_t m_iRange = 10;
        float m_fFactor = 10.0f;
        NiPoint3 m_kPosition = NiPoint3(0, 0, 0);
        bool m_bDisableClipping = false;
        std::int32_t m_iType = TYPE_DEFAULT;
    };

    CAppReplayCameraController(const VoskString& name, CVoskGameObject* vehicle);
    ~CAppReplayCameraController() override;

    // Before FinishSetup: the director's settings file (for "DynamicReplayCam")
    // and the track's settings file (the cameras); either may be null.
    void SetSettingsFiles(CVoskIniFile* directorIni, const CVoskIniFile* trackIni)
    {
        m_pkDirectorIni = directorIni;
        m_pkTrackIni = trackIni;
    }

    // Puts the record's type property in the place of the follow camera.
    virtual void ShowReplayCamera(const SReplayCamera& camera);
    // Puts the view's own follow camera back.
    virtual void ShowDefaultCamera();

    // The cameras of the track ini over the level's waypoints (emptied
    // first); a physics world pulls the computed positions in.
    void ReadReplayCameras(const CVoskIniFile* trackIni, const CVoskWaypointSystem* waypoints,
                           const CPhysicalWorldManager* world);
    // The first camera whose range holds the waypoint number; -1 for none.
    std::int32_t FindCamera(std::int32_t waypoint) const;
    // The car at the waypoint number (kNoWaypoint: the car has none): the
    // camera of its range, or the follow camera, put in place on a change.
    static constexpr std::int32_t kNoWaypoint = INT32_MIN;
    void ShowCameraAt(std::int32_t waypoint);

    std::uint32_t GetCameraCount() const { return m_aCameras.GetSize(); }
    const SReplayCamera& GetCamera(std::uint32_t i) const { return m_aCameras[i]; }
    std::int32_t GetCurrentCamera() const { return m_iCurrentCamera; }
    CVoskCameraProperty* GetTypeProperty(std::int32_t type) const;
    CVoskGameObject* GetVehicle() const { return m_kVehicle.Get(); }

    // The position of a camera placed from its waypoint: the waypoint's
    // heading frame times the vector (normalised) times the distance, turned
    // about Z by the angle (radians, brought into 0..360 first).
    static NiPoint3 PlaceFromWaypoint(const NiPoint3& waypoint, const NiPoint3& next, const NiPoint3& vector,
                                      float distance, float angle);
    // The angle brought into 0..360 by whole turns of 360; 0 when not finite.
    static float WrapAngle(float angle);
    // The position pulled towards the waypoint: the hit of a ray of 10 game
    // units from it towards the waypoint, or the position unchanged.
    static NiPoint3 PullIn(const CPhysicalWorldManager* world, const NiPoint3& position,
                           const NiPoint3& waypoint);

protected:
    void OnSetupFinished() override;
    void OnUpdate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;

private:
    CVoskGameObjectWeak m_kVehicle;
    CVoskArray<SReplayCamera> m_aCameras;
    CVoskRCPtr<CVoskCameraProperty> m_aspTypes[TYPE_COUNT];
    std::int32_t m_iCurrentCamera = -1;
    CVoskIniFile* m_pkDirectorIni = nullptr;
    const CVoskIniFile* m_pkTrackIni = nullptr;
};
