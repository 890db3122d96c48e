// Sky box objects and their type (see VoskGameObjectSkyBox.h).
#include "effects/VoskGameObjectSkyBox.h"

#include "app/frame/AppDataPath.h"
#include "app/frame/Application.h"
#include "app/scene/VoskNiCamera.h"
#include "app/scene/VoskNiScene.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "effects/VoskGameObjectCorona.h"
#include "effects/VoskNiCorona.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiZBufferProperty.h"
#include "engine/texture/NiTextureServices.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskVfs.h"
#include "level/VoskGameLevel.h"
#include "level/VoskLevelLog.h"

#include <cmath>
#include <cstring>

namespace {

// Turns the degrees of the settings into radians: 90 becomes about 1.5708.
constexpr float kSkyBoxDegrees = 3.14159265358979f / 180.0f;

// Falls back to the current value and not to a fixed default, so a later read changes just what
// its section names.
float KeepFinite(const CVoskIniSection* section, const char* key, float current)
{
    const float value = CVoskIniSection::QueryFloat(section, key, current);
    return std::isfinite(value) ? value : current;
}

} // namespace

// --- Type.

CVoskGameObjectSkyBoxType::CVoskGameObjectSkyBoxType(const VoskString& fileName)
    : CVoskGameObjectType(VoskString("SkyBox")), m_sFileName(fileName)
{
}

// The type lets go of its corona and its scene here; a sky object that took the scene holds a
// pointer of its own.
CVoskGameObjectSkyBoxType::~CVoskGameObjectSkyBoxType()
{
    m_kSkyCorona.Reset();
    m_spScene.Release();
}

// Gives a sky without a scene; it draws nothing until TakeScene has been called for it.
CVoskGameObject* CVoskGameObjectSkyBoxType::NewObject(const VoskString& name)
{
    return new CVoskGameObjectSkyBox(name, this);
}

// The same three values are known under two sets of key names, and the flag picks the set. Values
// that the section leaves out stay as they are.
void CVoskGameObjectSkyBoxType::ReadSkyBoxSettings(const CVoskIniSection* section, bool prefixed)
{
    m_fHeight = KeepFinite(section, prefixed ? "SkyBoxHeight" : "Height", m_fHeight);
    m_fRotate = KeepFinite(section, prefixed ? "SkyBoxRotate" : "Rotate", m_fRotate);
    m_sFileName = CVoskIniSection::QueryString(section, prefixed ? "SkyBoxFileName" : "Filename",
                                               m_sFileName.GetChars());
}

void CVoskGameObjectSkyBoxType::ReadTrackSettings(const CVoskIniFile* trackIni, std::int32_t timeOfDay)
{
    if (!trackIni)
        return;
    // The suffix is one above the time of day: 1 reads "SkyBox2" and 3 reads "SkyBox4". Both 0 and
    // values outside 1 to 3, such as -1 or 4, read the plain "SkyBox".
    const VoskString section = timeOfDay >= 1 && timeOfDay <= 3
                                   ? VoskString::Format("SkyBox%d", timeOfDay + 1)
                                   : VoskString("SkyBox");
    ReadSkyBoxSettings(trackIni->FindSection(section.GetChars()), false);
}

bool CVoskGameObjectSkyBoxType::Register(CVoskGameLevel* level, const CVoskIniFile* trackIni,
                                         std::int32_t timeOfDay)
{
    if (!level)
        return false;
    // The settings are read before registration, so the level receives a type that already knows
    // its file name. The pointer belongs to the level whatever the result, and nothing may delete
    // it here.
    auto* type = new CVoskGameObjectSkyBoxType;
    type->ReadTrackSettings(trackIni, timeOfDay);
    // A refused type is kept and deleted by the level.
    return level->RegisterGameObjectType(type);
}

VoskString CVoskGameObjectSkyBoxType::CutToLastComponent(const VoskString& name)
{
    const char* text = name.GetChars();
    // Cuts after the last of each separator in turn, working on what is left: "sky\day/blue"
    // becomes "day/blue" and then "blue". A name that ends in a separator gives an empty string.
    for (char separator : {'\\', '/', ':'})
        if (const char* last = std::strrchr(text, separator))
            text = last + 1;
    return VoskString(text);
}

