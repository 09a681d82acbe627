// text_fonts.cpp: font files of the text objects resolved through
// fontconfig. The project names fonts by their usual file names; the faces
// come from Liberation (metric twins of Arial, Times New Roman, Courier New),
// Wine's Tahoma and DejaVu for everything else.

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/font_lookup.h"
#include "scene/text.h"

namespace KST {

namespace {

// Usual font file names and the face each stands for.
struct FontFace {
    const char* stem;      // file name without extension, lower case
    const char* family;
    bool bold, italic;
};
const FontFace kFontFaces[] = {
    {"arial", "Arial", false, false},           {"arialbd", "Arial", true, false},
    {"ariali", "Arial", false, true},           {"arialbi", "Arial", true, true},
    {"times", "Times New Roman", false, false}, {"timesbd", "Times New Roman", true, false},
    {"timesi", "Times New Roman", false, true}, {"timesbi", "Times New Roman", true, true},
    {"cour", "Courier New", false, false},      {"courbd", "Courier New", true, false},
    {"verdana", "Verdana", false, false},       {"verdanab", "Verdana", true, false},
    {"tahoma", "Tahoma", false, false},         {"tahomabd", "Tahoma", true, false},
    {"pala", "Palatino Linotype", false, false}, {"georgia", "Georgia", false, false},
};

}  // namespace

std::string resolveFontFile(const std::string& fontPath) {
    if (fontPath.empty()) return {};
    std::error_code ec;
    if (std::filesystem::is_regular_file(fontPath, ec)) return fontPath;
    std::string stem = std::filesystem::path(fontPath).stem().string();
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const FontFace& f : kFontFaces)
        if (stem == f.stem) return matchFontFile(f.family, f.bold, f.italic);
    return matchFontFile(stem.c_str(), false, false);
}

}  // namespace KST
