// Menu mouse (see VoskMenuMouse.h).
#include "menu/framework/VoskMenuMouse.h"

#include "app/frame/Application.h"
#include "app/input/AppActionHandler.h"
#include "app/input/VoskInputDevice.h"
#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "app/scene/VoskNiScene.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"

// Draws the cursor from a small scene and poses it by the mouse position. CreateObject ties a
// mouse object to its scene node, loads the animations, reads the properties that name the cursor
// and axis nodes, and collects the cameras. After that each Update turns the device position into
// times for the axis nodes and advances the cursor animations, and UpdatePass renders through the
// current camera. Cameras and scene hold each other, so they must be parted before the mouse is
// let go.
VoskMenuImplementTypeRecord(CVoskMenuMouse, CVoskMenuNode);
VoskMenuImplementTypeRecord(CVoskMenuMouseType, CVoskMenuNodeType);

namespace {

// A position of -1..1 as the time of an axis node: 0 to 1/30 s (frames 0
// and 1 hold the cursor's extreme places).
float AxisTime(float value) { return (value + 1.0f) / 60.0f; }

} // namespace

// --- Mouse level.

CVoskMenuMouseLevel::CVoskMenuMouseLevel() : CVoskGameLevel(false, nullptr)
{
    CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
    SetScene(scene.Get());
    RegisterGameObjectType(new CVoskMenuMouseType);
}

CVoskMenuMouseLevel::~CVoskMenuMouseLevel()
{
    SetScene(nullptr);
    m_kMouse.Reset();
}

// The cast relies on SetMouse, which accepts nothing but a CVoskMenuMouse.
CVoskMenuMouse* CVoskMenuMouseLevel::GetMouse() const { return static_cast<CVoskMenuMouse*>(m_kMouse.Get()); }

void CVoskMenuMouseLevel::SetMouse(CVoskMenuMouse* mouse) { m_kMouse = mouse; }

// --- Mouse.

CVoskMenuMouse::CVoskMenuMouse(const VoskString& name, CVoskGameObjectType* type) : CVoskMenuNode(name, type)
{
}

CVoskMenuMouse::~CVoskMenuMouse()
{
    // The cameras hold the scene they draw, which holds them: the cycle is
    // broken here if UnlinkAll has not run.
    for (std::uint32_t i = 0; i < m_kCameras.GetCount(); ++i)
        if (NiCamera* camera = m_kCameras.GetAt(i) ? m_kCameras.GetAt(i)->GetCamera() : nullptr)
            camera->SetScene(nullptr);
    m_kCameras.Clear();
}

NiNode* CVoskMenuMouse::FindSceneNode(const VoskString& name) const
{
    NiAVObject* scene = GetSceneNode();
    return scene ? NiDynamicCast<NiNode>(scene->FindByName(name.GetChars())) : nullptr;
}

void CVoskMenuMouse::ReadProperties(CVoskIniSection* section)
{
    if (!section)
        return;
    auto text = [section](const char* key, const char* fallback) {
        const CVoskIniEntry* entry = section->GetEntry(key, fallback);
        return entry ? entry->GetValue() : VoskString(fallback);
    };
    SetCursor(text("Cursor", "Default"));
    // The fallback "none" is looked up like any other name and gives null when the scene has no
    // such node.
    m_spCursorNode = FindSceneNode(text("CursorNode", "none"));
    // Points the animation manager at the cursor node; if there is none, the manager keeps the
    // node it has.
    if (m_spCursorNode)
        if (CVoskMenuAnimationManager* manager = GetAnimationManager())
            manager->SetNode(m_spCursorNode);
    m_spXAxis = FindSceneNode(text("XAxis", "none"));
    m_spYAxis = FindSceneNode(text("YAxis", "none"));
}

// Going from "Default" to "Hand" queues "Default_TO_Hand" and then "Hand". The first call has no
// old name yet and queues "_TO_Default" for "Default".
void CVoskMenuMouse::SetCursor(const VoskString& name)
{
    CVoskMenuAnimationManager* manager = GetAnimationManager();
    if (manager)
        manager->Queue(
            new CVoskMenuAnimationNameRef(m_sCursorName + kMenuTransitionJoin + name, false, false, true));
    // Must follow the move above, which needs the old name. It is stored even without a manager,
    // so GetCursorName stays right.
    m_sCursorName = name;
    if (manager)
        manager->Queue(new CVoskMenuAnimationNameRef(name, true, true, false));
}

