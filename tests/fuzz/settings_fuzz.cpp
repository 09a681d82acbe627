// Fuzz entry: any bytes as the settings file, read and repaired.
#include "files/settings.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SettingsBlock block;
    setDefaultSettings(block, u"/data/");
    readSettingsFile(kst_fuzz::writeInput(data, size), block, u"/data/");
    return 0;
}
