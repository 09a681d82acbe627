// movie_common.cpp: the frame buffer, exact frame rates, quality bit rates and
// the temporary target file that every movie writer uses.
#include <unistd.h>

#include <cmath>
#include <numeric>
#include <string>
#include <system_error>

#include "export/movie_internal.h"

bool ExportFrameBuffer::allocate(int32_t w, int32_t h) {
    constexpr int64_t kMaxBytes = int64_t(1) << 31;
    if (w <= 0 || h <= 0 || int64_t(w) * h * 3 > kMaxBytes) return false;
    try {
        pixels.assign(size_t(w) * size_t(h) * 3, 0);
    } catch (const std::bad_alloc&) {
        pixels.clear();
        return false;
    }
    width = w;
    height = h;
    return true;
}

MovieRate movieRateFromFps(double fps) {
    if (!std::isfinite(fps) || fps <= 0 || fps > 10000) return {};
    // Single-precision rates (29.97f is 29.9699993) still land on their fraction.
    constexpr double kTolerance = 1e-3;
    const double whole = std::round(fps);
    if (whole >= 1 && std::fabs(fps - whole) < kTolerance) return {int32_t(whole), 1};
    const double ntsc = std::round(fps * 1.001);
    if (ntsc >= 1 && std::fabs(fps - ntsc * 1000.0 / 1001.0) < kTolerance)
        return {int32_t(ntsc) * 1000, 1001};
    const int32_t milli = int32_t(std::lround(fps * 1000));
    if (milli <= 0) return {};
    const int32_t g = std::gcd(milli, 1000);
    return {milli / g, 1000 / g};
}

int64_t videoQualityBitRate(int quality, int64_t outOfRange) {
    static const int64_t kBitRates[] = {2000000, 5000000, 10000000, 20000000, 50000000, 100000000};
    if (quality < 0 || quality >= int(sizeof kBitRates / sizeof kBitRates[0])) return outOfRange;
    return kBitRates[quality];
}

void TempMovieFile::setTarget(const std::filesystem::path& path) {
    target = path;
    // The process id in the name: two programs exporting to one target at
    // once each write their own file, and the one finished last stands.
    temp = path;
    temp += ".part" + std::to_string(::getpid());
}

bool TempMovieFile::commit() {
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) discard();
    return !ec;
}

void TempMovieFile::discard() {
    std::error_code ec;
    if (!temp.empty()) std::filesystem::remove(temp, ec);
}
