// The wheels' skid-mark control (when a wheel wants a mark, when marks start
// and end, a full pool or strip, marks handed on, a real car's wheels) and
// the hull switch.
#include "vehicle/core/VehicleEffect.h"
#include "vehicle/SkidMarkTestSupport.h"
#include "vehicle/VehicleLevelFixture.h"
#include "vehicle/graphics/GraphicalVehicle.h"

#include <vector>

namespace {

using skid_test::SkidMarkLevelTest;
using skid_test::TestWheel;

// Steps one wheel's skid state frame by frame and checks the vertices, timers and fades that
// result, then tries a real car's four wheels and the blinking hull. The state gathers skidding
// time up to 0.1 s, takes a mark from the level's pool and adds a pair of vertices with each
// further skidding step, until the skid stops, the wheel leaves the ground or the strip is full.
// Timers carry over between steps, so their order inside a test matters.
TEST(VehicleEffectTest, WheelWantsAMarkByModeIntensityAndWheelSet)
{
    struct Case {
        std::int32_t mode;
        float intensity;
        bool live;
        std::uint8_t always;
        std::int32_t set, wheel;
        bool wants;
    } cases[] = {
        {2, 0.37f, false, 0, 0, 0, false}, {2, 0.371f, false, 0, 0, 0, true},
        {0, 1.0f, true, 1, 0, 0, false},   {1, 1.0f, false, 0, 0, 0, false},
        {1, 1.0f, true, 0, 0, 0, true},    {1, 0.1f, true, 0, 0, 0, false},
        {2, 0.0f, false, 1, 0, 3, true},   {2, 1.0f, false, 0, 1, 1, true},
        {2, 1.0f, false, 0, 1, 2, false},  {2, 1.0f, false, 0, 2, 0, false},
        {2, 1.0f, false, 0, 2, 3, true},   {2, 1.0f, false, 0, 7, 2, true},
        {5, 1.0f, false, 0, 0, 0, false},
    };
    // Mode 2 goes by intensity, with 0.37 itself still too low and 0.371 enough, or by the always
    // flag alone. Mode 1 needs the live flag as well as the intensity. Modes 0 and 5 refuse even
    // at full intensity. Set 1 takes wheel 1 but not 2, set 2 takes wheel 3 but not 0, and the
    // unknown set 7 still lets wheel 2 through.
    for (const Case& c : cases) {
        SSkidMarkSurface surface;
        surface.m_ucAlwaysMark = c.always;
        surface.m_iWheelSet = c.set;
        EXPECT_EQ(CVehicleEffect::WantsMark(c.mode, c.intensity, c.live, surface, c.wheel), c.wants)
            << c.mode << " " << c.intensity << " " << c.live << " " << c.set << " " << c.wheel;
    }
}

class WheelSkidTest : public SkidMarkLevelTest {
protected:
    // One step of the wheel, which moves 3 units along y each time.
    void Step(bool wish, float delta)
    {
        // Time moves on before the call, so the frame carries the time at the end of the step.
        m_fTime += delta;
        m_kWheel.m_kPosition.y += 3.0f;
        m_kState.Step(wish, &m_kWheel, 3.0f, 4.0f, Frame(m_fTime, delta));
    }

    WheelSkidState m_kState;
    TestWheel m_kWheel;
};

// The first tenth may be gathered in pieces: 0.09 s, a pause of 0.5 s that neither adds nor
// clears, then 0.01 s.
TEST_F(WheelSkidTest, MarkStartsAfterATenthOfSkiddingAndEndsAfterItStops)
{
    Step(true, 0.09f);
    EXPECT_EQ(m_kState.GetLiveMark(), nullptr);
    EXPECT_FLOAT_EQ(m_kState.m_fTimer, 0.09f);
    Step(false, 0.5f);
    EXPECT_FLOAT_EQ(m_kState.m_fTimer, 0.09f);
    Step(true, 0.01f);
    CVoskGameObjectSkidMark* mark = m_kState.GetLiveMark();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetVertexCount(), 2);
    EXPECT_FLOAT_EQ(mark->GetWidth(), 3.0f);
    EXPECT_FLOAT_EQ(m_kState.m_fTimer, 0.0f);

    for (int i = 0; i < 5; ++i)
        Step(true, 0.03f);
    EXPECT_EQ(mark->GetVertexCount(), 12);
    // 0.05 s without skidding keeps the mark; 0.08 s end it.
    Step(false, 0.05f);
    EXPECT_EQ(m_kState.GetLiveMark(), mark);
    // The second pause brings the time without skidding to 0.05 + 0.05 = 0.10 s, past the 0.08 s
    // limit.
    Step(false, 0.05f);
    EXPECT_EQ(m_kState.GetLiveMark(), nullptr);
    EXPECT_TRUE(mark->IsFading());
    EXPECT_FLOAT_EQ(mark->GetFadeTimer().m_fDuration, 15.0f);
}

