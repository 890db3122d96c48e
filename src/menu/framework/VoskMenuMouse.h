// The menu mouse: a cursor drawn as a small 3D scene of its own, kept in a
// second level (the mouse level) that the menu level updates after its own
// objects and draws before them. The mouse node sets two axis nodes to the
// times of the mouse position (-1..1 as 0..1/30 s, the vertical inverted),
// plays cursor animations on a cursor node, and draws its scene through the
// scene's camera.
#pragma once

#include "app/scene/VoskNiCamera.h"
#include "level/VoskGameLevel.h"
#include "menu/framework/VoskMenuNode.h"

class CVoskMenuMouse;
class NiNode;

// The level the cursor scene's nodes become objects in: no physics world,
// no visibility manager, an empty scene holder and the "Mouse" type.
class CVoskMenuMouseLevel : public CVoskGameLevel {
public:
    CVoskMenuMouseLevel();
    ~CVoskMenuMouseLevel() override;

    // The mouse made in this level (weak); null before it is made or once it
    // has died.
    CVoskMenuMouse* GetMouse() const;
    void SetMouse(CVoskMenuMouse* mouse);

private:
    CVoskGameObjectWeak m_kMouse;
};

class CVoskMenuMouse : public CVoskMenuNode {
public:
    VoskMenuDeclareTypeRecord

    CVoskMenuMouse(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuMouse() override;

    // Axis nodes from the first mouse's position, then the cursor
    // animations, then the children.
    void Update(const CVoskGameFrameContext& context) override;
    // Pass 0 draws the scene through its current camera.
    void UpdatePass(const CVoskGameFrameContext& context, std::int32_t pass) override;
    void UnlinkAll() override;
    // "Cursor", "CursorNode", "XAxis", "YAxis" (missing keys added with
    // their defaults).
    void ReadProperties(CVoskIniSection* section) override;

    // Queues the move "<old>_TO_<new>" (hurried) and then the new cursor's
    // loop.
    void SetCursor(const VoskString& name);

    CVoskNiCameraList& GetCameras() { return m_kCameras; }
    const VoskString& GetCursorName() const { return m_sCursorName; }
    NiNode* GetCursorNode() const { return m_spCursorNode; }
    NiNode* GetXAxisNode() const { return m_spXAxis; }
    NiNode* GetYAxisNode() const { return m_spYAxis; }
    float GetX() const { return m_fX; }
    float GetY() const { return m_fY; }

private:
    // The node of that name in the mouse's scene subtree, when it is an
    // NiNode; null otherwise.
    NiNode* FindSceneNode(const VoskString& name) const;

    CVoskNiCameraList m_kCameras;
    VoskString m_sCursorName;
    NiPointer<NiNode> m_spCursorNode;
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    NiPointer<NiNode> m_spXAxis;
    NiPointer<NiNode> m_spYAxis;
};

class CVoskMenuMouseType : public CVoskMenuNodeType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVoskMenuMouseType(const VoskString& name = VoskString("Mouse"));
    ~CVoskMenuMouseType() override;

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel* level,
                                  CApplication* application) override;
};
