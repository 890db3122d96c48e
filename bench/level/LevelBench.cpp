// The level's frame and its loading, each beside the plainest peer doing the
// same work in the same run:
// - Frame: 10,000 active objects with both update passes, 1% of them marked
//   for removal (and as many added) and 100 timed messages per frame, beside a
//   std::vector loop calling the same virtual Update and UpdatePass on the same
//   objects. Goal: at most 1.5x per object.
// - Creation: 5,000 typed nodes through the creation state, beside parsing
//   the same node texts with the ini parser alone. Goal: at most 1.5x.
#include "../BenchMain.h"

#include "app/scene/VoskNiScene.h"
#include "engine/core/NiExtraData.h"
#include "engine/scene/NiNode.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "level/VoskGameObjectType.h"

#include <string>
#include <vector>

namespace {

// Times two pairs of loops: a level's frame against bare virtual calls, and node creation against
// ini parsing. BenchType and BenchObject supply the objects for the level side of both pairs, and
// NewObject puts them into a level for the frame pair. NodeText writes the texts that MakeTrack
// hangs on nodes and that the parsing loop reads directly. Within a pair both sides count the same
// number of items, so their rates compare directly.
constexpr int kObjects = 10000;
constexpr int kRemovedPerFrame = kObjects / 100;
constexpr int kMessagesPerFrame = 100;
constexpr int kNodes = 5000;

// Each override does one addition and then calls the base, so both frame benchmarks pay for the
// same small body behind the virtual call.
class BenchObject : public CVoskGameObject {
public:
    using CVoskGameObject::CVoskGameObject;
    void Update(const CVoskGameFrameContext& context) override
    {
        m_fValue += context.m_fDelta;
        CVoskGameObject::Update(context);
    }
    void UpdatePass(const CVoskGameFrameContext& context, std::int32_t pass) override
    {
        m_fValue += static_cast<float>(pass);
        CVoskGameObject::UpdatePass(context, pass);
    }
    float m_fValue = 0.0f;
};

class BenchType : public CVoskGameObjectType {
public:
    BenchType() : CVoskGameObjectType(VoskString("Thing")) {}
    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel*,
                                  CApplication*) override
    {
        auto* object = new BenchObject(VoskString(node->GetName()), this);
        // NodeText writes 0, 1 or 2 here; 2 is also the value used when the key is absent.
        object->SetVizType(ini->GetInt("Viz", "Type", 2));
        return object;
    }
};

BenchObject* NewObject(CVoskGameLevel* level, CVoskGameObjectType* type)
{
    auto* object = new BenchObject(VoskString("o"), type);
    object->SetPassEnabled(true);
    level->AddGameObject(object);
    return object;
}

