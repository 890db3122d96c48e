// Scripted physics props (see VoskGameObjectSPO.h).
#include "level/VoskGameObjectSPO.h"

#include "engine/scene/NiAVObject.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskLevelLog.h"
#include "level/VoskRandom.h"

#include <cmath>

namespace {

// A float of the section through its entry (created with the default text).
float EntryFloat(CVoskIniSection* section, const char* key, const char* defaultText, const char* node)
{
    CVoskIniEntry* entry = section->GetEntry(key, defaultText);
    const float value = entry ? entry->GetFloat() : 0.0f;
    // NaN and infinity are kept away from the physics. The substitute is 0, not the key's default:
    // a "force" of NaN gives 0, not 0.5.
    if (!std::isfinite(value)) {
        VoskLevelLog("Node '%s': %s='%s' is no finite number; 0 is used", node, key,
                     entry ? entry->GetValue().GetChars() : "");
        return 0.0f;
    }
    return value;
}

const char* NodeName(const CVoskGameObject* object)
{
    return object->GetNode() && object->GetNode()->GetName() ? object->GetNode()->GetName() : "";
}

} // namespace

// Start/end object -------------------------------------------------------------------

CVoskGameObjectSPOStartEnd::CVoskGameObjectSPOStartEnd(const VoskString& name, CVoskGameObjectType* type)
    : CVoskGameObjectWithPhysics(name, type)
{
}

CVoskGameObjectSPOStartEnd::~CVoskGameObjectSPOStartEnd()
{
    // The controller is owned here and was built on the body, so it goes first; the base class,
    // which holds the physics, is destroyed after this destructor's body.
    delete m_pkMotion;
    m_pkMotion = nullptr;
}

// Must run before SetUp, which derives the end pose from the offset and hands the motion template
// to the controller.
void CVoskGameObjectSPOStartEnd::ReadSettings(CVoskIniFile* ini)
{
    CVoskIniSection* section = ini->GetSection("SPOStartEnd");
    const char* node = NodeName(this);
    m_kOffset = NiPoint3(EntryFloat(section, "xval", "0.0", node), EntryFloat(section, "yval", "0.0", node),
                         EntryFloat(section, "zval", "0.0", node));
    const VoskString type = section->GetEntry("type", "translate")->GetValue();
    // Any text other than "rotate" means translation.
    m_iType = type == VoskString("rotate") ? TYPE_ROTATE : TYPE_TRANSLATE;
    m_fResetTime = EntryFloat(section, "resettime", "0.0", node);
    m_ucRespawn = section->GetEntry("respawn", "0")->GetInt() != 0 ? 1 : 0;
    m_kMotionTemplate.m_fForceFactor = EntryFloat(section, "force", "0.5", node);
    m_kMotionTemplate.m_fDampFactor = EntryFloat(section, "damp", "1.5", node);
    m_kMotionTemplate.m_fTorqueFactor = EntryFloat(section, "torque", "0.0", node);
    m_kMotionTemplate.m_fAngularDampFactor = EntryFloat(section, "angulardamp", "1.5", node);
}

void CVoskGameObjectSPOStartEnd::SetUp()
{
    // Without a body no controller is made, and MoveTo then returns at once.
    CPhysicalObject* body = GetPhysics().GetPhysicalObject();
    if (!body)
        return;
    body->FetchMotionState();
    // The start pose is wherever the body stands now, so the body must already be in its place.
    m_kStartPosition = body->GetPosition();
    m_kStartOrientation.SetFromRotation(body->GetRotation());
    // Both end poses come from the same offset, read once as a distance and once as degrees;
    // m_iType decides in MoveTo which of them is used. An xval of 90 is 90 units along x or a turn
    // of about 1.5708 radians around it.
    m_kEndPosition = m_kStartPosition + m_kOffset;
    // The offset angles x, y, z in that order, after the start orientation.
    const float toRadians = 0.0174532924f;
    NiQuaternion qx, qy, qz;
    qx.SetFromAngleAxis(m_kOffset.x * toRadians, NiPoint3(1, 0, 0));
    qy.SetFromAngleAxis(m_kOffset.y * toRadians, NiPoint3(0, 1, 0));
    qz.SetFromAngleAxis(m_kOffset.z * toRadians, NiPoint3(0, 0, 1));
    m_kEndOrientation = m_kStartOrientation * (qx * qy * qz);
    // Lets SetUp run again without leaking the earlier controller.
    delete m_pkMotion;
    m_pkMotion = new CPhysicalMotionController(body, m_kMotionTemplate);
    // MoveTo sets only the position or only the orientation, depending on the type. Both targets
    // are set here so that the other one is held at the start pose.
    m_pkMotion->SetTargetPosition(m_kStartPosition);
    m_pkMotion->SetTargetOrientation(m_kStartOrientation);
    // m_iCurrentTarget begins as TARGET_END; this call brings it in line with the requested start,
    // so the first Update has no move to make.
    MoveTo(TARGET_START);
    // Free only what the type moves.
    CPhysicalConstraintTemplate guide;
    if (m_iType == TYPE_TRANSLATE)
        guide.SetUp(body, m_kStartPosition, nullptr, 0, 3);
    else
        guide.SetUp(body, m_kStartPosition, nullptr, 3, 0);
    body->CreateConstraint(guide);
}

