// A level visibility manager that builds, draws and registers nothing: tests
// and benchmarks derive from it and answer only the queries they are about.
#pragma once

#include "level/VoskGameLevelVizMgr.h"

class NullVizMgr : public CVoskGameLevelVizMgr {
public:
    explicit NullVizMgr(const char* name) : CVoskGameLevelVizMgr(VoskString(name), false) {}
    void Build(NiNode*, CVoskGameLevel*) override {}
    void Shutdown() override {}
    void ApplyNodeInfo(NiAVObject*, CVoskGameLevelNodeInfo&) override {}
    void UpdateVisibility(NiCamera*, void*, float) override {}
    void RenderVisibleChunks(NiCamera*, void*) override {}
    void OnObjectMoved(CVoskGameObject*) override {}
    void RegisterObject(CVoskGameObject*) override {}
    void UnregisterObject(CVoskGameObject*) override {}
    CVoskGameObjectVizInfo* CreateObjectVizData() override { return nullptr; }
};
