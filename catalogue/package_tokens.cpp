// package_tokens.cpp: the two tokenizers of the catalogue's text files (the
// scrambled description files and the plain "info.txt" style name files) and
// the style name of the UI language.

#include <cstring>
#include <fstream>

#include "files/ui_text.h"
#include "platform/platform.h"
#include "catalogue/catalogue.h"

namespace {

// The next 16-bit unit, unscrambled with `key` (0 for plain files); false at the end.
bool nextUnit(TokenSource& s, char16_t key, char16_t& unit) {
    if (s.bytes.size() < 2 || s.position > s.bytes.size() - 2) return false;
    unit = char16_t((s.bytes[s.position] | (s.bytes[s.position + 1] << 8)) ^ key);
    s.position += 2;
    return true;
}

bool isBlank(char16_t c) { return c == u'\t' || c == u'\r' || c == u' '; }

// Both tokenizers; quoted allows "..." tokens in which a space does not end the token.
int readToken(TokenSource& s, char16_t (&buffer)[kTokenUnits], char16_t key, bool quoted) {
    buffer[0] = 0;
    char16_t c = 0;
    for (;;) {
        if (!nextUnit(s, key, c)) return -1;
        if (c == u'\n') return 2;
        if (!isBlank(c)) break;
    }
    size_t n = 0;
    bool inQuotes = false;
    if (quoted && c == u'"') {
        inQuotes = true;
    } else {
        buffer[n++] = c;
    }
    bool atEnd = false;
    for (;;) {
        if (!nextUnit(s, key, c)) {
            atEnd = true;
            break;
        }
        if (c == u'\t' || c == u'\r' || (c == u' ' && !inQuotes)) break;
        if (n < kTokenUnits - 1)
            buffer[n++] = c;
        else
            s.overlong = true;
    }
    if (quoted && n > 0 && buffer[n - 1] == u'"') --n;
    buffer[n] = 0;
    if (atEnd) return -1;
    return buffer[0] == u'#' ? 1 : 0;
}

// The three name buffers of readLocalizedName: German, English, French.
char16_t styleNames[3][kStyleNameUnits];

struct NameKey {
    const char16_t* key;
    int buffer;
};
const NameKey kNameKeys[] = {{u"#NAME_GER", 0}, {u"#NAME_ENG", 1}, {u"#NAME_FRA", 2}};

}  // namespace

bool openTokenSource(const std::filesystem::path& file, TokenSource& source, size_t maxBytes) {
    source = TokenSource{};
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > maxBytes) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    source.bytes.resize(size_t(size));
    return bool(in.read(reinterpret_cast<char*>(source.bytes.data()), std::streamsize(size)));
}

int readScrambledToken(TokenSource& source, char16_t (&buffer)[kTokenUnits]) {
    return readToken(source, buffer, kDescriptionScrambleKey, false);
}

int readPlainToken(TokenSource& source, char16_t (&buffer)[kTokenUnits]) {
    return readToken(source, buffer, 0, true);
}

int localizedNameLanguage(int languageSetting, uint16_t primaryLanguage) {
    switch (languageSetting) {
    case 1: return 0;
    case 3: return 2;
    case 0: return primaryLanguage == kPrimaryLanguageGerman ? 0 : primaryLanguage == kPrimaryLanguageFrench ? 2 : 1;
    default: return 1;
    }
}

const char16_t* readLocalizedName(TokenSource& source) {
    std::memset(styleNames, 0, sizeof styleNames);
    // A name file may start with a byte-order mark; it is not part of the first token.
    if (source.position == 0 && source.bytes.size() >= 2 && source.bytes[0] == 0xFF && source.bytes[1] == 0xFE)
        source.position = 2;
    char16_t token[kTokenUnits];
    int selected = -1;
    for (;;) {
        const int kind = readPlainToken(source, token);
        if (kind == 2) {
            selected = -1;
        } else if (kind == 1) {
            for (const NameKey& k : kNameKeys)
                if (compareText16(token, k.key) == 0) selected = k.buffer;
        } else if (token[0] || kind == 0) {
            if (selected >= 0) {
                const char16_t* value = token[0] == u'"' ? token + 1 : token;
                size_t n = 0;
                while (value[n] && value[n] != u'"' && n < kStyleNameUnits - 1) {
                    styleNames[selected][n] = value[n];
                    ++n;
                }
                styleNames[selected][n] = 0;
                selected = -1;
            }
        }
        if (kind == -1) break;
    }
    const int language = localizedNameLanguage(uiLanguage, userPrimaryLanguage);
    return styleNames[language][0] ? styleNames[language] : styleNames[1];
}
