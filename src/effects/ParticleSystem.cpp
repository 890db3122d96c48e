// Particle system simulation (see ParticleSystem.h); drawing is in
// ParticleDrawing.cpp.
#include "effects/ParticleSystem.h"

#include "effects/ParticleNodes.h"
#include "effects/ParticleSystemType.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskCompare.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.14159265358979f;

bool IsCollide(const VoskString& event)
{
    return VoskCompareCounted(event.GetChars(), event.GetLength(), "Collide", 7, 0) == 0;
}

// A vector of length 0.000001 or less comes back as zero, which avoids a division by almost
// nothing. Callers therefore have to treat zero as "no direction", as SetFaceNormal does.
NiPoint3 UnitOrZero(const NiPoint3& v)
{
    const float length = v.Length();
    return length > 0.000001f ? v / length : NiPoint3(0.0f, 0.0f, 0.0f);
}

} // namespace

// Seeding takes one draw from the global generator for each system built; SetRandomSeed replaces
// that seed when a repeatable run is wanted.
CParticleSystem::CParticleSystem(const VoskString& name, CParticleSystemType* type)
    : CVoskGameObject(name, type), m_sCollideResponse("Off"), m_sTexturePath("Smoke.tga"), m_pkType(type),
      m_kRandom(static_cast<std::uint32_t>(VoskRandomGlobal().Next()))
{
}

CParticleSystem::~CParticleSystem()
{
    // The back link goes first, so the node no longer points at a system that is being torn down
    // while the records, the shapes and the node itself are handed back.
    if (m_spParticleNode)
        m_spParticleNode->ClearSystem();
    ReturnParticles();
    ReleaseShapes();
    if (m_spParticleNode)
        if (NiNode* parent = m_spParticleNode->GetParent())
            parent->DetachChild(m_spParticleNode);
}

void CParticleSystem::SetNodes(NiAVObject* node, NiNode* parent)
{
    m_spNode = node;
    m_spParentNode = parent;
}

void CParticleSystem::SetParticleNode(NiParticleSystemNode* node) { m_spParticleNode = node; }

void CParticleSystem::AddColorSet(const NiColorA& start, const NiColorA& end)
{
    // The colour set index of a record is a byte.
    if (m_aStartColors.GetSize() >= 255)
        return;
    // Both arrays grow together, so one index picks a matching start and end colour. Code that
    // adds to one must add to the other.
    m_aStartColors.Add(start);
    m_aEndColors.Add(end);
}

void CParticleSystem::SetFaceNormal(const NiPoint3& normal)
{
    // A zero normal is stored as it is and leaves the matrix alone; InitParticle reads zero as "no
    // face plane" and keeps the full box of offsets.
    m_kFaceNormal = normal;
    if (normal.x == 0.0f && normal.y == 0.0f && normal.z == 0.0f)
        return;
    const NiPoint3 n = UnitOrZero(normal);
    m_kFaceNormal = n;
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f)
        return;
    // The helper axis is x unless the normal lies almost along x, where the cross product would
    // vanish; then y is used. For the normal (0,0,1), a is x, c is y, d is x and e is y, so the
    // columns are z, x, y.
    const NiPoint3 xAxis(1.0f, 0.0f, 0.0f);
    const NiPoint3 a = n.Cross(xAxis).Length() >= 0.01f ? xAxis : NiPoint3(0.0f, 1.0f, 0.0f);
    const NiPoint3 c = n.Cross(a);
    const NiPoint3 d = c.Cross(n);
    const NiPoint3 e = n.Cross(d);
    m_kFaceMatrix.SetColumns(n, d, e);
}

void CParticleSystem::SetEmissionFraction(float fraction)
{
    m_fEmissionFraction = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
}

void CParticleSystem::SetRotationFactor(float factor) { m_fRotationFactor = factor < 0.0f ? 0.0f : factor; }

// --- Chain operations.