void BM_LevelFrame(benchmark::State& state)
{
    CVoskRCPtr<CVoskGameLevel> level(new CVoskGameLevel(false));
    auto* type = new BenchType;
    level->RegisterGameObjectType(type);
    // Weak handles, because objects marked for removal may be gone by the time the walk returns to
    // their slot; Get() is tested before use.
    std::vector<CVoskGameObjectWeak> objects;
    for (int i = 0; i < kObjects; ++i)
        objects.emplace_back(NewObject(level.Get(), type));
    // The group holds just the first object and is the target of the messages.
    CVoskRCPtr<CVoskGameObjectGroup> group(new CVoskGameObjectGroup);
    group->AddMember(objects[0].Get());
    CVoskGameFrameContext context;
    context.m_pkLevel = level.Get();
    context.m_fDelta = 0.02f;
    std::size_t next = 0;
    for (auto _ : state) {
        context.m_fTime += 0.02f;
        CVoskGameMessageBody body;
        body.m_fSendTime = context.m_fTime;
        for (int m = 0; m < kMessagesPerFrame; ++m)
            level->GetMessageBox()->Send(nullptr, group.Get(), body);
        for (int r = 0; r < kRemovedPerFrame; ++r) {
            // 97 shares no factor with 10,000, so the walk reaches every slot once before it
            // repeats: 97, 194, up to 9991, then 88. At 100 slots a frame a full round takes 100
            // frames.
            next = (next + 97) % objects.size();
            // The group's member is spared, so that the messages keep their receiver.
            if (CVoskGameObject* object = objects[next].Get(); object && object != group->GetMember(0))
                object->MarkForRemoval();
            objects[next] = NewObject(level.Get(), type);
        }
        // Sending, marking and adding above are inside the timed loop, so their cost is part of
        // the frame; BM_VectorFrame has none of it.
        level->Update(context);
        level->UpdatePasses(context, 0);
        level->UpdatePasses(context, 1);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_VectorFrame(benchmark::State& state)
{
    // This level holds the objects and fills the context, but its own Update is never called.
    // Nothing is marked for removal, which is why plain pointers will do.
    CVoskRCPtr<CVoskGameLevel> level(new CVoskGameLevel(false));
    auto* type = new BenchType;
    level->RegisterGameObjectType(type);
    std::vector<CVoskGameObject*> objects;
    for (int i = 0; i < kObjects; ++i)
        objects.push_back(NewObject(level.Get(), type));
    CVoskGameFrameContext context;
    context.m_pkLevel = level.Get();
    context.m_fDelta = 0.02f;
    for (auto _ : state) {
        context.m_fTime += 0.02f;
        // Three full sweeps, not three calls per object, to keep the order of the level's frame:
        // Update for the whole set, then pass 0, then pass 1.
        for (CVoskGameObject* object : objects)
            object->Update(context);
        for (CVoskGameObject* object : objects)
            object->UpdatePass(context, 0);
        for (CVoskGameObject* object : objects)
            object->UpdatePass(context, 1);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

// Type appears in two sections with different meanings, so the section headers matter. For i = 4
// the text has Type=1 under Viz and Mass=4 under Physics, while the General type stays Thing, the
// name BenchType registers.
std::string NodeText(int i)
{
    return "[General]\r\nType=Thing\r\n[Viz]\r\nType=" + std::to_string(i % 3) +
           "\r\nIsRoad=0\r\n[Physics]\r\nActive=1\r\nMass=" + std::to_string(i) + "\r\n";
}

NiPointer<NiNode> MakeTrack()
{
    NiPointer<NiNode> root = new NiNode;
    root->SetName("Scene Root");
    for (int i = 0; i < kNodes; ++i) {
        auto* node = new NiNode;
        node->SetName("node");
        node->AddExtraData(new NiStringExtraData(NodeText(i).c_str()));
        root->AttachChild(node);
    }
    return root;
}

void BM_CreationState(benchmark::State& state)
{
    for (auto _ : state) {
        // Every iteration needs an unused level and scene, and building 5,000 nodes would swamp
        // the measurement, so the clock is stopped meanwhile.
        state.PauseTiming();
        CVoskRCPtr<CVoskGameLevel> level(new CVoskGameLevel(false));
        level->RegisterGameObjectType(new BenchType);
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        scene->SetRoot(MakeTrack());
        level->SetScene(scene.Get());
        CVoskRCPtr<CVoskGameLevelStateCreateObjects> creation(
            new CVoskGameLevelStateCreateObjects(level.Get()));
        creation->SetStepsPerUpdate(5);
        CVoskGameFrameContext context;
        context.m_pkLevel = level.Get();
        state.ResumeTiming();
        // The number of updates is not fixed here: the loop ends only when the state reports that
        // it is finished.
        while (!creation->IsFinished())
            creation->Update(context);
        state.PauseTiming();
        // The creation state was built on the level's raw pointer, so it is let go first.
        creation.Release();
        level.Release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}

void BM_IniParseOfNodeTexts(benchmark::State& state)
{
    // The texts are made once, ahead of the timed loop, so building strings is not counted as
    // parsing.
    std::vector<VoskString> texts;
    for (int i = 0; i < kNodes; ++i)
        texts.emplace_back(NodeText(i).c_str());
    for (auto _ : state)
        for (const VoskString& text : texts) {
            CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("node"), text));
            // One lookup per text, with its result handed to the library so that the compiler
            // can't discard it.
            benchmark::DoNotOptimize(ini->GetString("General", "Type", ""));
        }
    state.SetItemsProcessed(state.iterations() * kNodes);
}

BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreationState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniParseOfNodeTexts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(
        argc, argv,
        "Level frame: 10,000 objects, 1% removed and added and 100 messages per frame, both passes;\n"
        "  reference BM_VectorFrame (a std::vector loop over the same virtual calls). Goal: <= 1.5x per "
        "object.\n"
        "Creation: 5,000 typed nodes through the creation state; reference BM_IniParseOfNodeTexts\n"
        "  (the same node texts through the ini parser alone). Goal: <= 1.5x.\n");
}
