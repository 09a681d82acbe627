// Fuzz entry: any bytes as a skin picture (TGA).
#include "fuzz_input.h"
#include "gui/skins/skins.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = kst_fuzz::writeInput(data, size, "skin.tga").string();
    freeSkinImage(loadSkinImage(path.c_str()));
    return 0;
}
