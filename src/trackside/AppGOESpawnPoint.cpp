// Bonus spawn points (see AppGOESpawnPoint.h).
#include "trackside/AppGOESpawnPoint.h"

#include "app/frame/AppDataPath.h"
#include "app/frame/Application.h"
#include "app/scene/VoskNiGeometryCache.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "app/sound/SndEngine.h"
#include "app/sound/SndSource.h"
#include "effects/ParticleSystem.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTimeController.h"
#include "engine/texture/NiTextureServices.h"
#include "foundation/VoskCompare.h"
#include "gamedata/GameRunSettings.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameObjectPlaceHolder.h"
#include "level/VoskLevelLog.h"
#include "physics/PhysicsRay.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleDriver.h"

#include <cfloat>
#include <cmath>

namespace {

// One row per bonus kind. The word is matched against a marker's SpawnThis and is also the key of
// the model file in "BonusFiles"; the sound key is looked up in "BonusSoundFiles", and the model
// is the default file name.
struct SKind {
    const char* m_pszWord;
    std::int32_t m_iBit;
    const char* m_pszSoundKey;
    const char* m_pszModel;
};

// The row index is the kind's index everywhere: FindKind returns it and m_aspSounds is filled and
// read by it. Row i must carry bit 1 << i (row 4, MoneyBig, has 0x10), since the kind tests use
// fixed masks: 0x03 repair, 0x1C money, 0x60 nitro. A new or moved row therefore needs the enum,
// kKindCount and those masks changed with it.
const SKind kKinds[CAppGOESpawnPointType::kKindCount] = {
    {"RepairSmall", 0x01, "RepairSoundSmall", "RepairSmall.nif"},
    {"RepairBig", 0x02, "RepairSoundBig", "RepairBig.nif"},
    {"MoneySmall", 0x04, "MoneySoundSmall", "MoneySmall.nif"},
    {"MoneyNormal", 0x08, "MoneySoundNormal", "MoneyNormal.nif"},
    {"MoneyBig", 0x10, "MoneySoundBig", "MoneyBig.nif"},
    {"NitroSmall", 0x20, "NitroSoundSmall", "NitroSmall.nif"},
    {"NitroBig", 0x40, "NitroSoundBig", "NitroBig.nif"},
};

// Indexed by the play mode; the word completes the name of the tuning section, so mode 2 reads
// "BonusPropertiesDuel".
const char* const kPlayModes[4] = {"Race", "TimeTrial", "Duel", "VersusCop"};

constexpr float kTwoPi = 6.28318530718f;
// Scene units per metre.
constexpr float kUnitsPerMetre = 10.0f;

// A float of the section, added with its default when missing; text that is
// no finite number gives the default.
float Setting(CVoskIniSection* section, const char* key, float defaultValue)
{
    // Without a section the default is used directly and nothing is added to a file.
    const float value = section ? section->GetOrAddFloat(key, defaultValue) : defaultValue;
    if (!std::isfinite(value)) {
        VoskLevelLog("bonus.ini [%s] %s is no finite number; %g is used",
                     section ? section->GetName().GetChars() : "", key, static_cast<double>(defaultValue));
        return defaultValue;
    }
    return value;
}

// A pick-up threshold: the distance truncated to whole units, squared in
// floating point (no integer to overflow).
float SquaredThreshold(float distance)
{
    // 26.9 gives 26 and then 676; the default of 700 gives 490000. The sign is lost in the square,
    // so -5.5 gives 25.
    const float whole = std::trunc(distance);
    return whole * whole;
}

// Starts every controller of the subtree: frequency 1, loop, active from the
// start of time. An explicit stack: the depth comes from the model file.
void StartSubtreeAnimations(NiAVObject* root)
{
    // The entries are plain pointers. The tree keeps its objects alive, and the walk neither
    // attaches nor detaches any.
    CVoskArray<NiAVObject*> pending;
    if (root)
        pending.Add(root);
    auto start = [](NiObjectNET* object) {
        for (NiTimeController* c = object->GetControllers(); c; c = c->GetNext()) {
            c->SetFrequency(1.0f);
            c->SetCycleType(NiTimeController::LOOP);
            c->Activate(-FLT_MAX);
        }
    };
    while (!pending.IsEmpty()) {
        NiAVObject* object = pending[pending.GetSize() - 1];
        pending.RemoveAt(pending.GetSize() - 1);
        start(object);
        // Properties carry controllers of their own, so they are started along with the object
        // that holds them. A property shared by several objects is simply given the same settings
        // again.
        const NiAVObject::PropertyList& properties = object->GetPropertyList();
        for (NiTListIterator pos = properties.GetHeadPos(); pos;)
            if (NiProperty* property = properties.GetNext(pos))
                start(property);
        // Only nodes have children. A slot of the child array may be empty, so each is tested
        // before it is pushed.
        if (NiNode* node = NiDynamicCast<NiNode>(object))
            for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
                if (NiAVObject* child = node->GetAt(i))
                    pending.Add(child);
    }
}

} // namespace

