// Physics effect (see EffectPhysics.h).
#include "effects/EffectPhysics.h"

#include "app/frame/AppDataPath.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "foundation/VoskWildCard.h"
#include "level/VoskGameLevel.h"
#include "level/VoskRandom.h"
#include "physics/PhysicalObject.h"

namespace {

// Carries a piece of debris from creation to removal. The type builds the object and calls Setup,
// which fills the fade record from defaults and INI settings and hooks two static callbacks into
// the physics body. Those callbacks and OnCollision write times, hits and the start of removal
// into the record; Update steps it and, once it is done, marks the object and its event targets
// for removal. When the simulation state changes, NeedsUpdate decides anew whether the object
// stays active.
constexpr unsigned int kApplyModulate = 2;
// Blending on, source alpha over inverse source alpha.
constexpr std::uint16_t kFadeAlphaFlags = 0x0ED;
constexpr std::uint16_t kAlphaFlagMask = 0x1FF;
constexpr std::uint32_t kUnmovable = 4;

// Every object of the subtree, the start included (an explicit stack: the
// depth is the scene file's to choose).
template <class Visit>
void ForEachObject(NiAVObject* start, Visit visit)
{
    // Works last in, first out. Children are pushed from the highest index down, so child 0 comes
    // off first and parents are visited before their children, in index order. Empty child slots
    // are skipped.
    CVoskArray<NiAVObject*, std::int32_t> pending;
    if (start)
        pending.Add(start);
    while (!pending.IsEmpty()) {
        NiAVObject* object = pending[pending.GetSize() - 1];
        pending.RemoveAt(pending.GetSize() - 1);
        visit(object);
        if (NiNode* node = NiDynamicCast<NiNode>(object))
            for (unsigned int i = node->GetArrayCount(); i-- > 0;)
                if (NiAVObject* child = node->GetAt(i))
                    pending.Add(child);
    }
}

// The object's property of the type, made its own when others share it.
template <class T>
T* OwnProperty(NiAVObject* object, T* property, bool copy)
{
    if (!copy || property->GetRefCount() <= 1)
        return property;
    NiPointer<NiProperty> keep(property);
    T* own = static_cast<T*>(property->CreateCopy());
    if (!own)
        return property;
    object->DetachProperty(property);
    object->AttachProperty(own);
    return own;
}

bool IsMovable(const CPhysicalObject* body) { return body && body->GetMovementState() != kUnmovable; }

} // namespace

// --- Fade record.

void SEffectFade::Read(const CVoskIniSection* section)
{
    if (!section)
        return;
    // Each current value is passed as the fallback, so a key missing from the section leaves what
    // Setup or the member defaults put there.
    m_ucEnabled = section->GetBool("Enabled", m_ucEnabled != 0) ? 1 : 0;
    m_fDelayBeforeFade = section->GetFloat("DelayBeforeFade", m_fDelayBeforeFade);
    m_fFadeTime = section->GetFloat("FadeTime", m_fFadeTime);
    if (m_fFadeTime < 0.0f)
        m_fFadeTime = 0.0f;
    m_fMaxSimulationTime = section->GetFloat("MaxSimulationTime", m_fMaxSimulationTime);
    m_fMaxTimeSinceFirstCollision =
        section->GetFloat("MaxTimeSinceFirstCollision", m_fMaxTimeSinceFirstCollision);
    m_ucAllowAggressiveRemoval =
        section->GetBool("AllowAggressiveRemoval", m_ucAllowAggressiveRemoval != 0) ? 1 : 0;
    m_fMinInvisibleTime = section->GetFloat("MinInVisibleTime", m_fMinInvisibleTime);
}

