// A race car: a vehicle that keeps its own race bookkeeping, fed by the
// detection lines it drives through, and its type registered as
// "PlayerVehicle".
#pragma once

#include "vehicle/core/Vehicle.h"
#include "vehicle/player/AppPlayerVehicleInfo.h"

class CAppPlayerVehicle : public CVehicle {
public:
    CAppPlayerVehicle(const VoskString& name, CVoskGameObjectType* type);
    ~CAppPlayerVehicle() override;

    CAppPlayerVehicle* AsPlayerVehicle() override { return this; }
    const CAppPlayerVehicle* AsPlayerVehicle() const override { return this; }

    // The race info (when enabled) with the line entered since the last
    // frame, then the vehicle's own update.
    void Update(const CVoskGameFrameContext& context) override;
    bool HasFinished() const override { return m_kRaceInfo.m_bFinished; }
    // The race cars' handler, with the chase's attack bonus.
    CVehicleCollisionHandler* CreateCollisionHandler() override;

    // A detection line this car entered; handled at the next update.
    void NotifyPhantom(std::int32_t number, const VoskString& function);
    CAppPlayerVehicleInfo& GetRaceInfo() { return m_kRaceInfo; }
    const CAppPlayerVehicleInfo& GetRaceInfo() const { return m_kRaceInfo; }
    // Cleared for cop cars: their info is never updated.
    void SetInfoUpdateEnabled(bool on) { m_bInfoUpdateEnabled = on; }
    bool IsInfoUpdateEnabled() const { return m_bInfoUpdateEnabled; }
    bool IsPhantomPending() const { return m_bPhantomPending; }

private:
    bool m_bPhantomPending = false;
    std::int32_t m_iPhantomNumber = 0;
    VoskString m_strPhantomFunction;
    CAppPlayerVehicleInfo m_kRaceInfo;
    bool m_bInfoUpdateEnabled = true;
};

class CAppPlayerVehicleType : public CVehicleType {
public:
    CAppPlayerVehicleType();
    ~CAppPlayerVehicleType() override;

    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CAppPlayerVehicleType"; }

    // A race car of that name through the level's "PlayerVehicle" type; null
    // when the type is not registered or the car cannot be built.
    static CAppPlayerVehicle* CreateFromName(CCreateArgs& args, const CVoskGameFrameContext& context);
};