// Only the controller's target changes, and the body is driven there over the following frames.
// The exception is a return with respawn set, which puts the body at the start at once.
void CVoskGameObjectSPOStartEnd::MoveTo(std::int32_t target)
{
    CPhysicalObject* body = GetPhysics().GetPhysicalObject();
    if (!m_pkMotion || !body)
        return;
    // The controller's target is still set to the start below; otherwise it would pull the body
    // back towards the end.
    if (target == TARGET_START && m_ucRespawn) {
        NiMatrix3 rotation;
        m_kStartOrientation.ToRotation(rotation);
        body->BeamTo(m_kStartPosition, rotation);
    }
    if (m_iType == TYPE_TRANSLATE)
        m_pkMotion->SetTargetPosition(target == TARGET_END ? m_kEndPosition : m_kStartPosition);
    else
        m_pkMotion->SetTargetOrientation(target == TARGET_END ? m_kEndOrientation : m_kStartOrientation);
    m_iCurrentTarget = target;
    if (GetVizMgr())
        GetVizMgr()->NotifyObjectMoved(this);
}

// Events only record a request, which the next Update carries out. The two named moves stay until
// another event, while any other text sends the object to the end and arms the automatic return.
void CVoskGameObjectSPOStartEnd::HandleEvent(CVoskGameObject*, const VoskString& event)
{
    if (event == "MOVETOSTART") {
        m_iRequestedTarget = TARGET_START;
        m_ucAutoReturn = 0;
    } else if (event == "MOVETOEND") {
        m_iRequestedTarget = TARGET_END;
        m_ucAutoReturn = 0;
    } else {
        m_iRequestedTarget = TARGET_END;
        // Each such event restarts the wait: with a resettime of 5, events at 10 and 12 put the
        // return after 17, not 15.
        m_fMoveTime = GetLevel() ? GetLevel()->GetFrameTime() : 0.0f;
        m_ucAutoReturn = 1;
    }
}

void CVoskGameObjectSPOStartEnd::Update(const CVoskGameFrameContext& context)
{
    // The time runs from the event, so the travel to the end is part of it. A resettime of 0, the
    // default, leaves the object at the end.
    if (m_ucAutoReturn && m_iCurrentTarget == TARGET_END && m_fResetTime > 0.0f &&
        context.m_fTime - m_fMoveTime > m_fResetTime)
        m_iRequestedTarget = TARGET_START;
    if (m_iRequestedTarget != m_iCurrentTarget)
        MoveTo(m_iRequestedTarget);
    // Comes after the move so that the node follows a body that was just put back at the start.
    CVoskGameObjectWithPhysics::Update(context);
}

CVoskGameObject* CVoskGameObjectSPOStartEndType::NewObject(const VoskString& name)
{
    return new CVoskGameObjectSPOStartEnd(name, this);
}

