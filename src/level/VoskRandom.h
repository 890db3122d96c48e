// The project's random numbers: a small seedable generator (no process-wide
// srand), the level's shared generator, and the table of 23 values that
// objects draw from to spread their start times and phases.
#pragma once

#include <cstdint>

// Reproducible from its seed; values in 0..0x7FFF like the C runtime's rand.
class CVoskRandom {
public:
    explicit CVoskRandom(std::uint32_t seed = 1) : m_uiState(seed) {}
    void Seed(std::uint32_t seed) { m_uiState = seed; }
    std::int32_t Next()
    {
        m_uiState = m_uiState * 1103515245u + 12345u;
        return static_cast<std::int32_t>((m_uiState >> 16) & 0x7FFF);
    }
    // a + (b - a) x (r mod 10000) x 0.0001 for the next value r.
    float Range(float a, float b) { return a + (b - a) * static_cast<float>(Next() % 10000) * 0.0001f; }

private:
    std::uint32_t m_uiState;
};

// The project-wide generator (seedable for tests and replays).
CVoskRandom& VoskRandomGlobal();

// The next of 23 values drawn from the project generator on first use and then
// handed out cyclically.
std::int32_t VoskRandomTableNext();
// The value last handed out by VoskRandomTableNext, 0xABCDEF before its first use.
std::uint32_t VoskRandomTableCurrent();
