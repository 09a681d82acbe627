// The desktop's "open" verb: xdg-open started with posix_spawnp. The child is
// reaped by a small detached thread so that no zombie is left behind.
#include "platform/shell_open.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

bool shellOpen(const char* target) {
    if (!target || !*target) return false;
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(target), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
    try {
        std::thread([pid] {
            int status = 0;
            waitpid(pid, &status, 0);
        }).detach();
    } catch (...) {
        // No thread: the child is reaped by nobody until the program ends.
    }
    return true;
}
