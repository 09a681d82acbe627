// Fixed-buffer path joining and the boundary to native paths.
#include "platform/platform.h"

#include "platform/ascii_case.h"

#include <unistd.h>

#include <climits>
#include <cstring>

namespace {
bool isSeparator16(char16_t c) { return c == u'\\' || c == u'/'; }
}  // namespace

// Leading separators of rel are dropped and one is added only between two non-empty parts, so
// "maps\" and "\a" give "maps\a".
bool joinPath16(char16_t* dst, size_t capacity, const char16_t* base, const char16_t* rel) {
    std::u16string_view b(base ? base : u"", textLength16(base));
    std::u16string_view r(rel ? rel : u"", textLength16(rel));
    while (!r.empty() && isSeparator16(r.front())) r.remove_prefix(1);
    bool needSep = !b.empty() && !isSeparator16(b.back()) && !r.empty();
    size_t total = b.size() + (needSep ? 1 : 0) + r.size();
    // The extra unit is the terminator: "ab" and "cd" make 5 units and need a capacity of 6.
    if (!dst || total + 1 > capacity) return false;
    // The result is built apart from dst, so base may be the text already in dst.
    std::u16string joined;
    joined.reserve(total);
    joined.append(b);
    if (needSep) joined += u'\\';
    joined.append(r);
    copyText16(dst, capacity, joined);
    return true;
}

std::filesystem::path nativePath(std::u16string_view path16) {
    std::u16string p(path16);
    for (auto& c : p)
        if (c == u'\\') c = u'/';
    return std::filesystem::path(utf16ToUtf8(p));
}

std::filesystem::path nativePath(const char16_t* path16) {
    return nativePath(std::u16string_view(path16 ? path16 : u"", textLength16(path16)));
}

std::u16string programPath(const std::filesystem::path& p) { return utf8ToUtf16(p.string()); }

bool isPlainName16(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    for (char16_t c : name)
        if (c == 0 || isSeparator16(c)) return false;
    return true;
}

// Converts first, so that both forms of a name obey one rule.
bool isPlainName(std::string_view name) { return isPlainName16(utf8ToUtf16(name)); }

std::filesystem::path programFolder() {
    char buf[PATH_MAX];
    // readlink writes no terminator; one byte is held back for the 0 stored at buf[n].
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // When the link cannot be read, the current working folder is used instead.
    if (n <= 0) return std::filesystem::current_path();
    buf[n] = 0;
    return std::filesystem::path(buf).parent_path();
}

// Compares the last e units of name: for "track.GPX" and ".gpx", n is 9 and e is 4, so the compare
// starts at index 5. An empty extension matches any non-null name.
bool hasExtension(const char16_t* name, const char16_t* extension) {
    if (!name || !extension) return false;
    size_t n = 0, e = 0;
    while (name[n]) ++n;
    while (extension[e]) ++e;
    if (n < e) return false;
    for (size_t i = 0; i < e; ++i)
        if (lowerAscii(name[n - e + i]) != lowerAscii(extension[i])) return false;
    return true;
}

bool hasExtensionA(const char* name, const char* extension) {
    if (!name || !extension) return false;
    size_t n = std::strlen(name), e = std::strlen(extension);
    if (n < e) return false;
    for (size_t i = 0; i < e; ++i)
        if (lowerAscii(name[n - e + i]) != lowerAscii(extension[i])) return false;
    return true;
}
