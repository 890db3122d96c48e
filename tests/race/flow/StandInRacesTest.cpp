// The stand-in's races: a race whose menus ask to race again starts anew,
// any other race without results ends the phase with the race's result.
#include "race/AppStateStandInRaces.h"

#include <gtest/gtest.h>

namespace {

// A race that is over at its first update, with its result.
class OverAtOnce : public CAppState {
public:
    explicit OverAtOnce(std::uint32_t result) : CAppState(VoskString("Race"), 1) { SetResult(result); }
    void DoUpdate() override { SetFinished(true); }
};

TEST(StandInRacesTest, RacesAgainWhileTheMenusAskThenEndsWithTheLastResult)
{
    int races = 0;
    int retries = 2;
    CVoskRCPtr<CAppStateStandInRaces> state(new CAppStateStandInRaces(
        VoskString("Races"), 1,
        [&] {
            ++races;
            return new OverAtOnce(races == 3 ? 1 : 0);
        },
        [] { return std::vector<VoskString>(); }));
    state->SetRetrySource([&] { return retries-- > 0; });
    state->Start();
    for (int frame = 0; frame < 10 && !state->IsFinished(); ++frame)
        state->Update();
    EXPECT_EQ(races, 3);
    EXPECT_TRUE(state->IsFinished());
    EXPECT_EQ(state->GetResult(), 1u);
    EXPECT_FALSE(state->IsShowingResults());
}

} // namespace
