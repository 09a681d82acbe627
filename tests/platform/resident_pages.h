// The pages of a range of this process's memory that it has written and the
// system backs with memory of its own (read from /proc/self/pagemap: present
// and mapped by this process alone). A page that was only read maps the
// system's shared page of zeros and is not counted.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

inline long ownResidentPages(const void* data, size_t bytes) {
    const long page = sysconf(_SC_PAGESIZE);
    const uintptr_t first = reinterpret_cast<uintptr_t>(data) / page;
    const uintptr_t last = (reinterpret_cast<uintptr_t>(data) + bytes + page - 1) / page;
    const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    long count = 0;
    for (uintptr_t p = first; p < last; ++p) {
        uint64_t entry = 0;
        if (pread(fd, &entry, sizeof entry, off_t(p * sizeof entry)) != sizeof entry) {
            count = -1;
            break;
        }
        const bool present = entry >> 63 & 1, exclusive = entry >> 56 & 1;
        if (present && exclusive) ++count;
    }
    close(fd);
    return count;
}
