// A level with a physics world: steps in the frame, pre-simulation, materials.
#include "level/LevelTestSupport.h"
#include "physics/GlobalPhysicsOptions.h"
#include "physics/PhysicalWorldManager.h"
#include "support/TempDirFixture.h"

#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"

#include <gtest/gtest.h>

using namespace level_test;

namespace {

// Logs each physics call and then runs the base version, so the order of calls and the time really
// simulated can both be checked.
class SteppingLevel : public CVoskGameLevel {
public:
    SteppingLevel(Trace* trace, float preSimulation)
        : CVoskGameLevel(true), m_pTrace(trace), m_fPre(preSimulation)
    {
    }

protected:
    void SimulatePhysics(float step) override
    {
        // to_string rounds to six decimals before the cut to four characters, so a remainder such
        // as 0.0199999996 becomes "0.020000" and is logged as "0.02".
        m_pTrace->push_back("presim " + std::to_string(step).substr(0, 4));
        CVoskGameLevel::SimulatePhysics(step);
    }
    void UpdatePhysics(float delta) override
    {
        m_pTrace->push_back("physics " + std::to_string(delta).substr(0, 4));
        CVoskGameLevel::UpdatePhysics(delta);
    }
    float GetInitializeSimulationTime() const override { return m_fPre; }

private:
    Trace* m_pTrace;
    float m_fPre;
};

TEST(LevelPhysicsTest, PhysicsStepsBetweenRemovalsAndObjectsOnlyWhenEnabled)
{
    Trace trace;
    CVoskRCPtr<SteppingLevel> level(new SteppingLevel(&trace, 0.12f));
    ASSERT_NE(level->GetPhysicsWorld(), nullptr);
    auto* type = new TraceType("Thing", &trace);
    level->RegisterGameObjectType(type);
    auto* object = new TraceObject("o", type, &trace);
    level->AddGameObject(object);
    // The level asks for 0.12 of pre-simulation, but neither that nor a normal step appears in the
    // trace while physics is off.
    level->Update(Frame(level.Get(), 0.0f, 0.02f)); // physics off while loading
    EXPECT_EQ(trace, (Trace{"update o"}));
    EXPECT_FALSE(level->IsPhysicsStepped());

    CVoskRCPtr<SteppingLevel> playing(new SteppingLevel(&trace, 0.12f));
    auto* other = new TraceType("Thing", &trace);
    playing->RegisterGameObjectType(other);
    // The trace is shared with the first level, which stays alive but is not updated again, so
    // later entries come from this one.
    playing->AddGameObject(new TraceObject("p", other, &trace));
    playing->SetPhysicsEnabled(true);
    trace.clear();
    playing->Update(Frame(playing.Get(), 0.0f, 0.0f));
    // The 0.12 is cut into steps of at most 0.05: 0.05 + 0.05 + 0.02. The normal step follows even
    // with a delta of zero, and objects update only after it.
    EXPECT_EQ(trace, (Trace{"presim 0.05", "presim 0.05", "presim 0.02", "physics 0.00", "update p"}));
    EXPECT_TRUE(playing->IsPhysicsStepped());
    // The frame's own delta was zero, so the world's clock holds the pre-simulated time alone.
    EXPECT_NEAR(playing->GetPhysicsWorld()->GetSimulatedTime(), 0.12f, 1e-5f);
    trace.clear();
    playing->Update(Frame(playing.Get(), 0.02f, 0.02f)); // pre-simulation only on the first frame
    EXPECT_EQ(trace, (Trace{"physics 0.02", "update p"}));
}

class MaterialsTest : public TempDirTest {};

TEST_F(MaterialsTest, MaterialFileIsReadToItsFirstGapAndFirstDefinitionsWin)
{
    // Sections are read by rising number until one is missing. There is no material4, so material5
    // is not reached. "ice" in material2 repeats "Ice" with other case and is dropped, which
    // leaves the friction of 0.05 and not 0.9.
    WriteFile("data/ini/material.ini", "[material1]\r\nname=Ice\r\nfriction=0.05\r\nelasticity=0.1\r\n"
                                       "[material2]\r\nname=ice\r\nfriction=0.9\r\n"
                                       "[material3]\r\nname=Mud\r\nfriction=0.7\r\n"
                                       "[material5]\r\nname=Late\r\n");
    // The path prefix and the file provider have to be set up before Initialize, which is where
    // the level reads its materials.
    ASSERT_EQ(VfsAddPrefixDirectory("file:", ".\\"), 0);
    VoskPushFileProvider(new CVoskNiFileCreator);
    CVoskIniFileSystem::CloseFile("data/ini/material.ini");
    CVoskRCPtr<CVoskGameLevel> level(new CVoskGameLevel(true));
    level->Initialize(Frame(level.Get(), 0.0f));
    EXPECT_TRUE(level->IsInitialized());
    CPhysicalWorldManager* world = level->GetPhysicsWorld();
    ASSERT_NE(world->FindMaterial("DefaultMaterial"), nullptr);
    EXPECT_EQ(world->FindMaterial("DefaultMaterial")->GetFriction(), 1.0f);
    ASSERT_NE(world->FindMaterial("ICE"), nullptr);
    // The lookup ignores case as well: "ICE" finds the entry written as "Ice".
    EXPECT_FLOAT_EQ(world->FindMaterial("ICE")->GetFriction(), 0.05f);
    EXPECT_NE(world->FindMaterial("Mud"), nullptr);
    EXPECT_EQ(world->FindMaterial("Late"), nullptr);
    level->ReleaseIniFiles(true);
}

TEST_F(MaterialsTest, MissingMaterialFileLeavesTheDefault)
{
    CVoskRCPtr<CVoskGameLevel> level(new CVoskGameLevel(true));
    level->Initialize(Frame(level.Get(), 0.0f));
    // Taken after Initialize has loaded the materials once, so the second load below must leave
    // the count as it is and not add the default again.
    const std::uint32_t builtIn = level->GetPhysicsWorld()->GetMaterialCount();
    EXPECT_NE(level->GetPhysicsWorld()->FindMaterial("DefaultMaterial"), nullptr);
    level->LoadMaterials(); // again: nothing new
    EXPECT_EQ(level->GetPhysicsWorld()->GetMaterialCount(), builtIn);
}

} // namespace
