// The start line, finish line and checkpoints of a track: invisible trigger
// volumes carrying a number and a function for the current play mode. A race
// car entering one is told (it counts its laps from it); the type keeps the
// list of its phantoms for the checkpoint count and the start chunk.
#pragma once

#include "engine/core/NiPoint3.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectPhantom.h"

#include <cstdint>

class CAppVehicleDetectionPhantomObject : public CVoskGameObjectPhantom {
public:
    CAppVehicleDetectionPhantomObject(const VoskString& name, CVoskGameObjectType* type, std::int32_t number,
                                      const VoskString& function);
    ~CAppVehicleDetectionPhantomObject() override;

    // A race car entering an active phantom is told its number and function;
    // anything else is ignored.
    void OnEnter(CPhysicalObject* object, void* controller) override;

    std::int32_t GetNumber() const { return m_iNumber; }
    // "Start", "Finish", "StartFinish", "CheckPoint"; "None" is inactive.
    const VoskString& GetFunction() const { return m_strFunction; }
    const NiPoint3& GetPosition() const { return m_kPosition; }
    void SetPosition(const NiPoint3& position) { m_kPosition = position; }

private:
    [[maybe_unused]] bool m_bFlag = false;
    std::int32_t m_iNumber;
    VoskString m_strFunction;
    NiPoint3 m_kPosition = NiPoint3(0.0f, 0.0f, 0.0f);
};

class CAppVehicleDetectionPhantomObjectType : public CVoskGameObjectPhantomType {
public:
    CAppVehicleDetectionPhantomObjectType();
    ~CAppVehicleDetectionPhantomObjectType() override;

    // Reads "id" and "function" of the play mode's section of the node's
    // text (0 and "None" without one), makes the phantom without graphics
    // and keeps it in the instance list.
    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CAppVehicleDetectionPhantomObjectType"; }

    // The node-text section of the phantoms' settings in the current play
    // mode; empty leaves every phantom inactive.
    void SetPlayModeSection(const VoskString& name) { m_strPlayModeSection = name; }
    const VoskString& GetPlayModeSection() const { return m_strPlayModeSection; }
    // The section of a play mode: "Race", "TimeTrial", "Duel", "VersusCop";
    // empty for any other.
    static VoskString SectionOfPlayMode(const char* playMode);

    // The phantoms made so far; an entry reads null once its phantom is gone.
    const CVoskArray<CVoskGameObjectWeak>& GetInstances() const { return m_aInstances; }
    std::uint32_t GetPhantomCount() const { return m_aInstances.GetSize(); }
    CAppVehicleDetectionPhantomObject* GetPhantom(std::uint32_t i) const;
    // The type registered in a level, or null.
    static CAppVehicleDetectionPhantomObjectType* FindIn(const CVoskGameLevel* level);

private:
    std::int32_t m_iCurrentNumber = 0;
    VoskString m_strCurrentFunction;
    bool m_bHasFunction = false;
    CVoskArray<CVoskGameObjectWeak> m_aInstances;
    VoskString m_strPlayModeSection = VoskString("TimeTrial");
};