void CParticleSystem::SetEnabled(bool enabled)
{
    // A positive budget counts switches from off to on, and the one that brings it to zero removes
    // the system instead of enabling it. With a budget of 2, the first switch leaves 1 and runs,
    // while the second reaches 0, marks the system for removal and turns the rest of the walk into
    // a disable.
    bool value = enabled;
    for (CParticleSystem* s = this; s; s = s->GetNext()) {
        if ((s->m_ucEnabled != 0) != value) {
            if (value && s->m_iEnableBudget >= 0) {
                if (s->m_iEnableBudget == 0) {
                    s->m_iEnableBudget = -1; // zero means unlimited after the first enable
                } else if (--s->m_iEnableBudget == 0) {
                    s->MarkForRemoval();
                    value = false; // this system and the ones behind stay disabled
                }
            }
            if (!value) {
                s->ReturnParticles();
                s->ReleaseShapes();
            }
        }
        // This part runs even when the state did not change, so the flag, the activity and the
        // node's culling agree after every call. A running enable animation keeps a disabled
        // system active, because Update is what advances that animation and can switch the system
        // on again.
        s->m_ucEnabled = value ? 1 : 0;
        const bool animated = s->m_spEnableAnimation.IsValid() && s->m_spEnableAnimation->IsActive();
        s->SetActive(value || animated);
        if (s->m_spParticleNode)
            s->m_spParticleNode->SetAppCulled(!value);
    }
}

void CParticleSystem::Restart()
{
    for (CParticleSystem* s = this; s; s = s->GetNext())
        s->ResetRun();
}

void CParticleSystem::ResetRun()
{
    // Only the run is reset: particles that are still alive stay. An end of -1 means "not
    // started", and Simulate fixes the real end on its next step, so the life does not begin to
    // count while the delay is running.
    m_fSystemLife = m_kRandom.Range(m_fSystemLifeMin, m_fSystemLifeMax);
    m_fSystemEnd = -1.0f;
    m_fSystemRemaining = 1.0f;
    m_ucStopped = 0;
    m_ucRestartPending = 1;
    m_fDelayElapsed = 0.0f;
}

void CParticleSystem::SetStopped(bool stopped)
{
    for (CParticleSystem* s = this; s; s = s->GetNext())
        s->m_ucStopped = stopped ? 1 : 0;
}

void CParticleSystem::SetMoving(bool moving)
{
    for (CParticleSystem* s = this; s; s = s->GetNext())
        s->m_ucMoving = moving ? 1 : 0;
}

void CParticleSystem::SetOffset(const NiPoint3& position)
{
    for (CParticleSystem* s = this; s; s = s->GetNext()) {
        // Both positions are set so that interpolated emission does not smear new particles along
        // the jump from the old place to the new one.
        s->m_kEmitterPosition = position;
        s->m_kPreviousStepPosition = position;
    }
}

void CParticleSystem::SetColor(const NiColor& color)
{
    for (CParticleSystem* s = this; s; s = s->GetNext()) {
        if (s->m_aStartColors.IsEmpty())
            continue;
        // Only the first colour set is tinted, and its two alpha values are kept, so a fade set up
        // through alpha survives the change.
        s->m_aStartColors[0].r = s->m_aEndColors[0].r = color.r;
        s->m_aStartColors[0].g = s->m_aEndColors[0].g = color.g;
        s->m_aStartColors[0].b = s->m_aEndColors[0].b = color.b;
    }
}

void CParticleSystem::SetVisibilityOwner(CVoskGameObject* owner)
{
    for (CParticleSystem* s = this; s; s = s->GetNext()) {
        s->m_kVisibilityOwner = owner;
        s->SetVisibilityNotify(false);
    }
}

void CParticleSystem::SetEmissionRateFactor(float factor)
{
    // The check is needed here because a NaN fails both comparisons in SetEmissionFraction and
    // would pass through its clamp. An infinite factor gives 0 as well, not 1.
    for (CParticleSystem* s = this; s; s = s->GetNext())
        s->SetEmissionFraction(std::isfinite(factor) ? factor : 0.0f);
}

void CParticleSystem::SetSizeFactor(float factor)
{
    for (CParticleSystem* s = this; s; s = s->GetNext())
        s->m_fSizeFactor = std::isfinite(factor) && factor > 0.0f ? factor : 0.0f;
}

void CParticleSystem::SetEmitterVelocity(const NiPoint3& velocity)
{
    for (CParticleSystem* s = this; s; s = s->GetNext())
        s->m_kEmitterVelocity = velocity;
}

