// xml_scan.cpp: the pull tokenizer of xml_scan.h.
//
// Every rule here is the one the track readers have always applied to XML:
// names start with a letter, '_', ':' or any byte above 127 and go on with
// those, digits, '-' and '.'; attribute values are quoted with ' or " and may
// hold '<' and '>'; "--" may stand inside a comment; a DOCTYPE may only stand
// outside the elements; text and attribute values keep their line ends and
// white space as written. A closing '>' (or the '>' of "-->", "]]>", "?>")
// may be the last character of the text, which the caller has replaced by the
// terminator and kept in XmlText::last.
#include "files/xml_scan.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

enum : unsigned char { kSpace = 1, kNameStart = 2, kNameChar = 4 };

struct CharClasses {
    unsigned char of[256] = {};
    constexpr CharClasses()
    {
        for (int c = 0; c < 256; ++c) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            const bool start = letter || c == '_' || c == ':' || c >= 128;
            const bool inside = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
            const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
            of[c] = static_cast<unsigned char>((space ? kSpace : 0) | (start ? kNameStart : 0) |
                                               (inside ? kNameChar : 0));
        }
    }
};
constexpr CharClasses kClasses;

inline bool isSpace(char c) { return kClasses.of[static_cast<unsigned char>(c)] & kSpace; }
inline bool isNameStart(char c) { return kClasses.of[static_cast<unsigned char>(c)] & kNameStart; }
inline bool isNameChar(char c) { return kClasses.of[static_cast<unsigned char>(c)] & kNameChar; }

inline const char* skipSpace(const char* s)
{
    while (isSpace(*s)) ++s;
    return s;
}

inline const char* skipName(const char* s)
{
    while (isNameChar(*s)) ++s;
    return s;
}

// `c` is `wanted`, or the terminator standing for the kept last character.
inline bool closes(const XmlText& x, char c, char wanted) { return c == wanted || (c == 0 && x.last == wanted); }

const char* failed(XmlToken& t, const char* s)
{
    t.kind = XmlTokenKind::Error;
    return s;
}

// ---- DOCTYPE -------------------------------------------------------------------
// Nested groups: "<!...>" may hold groups, quoted strings, "<?...?>" and
// "<!--...-->"; "<![...]]>" sections nest among themselves. Null when broken.

const char* doctypeIgnore(const char* s)
{
    size_t depth = 0;
    s += 3;
    while (*s) {
        if (s[0] == '<' && s[1] == '!' && s[2] == '[') {
            s += 3;
            ++depth;
        } else if (s[0] == ']' && s[1] == ']' && s[2] == '>') {
            s += 3;
            if (depth == 0) return s;
            --depth;
        } else {
            ++s;
        }
    }
    return nullptr;
}

const char* doctypePrimitive(const char* s)
{
    if (*s == '"' || *s == '\'') {
        const char quote = *s++;
        while (*s && *s != quote) ++s;
        return *s ? s + 1 : nullptr;
    }
    if (s[0] == '<' && s[1] == '?') {
        s += 2;
        while (*s && !(s[0] == '?' && s[1] == '>')) ++s;
        return *s ? s + 2 : nullptr;
    }
    if (s[0] == '<' && s[1] == '!' && s[2] == '-' && s[3] == '-') {
        s += 4;
        while (*s && !(s[0] == '-' && s[1] == '-' && s[2] == '>')) ++s;
        return *s ? s + 3 : nullptr;
    }
    return nullptr;
}

// From the '<' of "<!DOCTYPE" to its closing '>' (or the terminator standing
// for it); null when broken.
const char* doctypeGroup(const XmlText& x, const char* s)
{
    size_t depth = 0;
    s += 2;
    while (*s) {
        if (s[0] == '<' && s[1] == '!' && s[2] != '-') {
            if (s[2] == '[') {
                if (!(s = doctypeIgnore(s))) return nullptr;
            } else {
                s += 2;
                ++depth;
            }
        } else if (s[0] == '<' || s[0] == '"' || s[0] == '\'') {
            if (!(s = doctypePrimitive(s))) return nullptr;
        } else if (*s == '>') {
            if (depth == 0) return s;
            --depth;
            ++s;
        } else {
            ++s;
        }
    }
    return depth == 0 && x.last == '>' ? s : nullptr;
}

// ---- Markup --------------------------------------------------------------------

