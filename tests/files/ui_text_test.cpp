/*
 * Checks the user interface texts in four languages and the rule that picks the language. The
 * table tests read texts by language and id through uiTextIn and compare each translation with the
 * English one or with fixed strings. The rule tests go through uiText, which depends on the
 * globals uiLanguage and userPrimaryLanguage; they set these directly or have loadProgramSettings
 * fill them from the settings and the environment. Globals and environment variables are shared by
 * the whole process, so each rule test sets what it needs before it reads a text.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "files/files.h"
#include "platform/platform.h"

namespace {

// The order is shared with kLanguageNames and the columns of Row below; the tests index all of
// them with the same l.
constexpr UiLanguage kLanguages[] = {UiLanguage::german, UiLanguage::english, UiLanguage::french,
                                     UiLanguage::italian};
const char* const kLanguageNames[] = {"German", "English", "French", "Italian"};

// Choices are separated by bars, so the count is one more than the bars: "a|b|c" gives 3, and a
// text without a bar, even an empty one, gives 1.
int choiceCount(std::u16string_view text) {
    int n = 1;
    for (char16_t c : text) n += c == u'|';
    return n;
}

// The printf fields of a text in order ("%d", "%.2f", "%%", ...).
std::vector<std::u16string> printfFields(std::u16string_view text) {
    std::vector<std::u16string> fields;
    // Flags, width, precision and length letters are skipped as one set, in any order. A blank is
    // a flag too, so a percent sign, a blank and a conversion letter count as a field.
    const std::u16string_view flags = u"-+ #0123456789.hlLqjzt";
    const std::u16string_view conversions = u"diouxXeEfgGcsp%";
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') continue;
        size_t j = i + 1;
        while (j < text.size() && flags.find(text[j]) != std::u16string_view::npos) ++j;
        if (j < text.size() && conversions.find(text[j]) != std::u16string_view::npos) {
            fields.emplace_back(text.substr(i, j - i + 1));
            // Continues behind the conversion. For "%%" this keeps the second sign from starting
            // another field.
            i = j;
        }
    }
    return fields;
}

std::string u8(std::u16string_view s) { return utf16ToUtf8(s); }

TEST(UiTextTables, EveryUsedIdHasAgreeingTextsInAllFourLanguages) {
    int used = 0;
    for (int id = 0; id < kUiTextCount; ++id) {
        const std::u16string_view english = uiTextIn(UiLanguage::english, id);
        // Counted from the English table alone; the emptiness check below holds the other
        // languages to the same ids.
        used += !english.empty();
        for (int l = 0; l < 4; ++l) {
            const std::u16string_view text = uiTextIn(kLanguages[l], id);
            SCOPED_TRACE(std::string(kLanguageNames[l]) + " id " + std::to_string(id) + ": " + u8(text));
            EXPECT_EQ(text.empty(), english.empty());
            EXPECT_EQ(choiceCount(text), choiceCount(english));
            // Fields must agree in order as well as in kind, since printf arguments are matched by
            // position: "%d %s" and "%s %d" differ here.
            EXPECT_EQ(printfFields(text), printfFields(english));
            // Leading and trailing blanks are part of the layout (titles are joined).
            if (!text.empty()) {
                EXPECT_EQ(text.front() == u' ', english.front() == u' ');
                EXPECT_EQ(text.back() == u' ', english.back() == u' ');
            }
            // The edition placeholder must already be replaced in what uiTextIn returns.
            EXPECT_EQ(text.find(u"@EDITION@"), std::u16string_view::npos);
        }
    }
    // Every id the program uses has a text; 49 is the one used id that is empty.
    EXPECT_EQ(used, 1059);
}

TEST(UiTextTables, RowsGivenInAllFourLanguages) {
    struct Row { int id; const char16_t* text[4]; };  // German, English, French, Italian
    const Row rows[] = {
        {65, {u"Ok", u"Ok", u"Ok", u"Ok"}},
        {66, {u"Abbrechen", u"Cancel", u"Arr\u00EAter", u"Annulla"}},
        {68, {u"Ja", u"Yes", u"Oui", u"Si"}},
        {69, {u"Nein", u"No", u"Non", u"No"}},
        {91, {u"kein Projekt ge\u00F6ffnet", u"no open project", u"Aucun projet ouvert", u"nessun progetto aperto"}},
        {681, {u"Automatisch|Deutsch|English|Fran\u00E7ais|Italiano", u"Automatic|Deutsch|English|Fran\u00E7ais|Italiano",
               u"Automatique|Deutsch|English|Fran\u00E7ais|Italiano", u"Automatica|Deutsch|English|Fran\u00E7ais|Italiano"}},
        {49, {u"", u"", u"", u""}},
        {235, {u"\u008C|\u0081|\u0082|\u0083|\u0084|\u0085|\u0086|\u0087|\u0088",
               u"\u008C|\u0081|\u0082|\u0083|\u0084|\u0085|\u0086|\u0087|\u0088",
               u"\u008C|\u0081|\u0082|\u0083|\u0084|\u0085|\u0086|\u0087|\u0088",
               u"\u008C|\u0081|\u0082|\u0083|\u0084|\u0085|\u0086|\u0087|\u0088"}},
    };
    for (const Row& r : rows)
        for (int l = 0; l < 4; ++l)
            EXPECT_EQ(std::u16string(uiTextIn(kLanguages[l], r.id)), r.text[l]) << r.id << " " << kLanguageNames[l];
    // English as given, line breaks and blanks included.
    EXPECT_EQ(std::u16string(uiTextIn(UiLanguage::english, 92)), u"    (alteration not saved!)");
    EXPECT_EQ(std::u16string(uiTextIn(UiLanguage::english, 457)),
              u"Loading a new project causes the loss of the current project!\n\nDo you want to Continue?");
    // The English table holds a German text for this id, and the test expects it unchanged.
    EXPECT_EQ(std::u16string(uiTextIn(UiLanguage::english, 739)), u"Kartenausschnitt w\u00E4hlen");
    EXPECT_EQ(std::u16string(uiTextIn(UiLanguage::english, 638)), u"%d\u00B0 %02d' %02d\" E");
    // Ids just outside the range, -1 and kUiTextCount, give an empty text that can still be read,
    // not a null pointer.
    EXPECT_EQ(uiTextIn(UiLanguage::english, -1)[0], 0);
    EXPECT_EQ(uiTextIn(UiLanguage::english, kUiTextCount)[0], 0);
}

TEST(UiTextTables, EditionNameInEveryLanguage) {
    for (int l = 0; l < 4; ++l) {
        const std::u16string title = uiTextIn(kLanguages[l], 90), reinstall = uiTextIn(kLanguages[l], 19);
        // rfind from position 0 can match only at the start, so the title must begin with the name
        // and its four blanks; the other text may hold the name anywhere.
        EXPECT_EQ(title.rfind(u"Kestrane 19 Corvane    ", 0), 0u) << kLanguageNames[l];
        EXPECT_NE(reinstall.find(u"Kestrane 19 Corvane"), std::u16string::npos) << kLanguageNames[l];
    }
    // The same pointer at every call: callers keep it for the whole run.
    EXPECT_EQ(uiTextIn(UiLanguage::french, 90), uiTextIn(UiLanguage::french, 90));
}

TEST(UiLanguageRule, SettingThenSystemLanguage) {
    struct Case { int setting; uint16_t primary; UiLanguage table; };
    // Setting 0 follows the system language, with English for one that has no table. Settings 1 to
    // 4 choose German, English, French and Italian whatever the system says. Other values give
    // English: -1 does so even on a French system.
    const Case cases[] = {
        {0, kPrimaryLanguageGerman, UiLanguage::german}, {0, kPrimaryLanguageFrench, UiLanguage::french},
        {0, kPrimaryLanguageItalian, UiLanguage::italian}, {0, 10 /* Spanish */, UiLanguage::english},
        {1, kPrimaryLanguageItalian, UiLanguage::german}, {2, kPrimaryLanguageGerman, UiLanguage::english},
        {3, kPrimaryLanguageGerman, UiLanguage::french}, {4, kPrimaryLanguageGerman, UiLanguage::italian},
        {9, kPrimaryLanguageGerman, UiLanguage::english}, {-1, kPrimaryLanguageFrench, UiLanguage::english},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uiTableFor(c.setting, c.primary), c.table) << c.setting << " " << c.primary;
        uiLanguage = c.setting;
        userPrimaryLanguage = c.primary;
        // Text 66 differs in all four languages, so it shows which table was used. uiText follows
        // the globals at once, without a reload.
        EXPECT_EQ(uiText(66), uiTextIn(c.table, 66));
    }

    struct Locale { const char* name; uint16_t primary; };
    // The language code ends at an underscore, a dot, an at sign or the end of the name, and must
    // match whole: "de_AT@euro" is German, "deu" is not and falls back to English.
    const Locale locales[] = {
        {"de_DE.UTF-8", kPrimaryLanguageGerman}, {"de", kPrimaryLanguageGerman}, {"de_AT@euro", kPrimaryLanguageGerman},
        {"fr_CA.UTF-8", kPrimaryLanguageFrench}, {"it_CH", kPrimaryLanguageItalian}, {"C", kPrimaryLanguageEnglish},
        {"POSIX", kPrimaryLanguageEnglish}, {"C.UTF-8", kPrimaryLanguageEnglish}, {"es_ES.UTF-8", kPrimaryLanguageEnglish},
        {"deu", kPrimaryLanguageEnglish}, {"", kPrimaryLanguageEnglish},
    };
    for (const Locale& l : locales) EXPECT_EQ(primaryLanguageOfLocale(l.name), l.primary) << l.name;
}

