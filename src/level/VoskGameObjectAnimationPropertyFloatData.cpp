// Animation properties (see VoskGameObjectAnimationPropertyFloatData.h).
#include "level/VoskGameObjectAnimationPropertyFloatData.h"

#include "foundation/VoskString.h"
#include "level/VoskRandom.h"

#include <cstdlib>

// Turns key values and timing settings from an ini section into shared data, then plays them
// through properties that each keep their own clock. Load fills the data and ends in Reset, which
// picks the start time and calls Advance(0) to turn it into a key pair and a fraction; later
// Advance calls move the clock, and GetValue blends the two keys. Playback only reads the data. A
// reload through one property resets that property alone, so others on the same data hold old key
// indices until their next Advance; GetValue's size checks cover that gap.
CVoskGameObjectAnimationPropertyDataBase::CVoskGameObjectAnimationPropertyDataBase()
    : m_uiRandomSeed(VoskRandomTableCurrent())
{
}

std::uint32_t CVoskGameObjectAnimationPropertyDataBase::Load(const CVoskIniSection* section,
                                                             std::uint32_t extra)
{
    if (section) {
        m_uiCycleType =
            static_cast<std::uint32_t>(section->GetInt("CycleType", static_cast<int>(m_uiCycleType)));
        m_fDuration = section->GetFloat("Duration", m_fDuration);
        // A refused duration becomes 5, not the earlier value. Advance divides by it, so it has to
        // stay above zero.
        if (!(m_fDuration > 0.01f)) // also refuses a text that is no number
            m_fDuration = 5.0f;
        m_fStartTime = section->GetFloat("StartTime", m_fStartTime);
        // Needs the duration settled above. With duration 5, a start of 5 is kept and a start of 7
        // becomes 0.
        if (!(m_fStartTime >= 0.0f) || m_fStartTime > m_fDuration)
            m_fStartTime = 0.0f;
        m_ucRandomizeStartTime = section->GetBool("RandomizeStartTime", m_ucRandomizeStartTime != 0);
        m_ucInterpolate = section->GetBool("Interpolate", m_ucInterpolate != 0);
        m_ucActive = section->GetBool("Active", m_ucActive != 0);
        m_ucForward = section->GetBool("Forward", m_ucForward != 0);
    }
    // Renewed on each load, even without a section. Properties reset on the same data between two
    // loads draw the same random start.
    m_uiRandomSeed = VoskRandomTableCurrent();
    LoadValues(section, extra);
    return GetKeyCount();
}

CVoskGameObjectAnimationPropertyFloatData::CVoskGameObjectAnimationPropertyFloatData() = default;

CVoskGameObjectAnimationPropertyFloatData::~CVoskGameObjectAnimationPropertyFloatData() = default;

// Earlier keys survive unless one of the two entries exists. An entry with nothing usable in it
// leaves no keys at all, and Advance then does nothing.
void CVoskGameObjectAnimationPropertyFloatData::LoadValues(const CVoskIniSection* section, std::uint32_t)
{
    if (!section)
        return;
    const CVoskIniEntry* values = section->FindEntry("Values");
    const CVoskIniEntry* letters = section->FindEntry("ValuesAZ");
    if (!values && !letters)
        return;
    m_keys.RemoveAll();
    if (!values) {
        for (const char* p = letters->GetValueChars(); *p; ++p) {
            const char c = *p;
            // 'a' gives 0, 'm' 12 x 0.04 = 0.48 and 'z' 1.0, in either case. Other characters add
            // no key, so "a-z" makes two keys, not three.
            if (c >= 'a' && c <= 'z')
                m_keys.Add(static_cast<float>(c - 'a') * 0.04f);
            else if (c >= 'A' && c <= 'Z')
                m_keys.Add(static_cast<float>(c - 'A') * 0.04f);
        }
        return;
    }
    const int count = values->GetListCount();
    for (int i = 0; i < count; ++i) {
        const VoskString item = values->GetListString(i);
        const char* text = item.GetChars();
        char* end = nullptr;
        const float value = std::strtof(text, &end);
        // strtof leaves end at the start when it reads no number; without this test an empty item
        // would become a key of 0.
        if (end == text)
            continue;
        // Blanks after the number are accepted, anything else drops the whole item: "0.5 " gives
        // 0.5, "0.5x" gives no key.
        while (*end == ' ' || *end == '\t')
            ++end;
        if (*end == '\0')
            m_keys.Add(value);
    }
}

