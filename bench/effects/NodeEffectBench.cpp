// Node effects per frame: 500 effects updated by the level (animated lights
// with an enable and a dimmer animation, glowable textures with a glow
// animation, animation controllers playing keyframe controllers), beside a
// plain loop that advances the same animation properties and sets the same
// switches, dimmers, glows and controller times.
#include "../BenchMain.h"

#include "app/scene/VoskNiScene.h"
#include "effects/Effect.h"
#include "effects/EffectAnimatedLight.h"
#include "effects/EffectAnimationController.h"
#include "effects/EffectGlowableTexture.h"
#include "effects/GlowableObjectInterface.h"
#include "engine/NiEngineRegistration.h"
#include "engine/animation/NiAnimKey.h"
#include "engine/animation/NiKeyData.h"
#include "engine/animation/NiKeyframeController.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameObjectAnimationPropertyFloatData.h"

#include <string>
#include <vector>

namespace {

// The three counts add up to 500, the figure used in the legend and reported as items per
// iteration.
constexpr int kLights = 200;
constexpr int kGlowables = 150;
constexpr int kControllers = 150;
constexpr float kDelta = 1.0f / 60.0f;

// Both benchmarks parse these strings, so they advance the same curves. The level run hands a
// whole text to an effect type, while the plain loop picks out just the animation sections by
// name.
const char* kLightText = "[Effect]\r\nInitiallyEnabled=1\r\n"
                         "[LightEnableAnimation]\r\nValues=0,1,1,0\r\nDuration=2\r\n"
                         "[LightDimmerAnimation]\r\nValues=0.2,1,0.5,0.8\r\nDuration=3\r\n";
const char* kGlowText =
    "[Effect]\r\nInitiallyEnabled=1\r\n[GlowAnimation]\r\nValues=0,1,0.3,0.9\r\nDuration=2\r\n";
const char* kAnimationText = "[Effect]\r\nInitiallyEnabled=1\r\n[Animation]\r\nFrequency=1\r\n";

class BenchGlowable : public CGlowableObjectInterface {
public:
    void SetGeometry(NiGeometry* geometry) override { m_pGeometry = geometry; }
    void SetOn(bool on) override { m_bOn = on; }
    NiGeometry* m_pGeometry = nullptr;
    bool m_bOn = false;
};

// Matches the factory signature that Scene installs. The plain loop calls it directly and wraps
// the new object in a counted pointer.
CGlowableObjectInterface* MakeGlowable() { return new BenchGlowable; }

NiTriShape* Triangle()
{
    // Each call allocates its own arrays and hands them to the shape; nothing in this function
    // keeps or frees them.
    auto* p = new NiPoint3[3]{NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0)};
    auto* list = new std::uint16_t[3]{0, 1, 2};
    return new NiTriShape(3, p, nullptr, nullptr, nullptr, 1, list);
}

// A keyframe controller moving the node along x over two seconds.
NiKeyframeController* Keyframes(NiNode* node)
{
    // Comes before the key operations are looked up on the next line. It runs again for each node
    // given keyframes, so it has to tolerate repeated calls.
    NiRegisterEngineClasses();
    auto* keys = static_cast<NiPosKey*>(NiKeyOps::Get(KEY_POS, KEYTYPE_LINEAR)->m_pfnCreate(3));
    const float times[3] = {0.0f, 1.0f, 2.0f};
    const float xs[3] = {0.0f, 10.0f, 0.0f};
    // x goes 0, 10, 0 at 0, 1 and 2 seconds, so with linear keys the node is at x = 5 after half a
    // second, and the last key equals the first.
    for (unsigned int i = 0; i < 3; ++i) {
        NiAnimKey::At(keys, i)->m_fTime = times[i];
        NiAnimKey::At(keys, i)->m_Pos = NiPoint3(xs[i], 0.0f, 0.0f);
    }
    NiPointer<NiKeyframeData> data = new NiKeyframeData;
    data->ReplacePosKeys(keys, 3, KEYTYPE_LINEAR);
    auto* controller = new NiKeyframeController;
    controller->SetData(data);
    controller->SetTargetObject(node);
    return controller;
}

// Shared set-up for both benchmarks. Member order matters on teardown: C++ destroys nodes first,
// then root, and the level last.
struct Scene {
    CVoskRCPtr<CVoskGameLevel> level{new CVoskGameLevel(false)};
    NiPointer<NiNode> root = new NiNode;
    std::vector<NiPointer<NiNode>> nodes;

    Scene()
    {
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        scene->SetRoot(root);
        level->SetScene(scene.Get());
        // Types must be registered before Make is called, because Make looks one up by name and
        // uses the result at once.
        CEffect::RegisterTypes(level.Get(), nullptr);
        // The factory is global state, so it has to be in place before any glowable effect is
        // created. The destructor body clears it before the level member is released.
        CGlowableObjectInterface::SetFactory(&MakeGlowable);
    }
    ~Scene() { CGlowableObjectInterface::SetFactory(nullptr); }

    NiNode* Node()
    {
        auto* node = new NiNode;
        root->AttachChild(node);
        nodes.push_back(node);
        return node;
    }
    void Make(const char* type, NiNode* node, const char* text)
    {
        // The text acts as an in-memory ini file and is released when this function returns.
        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("node"), VoskString(text)));
        CVoskGameObject* object =
            level->FindType(VoskString(type))->Create(node, ini.Get(), level.Get(), nullptr);
        level->AddGameObject(object);
    }
};

