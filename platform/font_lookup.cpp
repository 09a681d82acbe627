/*
 * Turns a family name and two style flags into a font file path through fontconfig's matcher. One
 * configuration is built on the first lookup and shared by all later ones, while each call builds
 * and frees its own patterns.
 */
#include "platform/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace {

const char kWineFontFolder[] = "/usr/share/wine/fonts";

FcConfig* fontConfig() {
    static FcConfig* config = nullptr;
    static std::once_flag once;
    // A failed load is not retried: config stays null and every later lookup returns an empty
    // path.
    std::call_once(once, [] {
        config = FcInitLoadConfigAndFonts();
        if (config) FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(kWineFontFolder));
    });
    return config;
}

}  // namespace

std::string matchFontFile(const char* family, bool bold, bool italic) {
    FcConfig* config = fontConfig();
    FcPattern* pattern = config && family ? FcPatternCreate() : nullptr;
    if (!pattern) return {};
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string path;
    FcChar8* file = nullptr;
    // file points into match's storage, so the path is copied before match is destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
        path = reinterpret_cast<const char*>(file);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return path;
}
