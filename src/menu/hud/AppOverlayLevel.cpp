// The heads-up display's level (see AppOverlayLevel.h).
#include "menu/hud/AppOverlayLevel.h"

#include "app/frame/AppDataPath.h"
#include "app/frame/NiApplication.h"
#include "engine/render/NiAccumulator.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiRenderer.h"
#include "level/VoskGameObjectDummy.h"
#include "menu/framework/text/VoskMenuText.h"
#include "menu/hud/OverlayElement.h"
#include "vehicle/core/Vehicle.h"

namespace {

// Gives the race an overlay level that owns one indicators controller and passes the race's calls
// on to it. CreateIndicators has to come first, as it registers the node types and makes the
// controller. LoadOverlay then reads the scene, and returns false while there is no controller.
// Calls for groups, viewport and countdown are ignored until the controller exists. In a frame,
// Update runs the level's objects and then the controller, and UpdatePasses draws the overlay in
// pass 0.
CAppOverlayLevelBase* MakeOverlayLevel() { return new CAppOverlayLevel; }

// The renderer's accumulator is taken off for a scope and put back after.
class CAccumulatorOff {
public:
    // The counted reference is taken before the renderer lets go, so the accumulator stays alive
    // until the destructor puts it back. A null renderer makes the whole scope do nothing.
    explicit CAccumulatorOff(NiRenderer* renderer)
        : m_pkRenderer(renderer), m_spAccumulator(renderer ? renderer->GetAccumulator() : nullptr)
    {
        if (m_pkRenderer)
            m_pkRenderer->SetAccumulator(nullptr);
    }
    ~CAccumulatorOff()
    {
        if (m_pkRenderer)
            m_pkRenderer->SetAccumulator(m_spAccumulator);
    }
    // A copy would put the accumulator back when it ends, while the first scope still needs it
    // off.
    CAccumulatorOff(const CAccumulatorOff&) = delete;
    CAccumulatorOff& operator=(const CAccumulatorOff&) = delete;

private:
    NiRenderer* m_pkRenderer;
    NiPointer<NiAccumulator> m_spAccumulator;
};

} // namespace

void AppRegisterOverlayLevel() { CAppOverlayLevelBase::SetMaker(&MakeOverlayLevel); }

CAppOverlayLevel::CAppOverlayLevel() = default;

CAppOverlayLevel::~CAppOverlayLevel() = default;

// CreateIndicators takes the presence of OverlayElementAnimable as proof that all of these are
// registered, so an override has to register that type too.
void CAppOverlayLevel::RegisterOverlayTypes()
{
    RegisterGameObjectType(new CVGOOverlayElementAnimableType);
    RegisterGameObjectType(new CVGOOverlayElementAnimableTextType);
    RegisterGameObjectType(new CVoskMenuTextType);
    RegisterGameObjectType(new CVoskGameObjectLocatorType);
}

void CAppOverlayLevel::CreateIndicators(CVoskIniFile* settings, CVehicle* vehicle)
{
    // A second controller finds the types in place.
    if (!FindType(VoskString("OverlayElementAnimable")))
        RegisterOverlayTypes();
    // Replaces any earlier controller. The new one has no camera until LoadOverlay is called, so
    // nothing is drawn before that.
    m_spController = new CAppOverlayControllerIndicators(this);
    m_spController->SetSource(settings, vehicle);
}

bool CAppOverlayLevel::LoadOverlay(const VoskString& fileName)
{
    if (m_spController.IsNull())
        return false;
    VoskString path;
    AppGetDataPath(path, fileName, "Nif");
    const bool loaded = m_spController->Load(path);
    // Set after Load because the camera comes out of the scene; when the load gave no camera this
    // does nothing.
    SetViewport(NiRect<float>{0.0f, 1.0f, 1.0f, 0.0f});
    return loaded;
}

void CAppOverlayLevel::SetViewport(const NiRect<float>& port)
{
    if (NiCamera* camera = m_spController.IsValid() ? m_spController->GetCamera() : nullptr)
        camera->SetViewPort(port);
}

void CAppOverlayLevel::ShowGroup(Group group, bool shown)
{
    CAppOverlayControllerIndicators* c = m_spController.Get();
    if (!c)
        return;
    switch (group) {
    case GROUP_LAP:
        c->ShowLapGroup(shown);
        break;
    case GROUP_POSITION:
        c->ShowPositionGroup(shown);
        break;
    case GROUP_MONEY:
        c->ShowMoneyGroup(shown);
        break;
    case GROUP_COUNTDOWN:
        c->ShowCountDown(shown);
        break;
    case GROUP_DAMAGE:
        c->ShowDamageGroup(shown);
        break;
    case GROUP_NITRO:
        c->ShowNitroGroup(shown);
        break;
    case GROUP_TIME:
        c->ShowTimeGroup(shown);
        break;
    case GROUP_TIME_LEFT:
        c->ShowTimeLeftGroup(shown);
        break;
    case GROUP_COUNT:
        break;
    }
}

void CAppOverlayLevel::SetCountDownPosition(float position)
{
    if (m_spController.IsValid())
        m_spController->SetCountDownPosition(position);
}

void CAppOverlayLevel::Update(const CVoskGameFrameContext& context)
{
    CVoskGameLevel::Update(context);
    if (m_spController.IsValid())
        m_spController->Update(context);
}

void CAppOverlayLevel::UpdatePasses(const CVoskGameFrameContext& context, std::int32_t pass)
{
    NiCamera* camera = m_spController.IsValid() ? m_spController->GetCamera() : nullptr;
    // Lives to the end of the function, so the level's own passes below also run without the
    // accumulator. Without a camera the renderer is left as it is.
    CAccumulatorOff scope(camera ? camera->GetRenderer() : nullptr);
    // Limited to pass 0 so that further passes neither draw the overlay again nor clear the depth
    // buffer again.
    if (pass == 0 && m_spController.IsValid())
        m_spController->Render(true);
    CVoskGameLevel::UpdatePasses(context, pass);
}