TEST_F(WheelSkidTest, JumpingWheelEndsItsMarkAtOnceAndStartsAnewAfterLanding)
{
    // A negative fade duration does not reach the mark, which fades over 15 s as with the
    // untouched surface.
    m_kState.m_kSurface.m_fFadeDuration = -1.0f;
    Step(true, 0.1f);
    for (int i = 0; i < 4; ++i)
        Step(true, 0.03f);
    CVoskGameObjectSkidMark* mark = m_kState.GetLiveMark();
    ASSERT_NE(mark, nullptr);
    m_kWheel.m_bOnGround = false;
    Step(true, 0.01f);
    EXPECT_EQ(m_kState.GetLiveMark(), nullptr);
    EXPECT_TRUE(mark->IsFading());
    EXPECT_FLOAT_EQ(mark->GetFadeTimer().m_fDuration, 15.0f);
    // Time in the air does not count towards the next mark: after these 0.2 s the wheel still
    // needs two steps of 0.05 s on the ground.
    Step(true, 0.2f);
    EXPECT_EQ(m_kState.GetLiveMark(), nullptr);
    m_kWheel.m_bOnGround = true;
    Step(true, 0.05f);
    EXPECT_EQ(m_kState.GetLiveMark(), nullptr);
    Step(true, 0.05f);
    EXPECT_NE(m_kState.GetLiveMark(), nullptr);

    // Marks off the ground allowed: the jump keeps the mark going.
    m_kState.m_kSurface.m_ucMarksOffGround = 1;
    m_kWheel.m_bOnGround = false;
    Step(true, 0.03f);
    EXPECT_NE(m_kState.GetLiveMark(), nullptr);
}

TEST_F(WheelSkidTest, FullPoolIsAskedAgainOnlyAfterTheNextTenth)
{
    std::vector<CVoskGameObjectSkidMark*> taken;
    while (CVoskGameObjectSkidMark* mark = Obtain())
        taken.push_back(mark);
    ASSERT_EQ(taken.size(), 20u);
    // The refused request clears the timer all the same, so a mark freed right after it is not
    // taken until another 0.05 + 0.05 s have passed.
    Step(true, 0.1f);
    EXPECT_EQ(m_kState.GetLiveMark(), nullptr);
    EXPECT_FLOAT_EQ(m_kState.m_fTimer, 0.0f);
    taken[0]->Release();
    Step(true, 0.05f);
    EXPECT_EQ(m_kState.GetLiveMark(), nullptr);
    Step(true, 0.05f);
    EXPECT_EQ(m_kState.GetLiveMark(), taken[0]);
}

TEST_F(WheelSkidTest, FullStripEndsTheMarkAndTheNextStartsAfterATenth)
{
    Step(true, 0.1f);
    CVoskGameObjectSkidMark* first = m_kState.GetLiveMark();
    ASSERT_NE(first, nullptr);
    int steps = 0;
    while (m_kState.GetLiveMark() == first && steps < 200) {
        Step(true, 0.03f);
        ++steps;
    }
    // 63 pairs of 128 vertices: the 64th is refused and the mark ends.
    EXPECT_EQ(first->GetVertexCount(), 126);
    // A strip has two fewer triangles than vertices: 126 - 2 = 124.
    EXPECT_EQ(first->GetStrip()->GetActiveLength(), 124);
    EXPECT_TRUE(first->IsFading());
    EXPECT_EQ(m_kState.GetLiveMark(), nullptr);
    Step(true, 0.05f);
    EXPECT_EQ(m_kState.GetLiveMark(), nullptr);
    Step(true, 0.05f);
    CVoskGameObjectSkidMark* next = m_kState.GetLiveMark();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, first);
}

TEST_F(WheelSkidTest, HandleDoesNotOutliveItsTurnWithTheMark)
{
    Step(true, 0.1f);
    Step(true, 0.03f);
    CVoskGameObjectSkidMark* mark = m_kState.GetLiveMark();
    ASSERT_NE(mark, nullptr);
    // Freed behind the wheel's back and handed to another wheel at once.
    mark->Release();
    // The pool gives the same object back, so the address alone cannot tell the wheel that its
    // mark is gone.
    ASSERT_EQ(Obtain(NiPoint3(500, 500, 0)), mark);
    const std::int32_t count = mark->GetVertexCount();
    // The old wheel must drop its handle without adding vertices or starting a fade, for both
    // would now spoil the other wheel's mark.
    Step(true, 0.03f);
    EXPECT_EQ(m_kState.GetLiveMark(), nullptr);
    EXPECT_EQ(mark->GetVertexCount(), count);
    EXPECT_FALSE(mark->IsFading());
}

