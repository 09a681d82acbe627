// UTF-16 fixed-buffer text and the UTF-16 <-> UTF-8 conversion.
#include "platform/platform.h"

#include <cstring>

// A result equal to capacity means no terminator was found within the buffer; appendText16 and
// terminateText16 rely on this.
size_t textLength16(const char16_t* s, size_t capacity) {
    if (!s) return 0;
    size_t n = 0;
    while (n < capacity && s[n] != 0) ++n;
    return n;
}

// Truncates to fit and always terminates; the count returned excludes the terminator. With
// capacity 4, six plain letters give 3 units and a zero.
size_t copyText16(char16_t* dst, size_t capacity, std::u16string_view src) {
    if (!dst || capacity == 0) return 0;
    size_t n = src.size() < capacity - 1 ? src.size() : capacity - 1;
    // Do not leave half a surrogate pair at the cut.
    if (n > 0 && n < src.size() && src[n - 1] >= 0xD800 && src[n - 1] <= 0xDBFF) --n;
    // memmove, because src may be a view into dst itself.
    if (n) std::memmove(dst, src.data(), n * sizeof(char16_t));
    dst[n] = 0;
    return n;
}

size_t copyText16(char16_t* dst, size_t capacity, const char16_t* src) {
    return copyText16(dst, capacity, std::u16string_view(src ? src : u"", textLength16(src)));
}

// All or nothing: text that does not fit leaves dst unchanged. With capacity 8 and 5 units
// present, 2 more fit beside the terminator and 3 are refused.
bool appendText16(char16_t* dst, size_t capacity, std::u16string_view src) {
    size_t len = textLength16(dst, capacity);
    if (len >= capacity || len + src.size() + 1 > capacity) return false;
    if (!src.empty()) std::memmove(dst + len, src.data(), src.size() * sizeof(char16_t));
    dst[len + src.size()] = 0;
    return true;
}

void terminateText16(char16_t* dst, size_t capacity) {
    if (dst && capacity) {
        if (textLength16(dst, capacity) == capacity) dst[capacity - 1] = 0;
    }
}

// Orders by code unit, not code point, so a surrogate pair sorts before U+E000. Null compares as
// empty text.
int compareText16(const char16_t* a, const char16_t* b) {
    a = a ? a : u"";
    b = b ? b : u"";
    // Testing only a for the end is enough: if b ends first, its zero differs from *a and stops
    // the loop.
    while (*a && *a == *b) { ++a; ++b; }
    return int(*a) - int(*b);
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Decodes one code point at s[i], advancing i; malformed input gives U+FFFD
// and consumes one byte.
char32_t nextUtf8(std::string_view s, size_t& i) {
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) { ++i; return b0; }
    // C0, C1, stray continuation bytes and anything above F4 can start no valid sequence, so they
    // get -1.
    int extra = b0 >= 0xF0 && b0 <= 0xF4 ? 3 : b0 >= 0xE0 && b0 < 0xF0 ? 2 : b0 >= 0xC2 && b0 < 0xE0 ? 1 : -1;
    if (extra < 0 || i + size_t(extra) >= s.size()) { ++i; return kReplacement; }
    // The shift keeps the lead byte's payload bits: masks 0x1F, 0x0F and 0x07 for 1, 2 and 3 extra
    // bytes.
    char32_t c = b0 & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) { ++i; return kReplacement; }
        c = (c << 6) | (b & 0x3F);
    }
    static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, such as E0 80 80, which decodes to 0, below the three-byte minimum
    // 0x800.
    if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) { ++i; return kReplacement; }
    i += size_t(extra) + 1;
    return c;
}

}  // namespace

std::string utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string utf16ToUtf8(const char16_t* s) {
    return s ? utf16ToUtf8(std::u16string_view(s, textLength16(s))) : std::string();
}

std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    // Enough for any input: no sequence yields more UTF-16 units than it has bytes.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        char32_t c = nextUtf8(s, i);
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

// Converts everything first, then truncates, so the cut never splits a surrogate pair.
size_t utf8ToUtf16(std::string_view s, char16_t* dst, size_t capacity) {
    return copyText16(dst, capacity, utf8ToUtf16(s));
}
