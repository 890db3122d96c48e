// Corona objects: the game-object type registered as "Corona" turns a track
// node (often with one engine light as its only child) into a corona node
// placed where the light was, with the settings of its [CORONA] section or
// of the settings file that section names; the object switches the corona on
// and off by events. Vehicle lights reuse the creation with the replace flag.
#pragma once

#include "engine/core/NiRefObject.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectType.h"

class CVoskGameLevel;
class CVoskNiCorona;
class NiAVObject;
class NiLight;

class CVoskGameObjectCorona : public CVoskGameObject {
public:
    CVoskGameObjectCorona(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskGameObjectCorona() override;

    // "Collide" puts the corona out, "on", "off" and "toggle" switch it (any
    // letter case); then the base handling runs for every event.
    void HandleEvent(CVoskGameObject* sender, const VoskString& event) override;

    CVoskNiCorona* GetCorona() const { return m_spCorona; }
    void SetCorona(CVoskNiCorona* corona);

private:
    NiPointer<CVoskNiCorona> m_spCorona;
};

class CVoskGameObjectCoronaType : public CVoskGameObjectType {
public:
    CVoskGameObjectCoronaType();
    ~CVoskGameObjectCoronaType() override;

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CVoskGameObjectCoronaType"; }

    // The creation routine: with the replace flag a light-only node is
    // replaced by its corona; null when the node cannot hold a corona.
    CVoskGameObject* CreateCorona(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application, bool replace);
    // Applies the [CORONA] settings of the file (null or a file without the
    // section: every default) to the corona, taking over the light's
    // placement, colour and direction when there is one.
    static void ApplySettings(CVoskNiCorona* corona, const CVoskIniFile* settings, NiLight* light);
    // "ZBuffer" 1, "RayCast" 2 (any letter case), anything else 0.
    static std::int32_t ParseVisibilityTest(const VoskString& text);

    // The type registered as "Corona" (any letter case) in the level, or null.
    static CVoskGameObjectType* FindInLevel(const CVoskGameLevel* level);
};