// After "<!": a comment, a CDATA section or a DOCTYPE.
const char* exclamation(const XmlText& x, const char* s, bool inElement, XmlToken& t)
{
    if (*s == '-') {
        if (*++s != '-') return failed(t, s);
        ++s;
        while (*s && !(s[0] == '-' && s[1] == '-' && closes(x, s[2], '>'))) ++s;
        if (!*s) return failed(t, s);
        t.kind = XmlTokenKind::Comment;
        return s + (s[2] == '>' ? 3 : 2);
    }
    if (*s == '[') {
        if (!(*++s == 'C' && *++s == 'D' && *++s == 'A' && *++s == 'T' && *++s == 'A' && *++s == '['))
            return failed(t, s);
        const char* content = ++s;
        while (*s && !(s[0] == ']' && s[1] == ']' && closes(x, s[2], '>'))) ++s;
        if (!*s) return failed(t, s);
        t.kind = XmlTokenKind::CData;
        t.text = content;
        t.textLength = size_t(s - content);
        ++s;
        return s + (s[1] == '>' ? 2 : 1);
    }
    if (s[0] == 'D' && s[1] == 'O' && s[2] == 'C' && s[3] == 'T' && s[4] == 'Y' && s[5] == 'P' &&
        closes(x, s[6], 'E')) {
        if (inElement) return failed(t, s);
        s = doctypeGroup(x, s - 2);
        if (!s) return failed(t, s);
        t.kind = XmlTokenKind::Skipped;
        return *s ? s + 1 : s;
    }
    return failed(t, s);
}

// After "<?": a processing instruction, or the declaration ("xml" in any
// letter case), which is skipped.
const char* question(const XmlText& x, const char* s, XmlToken& t)
{
    const char* target = ++s;
    if (!isNameStart(*s)) return failed(t, s);
    s = skipName(s);
    if (!*s) return failed(t, s);
    const bool declaration = (target[0] | ' ') == 'x' && (target[1] | ' ') == 'm' && (target[2] | ' ') == 'l' &&
                             target + 3 == s;
    if (declaration) {
        while (*s && !(s[0] == '?' && closes(x, s[1], '>'))) ++s;
        if (!*s) return failed(t, s);
        t.kind = XmlTokenKind::Skipped;
        return s + (s[1] == '>' ? 2 : 1);
    }
    const char ch = *s++;
    if (ch == '?') {
        if (!closes(x, *s, '>')) return failed(t, s);
    } else if (isSpace(ch)) {
        s = skipSpace(s);
        while (*s && !(s[0] == '?' && closes(x, s[1], '>'))) ++s;
        if (!*s) return failed(t, s);
        ++s;
    } else {
        return failed(t, s);
    }
    t.kind = XmlTokenKind::Pi;
    return s + (*s == '>');
}

// After '<' at a name: a start tag with its attributes.
const char* startTag(const XmlText& x, const char* s, XmlToken& t)
{
    t.name = s;
    s = skipName(s);
    t.nameLength = size_t(s - t.name);
    char ch = *s++;
    if (ch == '>') {
        t.kind = XmlTokenKind::Open;
        return s;
    }
    if (ch == '/') {
        t.kind = XmlTokenKind::Empty;
        if (*s == '>') return s + 1;
        if (*s == 0 && x.last == '>') return s;
        return failed(t, s);
    }
    if (!isSpace(ch)) return failed(t, s);
    for (;;) {
        s = skipSpace(s);
        if (isNameStart(*s)) {
            s = skipName(s);
            ch = *s++;
            if (isSpace(ch)) {
                s = skipSpace(s);
                ch = *s++;
            }
            if (ch != '=') return failed(t, s);
            s = skipSpace(s);
            if (*s != '"' && *s != '\'') return failed(t, s);
            const char quote = *s++;
            // No zero byte stands before the terminator.
            const void* closing = std::memchr(s, quote, size_t(x.end - s));
            if (!closing) return failed(t, x.end);
            s = static_cast<const char*>(closing) + 1;
            if (isNameStart(*s)) return failed(t, s);
        } else if (*s == '/') {
            ++s;
            t.kind = XmlTokenKind::Empty;
            if (*s == '>') return s + 1;
            if (*s == 0 && x.last == '>') return s;
            return failed(t, s);
        } else if (*s == '>') {
            t.kind = XmlTokenKind::Open;
            return s + 1;
        } else {
            // Includes a start tag cut off at the end: its element stays open.
            return failed(t, s);
        }
    }
}

