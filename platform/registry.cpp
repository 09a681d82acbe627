// The read-only registry file: sections named by key path, NAME=value lines.
#include "platform/platform.h"

#include "platform/ascii_case.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The carriage return is trimmed only at the end: the file is read in binary mode, so lines ending
// in CR LF still carry it.
std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Registry names compare without regard to ASCII case.
bool sameRegistryName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

// Key paths match with or without a trailing separator.
std::string_view withoutTrailingSeparators(std::string_view key) {
    while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
    return key;
}

}  // namespace

std::filesystem::path registryFilePath() {
    const char* named = std::getenv("KST_REGISTRY");
    if (named && named[0]) return named;
    return programFolder() / "registry.ini";
}

// Reads the file afresh on each call and stops at the first matching name. A key may head several
// sections; they are searched in file order.
RegistryStatus readRegistryString(const char16_t* keyPath, const char16_t* name,
                                  char16_t* dst, size_t capacity) {
    // Cleared before anything can fail, so noFile and noValue also leave an empty text.
    if (dst && capacity) dst[0] = 0;
    std::ifstream in(registryFilePath(), std::ios::binary);
    if (!in) return RegistryStatus::noFile;
    const std::string wantKey = utf16ToUtf8(keyPath);
    const std::string wantName = utf16ToUtf8(name);
    bool inKey = false;
    std::string line;
    while (std::getline(in, line)) {
        std::string_view l = trimBlanks(line);
        // The mark would hide a '[' or ';' behind it, so it goes before the first character is
        // tested.
        if (l.size() >= 3 && l.substr(0, 3) == "\xEF\xBB\xBF") l = trimBlanks(l.substr(3));  // BOM
        if (l.empty() || l.front() == ';' || l.front() == '#') continue;
        if (l.front() == '[') {
            // A header without its closing bracket ends the current section, so the values below
            // it are not taken for the previous key's.
            if (l.back() != ']') { inKey = false; continue; }
            std::string_view key = trimBlanks(l.substr(1, l.size() - 2));
            inKey = sameRegistryName(withoutTrailingSeparators(key), withoutTrailingSeparators(wantKey));
            continue;
        }
        // Splits at the first '=', so "MapDir = a=b" yields the value "a=b".
        size_t eq = l.find('=');
        if (!inKey || eq == std::string_view::npos) continue;
        if (!sameRegistryName(trimBlanks(l.substr(0, eq)), wantName)) continue;
        std::string_view value = trimBlanks(l.substr(eq + 1));
        // One pair of quotes is removed after trimming, which keeps blanks inside the quotes. The
        // size test stops a lone quote from counting as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        std::u16string value16 = utf8ToUtf16(value);
        // Counted in UTF-16 units after conversion, plus the terminator: a value of 10 units needs
        // a capacity of 11.
        if (!dst || value16.size() + 1 > capacity) return RegistryStatus::tooLong;
        copyText16(dst, capacity, value16);
        return RegistryStatus::ok;
    }
    return RegistryStatus::noValue;
}

RegistryStatus readDataBaseDir(char16_t* dst, size_t capacity) {
    return readRegistryString(kRegistryDataBaseKey, kRegistryDataBaseValue, dst, capacity);
}

RegistryStatus readMapDir(const char16_t* mapName, char16_t* dst, size_t capacity) {
    std::u16string key(kRegistryEarthMapsKey);
    // The key prefix already ends in a separator, so the name is appended directly.
    key += std::u16string_view(mapName ? mapName : u"", textLength16(mapName));
    return readRegistryString(key.c_str(), kRegistryMapDirValue, dst, capacity);
}