// Loads the scene that the sky objects share and sets it up for drawing. It has to run before
// Finalize and TakeScene, which both do nothing without a loaded scene.
void CVoskGameObjectSkyBoxType::Initialize(const CVoskGameFrameContext& context)
{
    m_spScene = new CVoskNiScene;
    // The new scene's cameras have not been handed out yet, so counting starts over.
    m_uiInstancesHandedOut = 0;
    const VoskString name = CutToLastComponent(m_sFileName);
    bool loaded = false;
    // An empty setting means no sky and stays silent. A setting such as "sky/" is cut down to
    // nothing and is reported.
    if (name.IsEmpty() || !VfsIsSafeRelative(name.GetChars())) {
        if (!m_sFileName.IsEmpty())
            VoskLevelLog("SkyBox: sky file name '%s' is no file name", m_sFileName.GetChars());
    } else {
        VoskString path;
        AppGetDataPath(path, name, "nif");
        VoskString error;
        // Applies to the textures of this one load. Push and pop have to stay paired, with no
        // return between them, or later loads would run with the sky's quality.
        PushTextureQuality(2);
        loaded = m_spScene->Load(path.GetChars(), error, true) && m_spScene->GetRoot();
        PopTextureQuality();
        if (!loaded)
            VoskLevelLog("SkyBox: sky file '%s' cannot be loaded: %s", path.GetChars(), error.GetChars());
    }
    if (!loaded) {
        // An invalid scene pointer is the sign for "no sky" that the other methods test, so a
        // half-loaded scene is not kept.
        m_spScene.Release();
        return;
    }
    NiNode* root = m_spScene->GetRoot();
    // The sky neither tests nor writes depth, so whatever is drawn after it covers it, however
    // near its geometry lies to the camera.
    auto* z = new NiZBufferProperty;
    z->SetZBufferTest(false);
    z->SetZBufferWrite(false);
    root->AttachProperty(z);
    // Hands the new property down to the geometry below the root, which would otherwise go on
    // drawing with its old state.
    root->UpdatePropertyState();
    CVoskNiApplication* application = context.m_pkApplication;
    MarkStaticTriGeometryTree(root, application ? application->GetRenderer() : nullptr);
}

// Turns marked nodes directly below the sky's root into corona objects of the level. The "Corona"
// type has to be registered by then; without it the sky simply has no coronas.
void CVoskGameObjectSkyBoxType::Finalize(const CVoskGameFrameContext& context)
{
    CVoskGameLevel* level = context.m_pkLevel ? context.m_pkLevel : GetLevel();
    NiNode* root = m_spScene.IsValid() ? m_spScene->GetRoot() : nullptr;
    if (!root || !level)
        return;
    CVoskGameObjectType* coronaType = CVoskGameObjectCoronaType::FindInLevel(level);
    if (!coronaType)
        return;
    // The count is read anew on each pass, because a corona with RemoveChildren takes its node's
    // place and so changes this very list.
    for (unsigned int i = 0; i < root->GetArrayCount(); ++i) {
        NiNode* child = NiDynamicCast<NiNode>(root->GetAt(i));
        if (!child)
            continue;
        const char* text = GetNodeUserTextPtr(child);
        if (!text)
            continue;
        // The node's user text is itself written like an ini file and is parsed from memory. It
        // also carries the [CORONA] section that the corona's settings come from.
        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("UserSettings"), VoskString(text)));
        const CVoskIniSection* general = ini->FindSection("GENERAL");
        if (!general)
            continue;
        // A [GENERAL] section without a Type is enough to make the node a corona; another type
        // name leaves the node alone.
        const VoskString typeName = CVoskIniSection::QueryString(general, "Type", "Corona");
        if (VoskCompareText(typeName.GetChars(), "Corona", 0) != 0)
            continue;
        // Creating the corona may take the node out of the root, which could drop its last
        // reference.
        NiPointer<NiNode> hold(child);
        CVoskGameObject* object = coronaType->Create(child, ini.Get(), level, context.m_pkApplication);
        if (!object)
            continue;
        // The sun's glare is drawn through the sky camera for the race
        // camera's viewport: its instance serves both.
        if (auto* corona = dynamic_cast<CVoskGameObjectCorona*>(object))
            if (CVoskNiCorona* node = corona->GetCorona())
                node->m_ucShare = 1;
        // With several coronas the last one made is remembered as the sky's, though all of them
        // are added to the level.
        m_kSkyCorona = object;
        level->AddGameObject(object);
    }
}

