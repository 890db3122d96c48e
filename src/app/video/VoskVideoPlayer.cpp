#include "app/video/VoskVideoPlayer.h"

#include "foundation/VoskLoadReport.h"
#include "foundation/VoskVfs.h"
#include "platform/video/VideoDecoder.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <string>

namespace {

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

CVoskVideoPlayerPC::CVoskVideoPlayerPC()
    : m_pDecoder(std::make_unique<CVideoDecoder>()), m_pfnClock(&SteadySeconds)
{
}

void CVoskVideoPlayerPC::SetClock(Clock clock) { m_pfnClock = clock ? clock : &SteadySeconds; }

CVoskVideoPlayerPC::~CVoskVideoPlayerPC() { Close(); }

VoskString CVoskVideoPlayerPC::MakeVideoPath(const char* name)
{
    if (!name)
        name = "";
    std::string text(name);
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Drive (a letter and ':'), folder (up to the last slash), base name; the
    // extension is replaced by ".avi".
    std::string drive, rest = text;
    if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
        drive = rest.substr(0, 2);
        rest = rest.substr(2);
    }
    const std::size_t slash = rest.find_last_of("/\\");
    std::string dir = slash == std::string::npos ? "" : rest.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? rest : rest.substr(slash + 1);
    const std::size_t dot = file.find_last_of('.');
    if (dot != std::string::npos)
        file = file.substr(0, dot);
    std::string path = drive + dir + file + ".avi";
    // A path with its own prefix is kept; others (and drive paths) get "file:".
    const std::size_t colon = path.find(':');
    const bool drivePath = colon == 1 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                           path.size() > 2 && (path[2] == '\\' || path[2] == '/');
    if (colon == std::string::npos || drivePath)
        path = "file:" + path;
    return VoskString(path.c_str());
}

bool CVoskVideoPlayerPC::Open(const VoskString& name, CVoskVideoFrameSink* /*sink*/)
{
    Close();
    VoskString path = MakeVideoPath(name.GetChars());
    // Only a file in a plain folder can be played, not one inside an archive.
    char real[512];
    if (!VfsResolvePath(path.GetChars(), real, sizeof(real))) {
        VoskReportLoadFailure("video", path.GetChars(), "missing (or inside an archive)");
        return false;
    }
    if (!m_pDecoder->Open(real)) {
        VoskReportLoadFailure("video", real, m_pDecoder->GetLastError());
        return false;
    }
    m_iWidth = m_pDecoder->GetWidth();
    m_iHeight = m_pDecoder->GetHeight();
    m_bOpen = true;
    m_ucFinished = 0;
    m_ucRunning = 0;
    return true;
}

void CVoskVideoPlayerPC::Close()
{
    // Safe after a failed open and twice: nothing is left to release.
    m_pDecoder->Close();
    m_bOpen = false;
    m_ucRunning = 0;
}

void CVoskVideoPlayerPC::Update()
{
    if (!m_bOpen || m_ucFinished)
        return;
    if (!m_ucRunning) {
        if (!m_pDecoder->Rewind()) {
            m_ucFinished = 1;
            return;
        }
        m_ucRunning = 1;
        // The video's clock starts at its first frame.
        m_dStart = m_pfnClock();
        m_iShown = DecodeFrame() ? 1 : 0;
        return;
    }
    if (m_bStepMode) {
        DecodeFrame();
        return;
    }
    // Real time: frames come at the video's own rate whatever the frame rate of
    // the game, so a slow game skips frames rather than slowing the video down.
    // Frame n is due n frame durations after the first; the time stamps in the
    // file are not trusted (a damaged one far ahead would hold the video for
    // ever), nor a rate slower than kSlowestFrame.
    double duration = m_pDecoder->GetFrameDuration();
    if (!(duration > 0.0)) {
        // No rate to keep: one frame per update.
        DecodeFrame();
        return;
    }
    duration = std::clamp(duration, kFastestFrame, kSlowestFrame);
    const double elapsed = m_pfnClock() - m_dStart;
    while (m_ucRunning && elapsed >= static_cast<double>(m_iShown) * duration) {
        if (!DecodeFrame())
            break;
        ++m_iShown;
    }
}

bool CVoskVideoPlayerPC::DecodeFrame()
{
    if (m_pDecoder->DecodeNextFrame() == VIDEO_FRAME_OK)
        return true;
    m_ucRunning = 0;
    // The end of the stream finishes the video; so does a damaged stream
    // (starting it again would fail the same way for ever).
    m_ucFinished = 1;
    return false;
}

void CVoskVideoPlayerPC::Render(CVoskVideoFrameSink* sink)
{
    int width = 0, height = 0;
    if (!m_bOpen || !sink || !sink->GetTargetSize(&width, &height) || width <= 0 || height <= 0)
        return;
    const int stride = width * 4;
    m_pixels.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    if (m_pDecoder->CopyFrame(m_pixels.data(), width, height, stride))
        sink->PresentFrame(m_pixels.data(), width, height, stride);
}

const char* CVoskVideoPlayerPC::GetLastError() const { return m_pDecoder->GetLastError(); }
