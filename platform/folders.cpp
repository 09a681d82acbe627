// The special folders of the program on Linux (XDG base directories).
#include "platform/platform.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace {

// The home folder: $HOME, else the password database entry of this user.
std::filesystem::path homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return {};
}

}  // namespace

FolderStatus commonAppDataFolder(std::filesystem::path& folder, bool create) {
    std::filesystem::path found;
    // The XDG base-directory rules ignore relative values.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        found = xdg;
    } else {
        std::filesystem::path home = homeFolder();
        if (home.empty()) return FolderStatus::noHome;
        found = home / ".local" / "share";
    }
    if (create) {
        std::error_code ec;
        std::filesystem::create_directories(found, ec);
        if (!std::filesystem::is_directory(found, ec)) return FolderStatus::createFailed;
    }
    folder = found;
    return FolderStatus::ok;
}
