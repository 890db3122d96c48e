// Rotator menu node (see VoskMenuRotator.h).
#include "menu/framework/VoskMenuRotator.h"

#include "engine/scene/NiAVObject.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevel.h"

#include <cmath>
#include <numbers>

// Spins a scene node by rebuilding its rotation on each frame from a stored base pose and the
// frame's time. CreateObject attaches the node before ReadProperties runs, because ReadProperties
// takes the base rotation from the attached node. Update then multiplies a fresh turn onto that
// base, so rounding errors never pile up.
VoskMenuImplementTypeRecord(CVoskMenuRotator, CVoskMenuNode);
VoskMenuImplementTypeRecord(CVoskMenuRotatorType, CVoskMenuNodeType);

CVoskMenuRotator::CVoskMenuRotator(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuNode(name, type)
{
    // Gives Update a neutral base if no node is attached when the properties are read.
    m_kBaseRotation.SetIdentity();
}

CVoskMenuRotator::~CVoskMenuRotator() = default;

void CVoskMenuRotator::ReadProperties(CVoskIniSection* section)
{
    // Taken before the section test, so a node without properties still has its own pose as the
    // base.
    if (NiAVObject* node = GetSceneNode())
        m_kBaseRotation = node->GetRotate();
    if (!section)
        return;
    // Values are whole numbers in hundredths: "250" gives 2.5. An entry that cannot be had counts
    // as 0.
    auto hundredths = [section](const char* key) {
        const CVoskIniEntry* entry = section->GetEntry(key, "0");
        return entry ? static_cast<float>(entry->GetValue().ToInt()) * 0.01f : 0.0f;
    };
    m_fPeriod = hundredths("RotationPeriod");
    const NiPoint3 axis(hundredths("RotationVectorX"), hundredths("RotationVectorY"),
                        hundredths("RotationVectorZ"));
    // Scales the axis to unit length: (0, 0, 2) has length 2 and becomes (0, 0, 1). A zero or
    // non-finite length leaves the axis as it was, which at first is the zero vector that Update
    // skips.
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (length > 0.0f && std::isfinite(length))
        m_kAxis = axis / length;
}

void CVoskMenuRotator::Update(const CVoskGameFrameContext& context)
{
    NiAVObject* node = GetSceneNode();
    // Without an axis there is no turn: a rotation about (0, 0, 0) would
    // squash the node instead.
    const float axisLength = m_kAxis.x * m_kAxis.x + m_kAxis.y * m_kAxis.y + m_kAxis.z * m_kAxis.z;
    // axisLength holds the squared length, which is enough to tell whether there is an axis.
    if (m_fPeriod > 0.0f && node && axisLength > 0.0f && std::isfinite(axisLength)) {
        // The remainder keeps the angle exact however long the menu runs.
        const double turns = std::fmod(static_cast<double>(context.m_fTime), static_cast<double>(m_fPeriod)) /
                             static_cast<double>(m_fPeriod);
        // With a period of 2.5 and a time of 6, the remainder is 1, turns is 0.4 and the angle
        // about 2.51 radians. A non-finite time falls back to angle 0, the base pose.
        const float angle = std::isfinite(turns) ? static_cast<float>(turns * 2.0 * std::numbers::pi) : 0.0f;
        NiMatrix3 turn;
        turn.SetRotationAxis(angle, m_kAxis.x, m_kAxis.y, m_kAxis.z);
        // Starts from the stored base, not from the node's present rotation, which already
        // contains the last frame's turn.
        node->SetRotate(turn * m_kBaseRotation);
        // Transforms only: the animations under the rotator keep their own
        // times.
        node->Update(0.0f, false);
    }
    CVoskMenuNode::Update(context);
}

CVoskMenuRotatorType::CVoskMenuRotatorType(const VoskString& name) : CVoskMenuNodeType(name) {}

CVoskMenuRotatorType::~CVoskMenuRotatorType() = default;

CVoskGameObject* CVoskMenuRotatorType::CreateObject(NiAVObject* node, CVoskIniFile* ini,
                                                    CVoskGameLevel* level, CApplication*)
{
    // Keeps a reference to the node until the function returns.
    NiPointer<NiAVObject> hold(node);
    VoskString name = ini ? ini->GetString("General", "Name", "") : VoskString();
    // An unnamed rotator is numbered by the instance count: a count of 3 gives "Rotator3".
    if (name.GetLength() == 0)
        name = VoskString::Format("Rotator%u", GetInstanceCount());
    auto* rotator = new CVoskMenuRotator(name, this);
    if (level)
        level->AddGameObject(rotator);
    rotator->SetFlag(CVoskGameObject::FLAG_RACE_MARK, false);
    // Must come before ReadProperties, which reads the base rotation through GetSceneNode.
    rotator->SetNode(node, rotator->GetVizType());
    CVoskRCPtr<CVoskIniFile> slot(ini);
    rotator->ReadProperties(rotator->GetIniSection(slot, "Properties"));
    CVoskGameObject* parent = FindParentGameObject(node);
    // Keeps the rotator from becoming its own parent should the search end at it.
    if (parent && parent != rotator)
        rotator->SetParent(parent);
    return rotator;
}
