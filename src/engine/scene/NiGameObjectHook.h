// The hook through which game objects bound to a scene object may veto its
// drawing. The engine knows game objects only as opaque pointers; the level
// installs the function that asks them.
#pragma once

class CVoskGameObject;
class NiAVObject;
class NiCamera;

class NiGameObjectHook {
public:
    // True when the game object lets the scene object be drawn for the camera.
    using AllowDrawFunction = bool (*)(CVoskGameObject* gameObject, NiAVObject* object, NiCamera* camera);

    // Installs the function (null: every game object allows every draw).
    static void SetAllowDraw(AllowDrawFunction function) { ms_pfnAllowDraw = function; }
    static AllowDrawFunction GetAllowDraw() { return ms_pfnAllowDraw; }

    static bool AllowDraw(CVoskGameObject* gameObject, NiAVObject* object, NiCamera* camera)
    {
        return !ms_pfnAllowDraw || ms_pfnAllowDraw(gameObject, object, camera);
    }

private:
    static inline constinit AllowDrawFunction ms_pfnAllowDraw = nullptr;
};