// Chooses the first stage of removal. The default delay of 3 leads to the waiting phase; without a
// delay the fade starts at once, and with neither delay nor fade time the record is done
// immediately.
void SEffectFade::StartRemoval()
{
    // Only the first request counts. Step may ask again in later updates, and restarting the timer
    // each time would keep the fade from ending.
    if (m_iPhase != PHASE_NONE || !m_ucEnabled || m_ucDone)
        return;
    if (m_fDelayBeforeFade > 0.0f) {
        m_iPhase = PHASE_WAITING;
        m_kTimer.Start(m_fDelayBeforeFade);
    } else if (m_fFadeTime > 0.0f) {
        m_iPhase = PHASE_FADING;
        m_kTimer.Start(m_fFadeTime);
    } else {
        m_ucDone = 1;
    }
}

// Checks the time limits first, then removal out of sight, then moves the running phase on, so a
// removal started here gets its first timer tick in the same call.
void SEffectFade::Step(float time)
{
    if (m_ucDone)
        return;
    // The moving test is needed because the start time is -1 at rest. With a limit of 20 and a
    // start at 100, removal begins on the first step later than 120.
    if (m_fMaxSimulationTime > 0.0f && IsMoving() && time - m_fSimulationStartTime > m_fMaxSimulationTime)
        StartRemoval();
    if (m_fMaxTimeSinceFirstCollision > 0.0f && m_fFirstCollisionTime != -1.0f &&
        time - m_fFirstCollisionTime > m_fMaxTimeSinceFirstCollision)
        StartRemoval();
    // Skips the fade, since nobody would see it. With an invisible time of 0.5, an object last
    // seen at 10.0 goes at 10.5 or later; one never drawn goes on its first step while moving.
    if (m_ucAllowAggressiveRemoval && m_ucEnabled && IsMoving() &&
        (m_fLastSeenTime == -1.0f || time - m_fLastSeenTime >= m_fMinInvisibleTime)) {
        m_ucDone = 1;
        return;
    }
    if (m_iPhase == PHASE_WAITING) {
        if (!m_kTimer.Tick(time)) {
            m_iPhase = PHASE_FADING;
            m_kTimer.Start(m_fFadeAfterWait >= 0.0f ? m_fFadeAfterWait : m_fFadeTime);
        }
    } else if (m_iPhase == PHASE_FADING) {
        if (m_kTimer.Tick(time))
            SetFadeLevel(m_kTimer.m_fFraction);
        else
            m_ucDone = 1;
    }
}

// Writes the level into each material of the subtree, overwriting the alpha it had. Transparency
// is prepared on the first change of level only, so debris that never fades keeps sharing its
// materials.
void SEffectFade::SetFadeLevel(float level)
{
    if (level == m_fFadeLevel)
        return;
    m_fFadeLevel = level;
    if (!m_spNode)
        return;
    if (!m_ucTransparencyPrepared) {
        m_ucTransparencyPrepared = 1;
        NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
        alpha->SetFlags(static_cast<std::uint16_t>((alpha->GetFlags() & ~kAlphaFlagMask) | kFadeAlphaFlags));
        m_spNode->RemoveProperty(NiProperty::ALPHA);
        m_spNode->AttachProperty(alpha);
        // Shared materials are copied now; otherwise fading this object would also fade others
        // that use the same material. When the subtree has none, a white one on its root gives the
        // level something to act on.
        if (!CEffectPhysics::PrepareForFading(m_spNode, true)) {
            NiPointer<NiMaterialProperty> material = new NiMaterialProperty;
            material->SetAmbientColor(NiColor(1.0f, 1.0f, 1.0f));
            material->SetDiffuseColor(NiColor(1.0f, 1.0f, 1.0f));
            material->SetSpecularColor(NiColor(0.0f, 0.0f, 0.0f));
            material->SetEmittance(NiColor(0.0f, 0.0f, 0.0f));
            material->SetShineness(10.0f);
            material->SetAlpha(1.0f);
            m_spNode->AttachProperty(material);
        }
        m_spNode->UpdatePropertyState();
    }
    ForEachObject(m_spNode, [level](NiAVObject* object) {
        if (auto* material = static_cast<NiMaterialProperty*>(object->GetProperty(NiProperty::MATERIAL)))
            material->SetAlpha(level); // raises its revision: the renderer sees the change
    });
}

