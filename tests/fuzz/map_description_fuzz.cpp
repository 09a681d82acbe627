// Fuzz entry: any bytes as a ".qmf" map description file (the first byte
// clear) or as the downloaded map list (the first byte set); the six map
// lists are emptied before each input.
#include "fuzz_input.h"
#include "maps/ownmaps/ownmaps.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    baseMapCount = imageLayerCount = landmaskLayerCount = overlayMapCount = heightfieldLayerCount =
        extraLayerCount = 0;
    if ((data[0] & 1) == 0) {
        const std::u16string path = programPath(kst_fuzz::writeInput(data + 1, size - 1, "map.qmf"));
        readMapDescriptions(path.c_str(), 0);
    } else {
        downloadMapListFrom(kst_fuzz::writeInput(data + 1, size - 1, "qmf_list.txt").c_str());
        readMapDescriptions(nullptr, 1);
    }
    return 0;
}
