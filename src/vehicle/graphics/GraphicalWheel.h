// The wheels of a car's model: scene nodes typed "graphicalwheel" in their
// node text, each shown where its physics wheel is, within the suspension
// travel the car's settings allow, and spun at a rate scaled for a model
// wheel whose size differs from the physics wheel. Also the wheel names the
// settings files use.
#pragma once

#include "engine/core/NiMatrix3.h"
#include "engine/core/NiPoint3.h"
#include "engine/core/NiRefObject.h"
#include "engine/scene/NiAVObject.h"

#include <cstdint>

class CVoskIniFile;
class NiNode;
struct CVoskGameFrameContext;
struct VehicleWheelState;

// Section "Wheels" of a car's graphics settings: front and back height
// offsets and suspension travel, the wheels' scale and the model wheel's size
// relative to the physics wheel.
struct SGraphicalWheelSettings {
    float m_fFrontOffset = 0.0f;
    float m_fFrontUpDeviation = 0.0f;
    float m_fFrontDownDeviation = 0.0f;
    float m_fBackOffset = 0.0f;
    float m_fBackUpDeviation = 0.0f;
    float m_fBackDownDeviation = 0.0f;
    float m_fScale = 1.0f;
    float m_fWheelSizeFactor = 1.0f;

    // Reads the section when the file has it; a missing key keeps its value,
    // nothing is written back.
    void Read(const CVoskIniFile* ini);
};

class GraphicalWheel {
public:
    // Sets the record up for the node from its text (its [wheel]
    // "offsetfromphysics") and the car's wheel settings.
    void Init(NiAVObject* node, const CVoskIniFile* nodeIni, const SGraphicalWheelSettings& settings);
    // Places the node from the physics wheel: body position, inverse body
    // rotation, the wheel's cached state and the frame's delta.
    void Update(const NiPoint3& bodyPosition, const NiMatrix3& inverseBodyRotation,
                const VehicleWheelState& wheel, NiNode* root, const CVoskGameFrameContext& context);

    NiAVObject* GetNode() const { return m_spNode; }
    std::int32_t GetWheelIndex() const { return m_iWheelIndex; }
    float GetOffset() const { return m_fOffset; }
    float GetMaxHeight() const { return m_fMaxHeight; }
    float GetMinHeight() const { return m_fMinHeight; }
    float GetSpinFactor() const { return m_fSpinFactor; }
    float GetSpin() const { return m_fSpin; }
    const NiPoint3& GetOffsetFromPhysics() const { return m_kOffsetFromPhysics; }

    // The index a node name starts with ("wheel left front" 0, "wheel right
    // rear" 3, "wheel left rear" 2, "wheel right front" 1; case ignored), -1
    // for none.
    static std::int32_t IndexFromNodeName(const char* name);

private:
    NiPointer<NiAVObject> m_spNode;
    std::int32_t m_iWheelIndex = -1;
    float m_fOffset = 0.0f;
    float m_fMaxHeight = 0.0f;
    float m_fMinHeight = 0.0f;
    float m_fSpinFactor = 0.0f;
    float m_fSpin = 0.0f;
    NiPoint3 m_kOffsetFromPhysics = NiPoint3(0, 0, 0);
};

// The wheel index of a settings-file wheel name: trimmed; an integer is the
// index when 0..3 and -1 otherwise; else one of the names of the table; -1
// for anything else.
std::int32_t ParseWheelName(const char* text);
// "LEFT_FRONT", "RIGHT_FRONT", "LEFT_REAR", "RIGHT_REAR" for 0..3, "NO_WHEEL" otherwise.
const char* GetWheelName(std::int32_t index);