// Object ---------------------------------------------------------------------------------

CAppGOESpawnPoint::CAppGOESpawnPoint(const VoskString& name, CVoskGameObjectType* type)
    : CRaceGameObjectEntity(name, type)
{
    m_kFadeIn.Reset();
    m_kFadeOut.Reset();
    m_kRespawn.Reset();
}

CAppGOESpawnPoint::~CAppGOESpawnPoint()
{
    m_spModel = nullptr;
    m_spSound.Release();
}

CVehicle* CAppGOESpawnPoint::GetCollectingVehicle() const
{
    // The cast holds because GiveBonus, which passes a CVehicle, is the only place that sets this
    // handle.
    return static_cast<CVehicle*>(m_kCollectingVehicle.Get());
}

// Starts a fade-in, both for the first appearance and after a respawn. The model moves to the
// marker's origin, which ends the raised position CreateObject gave it. The first fade step is
// taken at once, so the model is shown already shrunk. The state is set before that step because
// the step may itself move on to STATE_ACTIVE.
void CAppGOESpawnPoint::Spawn(float time)
{
    m_iState = STATE_FADING_IN;
    if (m_spModel) {
        m_spModel->SetTranslate(NiPoint3(0, 0, 0));
        m_spModel->SetAppCulled(false);
    }
    m_kFadeIn.Start(m_fFadeInTime);
    StepFadeIn(time);
}

// Grows the model as the timer's fraction falls. With a bonus scale of 0.5, a fraction of 1 gives
// a scale of 0.1 and 0.25 gives 0.475. Once the timer no longer runs, no scale is set and the last
// one stays while the bonus is active.
void CAppGOESpawnPoint::StepFadeIn(float time)
{
    if (m_kFadeIn.Step(time)) {
        if (m_spModel)
            m_spModel->SetScale(std::fabs((1.0f - m_kFadeIn.m_fFraction) * m_fBonusScale + 0.1f));
        return;
    }
    m_kFadeIn.Reset();
    m_iState = STATE_ACTIVE;
}

// The reverse of StepFadeIn: with a bonus scale of 0.5, a fraction of 1 gives 0.51 and 0.5 gives
// 0.26. The small constant keeps the scale above zero for a positive bonus scale. At the end the
// model is hidden and the respawn wait begins.
void CAppGOESpawnPoint::StepFadeOut(float time)
{
    if (m_kFadeOut.Step(time)) {
        if (m_spModel)
            m_spModel->SetScale(std::fabs(m_kFadeOut.m_fFraction * m_fBonusScale + 0.01f));
        return;
    }
    m_kFadeOut.Reset();
    if (m_spModel)
        m_spModel->SetAppCulled(true);
    // The wait is cut to a whole number: 4.7 waits 4.
    m_kRespawn.Start(std::trunc(m_fRespawnTime));
    m_iState = STATE_WAITING_TO_RESPAWN;
}