// --- Object.

CEffectPhysics::CEffectPhysics(const VoskString& name, CVoskGameObjectType* type)
    : CVoskGameObjectWithPhysics(name, type)
{
}

CEffectPhysics::~CEffectPhysics()
{
    // The body outlives this part of the object for a moment: it must not
    // report to it any more.
    if (CPhysicalObject* body = GetPhysics().GetPhysicalObject()) {
        body->SetNotifyCallback(nullptr);
        body->SetFilterCallback(nullptr);
    }
}

// Without a level the result is -1, the value the fade record reads as unset.
float CEffectPhysics::GetFrameTime() const { return GetLevel() ? GetLevel()->GetFrameTime() : -1.0f; }

bool CEffectPhysics::PrepareForFading(NiAVObject* start, bool copyMaterials)
{
    // Leaves too: their properties are drawn with the subtree.
    bool found = false;
    ForEachObject(start, [&](NiAVObject* object) {
        if (auto* texturing = static_cast<NiTexturingProperty*>(object->GetProperty(NiProperty::TEXTURING)))
            if (texturing->GetApplyMode() != kApplyModulate)
                OwnProperty(object, texturing, true)->SetApplyMode(kApplyModulate);
        if (auto* colours =
                static_cast<NiVertexColorProperty*>(object->GetProperty(NiProperty::VERTEX_COLOR)))
            if (colours->GetSourceMode() != 1 || colours->GetLightingMode() != 1) {
                NiVertexColorProperty* own = OwnProperty(object, colours, true);
                own->SetSourceMode(1);
                own->SetLightingMode(1);
            }
        if (auto* material = static_cast<NiMaterialProperty*>(object->GetProperty(NiProperty::MATERIAL))) {
            // Called for the copy it may make; with copyMaterials false it changes nothing, and
            // the visit merely notes that a material exists.
            OwnProperty(object, material, copyMaterials);
            found = true;
        }
    });
    return found;
}

void CEffectPhysics::ReadFadeSettings(SEffectFade& fade, CVoskIniFile* ini, const NiAVObject* node)
{
    // The node's own section replaces the shared file altogether; the two are not merged.
    if (const CVoskIniSection* own = ini ? ini->FindSection("EffectFade") : nullptr) {
        fade.Read(own);
        return;
    }
    const char* name = node && node->GetName() ? node->GetName() : "";
    if (!*name)
        return;
    CVoskRCPtr<CVoskIniFile> file;
    OpenIniFile(file, VoskString("EffectFade.INI"), "INI");
    if (!file.IsValid())
        return;
    // File order decides: the first match ends the search, so a broad pattern placed early hides
    // narrower ones behind it. Sections with an empty or rejected pattern are passed over.
    for (std::uint32_t i = 0; i < file->GetSectionCount(); ++i) {
        const CVoskIniSection* section = file->GetSectionAt(i);
        const VoskString pattern = section->GetString("Wildcard", "");
        if (pattern.IsEmpty())
            continue;
        CVoskWildCard wildcard;
        if (wildcard.SetPattern(pattern.GetChars()) && wildcard.Match(name)) {
            fade.Read(section);
            return;
        }
    }
}