// Null when no corona was made or the remembered object is of another class, so callers have to
// test the result.
CVoskGameObjectCorona* CVoskGameObjectSkyBoxType::GetSkyCorona() const
{
    return dynamic_cast<CVoskGameObjectCorona*>(m_kSkyCorona.Get());
}

// Hands out the scene's cameras one after the other, each on a mount of its own, so that several
// sky objects can share one scene with separate views. Each call uses up a camera, and an empty
// result means that there is no scene or no usable camera.
CVoskRCPtr<CVoskNiCamera> CVoskGameObjectSkyBoxType::TakeSkyInstance()
{
    CVoskRCPtr<CVoskNiCamera> entry;
    NiNode* root = m_spScene.IsValid() ? m_spScene->GetRoot() : nullptr;
    if (!root)
        return entry;
    CVoskNiCameraList& cameras = m_spScene->GetCameras();
    const std::uint32_t fileCameras = cameras.GetCount();
    // With one camera in the file, the first call (0 of 1) gets that one and the second (1 of 1)
    // gets an added default camera.
    if (m_uiInstancesHandedOut >= fileCameras) {
        entry = m_spScene->AddDefaultCamera();
        // Placed where the file's first camera is; without one the default
        // camera keeps its own place.
        if (entry.IsValid() && entry->GetCamera() && fileCameras > 0 && cameras.GetAt(0)->GetCamera()) {
            entry->GetCamera()->SetTranslate(cameras.GetAt(0)->GetCamera()->GetTranslate());
            entry->GetCamera()->UpdateDownward(-1.0f, true);
        }
    } else {
        entry = cameras.GetAt(m_uiInstancesHandedOut);
    }
    // Counted even if the entry turns out to have no camera, so the next call moves on and does
    // not meet the same entry again.
    ++m_uiInstancesHandedOut;
    NiCamera* camera = entry.IsValid() ? entry->GetCamera() : nullptr;
    if (!camera)
        return CVoskRCPtr<CVoskNiCamera>();

    // Taking the camera from its parent may drop the last reference in the tree, so it is held
    // until the mount has it.
    NiPointer<NiCamera> hold(camera);
    camera->UpdateDownward(-1.0f, true);
    if (NiNode* parent = camera->GetParent())
        parent->DetachChild(camera);
    // Height and turn from the settings sit on the mount and not on the camera. SetSkyRotation can
    // therefore overwrite the camera's rotation every frame without losing them.
    auto* mount = new NiNode;
    mount->SetTranslate(NiPoint3(0.0f, 0.0f, m_fHeight));
    NiMatrix3 turn;
    turn.SetRotationZ(m_fRotate * kSkyBoxDegrees);
    mount->SetRotate(turn);
    mount->AttachChild(camera);
    root->AttachChild(mount);
    mount->UpdateDownward(-1.0f, true);
    // The camera draws from the root that it now hangs below; the destructor of the sky object
    // undoes this link.
    camera->SetScene(root);
    return entry;
}

// --- Object.

CVoskGameObjectSkyBox::CVoskGameObjectSkyBox(const VoskString& name, CVoskGameObjectType* type)
    : CVoskGameObject(name, type)
{
}

// Camera and root refer to each other, the root through the mount and the camera through its
// scene. That link is cut first, while the camera can still be reached, and then the pointers are
// dropped.
CVoskGameObjectSkyBox::~CVoskGameObjectSkyBox()
{
    if (m_spCamera.IsValid() && m_spCamera->GetCamera())
        m_spCamera->GetCamera()->SetScene(nullptr);
    m_spScene.Release();
    m_spCamera.Release();
}

// Needs the "SkyBox" type in the level and gives null without it. If the type has no loaded sky,
// an object is still made and added, but its passes draw nothing.
CVoskGameObjectSkyBox* CVoskGameObjectSkyBox::Create(const CVoskGameFrameContext& context)
{
    CVoskGameLevel* level = context.m_pkLevel;
    auto* type =
        dynamic_cast<CVoskGameObjectSkyBoxType*>(level ? level->FindType(VoskString("SkyBox")) : nullptr);
    if (!type)
        return nullptr;
    auto* sky = new CVoskGameObjectSkyBox(VoskString::Format("Skybox%u", type->GetInstanceCount()), type);
    sky->SetPassEnabled(true);
    sky->TakeScene(type);
    level->AddGameObject(sky);
    return sky;
}