// Money passes through this state too, but never leaves it, so its model stays hidden for good.
// The other kinds begin their fade-in in the same frame in which the wait ends.
void CAppGOESpawnPoint::StepRespawn(float time)
{
    if (!m_kRespawn.Step(time) && !IsMoneyKind())
        Spawn(time);
}

// Called once per collecting car. When several cars collect in one frame each gets the full bonus,
// but the collecting vehicle is overwritten, so the trail follows the last of them.
void CAppGOESpawnPoint::GiveBonus(CVehicle* vehicle, bool playSound, const CVoskGameFrameContext& context)
{
    if (playSound) {
        // Counted even when no sound source exists.
        ++m_uiPickupSounds;
        if (m_spSound.IsValid())
            m_spSound->Play(false);
    }
    m_kCollectingVehicle = vehicle;
    // CreateObject puts only a CParticleSystem into this handle, which the cast relies on. The
    // trail stays disabled until the first pick-up.
    if (auto* particles = static_cast<CParticleSystem*>(m_kParticles.Get())) {
        particles->SetEnabled(true);
        particles->UpdateIfDue(context);
    }
    if (IsRepairKind()) {
        vehicle->Repair(m_fBonusValue);
    } else if (IsMoneyKind()) {
        // A double holds each 32-bit integer exactly, so the sum cannot overflow before it is
        // clamped: 2147483600 plus 100 becomes 2147483647. The fraction of the bonus is dropped
        // first.
        const double sum =
            static_cast<double>(vehicle->GetMoney()) + std::trunc(static_cast<double>(m_fBonusValue));
        // The counter saturates rather than wrapping.
        vehicle->SetMoney(sum > INT32_MAX   ? INT32_MAX
                          : sum < INT32_MIN ? INT32_MIN
                                            : static_cast<std::int32_t>(sum));
    } else {
        vehicle->SetNitro(vehicle->GetNitro() + m_fBonusValue);
    }
}

// Tests each car of the frame's list and does not stop at the first hit, so the cars within reach
// all collect. The first hit changes the state to STATE_FADING_OUT, and from the next frame on
// Update no longer calls this method, so a car cannot collect the same bonus twice.
void CAppGOESpawnPoint::CheckPickUps(const CVoskGameFrameContext& context)
{
    CVoskGameLevel* level = context.m_pkLevel;
    CAppGOESpawnPointType* type = m_pkSpawnType;
    // The type is a plain pointer, so it is compared with GetType() before anything is called on
    // it.
    if (!level || !type || GetType() != type || !m_spModel)
        return;
    // Money is looked for only among the human drivers' cars; repair and nitro go to the cars of
    // all drivers.
    const bool money = IsMoneyKind();
    const NiPoint3& at = m_spModel->GetWorldTranslate();
    // The thresholds are already squared and are compared with squared distances, which saves a
    // square root. With 490000, a car at 650 units (422500) collects and one at exactly 700 does
    // not.
    const float carThreshold = std::trunc(m_fCarThreshold);
    const float aiThreshold = std::trunc(m_fAIThreshold);
    const CVoskArray<CAppGOESpawnPointType::SPickupCar>& cars = type->GetPickupCars(level, money);
    for (std::uint32_t i = 0; i < cars.GetSize(); ++i) {
        const CAppGOESpawnPointType::SPickupCar& car = cars[i];
        const NiPoint3 d = car.m_spNode->GetWorldTranslate() - at;
        const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
        // Written as a negated "less than" so that a distance that is not a number counts as out
        // of reach.
        if (!(squared < (car.m_ucHumanPlayer ? carThreshold : aiThreshold)))
            continue;
        // The list holds the vehicle by a handle that may have become null since the list was
        // made, so the car is checked again here.
        auto* vehicle = static_cast<CVehicle*>(car.m_kVehicle.Get());
        if (!vehicle)
            continue;
        // Only the first car starts the fade-out; later cars of the same frame must not restart
        // its timer.
        if (m_iState != STATE_FADING_OUT) {
            m_kFadeOut.Start(m_fFadeOutTime);
            m_iState = STATE_FADING_OUT;
        }
        // The money list holds human drivers only, so money always asks for the sound. For the
        // other kinds a computer driver collects silently.
        GiveBonus(vehicle, money || car.m_ucHumanDriver, context);
    }
}