void CParticleSystem::SetVelocityFactor(float factor)
{
    for (CParticleSystem* s = this; s; s = s->GetNext())
        s->m_fVelocityFactor = factor;
}

void CParticleSystem::SetVehicleOwned(bool owned)
{
    for (CParticleSystem* s = this; s; s = s->GetNext())
        s->m_ucVehicleOwned = owned ? 1 : 0;
}

void CParticleSystem::SetDrawSwitch(bool draw)
{
    for (CParticleSystem* s = this; s; s = s->GetNext())
        s->m_ucDrawSwitch = draw ? 1 : 0;
}

void CParticleSystem::SetSharedProperty(CParticleSystemDirector* director)
{
    for (CParticleSystem* s = this; s; s = s->GetNext())
        s->m_spDirector = director;
}

// --- Game object.

void CParticleSystem::OnAddedToLevel()
{
    m_aParticles.RemoveAll(true);
    m_kDirection = UnitOrZero(m_kDirection);
    const NiPoint3& d = m_kDirection;
    // The spread axes span the plane across the emission direction, and NextVelocity uses them to
    // open its cone. For the direction (0,0,1) the reference is y, the first axis becomes (1,0,0)
    // and the second (0,-1,0).
    const float s = d.y >= 0.0f ? 1.0f : -1.0f;
    NiPoint3 reference(0.0f, s, 0.0f);
    // A direction close to plus or minus y would give a cross product near zero with the y
    // reference, so z takes its place.
    if (std::fabs(d.x) <= 0.1f && std::fabs(d.y - s) <= 0.1f && std::fabs(d.z) <= 0.1f)
        reference = NiPoint3(0.0f, 0.0f, d.z >= 0.0f ? 1.0f : -1.0f);
    m_kSpreadAxis1 = reference.Cross(d);
    m_kSpreadAxis2 = m_kSpreadAxis1.Cross(d);
    // Each particle is a quad of two triangles, which takes six list vertices: 10 particles need
    // 60.
    m_iVerticesPerShape = m_iMaximumNumber * 6;
    if (CParticleSystem* next = GetNext(); next && GetLevel())
        GetLevel()->AddGameObject(next);
}

bool CParticleSystem::IsEffectivelyVisible() const
{
    if (CVoskGameObject* owner = m_kVisibilityOwner.Get())
        return owner->IsVisible();
    return IsVisible();
}

void CParticleSystem::Update(const CVoskGameFrameContext& context)
{
    // The director is asked before the range test, so it still runs for a system that is out of
    // range, and what it changes counts in this same frame.
    if (m_spDirector.IsValid())
        m_spDirector->Direct(this, context);
    if (!m_ucInRange)
        return; // frozen, with the chain behind it
    const float dt = context.m_fDelta;
    if (m_spEnableAnimation.IsValid() && m_spEnableAnimation->IsActive()) {
        m_spEnableAnimation->Advance(dt);
        const float value = m_spEnableAnimation->GetValue();
        // A low value only stops emission, and living particles play out. A higher one restarts a
        // stopped or disabled chain. Disabling first matters for a system that is stopped but
        // still enabled: without it SetEnabled(true) would see no change, and the old particles
        // would stay.
        if (value <= 0.45f) {
            m_ucStopped = 1;
        } else if (!m_ucEnabled || m_ucStopped) {
            SetEnabled(false);
            Restart();
            SetEnabled(true);
        }
    }
    bool moved = false;
    m_bBoundDue = false;
    // This must be saved before the node moves the emitter, since StepParticle uses the difference
    // to carry particles of custom type 1 along.
    m_kPreviousFramePosition = m_kEmitterPosition;
    const bool visible = IsEffectivelyVisible();
    if (m_ucMoving) {
        if (visible && m_spNode) {
            NiTransform world = m_spNode->GetLocalTransform();
            if (m_spParentNode)
                world = m_spParentNode->GetWorldTransform() * world;
            m_kEmitterRotation = world.m_Rotate;
            m_kEmitterPosition = world.m_Translate;
            m_bBoundDue = true;
            moved = true;
        }
        if (m_spParticleNode)
            m_spParticleNode->SetAppCulled(!visible);
    }
    bool stepped = false;
    // A hidden system with unlimited life is paused, while one with a limited life goes on
    // simulating so that its run can end unseen.
    if (m_ucEnabled && (visible || m_fSystemLife != -1.0f)) {
        // Frames spent on the delay do not simulate. With a delay of 0.5 and frames of 0.25, two
        // frames only count and the third is the first to emit.
        if (m_fDelayElapsed < m_fDelay) {
            m_fDelayElapsed += dt;
            m_bBoundDue = true;
        } else {
            Simulate(context);
            stepped = true;
        }
        if (context.m_fTime - m_fLastDrawTime > 0.25f)
            ReleaseShapes();
    } else {
        ReleaseShapes();
    }
    if (moved || stepped || !m_aParticles.IsEmpty()) {
        // The radius is measured from the emitter, so it has to be computed again when the emitter
        // moves, even if no particle did.
        if (m_bBoundDue)
            RefreshBound();
        if (m_spParticleNode)
            m_spParticleNode->SetWorldBound(NiBound(m_kEmitterPosition, m_fBoundRadius));
        if (CVoskGameLevelVizMgr* manager = GetVizMgr())
            manager->NotifyObjectMoved(this);
    }
    CVoskGameObject::Update(context); // the next system of the chain
}

