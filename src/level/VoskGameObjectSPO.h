// Scripted physics props. The start/end object ("SPOStartEnd") is driven by a
// motion controller between a start and an end pose on events, returning by
// itself after a reset time; the sim-wait object ("SPOSimWait") waits pinned
// until its first event releases it with a push.
#pragma once

#include "engine/core/NiPoint3.h"
#include "engine/core/NiQuaternion.h"
#include "level/VoskGameObjectWithPhysics.h"
#include "physics/PhysicalObject.h"

#include <cstdint>

class CVoskGameObjectSPOStartEnd : public CVoskGameObjectWithPhysics {
public:
    enum {
        TYPE_TRANSLATE = 0,
        TYPE_ROTATE = 1
    };
    enum {
        TARGET_START = 0,
        TARGET_END = 1
    };

    CVoskGameObjectSPOStartEnd(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskGameObjectSPOStartEnd() override;

    void Update(const CVoskGameFrameContext& context) override;
    void HandleEvent(CVoskGameObject* sender, const VoskString& event) override;

    // Reads section "SPOStartEnd" (missing keys are added with their defaults).
    void ReadSettings(CVoskIniFile* ini);
    // Start and end poses, the motion controller and the guiding constraint.
    void SetUp();
    void MoveTo(std::int32_t target);

    CPhysicalMotionTemplate m_kMotionTemplate;
    CPhysicalMotionController* m_pkMotion = nullptr;
    std::int32_t m_iType = TYPE_TRANSLATE;
    NiPoint3 m_kOffset = NiPoint3(0, 0, 0);
    float m_fResetTime = 0.0f;
    std::uint8_t m_ucRespawn = 0;
    NiPoint3 m_kStartPosition = NiPoint3(0, 0, 0);
    NiPoint3 m_kEndPosition = NiPoint3(0, 0, 0);
    NiQuaternion m_kStartOrientation = NiQuaternion(1, 0, 0, 0);
    NiQuaternion m_kEndOrientation = NiQuaternion(1, 0, 0, 0);
    std::int32_t m_iRequestedTarget = TARGET_START;
    std::int32_t m_iCurrentTarget = TARGET_END;
    float m_fMoveTime = 0.0f;
    std::uint8_t m_ucAutoReturn = 1;
};

class CVoskGameObjectSPOStartEndType : public CVoskGameObjectWithPhysicsType {
public:
    CVoskGameObjectSPOStartEndType() : CVoskGameObjectWithPhysicsType(VoskString("SPOStartEnd")) {}
    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CVoskGameObjectSPOStartEndType"; }
};

class CVoskGameObjectSPOSimWait : public CVoskGameObjectWithPhysics {
public:
    using CVoskGameObjectWithPhysics::CVoskGameObjectWithPhysics;

    void HandleEvent(CVoskGameObject* sender, const VoskString& event) override;
    void ReadSettings(CVoskIniFile* ini);
    // The push of the release: force, or force spread by forcedelta at random.
    float DrawMagnitude() const;

    float m_fForce = 0.0f;
    float m_fForceDelta = 0.0f;
    NiPoint3 m_kDirection = NiPoint3(0, 0, 0);
    std::uint8_t m_ucTriggered = 0;
};

class CVoskGameObjectSPOSimWaitType : public CVoskGameObjectWithPhysicsType {
public:
    CVoskGameObjectSPOSimWaitType() : CVoskGameObjectWithPhysicsType(VoskString("SPOSimWait")) {}
    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CVoskGameObjectSPOSimWaitType"; }
};
