// Fuzz entry: any bytes as a style's name file ("info.txt").
#include "fuzz_input.h"
#include "catalogue/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TokenSource source;
    if (!openTokenSource(kst_fuzz::writeInput(data, size, "info.txt"), source, size_t(1) << 20)) return 0;
    readLocalizedName(source);
    return 0;
}
