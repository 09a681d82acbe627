// Fuzz entry: any bytes as a photo whose GPS position is asked for.
#include "editor/photo_gps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    double longitude = 0, latitude = 0;
    readPhotoGpsPositionBytes(data, size, &longitude, &latitude);
    return 0;
}
