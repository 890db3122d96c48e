// The engine sound of one car: looping layers whose volume and pitch follow
// per-gear curves of engine speed, read from the car's engine-sound ini file
// and updated every frame with gear, engine speed and throttle.
#pragma once

#include "app/sound/SndSource.h"
#include "engine/core/NiPoint3.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class CVoskIniFile;
class CVoskIniSection;

// Control points (x, y) in file order; evaluation interpolates and
// extrapolates the end segments.
class CVoskCarSoundCurve {
public:
    struct SPoint {
        std::int32_t x;
        std::int32_t y;
    };
    // The value at x truncated toward zero and limited to the i32 range; 0
    // with fewer than two points. A segment of zero width gives its left value.
    // Inline: every layer evaluates two curves per frame.
    std::int32_t Evaluate(std::int32_t x) const
    {
        const std::size_t n = m_kPoints.size();
        if (n < 2)
            return 0;
        const SPoint* p = m_kPoints.data();
        std::size_t i = 1;
        while (i < n - 1 && !(x < p[i].x))
            ++i;
        const SPoint& a = p[i - 1];
        const SPoint& b = p[i];
        if (a.x == b.x)
            return a.y;
        const double t = (double(x) - double(a.x)) / (double(b.x) - double(a.x));
        // Whole numbers are exact in double: the result is limited before it is
        // truncated to the i32 range.
        const double y =
            std::clamp(double(a.y) + t * (double(b.y) - double(a.y)), -2147483648.0, 2147483647.0);
        return static_cast<std::int32_t>(y);
    }
    // The engine speed reaches the curves as a whole percentage (0..100):
    // the curves evaluated every frame keep their values at those points.
    static constexpr std::int32_t kPercentPoints = 101;
    void BuildPercentTable()
    {
        m_kPercent.resize(kPercentPoints);
        for (std::int32_t x = 0; x < kPercentPoints; ++x)
            m_kPercent[static_cast<std::size_t>(x)] = Evaluate(x);
    }
    // Evaluate(x), from the table while x lies in it.
    std::int32_t EvaluatePercent(std::int32_t x) const
    {
        return static_cast<std::size_t>(x) < m_kPercent.size() ? m_kPercent[static_cast<std::size_t>(x)]
                                                               : Evaluate(x);
    }
    void Add(std::int32_t x, std::int32_t y)
    {
        m_kPoints.push_back({x, y});
        m_kPercent.clear();
    }
    std::uint32_t GetSize() const { return static_cast<std::uint32_t>(m_kPoints.size()); }

private:
    std::vector<SPoint> m_kPoints;
    std::vector<std::int32_t> m_kPercent;
};

// Two ramps that bring a layer in gradually, ticked with the engine frame time.
class CVoskCarSoundLayerUserSettings : public CVoskRC {
public:
    struct SRamp {
        float m_fElapsed = 0.0f;
        float m_fStart = 1.0f;
        float m_fDuration = 0.0f;
        float Value() const
        {
            if (m_fDuration <= 0.0f || m_fElapsed >= m_fDuration)
                return 1.0f;
            return m_fStart + (1.0f - m_fStart) * m_fElapsed / m_fDuration;
        }
        bool IsMoving() const { return m_fDuration > 0.0f && m_fElapsed < m_fDuration; }
    };
    void Tick();
    // The same at a frame time already read (below 0: the clock stands, the
    // ramps keep their place).
    void Tick(float now)
    {
        if (now < 0.0f)
            m_fLastTick = -1.0f;
        else
            TickAt(now);
    }
    SRamp m_kPitch;
    SRamp m_kVolume;
    float m_fLastTick = -1.0f;

private:
    void TickAt(float now);
};

class CVoskCarSoundLayerSet {
public:
    enum Curve {
        VOLUME_UP,
        VOLUME_DOWN,
        PITCH_UP,
        PITCH_DOWN,
        CURVE_COUNT = 16
    };
    struct SGear {
        CVoskCarSoundCurve m_akCurves[CURVE_COUNT];
        std::int32_t m_iRpmPopsBorder = 90;
        std::int32_t m_iRpmPopsBorderThreshold = 128;
        std::int32_t m_iRpmPopsBorderFactor = 25;
        std::int32_t m_iRpmPopsDescendThreshold = 128;
        std::int32_t m_iRpmPopsDescendFactor = 25;
        std::int32_t m_iCutOffFreqRandomness = 10;
    };
    struct SLayer {
        std::vector<SGear> m_kGears;
        VoskString m_kSoundNamePCM;
        VoskString m_kSoundNameVAG;
        CVoskRCPtr<CSndSource> m_spSound;
        std::uint8_t m_ucIndex = 0;
        std::uint8_t m_ucEnabled = 1;
        std::uint8_t m_ucPlaying = 0;
        std::uint8_t m_ucFilter = 0;
        CVoskRCPtr<CVoskCarSoundLayerUserSettings> m_spUserSettings;
    };

    CVoskCarSoundLayerSet();
    ~CVoskCarSoundLayerSet();
    CVoskCarSoundLayerSet(const CVoskCarSoundLayerSet&) = delete;
    CVoskCarSoundLayerSet& operator=(const CVoskCarSoundLayerSet&) = delete;

    // False with the reason in GetLastError; layers already loaded stay.
    bool Load(const char* fileName, bool prefer2D, std::int32_t context);
    void Start();
    void Update(std::int32_t gear, std::int32_t engineSpeed, bool accelerating);
    void SetPosition(const NiPoint3& position);
    void SetVelocity(const NiPoint3& velocity);
    void SetRunning(bool running);

    bool IsLoaded() const { return m_bLoaded; }
    bool Is3D() const { return m_uc3D != 0; }
    std::int32_t GetGearCount() const { return m_iGearCount; }
    std::int32_t GetLayerCount() const { return m_iLayerCount; }
    std::uint32_t GetLayerRecordCount() const { return static_cast<std::uint32_t>(m_kLayers.size()); }
    const SLayer& GetLayer(std::uint32_t i) const { return m_kLayers[i]; }
    std::int32_t GetPreviousSpeedPercentage() const { return m_iPreviousSpeed; }

    static const VoskString& GetLastError();
    // Restarts the process-wide fader at that level (0 brings the engines in
    // from silence over a second).
    static void ResetFader(float current = 0.0f);

private:
    bool LoadLayer(CVoskIniFile* file, std::int32_t index, bool reload, std::int32_t context);
    bool LoadGear(const CVoskIniSection* section, SGear& gear);
    // The layer must be enabled and have that gear.
    void UpdateLayer(SLayer& layer, std::int32_t gear, std::int32_t percentage, bool accelerating, float now);
    static void StepFader(float now);

    std::vector<SLayer> m_kLayers;
    std::int32_t m_iGearCount = 0;
    std::int32_t m_iLayerCount = 0;
    std::vector<std::int32_t> m_kMinSpeeds;
    std::vector<std::int32_t> m_kMaxSpeeds;
    bool m_bLoaded = false;
    std::uint8_t m_ucPrefer2D = 1;
    std::uint8_t m_uc3D = 0;
    std::int32_t m_iPreviousSpeed = 0;
};
