// Skid-mark control and hull effect (see VehicleEffect.h).
#include "vehicle/core/VehicleEffect.h"

#include "app/frame/AppDataPath.h"
#include "app/frame/Application.h"
#include "app/scene/VoskNiTextureCache.h"
#include "foundation/VoskIniFile.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameLevel.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/graphics/GraphicalVehicle.h"
#include "vehicle/physics/PhysicalVehicle.h"
#include "vehicle/physics/WheelInfo.h"

#include <cmath>
#include <vector>

namespace {

// -2: not read yet.
std::int32_t s_iHullType = -2;

} // namespace

// ------------------------------------------------------------------ one wheel

CVoskGameObjectSkidMarkType* WheelSkidState::GetMarkType(CVoskGameLevel* level)
{
    // An empty cache is searched again even in the same level, so a type that turns up later is
    // still found.
    if (level != m_pkLevel || m_kMarkType.IsNull()) {
        // The type of another level never serves this one.
        m_kMarkType = CVoskGameObjectSkidMarkType::FindIn(level);
        m_pkLevel = level;
    }
    return static_cast<CVoskGameObjectSkidMarkType*>(m_kMarkType.Get());
}

// Checks the stored handle before each use and lets go of a mark that no longer belongs to this
// wheel, so callers need only test for null.
CVoskGameObjectSkidMark* WheelSkidState::GetLiveMark()
{
    auto* mark = static_cast<CVoskGameObjectSkidMark*>(m_kMark.Get());
    if (!mark)
        return nullptr;
    // A mark that ended by itself, was freed or went to another wheel is no
    // longer this wheel's.
    if (mark->IsReleased() || mark->IsFading() || mark->GetUse() != m_uiMarkUse) {
        m_kMark.Reset();
        return nullptr;
    }
    return mark;
}

// Goes through GetLiveMark so that a mark already passed on to another wheel is not ended from
// here; in that case only the handle and the timer are cleared.
void WheelSkidState::FinishMark()
{
    if (CVoskGameObjectSkidMark* mark = GetLiveMark())
        mark->Finish(m_kSurface.m_fFadeDuration);
    m_kMark.Reset();
    m_fTimer = 0.0f;
}

void WheelSkidState::Step(bool wish, CWheelInfo* wheel, float tyreWidth, float tyreRadius,
                          const CVoskGameFrameContext& args)
{
    // Without a mark type or a wheel the step changes nothing: the timer and the held mark stay as
    // they are.
    CVoskGameObjectSkidMarkType* type = GetMarkType(args.m_pkLevel);
    if (!type || !wheel)
        return;
    const bool offGround = !wheel->IsOnGround();
    if (offGround && !m_kSurface.m_ucMarksOffGround)
        wish = false;
    CVoskGameObjectSkidMark* mark = GetLiveMark();

    if (wish && mark) {
        // A full mark ends; the next starts after another 0.1 s of skidding.
        if (!mark->AddPoint(wheel, args.m_fTime))
            FinishMark();
        return;
    }
    // The timer must reach kStartAfter before a mark begins. From zero with frames of 0.04 s it
    // reads 0.04, 0.08 and 0.12, so the third skidding frame starts the mark.
    if (wish) {
        m_fTimer += args.m_fDelta;
        if (m_fTimer < kStartAfter)
            return;
        // Cleared before the mark is requested: if none is obtained, the wheel waits another 0.1 s
        // before asking again, and if one is, the same timer starts at zero for the end delay.
        m_fTimer = 0.0f;
        mark = type->ObtainSkidMark(wheel->GetPosition(), args, m_kSurface);
        if (!mark)
            return;
        mark->SetWidth(tyreWidth);
        mark->SetRadius(tyreRadius);
        m_kMark = mark;
        // Must be stored together with the handle. GetLiveMark compares this number with the
        // mark's own and would drop the new mark at once if an older number stood here.
        m_uiMarkUse = mark->GetUse();
        mark->AddPoint(wheel, args.m_fTime);
        return;
    }
    if (!mark)
        return;
    // On the ground a mark outlasts a short break in the skid: from zero with frames of 0.03 s the
    // timer reads 0.03, 0.06 and 0.09, and the third frame ends it. A wheel in the air skips this
    // wait and its mark ends in the same step.
    if (!offGround) {
        m_fTimer += args.m_fDelta;
        if (m_fTimer < kEndAfter)
            return;
    }
    FinishMark();
}

// ------------------------------------------------------------------ the car's wheels

CVehicleEffect::~CVehicleEffect()
{
    // The marks fade out by themselves once their wheels stop feeding them.
    for (WheelSkidState& wheel : m_akWheels)
        wheel.m_kMark.Reset();
}

