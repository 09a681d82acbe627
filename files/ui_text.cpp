// UI text lookup over the four compiled tables, and the language rule.
#include "files/files.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "files/ui_text_tables.h"
#include "platform/edition.h"

// Resolves a text id to a string in two steps: uiTableFor turns the two globals below into a
// table, and uiTextIn reads that table's entry. The globals are read on each uiText call, so a
// change shows at the next lookup, while pointers already handed out keep the old language. The
// locale functions only return a language id; storing it in userPrimaryLanguage is left to their
// caller.
int uiLanguage = 0;
uint16_t userPrimaryLanguage = kPrimaryLanguageEnglish;

static_assert(static_cast<int>(UiLanguage::Count) == 4, "one table per language");

namespace {

// The tables with the edition's name put in: built once, at the first lookup,
// then only read (the lookup sits in drawing code: no copy, no allocation).
struct UiTextTablesInUse {
    std::array<std::array<const char16_t*, kUiTextCount>, 4> texts;
    std::deque<std::u16string> withEditionName;  // stable addresses for the run
};

const UiTextTablesInUse& tablesInUse() {
    static const UiTextTablesInUse tables = [] {
        UiTextTablesInUse t;
        const std::u16string_view marker(kEditionMarker);
        const std::u16string_view edition(currentEdition().name);
        for (int lang = 0; lang < 4; ++lang) {
            for (int id = 0; id < kUiTextCount; ++id) {
                const char16_t* text = kUiTextTables[lang][id];
                std::u16string s(text);
                size_t at = s.find(marker);
                if (at == std::u16string::npos) {
                    // Without the marker the entry points straight at the compiled text, and the
                    // working copy is dropped.
                    t.texts[lang][id] = text;
                    continue;
                }
                // The search resumes behind the inserted name, so a name that held the marker
                // could not loop forever: a hit at 4 with a 3-character name continues at 7.
                for (; at != std::u16string::npos; at = s.find(marker, at + edition.size()))
                    s.replace(at, marker.size(), edition);
                // A short string may keep its characters inside the object itself, so c_str()
                // stays valid only because a deque never moves its elements when it grows at the
                // end.
                t.texts[lang][id] = t.withEditionName.emplace_back(std::move(s)).c_str();
            }
        }
        // Returning moves the deque at most, which leaves its strings in place; a copy would leave
        // texts pointing into the destroyed original.
        return t;
    }();
    return tables;
}

}  // namespace

UiLanguage uiTableFor(int language, uint16_t primaryLanguage) {
    switch (language) {
        case 0:
            if (primaryLanguage == kPrimaryLanguageGerman) return UiLanguage::german;
            if (primaryLanguage == kPrimaryLanguageFrench) return UiLanguage::french;
            if (primaryLanguage == kPrimaryLanguageItalian) return UiLanguage::italian;
            return UiLanguage::english;
        case 1: return UiLanguage::german;
        case 3: return UiLanguage::french;
        case 4: return UiLanguage::italian;
        // Takes in 2, the code for English, as well as unknown values.
        default: return UiLanguage::english;
    }
}

const char16_t* uiTextIn(UiLanguage language, UiTextId id) {
    int lang = static_cast<int>(language);
    // UiLanguage::Count casts to 4 and so also gives the empty text.
    if (id < 0 || id >= kUiTextCount || lang < 0 || lang >= 4) return u"";
    return tablesInUse().texts[lang][id];
}

const char16_t* uiText(UiTextId id) { return uiTextIn(uiTableFor(uiLanguage, userPrimaryLanguage), id); }

uint16_t primaryLanguageOfLocale(const char* localeName) {
    if (!localeName) return kPrimaryLanguageEnglish;
    // The language is the part before '_', '.' or '@' ("de_AT.UTF-8@euro").
    std::string_view name(localeName);
    name = name.substr(0, name.find_first_of("_.@"));
    struct Entry { const char* code; uint16_t primary; };
    const Entry kLanguages[] = {
        {"de", kPrimaryLanguageGerman}, {"fr", kPrimaryLanguageFrench}, {"it", kPrimaryLanguageItalian},
    };
    // The match is exact and case-sensitive: "de_AT" is cut to "de" and matches, "DE" or "deu"
    // falls through to English.
    for (const Entry& e : kLanguages)
        if (name == e.code) return e.primary;
    return kPrimaryLanguageEnglish;
}

uint16_t primaryLanguageFromEnvironment() {
    // POSIX precedence for message catalogues: LC_ALL, then LC_MESSAGES, then LANG.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        // An empty variable counts as unset, but the first non-empty one decides alone: LC_ALL=C
        // gives English even when LANG is de_DE.
        if (value && value[0]) return primaryLanguageOfLocale(value);
    }
    return kPrimaryLanguageEnglish;
}