// Meant to be called once per object, since each call takes another camera from the type.
void CVoskGameObjectSkyBox::TakeScene(CVoskGameObjectSkyBoxType* type)
{
    if (!type || !type->GetSkyScene())
        return;
    m_spScene = type->GetSkyScene();
    m_spCamera = type->TakeSkyInstance();
}

bool CVoskGameObjectSkyBox::PrepareCamera(const CVoskGameFrameContext& context)
{
    NiCamera* camera = m_spCamera.IsValid() ? m_spCamera->GetCamera() : nullptr;
    if (!camera)
        return false;
    // The renderer is fetched at the first draw, when the application is at hand, and kept from
    // then on.
    if (!camera->GetRenderer() && context.m_pkApplication)
        camera->SetRenderer(context.m_pkApplication->GetRenderer());
    return camera->GetRenderer() != nullptr;
}

// Draws the sky without its sun corona, in pass 0 alone. The corona is hidden before the scene is
// rendered; RenderSunCorona shows it by itself.
void CVoskGameObjectSkyBox::UpdatePass(const CVoskGameFrameContext& context, std::int32_t pass)
{
    CVoskGameObject::UpdatePass(context, pass);
    if (pass != 0 || !PrepareCamera(context))
        return;
    auto* type = dynamic_cast<CVoskGameObjectSkyBoxType*>(GetType());
    if (CVoskGameObjectCorona* corona = type ? type->GetSkyCorona() : nullptr)
        if (CVoskNiCorona* node = corona->GetCorona())
            node->SetAppCulled(true);
    m_spCamera->GetCamera()->RenderScene();
}

// The reverse of UpdatePass: hides every child of the root, uncovers the path to the corona,
// renders, and shows the children again. Without a corona or a scene it leaves before touching a
// flag.
void CVoskGameObjectSkyBox::RenderSunCorona(const CVoskGameFrameContext& context, std::int32_t pass)
{
    if (pass != 0 || !PrepareCamera(context))
        return;
    auto* type = dynamic_cast<CVoskGameObjectSkyBoxType*>(GetType());
    CVoskGameObjectCorona* corona = type ? type->GetSkyCorona() : nullptr;
    CVoskNiCorona* node = corona ? corona->GetCorona() : nullptr;
    NiNode* root = m_spScene.IsValid() ? m_spScene->GetRoot() : nullptr;
    if (!node || !root)
        return;
    for (unsigned int i = 0; i < root->GetArrayCount(); ++i)
        if (NiAVObject* child = root->GetAt(i))
            child->SetAppCulled(true);
    // A hidden parent hides all below it, so the corona and each node above it, up to the root,
    // have to be shown.
    for (NiAVObject* object = node; object; object = object->GetParent())
        object->SetAppCulled(false);
    node->m_ucShare = 1;
    m_spCamera->GetCamera()->RenderScene();
    // All children of the root end up visible, whatever their flags were before; the next
    // UpdatePass hides the corona again before it draws.
    for (unsigned int i = 0; i < root->GetArrayCount(); ++i)
        if (NiAVObject* child = root->GetAt(i))
            child->SetAppCulled(false);
}

// Sets the camera's rotation relative to its mount, so the turn from the track's settings still
// applies on top.
void CVoskGameObjectSkyBox::SetSkyRotation(const NiMatrix3& rotation)
{
    NiCamera* camera = m_spCamera.IsValid() ? m_spCamera->GetCamera() : nullptr;
    if (!camera)
        return;
    camera->SetRotate(rotation);
    camera->UpdateDownward(-1.0f, true);
}

// Replaces the whole viewport of this object's own camera; other sky objects on the same scene
// keep theirs.
void CVoskGameObjectSkyBox::SetSkyViewport(float left, float right, float top, float bottom)
{
    if (NiCamera* camera = m_spCamera.IsValid() ? m_spCamera->GetCamera() : nullptr) {
        NiRect<float> port;
        port.m_left = left;
        port.m_right = right;
        port.m_top = top;
        port.m_bottom = bottom;
        camera->SetViewPort(port);
    }
}

// After a null renderer, the next PrepareCamera takes the application's one again.
void CVoskGameObjectSkyBox::SetSkyRenderer(NiRenderer* renderer)
{
    if (NiCamera* camera = m_spCamera.IsValid() ? m_spCamera->GetCamera() : nullptr)
        camera->SetRenderer(renderer);
}
