/*
 * Thin wrappers over POSIX process and pipe calls.
 */
#include "ChildProcess.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

bool MakeNamedPipe(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

int ExitCodeOfChild(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    // _exit keeps the child from running the parent's exit handlers or flushing its copy of the
    // parent's buffered output a second time.
    if (child == 0)
        ::_exit(body());
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void EndThisProcessAfter(unsigned seconds) { ::alarm(seconds); }

void EndThisProcess(int code) { ::_exit(code); }

} // namespace test_support
