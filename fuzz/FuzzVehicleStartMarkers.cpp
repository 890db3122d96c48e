// Start markers and detection lines made from mutated node texts (play-mode
// sections, functions, numbers, start orders, cop types): the level's
// creation state makes them, a race info counts the checkpoints and takes
// every line's crossing, and the grid reads in start order. Input: one byte
// choosing the play mode, then node texts separated by NUL bytes.
#include "FuzzCommon.h"
#include "app/scene/VoskNiScene.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/scene/NiNode.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "level/VoskLevelLog.h"
#include "support/CubeShape.h"
#include "vehicle/player/AppGOStartPosition.h"
#include "vehicle/player/AppPlayerVehicleInfo.h"
#include "vehicle/player/AppVehicleDetectionPhantom.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

void Quiet(const char*, void*) {}

const char* const kPlayModes[] = {"Race", "TimeTrial", "Duel", "VersusCop", "Other"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NiRegisterEngineClasses();
    VoskSetLevelLogSink(&Quiet, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 8192)
        return 0;
    NiPointer<NiNode> root = new NiNode;
    root->SetName("Scene Root");
    const std::string texts(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t at = 0;
    for (int i = 0; i < 24 && at <= texts.size(); ++i) {
        std::size_t end = texts.find('\0', at);
        if (end == std::string::npos)
            end = texts.size();
        auto* node = new NiNode;
        node->SetName(("marker" + std::to_string(i)).c_str());
        node->SetTranslate(NiPoint3(30.0f * static_cast<float>(i), 0.0f, 0.0f));
        node->AddExtraData(new NiStringExtraData(texts.substr(at, end - at).c_str()));
        node->AttachChild(MakeCubeShape(5.0f));
        root->AttachChild(node);
        at = end + 1;
    }
    root->Update(0.0f, true);

    CVoskRCPtr<CRaceGameLevel> level(new CRaceGameLevel(nullptr, 0));
    level->LoadMaterials();
    auto* grid = new CAppGOStartPositionType;
    auto* cops = new CAppGOStartPositionCopType;
    auto* lines = new CAppVehicleDetectionPhantomObjectType;
    lines->SetPlayModeSection(
        CAppVehicleDetectionPhantomObjectType::SectionOfPlayMode(kPlayModes[data[0] % 5]));
    level->RegisterGameObjectType(grid);
    level->RegisterGameObjectType(cops);
    level->RegisterGameObjectType(lines);
    CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
    scene->SetRoot(root);
    level->SetScene(scene.Get());

    CVoskGameFrameContext context;
    context.m_pkLevel = level.Get();
    level->Initialize(context);
    CVoskRCPtr<CVoskGameLevelStateCreateObjects> state(new CVoskGameLevelStateCreateObjects(level.Get()));
    for (int frame = 0; frame < 100000 && !state->IsFinished(); ++frame)
        state->Update(context);
    FUZZ_CHECK(state->IsFinished());

    // The grid is in start order; every marker left the drawn scene.
    for (std::uint32_t i = 0; i + 1 < grid->GetStartPositionCount(); ++i)
        FUZZ_CHECK(grid->GetStartPosition(i)->m_iStartOrder <= grid->GetStartPosition(i + 1)->m_iStartOrder);
    for (std::uint32_t i = 0; i < grid->GetStartPositionCount(); ++i) {
        FUZZ_CHECK(!grid->GetStartPosition(i)->m_strCarName.IsEmpty());
        FUZZ_CHECK(grid->GetStartPosition(i)->m_spNode->GetParent() == nullptr);
    }
    for (std::uint32_t i = 0; i < cops->GetStartPositionCount(); ++i) {
        const std::int32_t type = cops->GetStartPosition(i)->m_iCopType;
        FUZZ_CHECK(type == AppCopStartPosition::COP_STATE || type == AppCopStartPosition::COP_FBI);
    }

    // A race info crossing every line twice, in list order.
    CAppPlayerVehicleInfo info;
    info.m_iLapsOfRace = 2;
    info.Update(context, 0, NiPoint3(0, 0, 0), NiMatrix3::IDENTITY);
    for (int round = 0; round < 2; ++round)
        for (std::uint32_t i = 0; i < lines->GetPhantomCount(); ++i)
            if (const CAppVehicleDetectionPhantomObject* line = lines->GetPhantom(i)) {
                context.m_fTime += 1.0f;
                info.OnPhantom(line->GetNumber(), line->GetFunction(), context);
            }
    info.FinishWithEstimate(context);
    FUZZ_CHECK(info.m_bFinished && std::isfinite(info.m_fTotalTime));
    state.Release();
    level.Release();
    return 0;
}
