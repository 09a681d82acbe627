// loaded_libraries.h: whether this test process has a shared library loaded,
// for tests of libraries that the program opens only when it needs them.
#pragma once

#include <link.h>

#include <cstring>

namespace kst_test {

// Whether a library whose file name holds `part` is loaded in this process.
inline bool libraryLoaded(const char* part) {
    struct Search {
        const char* part;
        bool found;
    } search{part, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name && std::strstr(info->dlpi_name, s->part)) s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

}  // namespace kst_test