TEST_F(WheelSkidTest, LevelWithoutMarkTypeMakesNoMarks)
{
    CVoskRCPtr<CVoskGameLevel> bare = level_test::MakeLevel();
    m_kState.Step(true, &m_kWheel, 3.0f, 4.0f, level_test::Frame(bare.Get(), 1.0f, 0.5f));
    EXPECT_EQ(m_kState.GetLiveMark(), nullptr);
    EXPECT_FLOAT_EQ(m_kState.m_fTimer, 0.0f);
}

TEST(VehicleEffectHullTest, OnlyHullTypeOneBlinks)
{
    CVoskGameObjectGraphicalVehicle car(VoskString("car"), nullptr);
    CVoskGameFrameContext context;
    for (std::int32_t type : {0, 7, -3}) {
        CVehicleEffectHull::SetHullType(type);
        EXPECT_EQ(CVehicleEffectHull::GetHullType(), 0);
        CVoskRCPtr<CVehicleEffectHull> hull(new CVehicleEffectHull);
        hull->Init(&car, context);
        context.m_fTime = 5.0f;
        hull->Update(context);
        EXPECT_EQ(hull->GetTextureEffect(), nullptr);
        EXPECT_FALSE(hull->IsShown());
    }
    CVehicleEffectHull::SetHullType(1);
    CVoskRCPtr<CVehicleEffectHull> hull(new CVehicleEffectHull);
    hull->Init(&car, context);
    ASSERT_NE(hull->GetTextureEffect(), nullptr);
    EXPECT_FALSE(hull->GetTextureEffect()->GetSwitch());
    std::vector<bool> shown;
    // The next period starts at the update after a switch.
    for (float t : {0.0f, 1.9f, 2.1f, 2.2f, 4.1f, 4.3f}) {
        // Shown flips at 2.1, the first update past two seconds. The new period counts from 2.2,
        // so 4.1 is only 1.9 s in and keeps it shown, while 4.3 is 2.1 s in and hides it.
        context.m_fTime = t;
        context.m_fDelta = 0.1f;
        hull->Update(context);
        shown.push_back(hull->IsShown());
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, false, true, true, true, false}));
    EXPECT_TRUE(!hull->GetTextureEffect()->GetSwitch());
    // The type belongs to the class and outlives this test, so it goes back to a value that reads
    // as 0.
    CVehicleEffectHull::SetHullType(-1);
}

} // namespace

namespace {

// A real car on the floor: its wheels mark only while the car's effects are
// enabled, and the update counts the wheels with a running mark.
TEST_F(VehicleLevelTest, CarMarksWithItsEffectsEnabledOnly)
{
    auto* type = new CVoskGameObjectSkidMarkType;
    Level()->RegisterGameObjectType(type);
    Level()->Initialize(level_test::Frame(Level(), 0.0f));
    CVehicle* car = MakeCar();
    ASSERT_NE(car, nullptr);
    Level()->Finalize(level_test::Frame(Level(), 0.0f), false);
    Run(1.0f);
    CVehicleEffect* effect = car->CreateVehicleEffect();
    // With marks forced on the four wheels, the car need not really slide.
    for (int i = 0; i < 4; ++i)
        effect->GetWheel(i).m_kSurface.m_ucAlwaysMark = 1;
    float t = 10.0f;
    auto run = [&](int frames) {
        std::int32_t live = 0;
        for (int f = 0; f < frames; ++f, t += 0.05f)
            live = car->UpdateSkidMarks(CVehicleEffect::MODE_NEW, level_test::Frame(Level(), t, 0.05f));
        return live;
    };
    EXPECT_EQ(run(4), 0);
    EXPECT_EQ(type->GetFreeCount(), 20u);
    car->SetEffectsEnabled(true);
    // The first enabled frame gives 0.05 s and the second 0.10 s. Had the four disabled frames
    // filled the timers, the marks would have started here at once.
    EXPECT_EQ(run(1), 0);
    EXPECT_EQ(run(1), 4);
    EXPECT_EQ(type->GetFreeCount(), 16u);
    // Mode 0 ends them 0.08 s on.
    EXPECT_EQ(car->UpdateSkidMarks(CVehicleEffect::MODE_NONE, level_test::Frame(Level(), t, 0.05f)), 4);
    // These direct calls do not advance t, so the second adds the 0.05 s by hand and brings the
    // time without skidding to 0.10 s.
    EXPECT_EQ(car->UpdateSkidMarks(CVehicleEffect::MODE_NONE, level_test::Frame(Level(), t + 0.05f, 0.05f)),
              0);
}

} // namespace