// Moves the trail, then runs one step of the state machine, then the base update. Because the
// trail comes first, a pick-up made in this frame gets its offset and velocity in the next update.
// The time is kept for TestVisibility, which does the hover movement.
void CAppGOESpawnPoint::Update(const CVoskGameFrameContext& context)
{
    m_fFrameTime = context.m_fTime;
    m_ucHoverPending = 1;
    if (auto* particles = static_cast<CParticleSystem*>(m_kParticles.Get());
        particles && particles->IsEnabled())
        if (CVehicle* vehicle = GetCollectingVehicle()) {
            // The offset is set on the first layer only, the velocity on each layer of the chain.
            // A vehicle velocity of 30 metres per second becomes 300 scene units. When the vehicle
            // is gone, the last values stay.
            particles->SetOffset(vehicle->GetPositionBlock().m_kPosition);
            for (CParticleSystem* layer = particles; layer; layer = layer->GetNext())
                layer->m_kEmitterVelocity = vehicle->GetVelocity() * kUnitsPerMetre;
        }
    switch (m_iState) {
    case STATE_WAITING_TO_SPAWN:
        Spawn(context.m_fTime);
        break;
    case STATE_ACTIVE:
        CheckPickUps(context);
        break;
    case STATE_FADING_IN:
        StepFadeIn(context.m_fTime);
        // A bonus can be collected while it is still growing, and also in the frame in which the
        // fade-in ends.
        if (m_iState == STATE_FADING_IN || m_iState == STATE_ACTIVE)
            CheckPickUps(context);
        break;
    case STATE_FADING_OUT:
        StepFadeOut(context.m_fTime);
        break;
    case STATE_WAITING_TO_RESPAWN:
        StepRespawn(context.m_fTime);
        break;
    default:
        break;
    }
    CVoskGameObject::Update(context);
}

// Answers whether a camera is near enough, and moves and updates the model when it is. Update sets
// the pending flag and the first camera within reach clears it, so several cameras in one frame
// move the model only once. Without a camera the distance test is skipped.
bool CAppGOESpawnPoint::TestVisibility(NiAVObject*, NiCamera* camera)
{
    if (!m_spModel)
        return true;
    if (camera) {
        const NiPoint3 d = camera->GetWorldTranslate() - m_spModel->GetWorldTranslate();
        // The default of 300 metres makes a reach of 3000 units, compared as squares.
        const float reach = m_fMaxDistMeters * kUnitsPerMetre;
        if (d.x * d.x + d.y * d.y + d.z * d.z > reach * reach)
            return false;
    }
    if (m_ucHoverPending) {
        m_ucHoverPending = 0;
        // The speeds are turns per unit of time. With radius 50 and speeds 0.25 and 0.125, time 0
        // gives x 0 and y 50, and time 1 gives x 50 and y about 35.4. The height is left alone. A
        // radius of 0.01 or less leaves the model where it is.
        if ((m_iState == STATE_ACTIVE || m_iState == STATE_FADING_IN) && m_fHoverRadius > 0.01f) {
            NiPoint3 at = m_spModel->GetTranslate();
            at.x = std::sin(m_fFrameTime * m_fHoverSpeedX * kTwoPi) * m_fHoverRadius;
            at.y = std::cos(m_fFrameTime * m_fHoverSpeedY * kTwoPi) * m_fHoverRadius;
            m_spModel->SetTranslate(at);
        }
        m_spModel->Update(m_fFrameTime, true);
    }
    return true;
}