// Connects the finished body to the fade record. The order matters: the aggressive flag is stored
// before ReadFadeSettings, which uses it as a fallback and may override it, and the node is
// registered only once the final flag is known.
void CEffectPhysics::Setup(NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel* level,
                           const CEffectPhysicsRecord& defaults)
{
    if (ini) {
        const CVoskIniSection* events = ini->GetSection("EffectEvents");
        CEffect::ReadEventTranslations(m_spTranslations, events);
    }
    CEffect::ApplyChildrenAction(node, false);
    bool aggressive = defaults.m_bAllowAggressiveRemoval;
    m_iMaxCollisions = defaults.m_iMaxVehicleCollisions;
    if (const CVoskIniSection* physics = ini ? ini->FindSection("Physics") : nullptr) {
        aggressive = physics->GetBool("AllowAggressiveRemoval", aggressive);
        m_iMaxCollisions = physics->GetInt("MaxCollisionsWithVehicles", m_iMaxCollisions);
    }
    CPhysicalObject* body = GetPhysics().GetPhysicalObject();
    if (body) {
        body->SetNotifyCallback(&CEffectPhysics::OnSimulationState);
        // A body made awake was reported before the callback was there (a
        // level still loading has no time yet: -1, at rest).
        if (GetPhysics().IsAwake() && level)
            m_kFade.m_fSimulationStartTime = level->GetFrameTime();
    }

    m_kFade.m_spNode = GetNode();
    m_kFade.m_ucAllowAggressiveRemoval = aggressive ? 1 : 0;
    ReadFadeSettings(m_kFade, ini, node);
    if (m_kFade.m_ucEnabled && m_kFade.m_spNode) {
        // Textures and vertex colours are made ready now, while materials stay shared until
        // SetFadeLevel needs separate ones.
        PrepareForFading(m_kFade.m_spNode, false);
        m_kFade.m_spNode->UpdatePropertyState();
    }
    if (m_kFade.m_ucAllowAggressiveRemoval && GetNode())
        RegisterNode(GetNode());
    SetActive(NeedsUpdate());
    // A negative limit means unlimited hits, so no filter is installed; a fixed body gets none
    // either.
    if (m_iMaxCollisions >= 0 && IsMovable(body))
        body->SetFilterCallback(&CEffectPhysics::FilterCollision);
    if (body) {
        const auto* type = dynamic_cast<const CEffectPhysicsType*>(GetType());
        const CEffectPhysicsRecord& record = type ? type->GetDefaults() : defaults;
        const std::uint32_t bits = IsMovable(body) ? record.m_uiMovableGroups : record.m_uiFixedGroups;
        if (bits != 0)
            body->SetGroupBits(body->GetGroupBits() | bits);
    }
}

// Each wake-up restarts the simulation clock and coming to rest clears it. Rest leads to removal
// only after a hit, so debris that merely settles stays. A wait or fade already running is not
// cancelled by waking again.
void CEffectPhysics::OnSimulationState(int, CPhysicalObject* body)
{
    auto* effect = body ? dynamic_cast<CEffectPhysics*>(body->GetOwner()) : nullptr;
    if (!effect)
        return;
    const bool awake = body->IsAwake();
    SEffectFade& fade = effect->m_kFade;
    fade.m_fSimulationStartTime = awake ? effect->GetFrameTime() : -1.0f;
    if (fade.m_ucHasCollided && !awake)
        fade.StartRemoval();
    effect->SetActive(effect->NeedsUpdate());
}

// True means the pair must not collide. With a limit of 3, hits 1 to 3 leave the object solid to
// movable bodies, and the fourth counted hit makes it passable for them.
bool CEffectPhysics::FilterCollision(CPhysicalObject* body, CPhysicalObject* other, std::uint32_t*)
{
    auto* effect = body ? dynamic_cast<CEffectPhysics*>(body->GetOwner()) : nullptr;
    // Fixed bodies (the ground) always collide: the debris keeps lying.
    if (!effect || !IsMovable(other))
        return false;
    return effect->IsCollisionLimitReached();
}

void CEffectPhysics::OnCollision(void* record)
{
    // The event goes out before the hit is recorded, so its handling still finds the earlier state
    // in the record.
    HandleEvent(nullptr, VoskString("Collide"));
    const float now = GetFrameTime();
    m_kFade.m_fLastCollisionTime = now;
    if (!m_kFade.m_ucHasCollided) {
        m_kFade.m_ucHasCollided = 1;
        m_kFade.m_fFirstCollisionTime = now;
    }
    const auto* event = static_cast<const CPhysicalCollisionEvent*>(record);
    // Counts a hit only between two movable bodies and only where this object is named first;
    // ground contacts leave the limit untouched.
    if (m_iMaxCollisions >= 0 && event && IsMovable(event->m_pkObject0) && IsMovable(event->m_pkObject1) &&
        event->m_pkObject0->GetOwner() == this)
        ++m_iCollisionCount;
}

