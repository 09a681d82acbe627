// The shared ephemeris block: a file in the user's runtime folder, mapped.
#include "sky/ephemeris/ephemeris.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// $XDG_RUNTIME_DIR when it is an absolute folder; otherwise a folder only this
// process can enter, made once. Never a fixed name in a world-writable folder.
std::string runtimeFolder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    struct stat st{};
    if (xdg && xdg[0] == '/' && stat(xdg, &st) == 0 && S_ISDIR(st.st_mode)) return xdg;
    static std::once_flag once;
    static std::string made;
    std::call_once(once, [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/kst-sky-XXXXXX";
        if (mkdtemp(pattern.data())) made = pattern;
    });
    return made;
}

std::string baseName(const char* name) {
    std::string n = name ? name : "";
    size_t slash = n.find_last_of("/\\");
    if (slash != std::string::npos) n = n.substr(slash + 1);
    if (n.empty() || n == "." || n == "..") n = "EphemerisData.shm";
    return n;
}

void* mapFile(size_t size, const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    struct stat st{};
    void* view = MAP_FAILED;
    // Refuse anything but a regular file of our own.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) {
        // The size follows the block as an 8-byte integer, as the layout has it.
        uint64_t size64 = size;
        if (pwrite(fd, &size64, sizeof size64, off_t(size)) == ssize_t(sizeof size64))
            view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    close(fd);
    return view == MAP_FAILED ? nullptr : view;
}

}  // namespace

EphemerisData* mapEphemerisData(size_t size, const char* name) {
    if (size < sizeof(EphemerisData)) size = sizeof(EphemerisData);
    void* view = nullptr;
    std::string folder = runtimeFolder();
    if (!folder.empty()) view = mapFile(size, folder + "/" + baseName(name));
    if (!view) {
        // No usable file: a zero-filled block in this process's memory alone.
        view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (view == MAP_FAILED) return nullptr;
    }
    auto* block = static_cast<EphemerisData*>(view);
    block->selfAddress = 0;
    block->blockSize = size;
    return block;
}