// Type -----------------------------------------------------------------------------------

CAppGOESpawnPointType::CAppGOESpawnPointType(std::uint32_t kindMask)
    : CRaceGameObjectEntityType(VoskString("SpawnPoint")), m_uiKindMask(kindMask)
{
}

// Defined here because the header only forward-declares the sound source and geometry cache
// classes, whose counted pointers are released by this destructor.
CAppGOESpawnPointType::~CAppGOESpawnPointType() = default;

// The results are 0x40, 0x63 or 0x60. None of them has a money bit, so under these masks a money
// marker yields no object.
std::uint32_t CAppGOESpawnPointType::KindMaskFor(std::int32_t playMode, std::uint32_t secondOptionSwitch)
{
    if (playMode == CGameRunSettings::PLAY_MODE_VERSUS_COP)
        return KIND_NITRO_BIG;
    return secondOptionSwitch ? (KIND_REPAIR_SMALL | KIND_REPAIR_BIG | KIND_NITRO_SMALL | KIND_NITRO_BIG)
                              : (KIND_NITRO_SMALL | KIND_NITRO_BIG);
}

std::int32_t CAppGOESpawnPointType::FindKind(const VoskString& word)
{
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(kKindCount); ++i)
        if (VoskCompareText(word.GetChars(), kKinds[i].m_pszWord, 0) == 0)
            return i;
    return -1;
}

// The new object belongs to the caller; CreateObject puts it into a handle at once.
CVoskGameObject* CAppGOESpawnPointType::NewObject(const VoskString& name)
{
    return new CAppGOESpawnPoint(name, this);
}

// After a null cache is set, GetGeometryCache makes a fresh one on the next call.
void CAppGOESpawnPointType::SetGeometryCache(CVoskNiGeometryCache* cache) { m_spCache = cache; }

CVoskNiGeometryCache* CAppGOESpawnPointType::GetGeometryCache()
{
    if (m_spCache.IsNull())
        m_spCache = new CVoskNiGeometryCache("CAppGOESpawnPointType", false, false);
    return m_spCache.Get();
}

// Drivers without a vehicle, and vehicles without a node, are left out, so the list can be shorter
// than the driver count.
void CAppGOESpawnPointType::CollectCars(CRaceGameLevel* level, bool humanDrivers, CVoskArray<SPickupCar>& out)
{
    out.RemoveAll();
    const std::uint32_t count = humanDrivers ? level->GetHumanDriverCount() : level->GetDriverCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        auto* driver =
            dynamic_cast<CVehicleDriver*>(humanDrivers ? level->GetHumanDriver(i) : level->GetDriver(i));
        CVehicle* vehicle = driver ? driver->GetVehicle() : nullptr;
        if (!vehicle || !vehicle->GetNode())
            continue;
        SPickupCar car;
        car.m_spNode = vehicle->GetNode();
        car.m_kVehicle = vehicle;
        car.m_ucHumanPlayer = vehicle->IsHumanPlayer() ? 1 : 0;
        car.m_ucHumanDriver = driver->IsHuman() ? 1 : 0;
        out.Add(car);
    }
}

