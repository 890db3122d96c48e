// The video state over any file named as a video: opened, played on a
// fixed application clock and drawn into a small picture until it finishes.
// Truncated, damaged or foreign files end the state (at once or after the
// frames they hold), never in a hang: each update moves the clock ten
// seconds on, so a video frame is never more than a few updates away.
#include "FuzzCommon.h"

#include "app/video/VoskVideoPlayer.h"
#include "menu/game/AppStateVideoPlayer.h"
#include "support/FixedClockApp.h"

#include <string>
#include <vector>

namespace {

// Draws into a picture of its own; the display is never switched.
class CFuzzVideoState : public CAppStateVideoPlayer {
public:
    using CAppStateVideoPlayer::CAppStateVideoPlayer;
    CVoskVideoFrameSink* GetFrameSink() override { return &sink; }
    void SwitchDisplay(bool) override {}

    struct Sink : CVoskVideoFrameSink {
        bool GetTargetSize(int* width, int* height) override
        {
            *width = 16;
            *height = 12;
            return true;
        }
        void PresentFrame(const std::uint8_t* rgba, int width, int height, int stride) override
        {
            FUZZ_CHECK(rgba && width == 16 && height == 12 && stride >= 64);
            sum += rgba[static_cast<std::size_t>(height - 1) * stride + (width - 1) * 4];
        }
        unsigned sum = 0;
    } sink;
};

FixedClockApp* s_app = nullptr;
std::string s_file;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string folder = FuzzDataFolder("videostate", "data/video");
    s_file = folder + "/data/video/intro.avi";
    s_app = new FixedClockApp;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzWriteFile(s_file, std::string(reinterpret_cast<const char*>(data), size));
    CVoskRCPtr<CFuzzVideoState> state =
        new CFuzzVideoState(VoskString("Data/Video/INTRO.avi"), 2, 0.0f, false);
    state->Start();
    // Every frame of a file takes at least its chunk header of 8 bytes.
    const std::size_t limit = size / 8 + 16;
    std::size_t updates = 0;
    while (!state->IsFinished()) {
        FUZZ_CHECK(updates++ < limit);
        s_app->Advance(10.0f);
        state->Update();
        state->Render(0);
    }
    FUZZ_CHECK(state->GetPlayer() == nullptr);
    state->Stop();
    return 0;
}