void CVoskMenuMouse::Update(const CVoskGameFrameContext& context)
{
    // Without an input manager or a mouse device the position stays at the centre, which is time
    // 1/60 s on both axes.
    m_fX = 0.0f;
    m_fY = 0.0f;
    if (CVoskInputManager* input = GetInputManager()) {
        if (CVoskInputDevice* device = input->GetDevice(VOSK_DEVICE_MOUSE, 0)) {
            // The device's position over half its range, -1..1, Y up.
            m_fX = device->GetControlValue(MOUSE_X_POS);
            m_fY = device->GetControlValue(MOUSE_Y_POS);
        }
    }
    // The right edge, 1, gives (1 + 1) / 60 = 1/30 s, and the left edge, -1, gives 0.
    if (m_spXAxis)
        m_spXAxis->Update(AxisTime(m_fX), true);
    // The sign is turned because Y points up: the top, 1, becomes time 0 and the bottom 1/30 s.
    if (m_spYAxis)
        m_spYAxis->Update(AxisTime(-m_fY), true);
    // Advancing the animations may destroy this mouse. The weak handle tells so afterwards, and
    // the base Update is then skipped because it would use a dead object.
    CVoskGameObjectWeak self(this);
    if (CVoskRCPtr<CVoskMenuAnimationManager> manager(GetAnimationManager()); manager.IsValid()) {
        manager->Update(context);
        if (!self.Get())
            return;
    }
    CVoskMenuNode::Update(context);
}

void CVoskMenuMouse::UpdatePass(const CVoskGameFrameContext&, std::int32_t pass)
{
    // The scene is drawn once per frame of passes, in pass 0; without a current camera nothing is
    // drawn.
    if (pass != 0)
        return;
    if (CVoskNiCamera* camera = m_kCameras.GetCurrent())
        if (NiCamera* engineCamera = camera->GetCamera())
            engineCamera->RenderScene();
}

void CVoskMenuMouse::UnlinkAll()
{
    // The node references and cameras go before the base class unlinks. The camera list is left
    // empty, so the same loop in the destructor finds nothing more to do.
    m_spCursorNode = nullptr;
    m_spXAxis = nullptr;
    m_spYAxis = nullptr;
    for (std::uint32_t i = 0; i < m_kCameras.GetCount(); ++i)
        if (NiCamera* camera = m_kCameras.GetAt(i) ? m_kCameras.GetAt(i)->GetCamera() : nullptr)
            camera->SetScene(nullptr);
    m_kCameras.Clear();
    CVoskMenuNode::UnlinkAll();
}

// --- Type.

CVoskMenuMouseType::CVoskMenuMouseType(const VoskString& name) : CVoskMenuNodeType(name) {}

CVoskMenuMouseType::~CVoskMenuMouseType() = default;

CVoskGameObject* CVoskMenuMouseType::CreateObject(NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel* level,
                                                  CApplication* application)
{
    NiPointer<NiAVObject> hold(node);
    VoskString name = ini ? ini->GetString("General", "Name", "") : VoskString();
    // Without a name in the ini text the type's instance count makes one, such as "Mouse2" for a
    // count of 2.
    if (name.GetLength() == 0)
        name = VoskString::Format("Mouse%u", GetInstanceCount());
    auto* mouse = new CVoskMenuMouse(name, this);
    if (level)
        level->AddGameObject(mouse);
    // Must come before ReadProperties, whose node look-ups search below this scene node and would
    // give null without it.
    mouse->SetNode(node, mouse->GetVizType());
    mouse->LoadAnimations(ini);
    CVoskRCPtr<CVoskIniFile> slot(ini);
    mouse->ReadProperties(mouse->GetIniSection(slot, "Properties"));
    mouse->SetPassEnabled(true);
    // A node that is not an NiNode gets no cameras, and UpdatePass then draws nothing.
    if (auto* scene = NiDynamicCast<NiNode>(node))
        mouse->GetCameras().Collect(scene, application ? application->GetRenderer() : nullptr, false);
    if (CVoskMenuAnimationManager* manager = mouse->GetAnimationManager())
        manager->Queue(new CVoskMenuAnimationNameRef(VoskString("Default"), true, true, false));
    // In another kind of level, or in none, the cast gives null and the mouse is simply not
    // recorded.
    if (auto* mouseLevel = dynamic_cast<CVoskMenuMouseLevel*>(level))
        mouseLevel->SetMouse(mouse);
    return mouse;
}