void CParticleSystem::RefreshBound()
{
    // Squared distances are compared so that one square root is enough. The added 10 gives an
    // empty system a radius of 10, and a farthest particle at distance 30 gives 40.
    float largest = 0.0f;
    for (const CParticleRecord* p : m_aParticles) {
        const float d2 = (p->m_kPosition - m_kEmitterPosition).SqrLength();
        if (d2 > largest)
            largest = d2;
    }
    m_fBoundRadius = std::sqrt(largest) + 10.0f;
}

void CParticleSystem::ReleaseShapes()
{
    for (CNiDirectedTriangles* shape : m_aShapes) {
        if (m_pkType)
            m_pkType->ReturnShape(shape);
        if (NiNode* parent = shape->GetParent())
            parent->DetachChild(shape);
    }
    m_aShapes.RemoveAll();
}

void CParticleSystem::ReturnParticles()
{
    // This mirrors the allocation in Simulate: records come from the type's pool when there is a
    // type and from new otherwise, and must go back the same way.
    for (CParticleRecord* p : m_aParticles) {
        if (m_pkType)
            m_pkType->FreeParticle(p);
        else
            delete p;
    }
    m_aParticles.RemoveAll();
}

void CParticleSystem::HandleEvent(CVoskGameObject* sender, const VoskString& event)
{
    // The collide event is replaced by this system's own response, but the next layer is sent the
    // original event below, so each layer can react to a collision in its own way.
    const VoskString& e = IsCollide(event) ? m_sCollideResponse : event;
    const bool running = m_ucEnabled && !m_ucStopped;
    if (VoskEventTogglesState(running, e)) {
        if (running) {
            m_ucStopped = 1;
        } else {
            SetEnabled(false);
            ResetRun();
            if (CParticleSystem* next = GetNext())
                next->Restart();
            SetEnabled(true);
        }
    }
    if (m_spEnableAnimation.IsValid() && VoskEventTogglesState(m_spEnableAnimation->IsActive(), e))
        m_spEnableAnimation->SetActive(!m_spEnableAnimation->IsActive());
    if (CParticleSystem* next = GetNext())
        next->HandleEvent(sender, event);
    CVoskGameObject::HandleEvent(sender, event);
}

// --- Simulation.