void BM_NodeEffects(benchmark::State& state)
{
    Scene s;
    for (int i = 0; i < kLights; ++i) {
        NiNode* node = s.Node();
        // The light is attached before Make because the effect receives just the node and has to
        // find its light from there.
        node->AttachChild(new NiPointLight);
        s.Make("EffectAnimatedLight", node, kLightText);
    }
    for (int i = 0; i < kGlowables; ++i) {
        NiNode* node = s.Node();
        node->AttachChild(Triangle());
        s.Make("EffectGlowableTexture", node, kGlowText);
    }
    for (int i = 0; i < kControllers; ++i) {
        NiNode* node = s.Node();
        // The returned controller is ignored here: it was given the node as its target, and the
        // effect is handed that same node.
        Keyframes(node);
        s.Make("EffectAnimationController", node, kAnimationText);
    }
    // Brings the node tree up to date once, outside the timed loop.
    s.root->Update(0.0f);
    float time = 0.0f;
    for (auto _ : state) {
        // Absolute time and step both go into the context; 60 iterations make up about one second
        // of animation.
        time += kDelta;
        CVoskGameFrameContext context;
        context.m_fTime = time;
        context.m_fDelta = kDelta;
        context.m_pkLevel = s.level.Get();
        s.level->Update(context);
    }
    state.SetItemsProcessed(state.iterations() * (kLights + kGlowables + kControllers));
}

// The reference: the same animation properties, switches, dimmers, glows and
// controller updates in plain arrays.
void BM_PlainEffectLoop(benchmark::State& state)
{
    // Here the scene supplies nodes and a root. Make is not called, so the level holds no effects
    // and is not updated.
    Scene s;
    // Builds one property from one section of a text, so the curves come through the same parser
    // as in the level run.
    auto load = [](const char* text, const char* section) {
        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("node"), VoskString(text)));
        CVoskRCPtr<CVoskGameObjectFloatAnimationProperty> property(new CVoskGameObjectFloatAnimationProperty);
        property->Load(ini->FindSection(section), 0);
        return property;
    };
    // These vectors run in parallel: entry i of enables, dimmers and lights belongs to the same
    // light, and entry i of glows to glowable i.
    std::vector<CVoskRCPtr<CVoskGameObjectFloatAnimationProperty>> enables, dimmers, glows;
    std::vector<NiPointer<NiLight>> lights;
    std::vector<CVoskRCPtr<CGlowableObjectInterface>> glowables;
    std::vector<NiNode*> animated;
    std::vector<float> times(kControllers, 0.0f);
    for (int i = 0; i < kLights; ++i) {
        NiNode* node = s.Node();
        auto* light = new NiPointLight;
        node->AttachChild(light);
        lights.push_back(light);
        enables.push_back(load(kLightText, "LightEnableAnimation"));
        dimmers.push_back(load(kLightText, "LightDimmerAnimation"));
    }
    for (int i = 0; i < kGlowables; ++i) {
        NiNode* node = s.Node();
        NiTriShape* shape = Triangle();
        node->AttachChild(shape);
        CVoskRCPtr<CGlowableObjectInterface> glowable(MakeGlowable());
        glowable->SetGeometry(shape);
        glowables.push_back(glowable);
        glows.push_back(load(kGlowText, "GlowAnimation"));
    }
    for (int i = 0; i < kControllers; ++i) {
        NiNode* node = s.Node();
        // No animation effect exists in this benchmark, so the controller is activated by hand.
        Keyframes(node)->Activate(NiTimeController::NOT_RUN);
        animated.push_back(node);
    }
    s.root->Update(0.0f);
    for (auto _ : state) {
        for (int i = 0; i < kLights; ++i) {
            enables[i]->Advance(kDelta);
            dimmers[i]->Advance(kDelta);
            // The animated value becomes a switch through a threshold: a light is on above 0.001,
            // while a glow further down needs more than 0.45, so a glow value of 0.3 is off and
            // 0.9 is on.
            lights[i]->SetSwitch(enables[i]->GetValue() > 0.001f);
            lights[i]->SetDimmer(dimmers[i]->GetValue());
        }
        for (int i = 0; i < kGlowables; ++i) {
            glows[i]->Advance(kDelta);
            glowables[i]->SetOn(glows[i]->GetValue() > 0.45f);
        }
        for (int i = 0; i < kControllers; ++i) {
            // Each controller has its own clock, starting at zero like the time in the level run.
            times[i] += kDelta;
            animated[i]->UpdateDownward(times[i], true);
        }
        // Makes the compiler treat memory as read here, so the stores made by the setters cannot
        // be dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (kLights + kGlowables + kControllers));
}

BENCHMARK(BM_NodeEffects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainEffectLoop)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(
        argc, argv,
        "Node effects: 500 effects per frame updated by the level (200 animated lights with an enable and a\n"
        "  dimmer animation, 150 glowable textures with a glow animation, 150 animation controllers on\n"
        "  keyframe controllers); reference BM_PlainEffectLoop (the same animation properties advanced and\n"
        "  the same switches, dimmers, glows and controller times set in plain arrays). Goal: <= 1.5x.\n");
}
