// The frame context every per-frame call of levels, object types, game objects
// and level states receives: time, delta, application and level.
#pragma once

class CApplication;
class CVoskGameLevel;

struct CVoskGameFrameContext {
    float m_fTime = 0.0f;
    // 0 while the game is paused.
    float m_fDelta = 0.0f;
    CApplication* m_pkApplication = nullptr;
    CVoskGameLevel* m_pkLevel = nullptr;
};