void CParticleSystem::Simulate(const CVoskGameFrameContext& context)
{
    const float t = context.m_fTime;
    const float dt = context.m_fDelta;
    m_fLastStepTime = t;
    // The clock takes the game time on the first step and afterwards grows only here. The ends of
    // systems and particles are stored in this clock, so frames without a simulation step do not
    // age them.
    m_fClock = m_fClock < 0.0f ? t : m_fClock + dt;
    if (m_ucRestartPending) {
        // Setting the last emission one frame back keeps the idle time before a restart from being
        // paid out as a burst of particles.
        m_fLastEmission = m_fClock - dt;
        m_kPreviousStepPosition = m_kEmitterPosition;
        m_ucRestartPending = 0;
    }
    if (!m_ucStopped && m_fSystemLife != -1.0f) {
        // The first step fixes the end and later ones derive the fraction left. A life of 4 begun
        // at clock 10 ends at 14, and at 13 the fraction is 0.25. Past the end only emission
        // stops; the particles live on.
        if (m_fSystemEnd == -1.0f) {
            m_fSystemEnd = m_fClock + m_fSystemLife;
            m_fSystemRemaining = 1.0f;
        } else if (m_fClock <= m_fSystemEnd) {
            m_fSystemRemaining = m_fSystemLife > 0.0f ? (m_fSystemEnd - m_fClock) / m_fSystemLife : 0.0f;
        } else {
            m_fSystemRemaining = 0.0f;
            m_ucStopped = 1;
        }
    }

    std::int32_t n = ComputeEmissionCount();
    const float step = n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;
    float accumulator = 0.0f;
    float w = 0.0f;
    // The weight places the births of one step along the emitter's path. With four births and
    // linear interpolation they get 0, 0.25, 0.5 and 0.75; modes 2 and above bend the spacing by
    // squaring or cubing.
    auto advance = [&] {
        if (m_iInterpolatePosition == 0)
            return;
        accumulator += step;
        w = m_iInterpolatePosition == 1   ? accumulator
            : m_iInterpolatePosition == 2 ? accumulator * accumulator
                                          : accumulator * accumulator * accumulator;
    };
    // One walk ages the records, refills dead ones while births are due, and appends the remaining
    // births at the end. A newborn is passed over at once, so its first step comes with the next
    // call.
    for (std::uint32_t i = 0;;) {
        if (i >= m_aParticles.GetSize()) {
            if (n <= 0)
                break;
            CParticleRecord* record = m_pkType ? m_pkType->AllocParticle() : new CParticleRecord;
            InitParticle(record, w);
            m_aParticles.Add(record);
            advance();
            --n;
            ++i;
            continue;
        }
        CParticleRecord* p = m_aParticles[i];
        // Records are single blocks from the type's pool, spread over the
        // heap: ask for the ones a few steps on while this one is worked.
        if (i + kPrefetchAhead < m_aParticles.GetSize())
            __builtin_prefetch(m_aParticles[i + kPrefetchAhead]);
        if (p->m_fLife != -1.0f) {
            // The end is fixed on the first step after birth, not at birth. A life of -1 skips
            // this block, so such a particle does not expire.
            if (p->m_fEnd == -1.0f) {
                p->m_fEnd = m_fClock + p->m_fLife;
                p->m_fRemaining = 1.0f;
            } else if (m_fClock > p->m_fEnd) {
                p->m_fRemaining = 0.0f;
                p->m_ucAlive = 0;
            } else {
                p->m_fRemaining = p->m_fLife > 0.0f ? (p->m_fEnd - m_fClock) / p->m_fLife : 0.0f;
            }
        }
        if (!p->m_ucAlive) {
            if (n > 0) {
                InitParticle(p, w);
                advance();
                --n;
                ++i;
            } else {
                // The index stays where it is, because removal puts another record, or the end of
                // the array, at this position.
                m_aParticles.RemoveAt(i);
                if (m_pkType)
                    m_pkType->FreeParticle(p);
                else
                    delete p;
            }
            continue;
        }
        StepParticle(p, dt);
        ++i;
    }

    if (m_ucStopped && m_aParticles.IsEmpty()) {
        // ResetRun also clears the stopped flag, so a later SetEnabled(true) begins a fresh run
        // without a separate Restart.
        SetEnabled(false);
        ResetRun();
        if (CParticleSystem* next = GetNext())
            next->Restart();
    }
    // This has to follow the births above, because InitParticle reads the old value for
    // interpolation.
    m_kPreviousStepPosition = m_kEmitterPosition;
    RefreshBound();
}