void CEffectPhysics::Update(const CVoskGameFrameContext& context)
{
    CVoskGameObjectWithPhysics::Update(context);
    // A body awake since before its report could reach the callback moves
    // from the first step on.
    if (m_kFade.m_fSimulationStartTime == -1.0f && GetPhysics().IsAwake() && GetLevel() &&
        GetLevel()->IsPhysicsStepped())
        m_kFade.m_fSimulationStartTime = context.m_fTime;
    // Step only sets the done flag; the removal itself follows below, so the event targets are
    // marked in the same update as the object.
    m_kFade.Step(context.m_fTime);
    if (!m_kFade.m_ucDone)
        return;
    MarkForRemoval();
    for (std::uint32_t i = 0; i < GetEventTargetCount(); ++i)
        if (CVoskGameObject* target = GetEventTarget(i))
            target->MarkForRemoval();
}

bool CEffectPhysics::TestVisibility(NiAVObject*, NiCamera*)
{
    m_kFade.m_fLastSeenTime = GetFrameTime();
    return true;
}

void CEffectPhysics::HandleEvent(CVoskGameObject* sender, const VoskString& event)
{
    VoskString translated = event;
    if (m_spTranslations.IsValid())
        if (const CEffectEventTranslation* entry = m_spTranslations->Find(event))
            translated = entry->m_sOutgoing;
    // The game-object handling only: the physics component's is not used.
    CVoskGameObject::HandleEvent(sender, translated);
}

bool CEffectPhysics::NeedsUpdate() const
{
    // A finished fade needs the one update that removes the object.
    if (GetPhysics().IsAwake() || (m_kFade.m_ucDone && !IsMarkedForRemoval()))
        return true;
    // Resting debris with no wait or fade running needs no updates; OnSimulationState asks again
    // when the body wakes.
    return m_kFade.m_ucEnabled && !m_kFade.m_ucDone &&
           (m_kFade.m_iPhase == SEffectFade::PHASE_WAITING || m_kFade.m_iPhase == SEffectFade::PHASE_FADING);
}

// --- Type.

CEffectPhysicsType::CEffectPhysicsType(const CEffectPhysicsRecord& defaults)
    : CVoskGameObjectWithPhysicsType(VoskString("EffectPhysics")), m_kDefaults(defaults)
{
}

CVoskGameObject* CEffectPhysicsType::NewObject(const VoskString& name)
{
    return new CEffectPhysics(name, this);
}

CVoskGameObject* CEffectPhysicsType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni,
                                                  CVoskGameLevel* level, CApplication* application)
{
    // Keeps the node alive for the whole call, even if the caller holds no reference to it.
    NiPointer<NiAVObject> hold(node);
    if (const CVoskIniSection* effect = nodeIni ? nodeIni->FindSection("Effect") : nullptr)
        if (CVoskIniSection::QueryBool(effect, "NewRandomSeed", false))
            VoskRandomTableNext();
    // Debris is not driven on unless the node says so.
    if (CVoskIniSection* physics = nodeIni ? nodeIni->FindSection("Physics") : nullptr)
        if (!physics->FindEntry("IsDrivable"))
            physics->GetOrAddString("IsDrivable", "0");
    // The INI goes to the base creation here, so the IsDrivable default has to be in it by now.
    CVoskGameObject* object = CVoskGameObjectWithPhysicsType::CreateObject(node, nodeIni, level, application);
    auto* effect = dynamic_cast<CEffectPhysics*>(object);
    if (!effect) {
        CVoskGameObjectHandle drop(object);
        return nullptr;
    }
    effect->Setup(node, nodeIni, level, m_kDefaults);
    return effect;
}

void CEffectPhysicsType::DescribeSettings(CVoskIniFile* templateFile)
{
    if (templateFile)
        templateFile->GetSection("Effect")->GetOrAddString("EffectName", "");
}
