// Moves an object along a curve of position keys by a fraction that float
// keys give over time (optionally at constant speed along the arc), turning
// it to follow the curve and banking it into curves; and turns an object so
// that one of its axes looks at another object.
#pragma once

#include "engine/animation/NiKeyData.h"
#include "engine/core/NiMatrix3.h"
#include "engine/scene/NiTimeController.h"
#include "engine/scene/NiWeakLink.h"

class NiAVObject;

class NiPathController : public NiTimeController {
public:
    NiDeclareTypeRecord

        // Class bits of the flags word.
        enum : std::uint16_t {
        CURVE_LENGTH_DIRTY = 0x0010,
        OPEN_CURVE = 0x0020,
        ALLOW_FLIP = 0x0040, // frame from the curve's own normal
        BANK = 0x0080,
        CONSTANT_VELOCITY = 0x0100,
        FOLLOW = 0x0200,
        FLIP = 0x0400,
    };

    NiPathController(NiPosData* pathData = nullptr, NiFloatData* pctData = nullptr);
    ~NiPathController() override;
    static NiObject* CreateObject() { return new NiPathController; }

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;
    void UpdateAtTime(float time) override;
    bool AnimatesTransform() const override { return true; }
    void EnsureRangeKeys(const NiControllerRange& range) override;
    bool AcceptsTarget(NiObjectNET* target) const override;

    // Segment (i, j) and its parameter for a fraction along the curve.
    void GetPercentSegment(float fraction, unsigned int& i, unsigned int& j, float& u);
    void GetSegmentByArcLength(float fraction, unsigned int& i, unsigned int& j, float& u);
    float ComputeCurveLength();
    void UpdateCurveLength();
    void ComputeOrientation(unsigned int i, unsigned int j, float u, NiMatrix3& rotation);

    void SetFlagBits(std::uint16_t bits, bool on)
    {
        m_usFlags = static_cast<std::uint16_t>(on ? (m_usFlags | bits) : (m_usFlags & ~bits));
    }
    void SetMaxBankAngle(float angle) { m_fMaxBankAngle = angle; }
    void SetSmoothing(float smoothing) { m_fSmoothing = smoothing; }
    void SetFollowAxis(short axis) { m_sFollowAxis = axis; }
    void SetBankDir(int dir) { m_iBankDir = dir; }
    float GetMaxCurvature() const { return m_fMaxCurvature; }
    float GetTotalLength() const { return m_fTotalLength; }
    // Installs both curves: the length is recomputed before it is next used.
    void SetData(NiPosData* pathData, NiFloatData* pctData);

private:
    NiPosKey* GetPathKeys(unsigned int& count, NiKeyType& type) const;
    float SegmentLength(const NiPosKey* k0, const NiPosKey* k1, NiKeyType type, float u) const;
    float Speed(const NiPosKey* k0, const NiPosKey* k1, NiKeyType type, float u) const;

    unsigned int m_uiLastPathIdx = 0;
    unsigned int m_uiLastPctIdx = 0;
    NiPointer<NiPosData> m_spPathData;
    NiPointer<NiFloatData> m_spPctData;
    float* m_pfPartialLength = nullptr; // one entry per position key
    unsigned int m_uiPartialCount = 0;
    float m_fTotalLength = -1.0f;
    float m_fMaxBankAngle = 0.0f;
    float m_fSmoothing = 0.0f;
    short m_sFollowAxis = 0;
    float m_fMaxCurvature = 0.0f;
    int m_iBankDir = 1;
};

class NiLookAtController : public NiTimeController {
public:
    NiDeclareTypeRecord

        enum : std::uint16_t {
        FLIP_MASK = 0x0010,
        AXIS_MASK = 0x0060
    };

    NiLookAtController();
    ~NiLookAtController() override;
    static NiObject* CreateObject() { return new NiLookAtController; }

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;
    void FixUpCopy() override;
    void UpdateAtTime(float time) override;
    bool AnimatesTransform() const override { return true; }
    bool AcceptsTarget(NiObjectNET* target) const override;

    // The object looked at; not counted: the caller keeps it alive as long
    // as this controller runs (scene files link objects of one scene).
    NiAVObject* GetLookAt() const { return m_pkLookAt.Get(); }
    void SetLookAt(NiAVObject* object) { m_pkLookAt = object; }
    unsigned int GetAxis() const { return (m_usFlags & AXIS_MASK) >> 5; }
    void SetAxis(unsigned int axis)
    {
        m_usFlags = static_cast<std::uint16_t>((m_usFlags & ~AXIS_MASK) | ((axis << 5) & AXIS_MASK));
    }
    void SetFlip(bool flip)
    {
        m_usFlags = static_cast<std::uint16_t>(flip ? (m_usFlags | FLIP_MASK) : (m_usFlags & ~FLIP_MASK));
    }

private:
    // The scene graph owns the object looked at: a weak link that reads null
    // once it is released, which stops the turning.
    NiWeakLink m_pkLookAt;
};