std::int32_t CParticleSystem::ComputeEmissionCount()
{
    const float scaled = static_cast<float>(m_iMaximumNumber) * m_fEmissionFraction;
    std::int32_t budget = m_iMaximumNumber;
    if (scaled < static_cast<float>(budget))
        budget = static_cast<std::int32_t>(scaled);
    // The count still includes records that will expire in this same step. The early return also
    // covers a budget of 0, which keeps the division below from dividing by zero.
    const auto count = static_cast<std::int32_t>(m_aParticles.GetSize());
    if (m_ucStopped || count >= budget)
        return 0;
    // The budget is spread over the shorter of the two maximum lives, or over the limited one if
    // the other is -1. A particle life of 2, an unlimited system and a budget of 10 give one birth
    // every 0.2. If both are unlimited the interval turns negative, is set to 0 below, and the
    // budget fills at once.
    float life = m_fLifeMax;
    if (m_fLifeMax < m_fSystemLifeMax && m_fLifeMax != -1.0f)
        life = m_fLifeMax;
    else if (m_fSystemLifeMax != -1.0f)
        life = m_fSystemLifeMax;
    float interval = life / static_cast<float>(budget);
    const float g = m_fGrowthAccelerator;
    if (g > 0.0f && g < 10.0f) {
        // Growth above 1 emits faster early and slower late. With g = 2 the interval is halved at
        // the start of the system's life and doubled at its end; g = 1 leaves it unchanged
        // throughout.
        const float k = (1.0f - m_fSystemRemaining) / g + g * m_fSystemRemaining;
        if (k > 0.0f)
            interval /= k;
    }
    if (!(interval >= 0.0f))
        interval = 0.0f; // negative or not a number
    std::int32_t emitted = 0;
    // The last emission advances by whole intervals, so the rest carries over. With an interval of
    // 0.2, a last emission at 1.0 and the clock at 1.5, two are emitted and 1.4 is kept.
    while (m_fLastEmission + interval < m_fClock && count + emitted < budget) {
        ++emitted;
        m_fLastEmission += interval;
    }
    return emitted;
}

void CParticleSystem::InitParticle(CParticleRecord* p, float w)
{
    // Every field of the record is written in this method, because a reused record still holds its
    // previous particle's values. A field added to CParticleRecord must be set here too.
    const float r = m_fGenerationRadius;
    // Drawn one by one: the order of a call's arguments differs between
    // compilers, and a seeded system must give the same particles everywhere.
    NiPoint3 o;
    o.x = m_kRandom.Range(-r, r);
    o.y = m_kRandom.Range(-r, r);
    o.z = m_kRandom.Range(-r, r);
    const NiPoint3& normal = m_kFaceNormal;
    // Removing the part along the normal flattens the offset onto the face plane: with the normal
    // (0,0,1), (1,2,3) becomes (1,2,0). This needs a unit normal, as SetFaceNormal leaves it.
    if (normal.x != 0.0f || normal.y != 0.0f || normal.z != 0.0f)
        o -= normal * o.Dot(normal);
    NiPoint3 f = m_kOffset;
    if (m_ucUseLocalOffset && (f.x != 0.0f || f.y != 0.0f || f.z != 0.0f))
        f = m_kEmitterRotation * f;
    p->m_kPosition = m_kEmitterPosition + f + o;
    // The weight moves the birth back towards the previous step. If the emitter went from x = 0 to
    // x = 8, a weight of 0.25 shifts it to 6.
    if (m_iInterpolatePosition != 0 && w > 0.0f)
        p->m_kPosition += (m_kPreviousStepPosition - m_kEmitterPosition) * w;
    p->m_kVelocity = m_kEmitterRotation * NextVelocity();
    // Type 1 is left out because StepParticle already shifts those particles with the emitter.
    if (m_iCustomType != 1)
        p->m_kVelocity += m_kEmitterVelocity;
    const std::uint32_t sets = m_aStartColors.GetSize();
    p->m_ucColorSet = (m_ucForceConstantDelay || sets == 0)
                          ? 0
                          : static_cast<std::uint8_t>(static_cast<std::uint32_t>(m_kRandom.Next()) % sets);
    p->m_kColor = sets ? m_aStartColors[p->m_ucColorSet] : NiColorA(1.0f, 1.0f, 1.0f, 1.0f);
    p->m_fSize = m_fStartSize;
    p->m_kTailPosition = p->m_kPosition;
    p->m_kTailVelocity = p->m_kVelocity;
    p->m_fSizeFactor = (1.0f + m_kRandom.Range(-m_fSizeVariation, m_fSizeVariation)) * m_fSizeFactor;
    p->m_fAspectRatio = m_kRandom.Range(m_fAspectMin, m_fAspectMax);
    p->m_fLife = m_kRandom.Range(m_fLifeMin, m_fLifeMax);
    p->m_fEnd = -1.0f;
    p->m_fRemaining = 1.0f;
    p->m_ucAlive = 1;
    if (m_ucForceConstantDelay) {
        p->m_ucJitterForward = 1;
        p->m_fJitterPeriod = p->m_fJitterTimer = m_fJitterTimeMax;
    } else {
        // A random period and a random starting phase keep the particles from changing colour in
        // unison.
        p->m_fJitterPeriod = m_kRandom.Range(m_fJitterTimeMin, m_fJitterTimeMax);
        p->m_fJitterTimer = static_cast<float>(m_kRandom.Next() % 10000) * p->m_fJitterPeriod * 0.0001f;
        p->m_ucJitterForward = (m_kRandom.Next() & 1) ? 1 : 0;
    }
    p->m_fAngle = m_fStartRotation >= 0.0f
                      ? m_fStartRotation
                      : static_cast<float>(m_kRandom.Next() % 10000) * 2.0f * kPi / 10000.0f;
    p->m_fRotationSpeed = m_kRandom.Range(m_fRotationSpeedMin, m_fRotationSpeedMax);
}

