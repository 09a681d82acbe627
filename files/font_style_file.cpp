// Font-style files ".fnt": magic "KFT2", version 256 and one FontStyle, 196
// bytes; the current style of the project is saved to one or loaded from one.
#include "files/project_file_internal.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {

struct FontStyleFile {
    uint32_t magic;
    int32_t version;
    FontStyle style;
};
static_assert(sizeof(FontStyleFile) == kFontStyleFileSize, "font-style file is 196 bytes");
static_assert(offsetof(FontStyleFile, style) == 8, "the style follows magic and version");

FontStyle& currentStyle() {
    int16_t i = projectHeader.currentFontStyle;
    if (i < 0 || i >= kFontStyleCount) i = 0;
    return projectHeader.fontStyles[i];
}

// The dialog in the folder of the last style file; false when cancelled.
bool pickStyleFile(int mode, char16_t* work, size_t capacity) {
    copyText16(work, capacity, programSettings.fontStyleFolder);
    const auto pick = projectFileServices().pickFile;
    if (!pick || !pick(mode, kFontFilterText, work, capacity)) return false;
    terminateText16(work, capacity);
    return true;
}

}  // namespace

int readFontStyleFile(const char16_t* path, FontStyle* style) {
    FILE* f = std::fopen(nativePath(path).c_str(), "rb");
    if (!f) return 0;  // nothing read, the style stays
    FontStyleFile file;
    const size_t got = std::fread(&file, 1, sizeof file, f);
    std::fclose(f);
    if (got < 4 || file.magic != kFontStyleMagic) return -1;
    if (got < 8 || file.version != kFontStyleVersion) return -1;
    // A short file changes only the bytes it has.
    std::memcpy(style, &file.style, got - 8);
    terminateText16(style->fontFile, 80);
    // The name is joined to the font folder: a path in it would leave that folder.
    if (!isPlainName16(style->fontFile)) style->fontFile[0] = 0;
    return 0;
}

bool writeFontStyleFile(const char16_t* path, const FontStyle& style) {
    FontStyleFile file;
    file.magic = kFontStyleMagic;
    file.version = kFontStyleVersion;
    file.style = style;
    return writeFileReplacing(nativePath(path), &file, sizeof file);
}

int loadFontStyleFile() {
    char16_t work[kSettingsPathCapacity];
    if (!pickStyleFile(0, work, kSettingsPathCapacity)) return -1;
    FILE* probe = std::fopen(nativePath(work).c_str(), "rb");
    if (!probe) return 0;
    std::fclose(probe);
    if (readFontStyleFile(work, &currentStyle()) != 0) return -1;
    copyText16(programSettings.fontStyleFolder, kSettingsPathCapacity, work);
    return 0;
}

int saveFontStyleFile() {
    char16_t work[kSettingsPathCapacity];
    if (!pickStyleFile(1, work, kSettingsPathCapacity)) return -1;
    if (!ensureFntExtension(work, kSettingsPathCapacity)) return 0;
    if (!writeFontStyleFile(work, currentStyle())) {
        setProjectFileStatus(ProjectFileStatus::cannotCreate);
        reportProjectFileStatus(ProjectFileStatus::cannotCreate);
        return 0;
    }
    copyText16(programSettings.fontStyleFolder, kSettingsPathCapacity, work);
    return 0;
}
