// Fuzz entry: any bytes as a font-style file.
#include "files/project_file.h"
#include "fuzz_input.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string path = programPath(kst_fuzz::writeInput(data, size, "style.kfs"));
    FontStyle style{};
    readFontStyleFile(path.c_str(), &style);
    return 0;
}