// Keeps two lists, index 0 for all drivers and 1 for human drivers, each with its own level, frame
// and driver count. The stored count is the level's and not the list's size, because CollectCars
// may skip drivers. The returned reference shows the new content after the next rebuild, so it
// should not be kept beyond the frame.
const CVoskArray<CAppGOESpawnPointType::SPickupCar>&
CAppGOESpawnPointType::GetPickupCars(CVoskGameLevel* level, bool humanDrivers)
{
    const int list = humanDrivers ? 1 : 0;
    // The check below asks the stored race level for its count only after level and frame have
    // matched, so a pointer left from another level is not followed. Null counts as no drivers.
    auto driverCount = [humanDrivers](const CRaceGameLevel* race) -> std::uint32_t {
        return !race ? 0 : humanDrivers ? race->GetHumanDriverCount() : race->GetDriverCount();
    };
    // Within a frame only a change of the driver lists makes a new list.
    if (m_apCarsLevel[list] == level && m_aiCarsFrame[list] == level->GetFrameCounter() &&
        driverCount(m_apCarsRace[list]) == m_auiCarsDrivers[list])
        return m_aCars[list];
    // A level that is no race level gives an empty list, which is remembered for the frame like
    // any other.
    auto* race = dynamic_cast<CRaceGameLevel*>(level);
    if (race)
        CollectCars(race, humanDrivers, m_aCars[list]);
    else
        m_aCars[list].RemoveAll();
    m_apCarsLevel[list] = level;
    m_apCarsRace[list] = race;
    m_aiCarsFrame[list] = level->GetFrameCounter();
    m_auiCarsDrivers[list] = driverCount(race);
    return m_aCars[list];
}

// One source per kind is shared by the spawn points of this type. The flag is set even when the
// file or the sound engine is absent, so no new attempt is made until Finalize clears it; the
// sources are then empty and GiveBonus skips playing.
void CAppGOESpawnPointType::LoadSounds()
{
    if (m_ucSoundsLoaded)
        return;
    CVoskRCPtr<CVoskIniFile> bonus;
    OpenIniFile(bonus, VoskString("bonus.ini"), "ini");
    CVoskIniSection* section = bonus.IsValid() ? bonus->GetSection("BonusSoundFiles") : nullptr;
    CSndEngine* engine = GetSoundEngine();
    for (std::uint32_t i = 0; i < kKindCount; ++i) {
        const VoskString name =
            section ? section->GetOrAddString(kKinds[i].m_pszSoundKey, "none") : VoskString("none");
        m_aspSounds[i] = engine ? engine->CreateSource(name.GetChars(), false, 0) : CVoskRCPtr<CSndSource>();
    }
    m_ucSoundsLoaded = 1;
}

// Drops only the type's own references; a spawn point still alive keeps its sound through its own
// counted pointer. Clearing the flag lets the next CreateObject load the sounds again.
void CAppGOESpawnPointType::Finalize(const CVoskGameFrameContext&)
{
    for (CVoskRCPtr<CSndSource>& sound : m_aspSounds)
        sound.Release();
    m_ucSoundsLoaded = 0;
    m_spCache.Release();
}