TEST(UiLanguageRule, EnvironmentAtStartUp) {
    const auto root = std::filesystem::temp_directory_path() / ("kst_uitext_" + std::to_string(::getpid()));
    // Points the settings at a folder of this process, so the user's own settings are neither read
    // nor overwritten.
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    // Both take precedence over LANG and could be set on the machine that runs the test.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");

    // Setting 0 (no settings file yet) follows the environment.
    setenv("LANG", "de_DE.UTF-8", 1);
    loadProgramSettings();
    EXPECT_EQ(uiLanguage, 0);
    EXPECT_EQ(std::u16string(uiText(66)), u"Abbrechen");
    setenv("LANG", "C", 1);
    // The environment is read at load time, so a changed LANG reaches uiText only after another
    // load.
    loadProgramSettings();
    EXPECT_EQ(std::u16string(uiText(66)), u"Cancel");

    // LC_ALL before LC_MESSAGES before LANG; empty values do not count.
    setenv("LC_MESSAGES", "it_IT.UTF-8", 1);
    // This call reads the environment directly and needs no load.
    EXPECT_EQ(primaryLanguageFromEnvironment(), kPrimaryLanguageItalian);
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    EXPECT_EQ(primaryLanguageFromEnvironment(), kPrimaryLanguageFrench);
    setenv("LC_ALL", "", 1);
    EXPECT_EQ(primaryLanguageFromEnvironment(), kPrimaryLanguageItalian);

    // A language chosen in the settings wins over the environment.
    programSettings.language = 4;
    saveProgramSettings();
    setenv("LANG", "de_DE.UTF-8", 1);
    loadProgramSettings();
    EXPECT_EQ(std::u16string(uiText(66)), u"Annulla");

    // EXPECT checks do not leave the test early, so this clean-up also runs after a failed one.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(root);
}

}  // namespace