NiPoint3 CParticleSystem::NextVelocity()
{
    // The first 25 calls compute and store a velocity, and later ones pick from that table.
    // Changes to the speed or angle settings after that have no effect on new particles. Stored
    // values are in the emitter's own space; InitParticle applies the rotation.
    if (m_uiVelocityCount >= kVelocityTableSize)
        return m_akVelocities[static_cast<std::uint32_t>(m_kRandom.Next()) % kVelocityTableSize];
    const float a = m_kRandom.Range(m_fAngleMin, m_fAngleMax) * kPi / 180.0f;
    const float v = m_kRandom.Range(m_fSpeedMin, m_fSpeedMax);
    const float c = v * std::cos(a);
    // This equals v times the sine of a, so the velocity splits into a part along the direction
    // and one across it. A speed of 40 at 30 degrees gives about 34.6 along and 20 across.
    const float radial = c * std::tan(a);
    const float f = static_cast<float>(m_kRandom.Next() % 10000) * 0.036f * kPi / 180.0f;
    const NiPoint3 velocity =
        m_kSpreadAxis1 * (radial * std::sin(f)) + m_kSpreadAxis2 * (radial * std::cos(f)) + m_kDirection * c;
    m_akVelocities[m_uiVelocityCount++] = velocity;
    return velocity;
}