// Turns a marker node into a spawn point, or returns null when the node, the kind or the model
// does not allow one. The marker is changed early: its children are detached, and it may be moved
// to the ground, even when a later check gives null.
CVoskGameObject* CAppGOESpawnPointType::CreateObject(NiAVObject* avNode, CVoskIniFile* nodeIni,
                                                     CVoskGameLevel* level, CApplication* application)
{
    NiNode* node = NiDynamicCast<NiNode>(avNode);
    if (!node)
        return nullptr;
    // Keeps the marker alive for the whole call, whatever references are let go meanwhile.
    NiPointer<NiAVObject> hold(avNode);
    const char* nodeName = node->GetName() ? node->GetName() : "";

    // 1.-3. The marker's editor geometry goes; the sounds; the object.
    for (unsigned int i = node->GetArrayCount(); i-- > 0;)
        if (node->GetAt(i))
            node->DetachChildAt(i);
    // Must come before the source of the kind is copied into the object below.
    LoadSounds();
    // The handle owns the object until Forget at the end, so each early return deletes the
    // half-built object.
    CVoskGameObjectHandle handle(NewObject(VoskString::Format("%s_%u", nodeName, GetInstanceCount())));
    auto* object = dynamic_cast<CAppGOESpawnPoint*>(handle.Get());
    if (!object)
        return nullptr;

    // 4.-5. The tuning of the play mode.
    std::int32_t playMode = m_iPlayMode;
    if (CGameRunSettings* run = CGameRunSettings::FromApplication(application))
        playMode = run->GetPlayMode();
    // A mode outside 0..3 must not index the table of four words.
    const char* modeWord = playMode >= 0 && playMode < 4 ? kPlayModes[playMode] : "";
    CVoskRCPtr<CVoskIniFile> bonus;
    OpenIniFile(bonus, VoskString("bonus.ini"), "ini");
    CVoskIniSection* properties =
        bonus.IsValid() ? bonus->GetSection(VoskString::Format("BonusProperties%s", modeWord).GetChars())
                        : nullptr;
    object->m_fRespawnTime = Setting(properties, "RespawnTime", 4.0f);
    object->m_fCarThreshold = SquaredThreshold(Setting(properties, "CarBonusThresh", 700.0f));
    object->m_fAIThreshold = SquaredThreshold(Setting(properties, "AIBonusThresh", 700.0f));
    Setting(properties, "EffectsTime", 1.0f);
    object->m_fBonusScale = Setting(properties, "BonusScale", 0.5f);
    const float hoverDistance = Setting(properties, "HoverDistance", 30.0f);
    const bool useRayCast = properties ? properties->GetOrAddBool("UseRayCast", false) : false;
    const float rayLength = Setting(properties, "RayCastLengthUnits", 15.0f);
    const float rayMargin = Setting(properties, "RayCastMarginUnits", 1.0f);
    object->m_fMaxDistMeters = Setting(properties, "MaxDistMeters", object->m_fMaxDistMeters);
    object->m_fHoverRadius = Setting(properties, "HoverRadius", 50.0f);
    object->m_fHoverSpeedX = Setting(properties, "HoverSpeedX", 0.25f);
    object->m_fHoverSpeedY = Setting(properties, "HoverSpeedY", 0.125f);
    object->m_fFadeInTime = Setting(properties, "FadeInTime", 2.0f);
    object->m_fFadeOutTime = Setting(properties, "FadeOutTime", 0.5f);

    // Down onto the ground.
    if (useRayCast && level) {
        // The start is raised by the margin and the ray made longer by the same amount, so it
        // still reaches the configured length below the marker: 1 + 15 = 16 units by default. A
        // marker lying on the ground thus starts its ray above it.
        NiPoint3 from = node->GetTranslate();
        from.z += rayMargin;
        node->SetTranslate(CastPhysicsRay(from, rayLength + rayMargin, rayMargin, level->GetPhysicsWorld()));
        node->Update(-1.0f, true);
    }

    // 7.-9. The kind: a word that names none, or one the race does not allow,
    // gives no object.
    object->m_sKindWord =
        nodeIni ? nodeIni->GetString("SpawnProperties", "SpawnThis", "FreeRepair") : VoskString("FreeRepair");
    // The default word "FreeRepair" is in no row of the table, so a marker without a SpawnThis
    // entry ends here with a log line.
    const std::int32_t kind = FindKind(object->m_sKindWord);
    if (kind < 0) {
        VoskLevelLog("Spawn point '%s': SpawnThis '%s' names no bonus kind; no spawn point is made", nodeName,
                     object->m_sKindWord.GetChars());
        return nullptr;
    }
    object->m_iKindBit = kKinds[kind].m_iBit;
    object->m_spSound = m_aspSounds[kind];
    VoskString modelFile =
        bonus.IsValid()
            ? bonus->GetSection("BonusFiles")->GetOrAddString(kKinds[kind].m_pszWord, kKinds[kind].m_pszModel)
            : VoskString(kKinds[kind].m_pszModel);
    // Not logged, since it depends on the race and not on faulty data: MoneySmall, 0x04, has no
    // bit in common with a mask of 0x60.
    if ((static_cast<std::uint32_t>(object->m_iKindBit) & m_uiKindMask) == 0)
        return nullptr;

    // The model, under the marker.
    if (!CVoskReplaceRequest::IsSafeFileName(modelFile)) {
        VoskLevelLog("Spawn point '%s': model '%s' is not a plain data path; no spawn point is made",
                     nodeName, modelFile.GetChars());
        return nullptr;
    }
    VoskString path;
    AppGetDataPath(path, modelFile, "nif");
    // Must be matched by the pop below on each path, which is why the result of loading is tested
    // only after it.
    PushTextureQuality(2);
    NiPointer<NiNode> model;
    const bool loaded = GetGeometryCache()->Get(path.GetChars(), node, VOSK_ROOT_OBJECT_NAME, model,
                                                object->m_sKindWord.GetChars(), false);
    PopTextureQuality();
    if (!loaded || !model) {
        VoskLevelLog("Spawn point '%s': model '%s' cannot be loaded; no spawn point is made", nodeName,
                     path.GetChars());
        return nullptr;
    }
    object->m_spModel = model;
    MarkStaticTriGeometryTree(node, application ? application->GetRenderer() : nullptr);

    // The bonus value from the model's own text. Damage is a fraction:
    // the repair is a percentage of it.
    CVoskRCPtr<CVoskIniFile> modelText(
        new CVoskIniFakeFile(VoskString(model->GetName()), GetNodeUserText(model)));
    // A RepairPercentage of 15 is stored as 0.15, the amount later passed to Repair. Money is read
    // as an integer but kept as a float, which is exact up to 16777216. The nitro value is added
    // to the vehicle's as it stands.
    if (object->IsRepairKind())
        object->m_fBonusValue = modelText->GetFloat("BonusProperties", "RepairPercentage", 15.0f) / 100.0f;
    else if (object->IsMoneyKind())
        object->m_fBonusValue =
            static_cast<float>(modelText->GetInt("BonusProperties", "IncreaseAmountBy", 100));
    else
        object->m_fBonusValue = modelText->GetFloat("BonusProperties", "BoostPower", 0.1f);
    // A value that is not a number would spread into the vehicle's nitro and could not be
    // converted to a money amount; zero makes the pick-up add nothing.
    if (!std::isfinite(object->m_fBonusValue))
        object->m_fBonusValue = 0.0f;

    // 12.-13. Seen through the model; hidden above the marker until it spawns.
    object->SetNode(node, 2);
    object->SetVisibilityNotify(true);
    object->RegisterNode(model);
    model->SetAppCulled(true);
    model->SetTranslate(NiPoint3(0, 0, hoverDistance));
    model->SetScale(std::fabs(object->m_fBonusScale));
    node->Update(0.0f, true);

    // The trail: the particle type reads the model's text for a node named
    // after the marker.
    if (CVoskGameObjectType* particleType = level ? level->FindType(VoskString("ParticleSystem")) : nullptr) {
        // A copy is needed because nodeName points at the node's own name, which the next line
        // replaces. A marker "Bonus1" is called "PARTSYS Bonus1" only while the particle system is
        // created.
        const VoskString ownName(nodeName);
        node->SetName(VoskString::Format("PARTSYS %s", nodeName).GetChars());
        CVoskGameObject* made = particleType->Create(node, modelText.Get(), level, application);
        node->SetName(ownName.GetChars());
        if (auto* particles = dynamic_cast<CParticleSystem*>(made)) {
            object->m_kParticles = particles;
            particles->SetParent(object);
            level->AddGameObject(particles);
            // Off until GiveBonus switches it on for a collecting car.
            particles->SetEnabled(false);
        } else if (made) {
            // An object of another class is taken into a handle so that it is deleted at the end
            // of this block.
            CVoskGameObjectHandle drop(made);
        }
    }

    // 15.-16. The model's animations run; the bonus waits to spawn.
    StartSubtreeAnimations(node);
    // Until now the state was STATE_CREATED, in which Update takes no step; from here the next
    // update spawns the bonus.
    object->m_iState = CAppGOESpawnPoint::STATE_WAITING_TO_SPAWN;
    object->m_pkSpawnType = this;
    handle.Forget(); // let go without deleting: the caller takes it over
    return object;
}
