// The sorted list of installed TrueType and OpenType fonts that the font
// chooser offers, built once at start-up from fontconfig's font files, and
// the way back from a listed file name to its file.
#include "maps/maps.h"

#include "platform/ascii_case.h"
#include "platform/platform.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

FontListNode* fontList = nullptr;
int32_t fontCount = 0;
FT_LibraryRec_* freeTypeLibrary = nullptr;

namespace {

constexpr size_t kFamilyUnits = 80, kStyleUnits = 40;
const char* const kFontSuffixes[] = {".ttf", ".TTF", ".otf", ".OTF"};  // only these case forms

bool hasFontSuffix(const std::string& path) {
    for (const char* s : kFontSuffixes) {
        std::string suffix(s);
        if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    }
    return false;
}

int compareNoCase16(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        char16_t x = lowerAscii(*a), y = lowerAscii(*b);
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

// Inserts before the first node that sorts after it: equal names keep the
// order of arrival.
void insertSorted(FontListNode* node) {
    FontListNode* prev = nullptr;
    FontListNode* at = fontList;
    while (at && compareNoCase16(at->displayName, node->displayName) <= 0) {
        prev = at;
        at = at->next;
    }
    node->prev = prev;
    node->next = at;
    if (at) at->prev = node;
    if (prev) prev->next = node;
    else fontList = node;
    ++fontCount;
}

// "Family Style" of face 0, false when FreeType cannot give a complete face.
bool readDisplayName(const std::string& path, std::u16string& name) {
    if (!freeTypeLibrary && FT_Init_FreeType(&freeTypeLibrary) != 0) return false;
    FT_Face face = nullptr;
    if (FT_New_Face(freeTypeLibrary, path.c_str(), 0, &face) != 0) return false;
    bool ok = face->family_name && face->style_name && face->num_faces >= 1 && face->num_glyphs >= 1;
    if (ok) {
        std::u16string family = utf8ToUtf16(face->family_name).substr(0, kFamilyUnits);
        std::u16string style = utf8ToUtf16(face->style_name).substr(0, kStyleUnits);
        name = family + u" " + style;
    }
    FT_Done_Face(face);
    return ok;
}

}  // namespace

void addFontFile(const char16_t* path, bool isFolder) {
    if (!path || isFolder) return;
    std::string native = nativePath(path).string();
    if (!hasFontSuffix(native)) return;
    std::u16string fileName = programPath(std::filesystem::path(native).filename());
    // The chooser opens the font by this name: a name that does not fit the
    // field is skipped rather than cut.
    if (fileName.empty() || fileName.size() >= sizeof(FontListNode::fileName) / sizeof(char16_t)) return;
    std::u16string display;
    if (!readDisplayName(native, display)) return;
    auto* node = static_cast<FontListNode*>(std::calloc(1, sizeof(FontListNode)));
    if (!node) return;
    copyText16(node->fileName, sizeof node->fileName / sizeof(char16_t), fileName);
    copyText16(node->displayName, sizeof node->displayName / sizeof(char16_t), display);
    insertSorted(node);
}

int32_t buildFontList() {
    FcConfig* config = FcConfigGetCurrent();
    if (!config && !FcInit()) return fontCount;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, static_cast<char*>(nullptr));
    FcFontSet* set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    std::vector<std::string> files;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
            files.emplace_back(reinterpret_cast<const char*>(file));
    }
    if (set) FcFontSetDestroy(set);
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    // fontconfig lists a file once per face and in no fixed order: walk each
    // file once, in path order, like a folder walk.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    for (const auto& f : files) addFontFile(utf8ToUtf16(f).c_str(), false);
    return fontCount;
}

void freeFontList() {
    while (fontList) {
        FontListNode* next = fontList->next;
        std::free(fontList);
        fontList = next;
    }
    fontCount = 0;
}

// ---- Name to path ------------------------------------------------------------

namespace {

// Folders added while the program runs; fontconfig does not list them among its font folders.
std::vector<std::string>& addedFontFolders() {
    static std::vector<std::string> folders;
    return folders;
}

}  // namespace

bool addFontFolder(const char* folder) {
    if (!folder || !*folder) return false;
    FcConfig* config = FcConfigGetCurrent();
    if (!config || FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(folder)) != FcTrue) return false;
    auto& folders = addedFontFolders();
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.emplace_back(folder);
    return true;
}

bool findFontFilePath(const char16_t* fileName, std::string* path) {
    if (!fileName || !*fileName || !path) return false;
    // The list holds bare file names: anything that could leave a font folder is refused.
    for (const char16_t* p = fileName; *p; ++p)
        if (*p == u'/' || *p == u'\\') return false;
    const std::string name = utf16ToUtf8(fileName);
    if (name.empty() || name == "." || name == "..") return false;
    FcConfig* config = FcConfigGetCurrent();
    if (!config) return false;
    bool found = false;
    // A font fontconfig knows by that file name...
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, static_cast<char*>(nullptr));
    FcFontSet* set = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
    for (int i = 0; set && i < set->nfont && !found; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
        const std::filesystem::path candidate(reinterpret_cast<const char*>(file));
        if (candidate.filename() == name) {
            *path = candidate.string();
            found = true;
        }
    }
    if (set) FcFontSetDestroy(set);
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    if (found) return true;
    // ...or a file of that name in one of its font folders (one it could not read itself).
    std::vector<std::string> folders = addedFontFolders();
    if (FcStrList* dirs = FcConfigGetFontDirs(config)) {
        while (FcChar8* dir = FcStrListNext(dirs)) folders.emplace_back(reinterpret_cast<const char*>(dir));
        FcStrListDone(dirs);
    }
    for (const std::string& folder : folders) {
        std::error_code ec;
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (std::filesystem::is_regular_file(candidate, ec)) {
            *path = candidate.string();
            return true;
        }
    }
    return false;
}