// After "</": an end tag; the caller matches its name (in a checked text it
// matches: only its end is looked for).
const char* endTag(const XmlText& x, const char* s, XmlToken& t)
{
    if (x.checked) {
        t.kind = XmlTokenKind::Close;
        const void* gt = std::memchr(s, '>', size_t(x.end - s));
        return gt ? static_cast<const char*>(gt) + 1 : x.end;
    }
    t.name = s;
    s = skipName(s);
    t.nameLength = size_t(s - t.name);
    s = skipSpace(s);
    t.kind = XmlTokenKind::Close;
    if (*s == 0) return x.last == '>' ? s : failed(t, s);
    if (*s != '>') return failed(t, s);
    return s + 1;
}

// ---- Entities ------------------------------------------------------------------

void appendUtf8(std::string& out, uint32_t c)
{
    char b[4];
    size_t n;
    if (c < 0x80) {
        b[0] = char(c);
        n = 1;
    } else if (c < 0x800) {
        b[0] = char(0xC0 | (c >> 6));
        b[1] = char(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        b[0] = char(0xE0 | (c >> 12));
        b[1] = char(0x80 | ((c >> 6) & 0x3F));
        b[2] = char(0x80 | (c & 0x3F));
        n = 3;
    } else {
        // Values past U+10FFFF keep only what fits in the lead byte, as they always did.
        b[0] = char(uint8_t(0xF0 | (c >> 18)));
        b[1] = char(0x80 | ((c >> 12) & 0x3F));
        b[2] = char(0x80 | ((c >> 6) & 0x3F));
        b[3] = char(0x80 | (c & 0x3F));
        n = 4;
    }
    out.append(b, n);
}

// At '&': appends the character of a known reference and returns the position
// after it, or appends the characters read so far as written and returns the
// position of the first one that did not fit.
const char* entity(const char* s, std::string& out)
{
    const char* e = s + 1;
    auto as = [&](char c) {
        out.push_back(c);
        return e + 1;
    };
    switch (*e) {
    case '#': {
        uint32_t code = 0;
        if (e[1] == 'x') {
            e += 2;
            char ch = *e;
            if (ch == ';') break;
            for (;;) {
                if (static_cast<unsigned>(ch - '0') <= 9)
                    code = 16 * code + uint32_t(ch - '0');
                else if (static_cast<unsigned>((ch | ' ') - 'a') <= 5)
                    code = 16 * code + uint32_t((ch | ' ') - 'a' + 10);
                else if (ch == ';')
                    break;
                else
                    goto asWritten;
                ch = *++e;
            }
        } else {
            char ch = *++e;
            if (ch == ';') break;
            for (;;) {
                if (static_cast<unsigned>(ch - '0') <= 9)
                    code = 10 * code + uint32_t(ch - '0');
                else if (ch == ';')
                    break;
                else
                    goto asWritten;
                ch = *++e;
            }
        }
        appendUtf8(out, code);
        return e + 1;
    }
    case 'a':
        ++e;
        if (*e == 'm') {
            if (*++e == 'p' && *++e == ';') return as('&');
        } else if (*e == 'p') {
            if (*++e == 'o' && *++e == 's' && *++e == ';') return as('\'');
        }
        break;
    case 'g':
        if (*++e == 't' && *++e == ';') return as('>');
        break;
    case 'l':
        if (*++e == 't' && *++e == ';') return as('<');
        break;
    case 'q':
        if (*++e == 'u' && *++e == 'o' && *++e == 't' && *++e == ';') return as('"');
        break;
    default:
        break;
    }
asWritten:
    out.append(s, size_t(e - s));
    return e;
}

}  // namespace

const char* xmlNextToken(const XmlText& x, const char* s, bool inElement, XmlToken& t)
{
    t = XmlToken{};
    if (!*s) return s;  // End
    if (*s == '<') {
        ++s;
        if (isNameStart(*s)) return startTag(x, s, t);
        if (*s == '/') return endTag(x, s + 1, t);
        if (*s == '?') return question(x, s, t);
        if (*s == '!') return exclamation(x, s + 1, inElement, t);
        return failed(t, s);
    }
    const char* mark = s;
    s = skipSpace(s);
    t.kind = XmlTokenKind::Skipped;
    if (*s == '<' || !*s) return s;
    const void* lt = std::memchr(mark, '<', size_t(x.end - mark));
    const char* end = lt ? static_cast<const char*>(lt) : x.end;
    if (inElement) {
        t.kind = XmlTokenKind::Text;
        t.text = mark;
        t.textLength = size_t(end - mark);
    }
    return end;
}

