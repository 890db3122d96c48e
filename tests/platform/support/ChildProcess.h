// System calls that tests of the libraries above the platform need and may
// not make themselves (only platform code includes system headers): a named
// pipe made in place of a file, and a piece of a test run in a child process
// that may end itself as a killed program would, and an alarm that ends a
// test that blocks.
#pragma once

#include <functional>
#include <string>

namespace test_support {

// Makes a named pipe at `path`; false when it cannot.
bool MakeNamedPipe(const std::string& path);

// Runs `body` in a forked child, which ends with `body`'s result as its exit
// code (or sooner, through EndThisProcess). The child's exit code, or -1 when
// it could not be started or was ended by a signal.
int ExitCodeOfChild(const std::function<int()>& body);

// Ends the process by its alarm signal after `seconds` (0 cancels): a test of
// something that could block forever fails instead of hanging.
void EndThisProcessAfter(unsigned seconds);

// Ends the calling process at once with `code`, as a kill would, without
// running exit handlers or flushing anything.
[[noreturn]] void EndThisProcess(int code);

} // namespace test_support