// Does not call Reset, so the key indices stay at kNoKey and GetValue returns 0 until something
// such as Load or Reset sets them.
CVoskGameObjectAnimationPropertyBase::CVoskGameObjectAnimationPropertyBase(
    CVoskGameObjectAnimationPropertyDataBase* data)
    : m_spData(data)
{
}

CVoskGameObjectAnimationPropertyBase::~CVoskGameObjectAnimationPropertyBase() = default;

// Copies the playback position but not the data pointer. The copied indices fit only data with a
// matching key layout; the next effective Advance works them out again from m_fTime.
void CVoskGameObjectAnimationPropertyBase::CopyState(const CVoskGameObjectAnimationPropertyBase& other)
{
    m_usKey = other.m_usKey;
    m_usNextKey = other.m_usNextKey;
    m_fFraction = other.m_fFraction;
    m_fTime = other.m_fTime;
    m_ucForward = other.m_ucForward;
    m_ucActive = other.m_ucActive;
}

std::uint32_t CVoskGameObjectAnimationPropertyBase::Load(const CVoskIniSection* section, std::uint32_t extra)
{
    const std::uint32_t count = m_spData->Load(section, extra);
    Reset();
    return count;
}

// If the data is inactive or has no keys, the closing Advance returns early: the clock is set, but
// the key pair and fraction keep their former values.
void CVoskGameObjectAnimationPropertyBase::Reset()
{
    const CVoskGameObjectAnimationPropertyDataBase& data = *m_spData;
    m_ucActive = data.m_ucActive;
    m_ucForward = data.m_ucForward;
    float t = data.m_fStartTime;
    if (data.m_ucRandomizeStartTime) {
        // A generator of its own, seeded with the data's seed: reproducible,
        // and no other user of random numbers is disturbed.
        CVoskRandom random(data.m_uiRandomSeed);
        // With duration 5 and start 2, a draw of 7500 gives 3.75 + 2 = 5.75, which the loop below
        // brings back to 0.75.
        t = static_cast<float>(random.Next() % 10000) * data.m_fDuration * 0.0001f + data.m_fStartTime;
        // With a duration of zero the subtraction would never end the loop.
        if (data.m_fDuration > 0.0f)
            while (t > data.m_fDuration)
                t -= data.m_fDuration;
    }
    m_fTime = t;
    Advance(0.0f);
}