bool xmlWellFormed(const XmlText& x, const char** stoppedAt)
{
    std::vector<std::pair<const char*, size_t>> open;
    bool element = false;
    XmlToken t;
    const char* at = x.begin;
    auto stop = [&](const char* where) {
        if (stoppedAt) *stoppedAt = where;
        return false;
    };
    for (const char* s = x.begin;; at = s) {
        s = xmlNextToken(x, s, !open.empty(), t);
        switch (t.kind) {
        case XmlTokenKind::End:
            if (open.empty() && element && x.last != '<') return true;
            return stop(x.end);
        case XmlTokenKind::Error:
            return stop(at);
        case XmlTokenKind::Open:
            element = true;
            open.emplace_back(t.name, t.nameLength);
            break;
        case XmlTokenKind::Empty:
            element = true;
            break;
        case XmlTokenKind::Close:
            if (open.empty() || open.back().second != t.nameLength ||
                std::memcmp(open.back().first, t.name, t.nameLength) != 0)
                return stop(at);
            open.pop_back();
            break;
        default:
            break;
        }
    }
}

const char* xmlFirstElementName(const XmlText& x, size_t& length)
{
    XmlToken t;
    for (const char* s = x.begin;;) {
        s = xmlNextToken(x, s, false, t);
        if (t.kind == XmlTokenKind::Open || t.kind == XmlTokenKind::Empty) {
            length = t.nameLength;
            return t.name;
        }
        if (t.kind == XmlTokenKind::End || t.kind == XmlTokenKind::Error) return nullptr;
    }
}

const char* xmlSkipContent(const XmlText& x, const char* s)
{
    size_t depth = 0;
    for (;;) {
        // Text holds no '<'; markup starts at each one.
        const void* lt = std::memchr(s, '<', size_t(x.end - s));
        if (!lt) return x.end;
        s = static_cast<const char*>(lt);
        const char c = s[1];
        if (c == '/') {
            const void* gt = std::memchr(s + 2, '>', size_t(x.end - (s + 2)));
            s = gt ? static_cast<const char*>(gt) + 1 : x.end;
            if (depth-- == 0) return s;
        } else if (c == '!' || c == '?') {
            // Comments, CDATA and instructions may hold '<'.
            XmlToken t;
            s = xmlNextToken(x, s, true, t);
        } else {
            // A start tag, to its '>' past quoted values; "/>" closes it at once.
            s += 2;
            for (;;) {
                const void* gt = std::memchr(s, '>', size_t(x.end - s));
                if (!gt) return x.end;  // "<a/" at the very end
                const char* close = static_cast<const char*>(gt);
                const auto* dq = static_cast<const char*>(std::memchr(s, '"', size_t(close - s)));
                const auto* sq = static_cast<const char*>(std::memchr(s, '\'', size_t(close - s)));
                const char* quote = !dq ? sq : !sq ? dq : dq < sq ? dq : sq;
                if (!quote) {
                    if (close[-1] != '/') ++depth;
                    s = close + 1;
                    break;
                }
                s = static_cast<const char*>(std::memchr(quote + 1, *quote, size_t(x.end - (quote + 1)))) + 1;
            }
        }
    }
}

bool xmlAttribute(const char* afterName, const char* name, std::string& out)
{
    const char* s = afterName;
    if (!isSpace(*s)) return false;
    const size_t wanted = std::strlen(name);
    for (;;) {
        s = skipSpace(s);
        if (!isNameStart(*s)) return false;
        const char* n = s;
        s = skipName(s);
        const size_t length = size_t(s - n);
        s = skipSpace(skipSpace(s) + 1);  // the '='
        const char quote = *s++;
        const char* value = s;
        s = std::strchr(s, quote);
        const size_t valueLength = size_t(s - value);
        ++s;
        if (length == wanted && std::memcmp(n, name, length) == 0) {
            out.clear();
            if (std::memchr(value, '&', valueLength)) xmlDecode(value, quote, out);
            else out.assign(value, valueLength);
            return true;
        }
    }
}

void xmlDecode(const char* s, char stop, std::string& out)
{
    for (;;) {
        const char* run = s;
        while (*s && *s != stop && *s != '&') ++s;
        out.append(run, size_t(s - run));
        if (*s != '&') return;
        s = entity(s, out);
    }
}
