// Fuzz entry: any bytes as the start screen's downloaded promo list.
#include "dialogs/start_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static PromoList list;
    parsePromoList(reinterpret_cast<const char*>(data), size, list);
    return 0;
}
