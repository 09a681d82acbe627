// libFuzzer target: any bytes as a project file. The loader must refuse or
// load them without a crash, a sanitizer report or a read outside the tables.
#include <cstdint>

#include "files/project_file_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        projectHeader.frameRate = 25.0;
        resetProjectDefaults();
        return true;
    }();
    (void)started;
    // As the crash backup: a normal load would delete the backup file on disk.
    loadProjectBytes(data, size, 1);
    return 0;
}
