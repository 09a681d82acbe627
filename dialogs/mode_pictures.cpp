// The pictures of the mode selection. make_skin_atlas draws them at build
// time (the globe and the flat map from the world picture) into
// mode_picture_data.cpp, which is compiled into this library.
#include "dialogs/settings_dialogs.h"

extern const char modePictureData[2 * kModePictureCount][kModePictureSize * kModePictureSize * 3 + 1];

const uint8_t* modePicture(ModePicture subject, bool isLit) {
    if (subject < 0 || subject >= kModePictureCount) return nullptr;
    return reinterpret_cast<const uint8_t*>(modePictureData[subject * 2 + (isLit ? 1 : 0)]);
}
