// Whole files in memory: one mapping, or one read into one buffer.
#include "files/file_bytes.h"

#include "files/bulk_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

bool readAll(int fd, uint8_t* to, size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, to, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        to += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

FileBytes::~FileBytes() {
    if (mapped_) ::munmap(data_, size_);
    else freeBulk(data_, size_);
}

bool FileBytes::open(const std::filesystem::path& path, bool writable) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
              uint64_t(info.st_size) <= SIZE_MAX;
    if (ok && info.st_size > 0) {
        size_ = size_t(info.st_size);
        // A private copy is read in one step rather than copied page by page on
        // write. Mapped pages are mapped at once: the reader walks the whole file
        // front to back.
        void* m = writable ? MAP_FAILED : ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (m != MAP_FAILED) {
            data_ = static_cast<uint8_t*>(m);
            mapped_ = true;
        } else {
            data_ = static_cast<uint8_t*>(allocateBulk(size_));
            ok = data_ && readAll(fd, data_, size_);
        }
    }
    ::close(fd);
    if (!ok) {
        if (!mapped_) freeBulk(data_, size_);
        data_ = nullptr;
        size_ = 0;
    }
    return ok;
}
