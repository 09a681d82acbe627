// Fuzz entry: any bytes as a downloaded promo picture (JPEG), decoded and
// copied into the start screen's promo buffer.
#include <vector>

#include "dialogs/start_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RgbaImage* image = loadImageRgba(nullptr, data, size);
    if (!image) return 0;
    static std::vector<uint8_t> buffer(size_t(kPromoImageWidth) * kPromoImageHeight * 4);
    copyIntoPromoBuffer(image, buffer.data());
    freeRgbaImage(image);
    return 0;
}
