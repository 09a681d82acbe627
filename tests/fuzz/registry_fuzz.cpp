// Fuzz entry: any bytes as registry.ini, asked for the values the program reads.
#include <cstdlib>

#include "fuzz_input.h"
#include "platform/platform.h"

// Writes each input to the same file and runs the registry readers over it, the last of them with
// room for only four characters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = (kst_fuzz::inputFolder() / "registry.ini").string();
    // Static, so the variable is set once, on the first input, ahead of the reads.
    static const int named = setenv("KST_REGISTRY", file.c_str(), 1);
    (void)named;
    kst_fuzz::writeInput(data, size, "registry.ini");
    char16_t value[260];
    readDataBaseDir(value, 260);
    readMapDir(u"World", value, 260);
    readRegistryString(u"SOFTWARE\\Quillmarch\\Kestrane\\MapServer", u"Host", value, 260);
    char16_t small[4];
    readRegistryString(u"SOFTWARE\\Quillmarch\\Kestrane\\MapServer", u"EditionFolder", small, 4);
    return 0;
}