// Decides in three stages: the mode may forbid marking, then intensity or the surface asks for it,
// and last the surface's wheel set may rule this wheel out.
bool CVehicleEffect::WantsMark(std::int32_t mode, float intensity, bool liveMark,
                               const SSkidMarkSurface& surface, std::int32_t wheel)
{
    if (mode == MODE_NONE || (mode == MODE_CONTINUE && !liveMark))
        return false;
    // Any mode value other than the two marking modes counts as no marks.
    if (mode != MODE_CONTINUE && mode != MODE_NEW)
        return false;
    // The threshold itself does not count, so 0.37 gives no mark. A surface that always marks does
    // so even at intensity zero, yet still obeys the wheel set below.
    bool wish = intensity > kSkidThreshold || surface.m_ucAlwaysMark;
    // Set 1 keeps wheels 0 and 1, set 2 keeps wheels 2 and 3, and any other value leaves all four
    // free to mark.
    if (surface.m_iWheelSet == 1)
        wish = wish && (wheel == 0 || wheel == 1);
    else if (surface.m_iWheelSet == 2)
        wish = wish && (wheel == 2 || wheel == 3);
    return wish;
}

std::int32_t CVehicleEffect::Update(const CVoskGameFrameContext& args, CVehicle* vehicle, std::int32_t mode)
{
    CVoskGameObjectGraphicalVehicle* graphics = vehicle ? vehicle->GetGraphicalVehicle() : nullptr;
    return Update(args, vehicle, mode, graphics ? graphics->m_fTyreWidth : 3.0f,
                  graphics ? graphics->m_fTyreRadius : 4.0f);
}

std::int32_t CVehicleEffect::Update(const CVoskGameFrameContext& args, CVehicle* vehicle, std::int32_t mode,
                                    float tyreWidth, float tyreRadius)
{
    if (!vehicle)
        return 0;
    // Disabled effects do not skip the loop: the wheels still step without a wish, which lets
    // marks already begun come to their end.
    if (!vehicle->IsEffectsEnabled())
        mode = MODE_NONE;
    CPhysicalVehicle* physics = vehicle->GetPhysicalVehicle();
    CVoskGameObjectGraphicalVehicle* graphics = vehicle->GetGraphicalVehicle();
    std::int32_t live = 0;
    for (std::int32_t i = 0; i < kWheels; ++i) {
        WheelSkidState& state = m_akWheels[i];
        const bool wish = WantsMark(mode, vehicle->GetWheelState(i).m_fSkidIntensity,
                                    state.GetLiveMark() != nullptr, state.m_kSurface, i);
        // Without physics the wheel is null, so Step leaves the mark alone and the skid flag below
        // is cleared.
        CWheelInfo* wheel = physics ? physics->GetWheelInfo(i) : nullptr;
        state.Step(wish, wheel, tyreWidth, tyreRadius, args);
        // The flag follows the wish and not the mark, so it is set from the first skidding frame,
        // before the 0.1 s delay is over. It also needs ground contact, even on a surface that
        // allows marks in the air.
        if (graphics)
            graphics->SetWheelFlag(graphics->m_aucSkid, i, wheel && wheel->IsOnGround() && wish);
        // Asked again because Step may just have started or ended the mark.
        if (state.GetLiveMark())
            ++live;
    }
    return live;
}

// ------------------------------------------------------------------ hull

CVehicleEffectHull::~CVehicleEffectHull() { m_aSaved.RemoveAll(true); }

std::int32_t CVehicleEffectHull::GetHullType()
{
    if (s_iHullType == -2) {
        // Set before the lookup, so a missing application or settings file gives 0 and later calls
        // do not try again.
        s_iHullType = 0;
        auto* app = dynamic_cast<CApplication*>(GetApplication());
        if (CVoskIniFile* settings = app ? app->GetMainSettings() : nullptr) {
            const std::int32_t type = settings->GetSection("General")->GetOrAddInt("EffectHullType", 0);
            s_iHullType = type == 1 ? 1 : 0;
        }
    }
    return s_iHullType;
}

void CVehicleEffectHull::SetHullType(std::int32_t type)
{
    s_iHullType = type == -1 ? -2 : (type == 1 ? 1 : 0);
}

// With the hull type off or no graphics no texture effect is created, and Update takes its absence
// as the sign to do nothing.
void CVehicleEffectHull::Init(CVoskGameObjectGraphicalVehicle* graphics, const CVoskGameFrameContext& context)
{
    if (GetHullType() != 1 || !graphics)
        return;
    m_kGraphics = graphics;
    m_spTextureEffect = new NiTextureEffect;
    // Starts switched off to agree with m_ucShown at 0; the first Toggle then shows it.
    m_spTextureEffect->SetSwitch(false);
    m_spTextureEffect->SetTextureClamp(2);
    m_spTextureEffect->SetTextureFilter(2);
    m_spTextureEffect->SetTextureMode(1);
    m_spTextureEffect->UpdateProjection();
    VoskString file("e_bonus_repair.tga");
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    if (CVoskIniFile* settings = app ? app->GetMainSettings() : nullptr)
        file = settings->GetSection("General")->GetOrAddString("EffectHullBitmap", file);
    VoskString path;
    AppGetDataPath(path, file, "bitmaps");
    auto* level = dynamic_cast<CRaceGameLevel*>(context.m_pkLevel);
    if (CVoskNiTextureCache* cache = level ? level->GetTextureCache() : nullptr)
        m_spTextureEffect->SetEffectTexture(cache->Load(path.GetChars()));
}

