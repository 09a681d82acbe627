// Whole files in memory: one mapping, or one read into one buffer.
#include "files/file_bytes.h"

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
    else std::free(data_);
}

bool FileBytes::open(const std::filesystem::path& path, bool writable) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
              uint64_t(info.st_size) <= SIZE_MAX;
    if (ok && info.st_size > 0) {
        size_ = size_t(info.st_size);
        // Pages are mapped at once: the reader walks the whole file front to back.
        void* m = ::mmap(nullptr, size_, writable ? PROT_READ | PROT_WRITE : PROT_READ,
                         MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (m != MAP_FAILED) {
            data_ = static_cast<uint8_t*>(m);
            mapped_ = true;
        } else {
            data_ = static_cast<uint8_t*>(std::malloc(size_));
            ok = data_ && readAll(fd, data_, size_);
        }
    }
    ::close(fd);
    if (!ok) size_ = 0;
    return ok;
}
