// The options of the program's command line.
#include "app/globe_view/app.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kMaxViewEdgePx = 16384;

// A whole decimal number in 1..limit.
bool readCount(const char* text, int32_t limit, int32_t& out) {
    // A missing option value arrives here as null and is refused like an empty one.
    if (!text || !*text) return false;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // Parsing must stop at the terminator, so "12x" is refused; out is written only after every
    // check passes.
    if (*end != '\0' || v < 1 || v > limit) return false;
    out = int32_t(v);
    return true;
}

// Splits at the first 'x': "1024x768" gives "1024" and "768", while "800x600x2" fails because
// "600x2" is no whole number. Both halves are read before options changes, so a bad height cannot
// leave a new width behind.
bool readSize(const char* text, GlobeViewOptions& options) {
    const char* x = text ? std::strchr(text, 'x') : nullptr;
    if (!x) return false;
    std::string width(text, x);
    int32_t w = 0, h = 0;
    if (!readCount(width.c_str(), kMaxViewEdgePx, w) || !readCount(x + 1, kMaxViewEdgePx, h)) return false;
    options.width = w, options.height = h;
    return true;
}

}  // namespace

CommandLineStatus parseGlobeViewArgs(int argc, const char* const* argv, GlobeViewOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = false;
        if (std::strcmp(arg, "--frames") == 0) {
            ok = readCount(value, INT32_MAX, options.frames);
        } else if (std::strcmp(arg, "--snapshot") == 0) {
            ok = value && *value;
            if (ok) options.snapshotPath = value;
        } else if (std::strcmp(arg, "--size") == 0) {
            ok = readSize(value, options);
        }
        if (!ok) return CommandLineStatus::BadArgument;
        // Steps over the value just used; the loop's own increment then reaches the next option.
        ++i;
    }
    return CommandLineStatus::Ok;
}
