// Feeds arbitrary UTF-16 text to every parser and formatter of typed values:
// none may read past the text, crash or return a value outside its clamp.
#include "project/project.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    projectHeader.frameRate = 1.0 + data[0] % 200 + data[1] / 256.0;
    std::vector<char16_t> text(size / 2 + 1, 0);
    std::memcpy(text.data(), data, (size / 2) * 2);
    const char16_t* t = text.data();
    const double lon = parseLongitudeText(t), lat = parseLatitudeText(t);
    if (!(std::fabs(lon) <= 180 && std::fabs(lat) <= 90)) std::abort();
    const int checks[] = {parseIntClamped(t, -5, 5), parseScaledIntClamped(t, 7.5, -5, 5),
                          parseFrameTimeText(t, -5, 5), parseClockTimeText(t, -5, 5), parseDayMonthText(t, -5, 5)};
    for (int v : checks)
        if (v < -5 || v > 5) std::abort();
    char16_t out[64];
    formatLongitudeTextAs(out, lon, int16_t(data[0] % 4));
    formatLatitudeTextAs(out, lat, int16_t(data[1] % 4));
    formatFrameTime(parseFrameTimeText(t, 0, 1 << 30), out);
    formatDayMonth(parseDayMonthText(t, -1000, 1000));
    return 0;
}
