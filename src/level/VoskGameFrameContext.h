// The frame context: the five words every per-frame call of levels, object
// types, game objects and level states receives (time, delta, application,
// level, a spare word the creation state fills when it finalises a level).
#pragma once

#include <cstdint>

class CApplication;
class CVoskGameLevel;

struct CVoskGameFrameContext {
    float m_fTime = 0.0f;
    // 0 while the game is paused.
    float m_fDelta = 0.0f;
    CApplication* m_pkApplication = nullptr;
    CVoskGameLevel* m_pkLevel = nullptr;
    // 0 from the race controller; the creation state puts itself here.
    std::uintptr_t m_uiSpare = 0;
};
