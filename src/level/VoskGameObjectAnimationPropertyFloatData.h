// Animation properties: a number animated over key values spread evenly over a
// duration, played forward or backward, looped, bounced (ping-pong) or
// clamped, stepped or interpolated, optionally from a random start time. The
// key data is counted and shared; each property keeps its own clock and
// reports the current key pair and the fraction between them.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskRC.h"

#include <cstdint>

class CVoskGameObjectAnimationPropertyDataBase : public CVoskRC {
public:
    enum CycleType : std::uint32_t {
        CYCLE_LOOP = 0,
        CYCLE_PING_PONG = 1,
        CYCLE_CLAMP = 2,
    };

    CVoskGameObjectAnimationPropertyDataBase();

    virtual void LoadValues(const CVoskIniSection* section, std::uint32_t extra) = 0;
    virtual std::uint32_t GetKeyCount() const = 0;

    // Reads the seven scalar keys (missing keys keep the current values),
    // takes the random table's current value as seed, then the values;
    // returns the key count.
    std::uint32_t Load(const CVoskIniSection* section, std::uint32_t extra);

    float m_fDuration = 5.0f;
    std::uint8_t m_ucInterpolate = 1;
    std::uint8_t m_ucRandomizeStartTime = 0;
    std::uint8_t m_ucForward = 1;
    std::uint8_t m_ucActive = 1;
    std::uint32_t m_uiRandomSeed;
    float m_fStartTime = 0.0f;
    std::uint32_t m_uiCycleType = CYCLE_LOOP;
};

template <class T>
class CVoskGameObjectAnimationPropertyData : public CVoskGameObjectAnimationPropertyDataBase {
public:
    std::uint32_t GetKeyCount() const override { return m_keys.GetSize(); }
    CVoskArray<T>& GetKeys() { return m_keys; }
    const CVoskArray<T>& GetKeys() const { return m_keys; }

protected:
    CVoskArray<T> m_keys;
};

class CVoskGameObjectAnimationPropertyFloatData : public CVoskGameObjectAnimationPropertyData<float> {
public:
    CVoskGameObjectAnimationPropertyFloatData();
    ~CVoskGameObjectAnimationPropertyFloatData() override;

    // "ValuesAZ" (letters a..z as index x 0.04) supplies the values when
    // "Values" is absent; "Values" replaces them (items that are no number are
    // skipped).
    void LoadValues(const CVoskIniSection* section, std::uint32_t extra) override;
};

class CVoskGameObjectAnimationPropertyBase : public CVoskRC {
public:
    static constexpr std::uint16_t kNoKey = 0xFFFF;

    explicit CVoskGameObjectAnimationPropertyBase(CVoskGameObjectAnimationPropertyDataBase* data);
    ~CVoskGameObjectAnimationPropertyBase() override;

    virtual CVoskGameObjectAnimationPropertyBase*
    CreateForData(CVoskGameObjectAnimationPropertyDataBase* data) = 0;
    virtual void CopyState(const CVoskGameObjectAnimationPropertyBase& other);
    virtual void Reset();

    // The data's Load, then Reset.
    std::uint32_t Load(const CVoskIniSection* section, std::uint32_t extra);
    void Advance(float delta);

    CVoskGameObjectAnimationPropertyDataBase* GetData() const { return m_spData.Get(); }
    std::uint16_t GetKey() const { return m_usKey; }
    std::uint16_t GetNextKey() const { return m_usNextKey; }
    float GetFraction() const { return m_fFraction; }
    float GetTime() const { return m_fTime; }
    bool IsForward() const { return m_ucForward != 0; }
    bool IsActive() const { return m_ucActive != 0; }

protected:
    CVoskRCPtr<CVoskGameObjectAnimationPropertyDataBase> m_spData;
    std::uint16_t m_usKey = kNoKey;
    std::uint16_t m_usNextKey = kNoKey;
    float m_fFraction = -1.0f;
    float m_fTime = 0.0f;
    std::uint8_t m_ucForward = 1;
    std::uint8_t m_ucActive = 1;
};

class CVoskGameObjectFloatAnimationProperty : public CVoskGameObjectAnimationPropertyBase {
public:
    // On fresh float key data of its own.
    CVoskGameObjectFloatAnimationProperty();
    explicit CVoskGameObjectFloatAnimationProperty(CVoskGameObjectAnimationPropertyFloatData* data);

    CVoskGameObjectAnimationPropertyBase*
    CreateForData(CVoskGameObjectAnimationPropertyDataBase* data) override;
    CVoskGameObjectAnimationPropertyFloatData* GetFloatData() const
    {
        return static_cast<CVoskGameObjectAnimationPropertyFloatData*>(m_spData.Get());
    }
    // The current value: the key's, or interpolated towards the next key.
    float GetValue() const;
};