// Leaves all state untouched when inactive, without keys or without a positive duration. With no
// keys, n - 1 below would wrap round to a huge index.
void CVoskGameObjectAnimationPropertyBase::Advance(float delta)
{
    const CVoskGameObjectAnimationPropertyDataBase& data = *m_spData;
    const std::uint32_t n = data.GetKeyCount();
    const float d = data.m_fDuration;
    if (!m_ucActive || n == 0 || !(d > 0.0f))
        return;
    float t = m_ucForward ? m_fTime + delta : m_fTime - delta;
    if (t > d) {
        float e = t - d;
        // An overshoot longer than a whole duration is dropped, not wrapped several times, which
        // keeps t within 0..d. With d = 5, t = 5.5 leaves e = 0.5, but t = 12 leaves 0.
        if (e > d)
            e = 0.0f;
        switch (data.m_uiCycleType) {
        case CVoskGameObjectAnimationPropertyDataBase::CYCLE_PING_PONG:
            // 5.5 bounces to 4.5. Only this property's direction flips; the shared data keeps the
            // loaded one for the next Reset.
            t = d - e;
            m_ucForward = 0;
            break;
        case CVoskGameObjectAnimationPropertyDataBase::CYCLE_CLAMP:
            t = d;
            break;
        // The cycle type is loaded without a range check, so an unknown number loops too.
        default:
            t = e;
            break;
        }
    } else if (t < 0.0f) {
        // The mirror case for running below zero: with d = 5, t = -0.5 loops to 4.5, or bounces to
        // 0.5 and plays forward.
        float e = -t;
        if (e > d)
            e = 0.0f;
        switch (data.m_uiCycleType) {
        case CVoskGameObjectAnimationPropertyDataBase::CYCLE_PING_PONG:
            t = e;
            m_ucForward = 1;
            break;
        case CVoskGameObjectAnimationPropertyDataBase::CYCLE_CLAMP:
            t = 0.0f;
            break;
        default:
            t = d - e;
            break;
        }
    }
    m_fTime = t;
    if (!data.m_ucInterpolate) {
        // Stepped playback gives each key an equal slot. Four keys over 5 have slots of 1.25, so t
        // = 2.6 gives 2.08, key 2; t = 5 gives 4 and is cut to the last key, 3.
        std::uint32_t key = n == 1 ? 0 : static_cast<std::uint32_t>(t / d * static_cast<float>(n));
        if (key > n - 1)
            key = n - 1;
        m_usKey = static_cast<std::uint16_t>(key);
        m_usNextKey = kNoKey;
        m_fFraction = 0.0f;
        return;
    }
    if (n == 1) {
        m_usKey = 0;
        m_usNextKey = kNoKey;
        m_fFraction = 0.0f;
        return;
    }
    // Interpolated keys sit on the ends of n - 1 intervals, the last one exactly at d. Five keys
    // over 5 are 1.25 apart: t = 3 gives 2.4, so i = 2 and j = 3.
    const std::uint32_t m = n - 1;
    const float interval = d / static_cast<float>(m);
    std::uint32_t i = static_cast<std::uint32_t>(t / d * static_cast<float>(m));
    if (i > m)
        i = m;
    // At t = d both indices are the last key, so the blend yields that key whatever the fraction.
    const std::uint32_t j = i + 1 < m ? i + 1 : m;
    if (m_ucForward) {
        m_usKey = static_cast<std::uint16_t>(i);
        m_usNextKey = static_cast<std::uint16_t>(j);
        // For t = 3 in that example: (3 - 2.5) / 1.25 = 0.4.
        m_fFraction = (t - static_cast<float>(i) * interval) / interval;
    } else {
        // Backward, the pair is swapped and the fraction counts down from the upper key: t = 3
        // gives key 3, next key 2 and 0.6, the same blended value as forward.
        m_usKey = static_cast<std::uint16_t>(j);
        m_usNextKey = static_cast<std::uint16_t>(i);
        m_fFraction = (static_cast<float>(i + 1) * interval - t) / interval;
    }
}

CVoskGameObjectFloatAnimationProperty::CVoskGameObjectFloatAnimationProperty()
    : CVoskGameObjectAnimationPropertyBase(new CVoskGameObjectAnimationPropertyFloatData)
{
}

CVoskGameObjectFloatAnimationProperty::CVoskGameObjectFloatAnimationProperty(
    CVoskGameObjectAnimationPropertyFloatData* data)
    : CVoskGameObjectAnimationPropertyBase(data)
{
}

// The cast is unchecked, so data must be float key data. The new property begins at the data's
// start, not at this one's position; CopyState carries that over.
CVoskGameObjectAnimationPropertyBase*
CVoskGameObjectFloatAnimationProperty::CreateForData(CVoskGameObjectAnimationPropertyDataBase* data)
{
    auto* property = new CVoskGameObjectFloatAnimationProperty(
        static_cast<CVoskGameObjectAnimationPropertyFloatData*>(data));
    property->Reset();
    return property;
}

float CVoskGameObjectFloatAnimationProperty::GetValue() const
{
    const CVoskArray<float>& keys = GetFloatData()->GetKeys();
    if (m_usKey == kNoKey || m_usKey >= keys.GetSize())
        return 0.0f;
    const float a = keys[m_usKey];
    // Stepped playback and single keys set kNoKey here, so the key's value is returned unblended.
    if (m_usNextKey == kNoKey || m_usNextKey >= keys.GetSize())
        return a;
    return a + (keys[m_usNextKey] - a) * m_fFraction;
}