// Swaps the car's own effects and the hull texture in either direction. Both the graphics and the
// texture effect must exist, which Update checks before calling.
void CVehicleEffectHull::Toggle(CVoskGameObjectGraphicalVehicle* graphics)
{
    const bool wasShown = m_ucShown != 0;
    m_ucShown = wasShown ? 0 : 1;
    const CVoskArray<NiPointer<NiTextureEffect>>& effects = graphics->GetTextureEffects();
    for (const NiPointer<NiTextureEffect>& effect : effects)
        if (effect)
            effect->SetSwitch(wasShown);
    m_spTextureEffect->SetSwitch(!wasShown);
    NiNode* root = graphics->GetRootNode();
    if (wasShown) {
        // Off: the hull texture goes, each node gets its own effects back.
        std::vector<NiNode*> reached;
        // The nodes are copied out first because detaching an effect changes the very list being
        // walked.
        const auto& nodes = m_spTextureEffect->GetAffectedNodeList();
        for (NiTListIterator it = nodes.GetHeadPos(); it;)
            if (NiNode* node = nodes.GetNext(it))
                reached.push_back(node);
        for (NiNode* node : reached)
            node->DetachEffect(m_spTextureEffect);
        for (const CVoskRCPtr<CVoskEffectState>& state : m_aSaved)
            for (const NiPointer<NiDynamicEffect>& effect : state->m_aEffects)
                state->m_spNode->AttachEffect(effect);
    } else {
        // On: the nodes the car's own texture effects reach lose them while
        // the hull texture shows.
        if (m_aSaved.IsEmpty()) {
            // The records are built on the first showing and reused by later ones, so they keep
            // the effects the nodes had at that time.
            for (const NiPointer<NiTextureEffect>& effect : effects) {
                if (!effect)
                    continue;
                for (NiTListIterator it = effect->GetAffectedNodeList().GetHeadPos(); it;) {
                    NiNode* node = effect->GetAffectedNodeList().GetNext(it);
                    // A node reached by two of the car's texture effects gets one record; a second
                    // would only repeat the same effects.
                    bool known = false;
                    for (const CVoskRCPtr<CVoskEffectState>& state : m_aSaved)
                        known = known || state->m_spNode == node;
                    if (known || !node)
                        continue;
                    CVoskRCPtr<CVoskEffectState> state(new CVoskEffectState);
                    state->m_spNode = node;
                    // Takes all dynamic effects of the node, not just its texture effects. The
                    // counted pointers keep them alive while they are detached.
                    for (NiTListIterator e = node->GetEffectList().GetHeadPos(); e;)
                        if (NiDynamicEffect* own = node->GetEffectList().GetNext(e))
                            state->m_aEffects.Add(NiPointer<NiDynamicEffect>(own));
                    m_aSaved.Add(state);
                }
            }
        }
        // Walks the saved records and not the nodes' own lists, since those shrink with each
        // detach.
        for (const CVoskRCPtr<CVoskEffectState>& state : m_aSaved)
            for (const NiPointer<NiDynamicEffect>& effect : state->m_aEffects)
                state->m_spNode->DetachEffect(effect);
        if (root)
            root->AttachEffect(m_spTextureEffect);
    }
    // Attaching and detaching alone does not reach the geometry below; this passes the changed
    // effect lists down the tree.
    if (root)
        root->UpdateEffectState();
}

void CVehicleEffectHull::Update(const CVoskGameFrameContext& args)
{
    if (GetHullType() != 1 || !m_spTextureEffect)
        return;
    auto* graphics = static_cast<CVoskGameObjectGraphicalVehicle*>(m_kGraphics.Get());
    if (!graphics)
        return;
    // A false result marks the end of a blink period: the timer is set up anew and the display
    // flips, so a full on and off cycle takes two periods.
    if (!UpdateFadeTimer(m_kBlink, args.m_fTime)) {
        m_kBlink = VoskFadeTimer{kBlinkPeriod, -1.0f, 1.0f, 1};
        Toggle(graphics);
    }
    if (!m_ucShown)
        return;
    // The angle is a step for this frame, added to the rotation so far. A fraction of 0.5 and a
    // frame of 0.02 s turn it by 0.1 radian; a negative fraction turns it the other way.
    const float angle = m_kBlink.m_fFraction * args.m_fDelta * 10.0f;
    const float c = std::cos(angle), s = std::sin(angle);
    // A rotation about the x axis. Multiplied on the right, it turns the texture about its own x
    // axis whatever its present orientation.
    const NiMatrix3 turn(1.0f, 0.0f, 0.0f, 0.0f, c, -s, 0.0f, s, c);
    m_spTextureEffect->SetRotate(m_spTextureEffect->GetRotate() * turn);
    m_spTextureEffect->Update(-1.0f, true);
}
