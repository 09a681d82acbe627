// The program entry: the shell's services filled by their owners, start-up
// in its documented order, then the one event loop until the user quits.
// The program takes no arguments. Start-up failures have been shown to the
// user (and written to standard error) when startUp returns them.
#include <cstdio>

#include "app/shell/shell.h"
#include "app/wiring/shell_wiring.h"
#include "platform/edition.h"
#include "platform/platform.h"

int main() {
    std::printf("Kestrane 19 %s\n", utf16ToUtf8(currentEdition().name).c_str());
    std::fflush(stdout);
    installShellServices();
    const StartUpStatus status = startUp();
    if (status != StartUpStatus::Ok) {
        releaseShellServices();
        return startUpExitCode(status);
    }
    const int code = runEventLoop();
    releaseShellServices();
    return code;
}