CVoskGameObject* CVoskGameObjectSPOStartEndType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni,
                                                              CVoskGameLevel* level,
                                                              CApplication* application)
{
    if (!nodeIni)
        return nullptr;
    // The body is built with the default kind (movable, awake).
    nodeIni->GetSection("Physics")->GetEntry("type", "")->SetValue("");
    CVoskGameObject* created =
        CVoskGameObjectWithPhysicsType::CreateObject(node, nodeIni, level, application);
    // The base calls the virtual NewObject, which makes this class; the cast fails when creation
    // returned null or some other class.
    auto* object = dynamic_cast<CVoskGameObjectSPOStartEnd*>(created);
    if (!object) {
        CVoskGameObjectHandle drop(created); // another class: released here
        return nullptr;
    }
    // The order matters: the base has built the body, the settings are read next, and SetUp needs
    // both.
    object->ReadSettings(nodeIni);
    object->SetVizType(1);
    object->SetUp();
    return object;
}

// Sim-wait object ---------------------------------------------------------------------

void CVoskGameObjectSPOSimWait::ReadSettings(CVoskIniFile* ini)
{
    CVoskIniSection* section = ini->GetSection("SPOSimWait");
    const char* node = NodeName(this);
    m_fForce = EntryFloat(section, "force", "0.0", node);
    m_fForceDelta = EntryFloat(section, "forcedelta", "0.0", node);
    m_kDirection =
        NiPoint3(EntryFloat(section, "xdir", "0.0", node), EntryFloat(section, "ydir", "0.0", node),
                 EntryFloat(section, "zdir", "0.0", node));
}

// With force 10 and forcedelta 4.5 the random term is a whole number below 4; a draw of 3 gives 10
// - 2.25 + 3 = 10.75.
float CVoskGameObjectSPOSimWait::DrawMagnitude() const
{
    float magnitude = m_fForce;
    if (m_fForceDelta > 0.0f) {
        // The random term spans the integer part of forcedelta (none below 1;
        // capped so that the conversion stays in range).
        const float span = m_fForceDelta < 1.0e9f ? std::floor(m_fForceDelta) : 1.0e9f;
        const std::int32_t whole = static_cast<std::int32_t>(span);
        // The test avoids a modulo by zero: a forcedelta of 0.5 gives no random term, only the
        // shift by half of it.
        const float random = whole > 0 ? static_cast<float>(VoskRandomGlobal().Next() % whole) : 0.0f;
        magnitude = m_fForce - m_fForceDelta * 0.5f + random;
    }
    // Force 1 with forcedelta 4 and a draw of 0 gives -1, which becomes 0 so that the push never
    // reverses.
    return magnitude < 0.0f ? 0.0f : magnitude;
}

// Works once. The first event of any name releases the body, and later ones are ignored.
void CVoskGameObjectSPOSimWait::HandleEvent(CVoskGameObject*, const VoskString&)
{
    if (m_ucTriggered)
        return;
    if (CPhysicalObject* body = GetPhysics().GetPhysicalObject()) {
        // The body has been pinned since CreateObject, so it is freed and woken before the push.
        body->SetPinned(false);
        body->FetchMotionState();
        body->Wake();
        // A force of 0 means release without a push, even when forcedelta is set.
        if (m_fForce > 0.0f) {
            // The direction is used at its given length: (0, 0, 2) with a magnitude of 5 gives an
            // impulse of 10 along z.
            const float magnitude = DrawMagnitude();
            if (magnitude > 0.0f)
                body->ApplyImpulse(body->GetPosition(), m_kDirection * magnitude);
        }
    }
    // Set even without a body, so the object counts as released either way.
    m_ucTriggered = 1;
}

CVoskGameObject* CVoskGameObjectSPOSimWaitType::NewObject(const VoskString& name)
{
    return new CVoskGameObjectSPOSimWait(name, this);
}

CVoskGameObject* CVoskGameObjectSPOSimWaitType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni,
                                                             CVoskGameLevel* level, CApplication* application)
{
    if (!nodeIni)
        return nullptr;
    CVoskGameObject* created =
        CVoskGameObjectWithPhysicsType::CreateObject(node, nodeIni, level, application);
    auto* object = dynamic_cast<CVoskGameObjectSPOSimWait*>(created);
    if (!object) {
        CVoskGameObjectHandle drop(created); // another class: released here
        return nullptr;
    }
    object->ReadSettings(nodeIni);
    object->SetVizType(1);
    if (CPhysicalObject* body = object->GetPhysics().GetPhysicalObject()) {
        // Pinned only after the base has built the body; HandleEvent undoes it.
        body->SetPinned(true);
        body->FetchMotionState();
    }
    return object;
}