void CParticleSystem::StepParticle(CParticleRecord* p, float dt)
{
    const std::uint32_t sets = m_aStartColors.GetSize();
    if (m_iColorJitter != 0 && sets > 0) {
        p->m_fJitterTimer -= dt;
        if (p->m_fJitterTimer < 0.0f) {
            // Adding the period, instead of setting the timer to it, keeps the overshoot, so the
            // average pace does not depend on the frame length.
            p->m_fJitterTimer += p->m_fJitterPeriod;
            const std::uint32_t index = p->m_ucColorSet;
            std::uint32_t next = index;
            switch (m_iColorJitter) {
            case 1:
                next = static_cast<std::uint32_t>(m_kRandom.Next()) % sets;
                break;
            case 2:
                if (p->m_ucJitterForward)
                    next = index + 1 >= sets ? 0 : index + 1;
                else
                    next = index == 0 ? sets - 1 : index - 1;
                break;
            default: // ping-pong
                // With three sets the index runs 0, 1, 2, 1, 0, 1; the direction flips on the step
                // that leaves an end.
                if (p->m_ucJitterForward) {
                    if (index + 1 >= sets) {
                        next = sets >= 2 ? sets - 2 : 0;
                        p->m_ucJitterForward = 0;
                    } else {
                        next = index + 1;
                    }
                } else if (index == 0) {
                    next = sets > 1 ? 1 : 0;
                    p->m_ucJitterForward = 1;
                } else {
                    next = index - 1;
                }
                break;
            }
            p->m_ucColorSet = static_cast<std::uint8_t>(next < sets ? next : 0);
        }
    }
    if (sets > 0) {
        const NiColorA& s = m_aStartColors[p->m_ucColorSet < sets ? p->m_ucColorSet : 0];
        const NiColorA& e = m_aEndColors[p->m_ucColorSet < sets ? p->m_ucColorSet : 0];
        if (m_ucForceConstantDelay) {
            // Here the fade follows the jitter timer, not the particle's life: with a period of
            // 0.2 and 0.05 left, the colour is three quarters of the way to the end colour. The
            // timer only runs while m_iColorJitter is not zero.
            const float f = p->m_fJitterPeriod != 0.0f
                                ? (p->m_fJitterPeriod - p->m_fJitterTimer) / p->m_fJitterPeriod
                                : 0.0f;
            p->m_kColor = NiColorA(s.r + (e.r - s.r) * f, s.g + (e.g - s.g) * f, s.b + (e.b - s.b) * f,
                                   s.a + (e.a - s.a) * f);
        } else {
            const float rem = p->m_fRemaining;
            const float age = 1.0f - rem;
            p->m_kColor = NiColorA(e.r * age + s.r * rem, e.g * age + s.g * rem, e.b * age + s.b * rem,
                                   e.a * age + s.a * rem);
        }
    }
    if (m_iCustomType == 1) {
        const NiPoint3 m = UnitOrZero(m_kEmitterPosition - m_kPreviousFramePosition);
        // The particle keeps its offset from the emitter and is then pulled back against the
        // motion by a fixed length, whatever the speed. When the emitter stands still the
        // direction is zero and there is no pull.
        p->m_kPosition = m_kEmitterPosition + (p->m_kPosition - m_kPreviousFramePosition) - m * m_fElasticity;
    }
    // Other custom types get no resizing, gravity or movement from this block.
    if (m_iCustomType == 0 || m_iCustomType == 1) {
        const float rem = p->m_fRemaining;
        p->m_fSize = (m_fEndSize * (1.0f - rem) + m_fStartSize * rem) * p->m_fSizeFactor;
        p->m_kVelocity.z -= dt * m_fGravity;
        // A friction of 1 means no drag. At 0.5 and a step of 0.1 the velocity is scaled by 0.95.
        p->m_kVelocity *= 1.0f - (1.0f - m_fAirFriction) * dt;
        p->m_kPosition += p->m_kVelocity * dt;
    }
    if (p->m_fRotationSpeed != 0.0f)
        p->m_fAngle += m_fRotationFactor * m_fRotationSpeedMultiplier * p->m_fRotationSpeed * dt;
    // Only falling particles bounce; one that is still below the plane but already rising would
    // otherwise be turned down again.
    if (m_iGroundPlaneType == 1 && p->m_kVelocity.z < 0.0f) {
        // The plane and the particles are both in world space: the plane lies
        // at the world height "GroundPlaneZ" whatever the emitter's height.
        const float h = m_fGroundPlaneZ;
        if (p->m_kPosition.z - p->m_fSize < h) {
            p->m_kVelocity.z = -p->m_kVelocity.z;
            p->m_kVelocity *= m_fBounceElasticity;
            // The lower edge is mirrored at the plane: if it was 0.3 below, it ends 0.3 above.
            p->m_kPosition.z += 2.0f * (h - (p->m_kPosition.z - p->m_fSize));
        }
    }
    if (m_ucDistortion) {
        const float s = std::sin((2.0f + 0.00015f * static_cast<float>(m_kRandom.Next() % 10000)) *
                                 p->m_fRemaining * kPi);
        p->m_kPosition +=
            NiPoint3(p->m_kVelocity.z * s, p->m_kVelocity.y * s, 0.25f * p->m_kVelocity.x * s) * dt;
    }
    // The left side is the particle's age: a life of 2 with 0.75 remaining gives 0.5. Until the
    // stretch time has passed the tail waits at the birth point, then follows with the birth
    // velocity under gravity alone, without friction or bounce.
    if ((1.0f - p->m_fRemaining) * p->m_fLife > m_fStretchTime) {
        p->m_kTailVelocity.z -= dt * m_fGravity;
        p->m_kTailPosition += p->m_kTailVelocity * dt;
    }
}
