// Logs and the low-level abort. Nothing here allocates through the heap, so the
// abort can run while the heap is in a broken state.
#include "foundation/VoskLog.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/system/PlatformConsole.h"
#include "platform/system/PlatformDebug.h"

namespace {

constexpr const char* kErrorLogName = "Error.log";
constexpr const char* kDebugLogName = "Debug.log";
constexpr const char* kAbortLogName = "VoskLowLevelAbort.log";

constinit std::mutex g_logLock;

// The log folder with its trailing '/', or empty.
std::string& LogFolder()
{
    static std::string folder;
    return folder;
}

// The path of a log in the folder, made without the heap.
struct LogPath {
    explicit LogPath(const char* name)
    {
        std::snprintf(text, sizeof(text), "%s%s", LogFolder().c_str(), name);
    }
    const char* c_str() const { return text; }
    char text[1024];
};

// A log line that has no file: on standard error, once per line.
void LogToStandardError(const char* text) { PlatformConsoleLine(text ? text : ""); }

bool g_errorFirstWrite = true;

bool g_logFilesOff = false;
std::FILE* g_debugFile = nullptr;
std::int32_t g_debugLines = 0;
std::int32_t g_debugCloseInterval = 100;
bool g_debugExitHandlerSet = false;

std::atomic<bool> g_windowed{false};
std::atomic<bool> g_abortReporting{false};
std::atomic<bool> g_abortStopping{false};
std::atomic<bool> g_abortExiting{false};

void CloseDebugLogAtExit()
{
    std::lock_guard<std::mutex> lock(g_logLock);
    if (g_debugFile) {
        std::fclose(g_debugFile);
        g_debugFile = nullptr;
    }
}

} // namespace

void VoskSetLogFolder(const std::string& folder, bool filesOff)
{
    std::lock_guard<std::mutex> lock(g_logLock);
    g_logFilesOff = filesOff;
    if (g_debugFile) {
        std::fclose(g_debugFile);
        g_debugFile = nullptr;
    }
    LogFolder() = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::string VoskGetLogFolder()
{
    std::lock_guard<std::mutex> lock(g_logLock);
    return LogFolder();
}

void VoskLogError(const char* text)
{
    std::lock_guard<std::mutex> lock(g_logLock);
    std::FILE* f =
        g_logFilesOff ? nullptr : std::fopen(LogPath(kErrorLogName).c_str(), g_errorFirstWrite ? "w" : "a");
    if (!f) {
        LogToStandardError(text);
        return;
    }
    g_errorFirstWrite = false;
    std::fputs(text ? text : "", f);
    std::fputc('\n', f);
    std::fclose(f);
}

void VoskLogDebug(const char* text)
{
    std::lock_guard<std::mutex> lock(g_logLock);
    if (!g_debugExitHandlerSet) {
        g_debugExitHandlerSet = true;
        std::atexit(CloseDebugLogAtExit);
    }
    if (!g_debugFile) {
        g_debugFile = g_logFilesOff
                          ? nullptr
                          : std::fopen(LogPath(kDebugLogName).c_str(), g_debugLines == 0 ? "w" : "a");
        if (!g_debugFile) {
            LogToStandardError(text);
            return;
        }
    }
    std::fputs(text ? text : "", g_debugFile);
    std::fputc('\n', g_debugFile);
    // Flushed line by line so that a crash loses nothing.
    std::fflush(g_debugFile);
    bool close = true;
    if (g_debugCloseInterval > 0) {
        ++g_debugLines;
        close = g_debugLines % g_debugCloseInterval == 0;
    } else {
        g_debugLines = 1;
    }
    if (close) {
        std::fclose(g_debugFile);
        g_debugFile = nullptr;
    }
}

void VoskDebugOutput(const char* text) { PlatformConsoleLine(text ? text : ""); }

void VoskSetWindowed(bool windowed) { g_windowed.store(windowed, std::memory_order_relaxed); }

bool VoskIsWindowed() { return g_windowed.load(std::memory_order_relaxed); }

void VoskLowLevelAbort(const char* message, const char* file, std::int32_t line)
{
    // Once the exit has been requested, exit handlers may free blocks while the
    // allocator of the failed call is still current: the first report stands.
    if (g_abortExiting.load())
        std::_Exit(-1);
    if (!g_abortReporting.exchange(true)) {
        if (!file)
            file = "??";
        if (!message)
            message = "??";
        char report[256];
        std::snprintf(report, sizeof(report), "%.80s (%d): Assertion fails: %.80s\nAborting...\n", file,
                      static_cast<int>(line), message);
        if (std::FILE* f = g_logFilesOff ? nullptr : std::fopen(LogPath(kAbortLogName).c_str(), "a")) {
            std::fputs(report, f);
            std::fclose(f);
        }
        VoskDebugOutput(report);
        VoskLogError(report);
        VoskLogDebug(report);
        g_abortReporting.store(false);
    }
    if (!g_abortStopping.exchange(true)) {
        if (VoskIsWindowed())
            std::abort();
        // A breakpoint without a debugger would kill the process before the
        // logs are closed.
        if (PlatformDebuggerAttached())
            PlatformDebugBreak();
        g_abortStopping.store(false);
    }
    if (!g_abortExiting.exchange(true))
        std::exit(-1);
    std::_Exit(-1);
}
