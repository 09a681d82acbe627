// ui_text.h: the UI texts in four languages and the choice of language.
// Included by files/files.h; include that.
#pragma once

#include <cstdint>

// ---- Types -------------------------------------------------------------------

// Index 0..1067 of a UI text; the same id names the same text in every language.
using UiTextId = int;
constexpr int kUiTextCount = 1068;

// The tables, in this order; also the codes of SettingsBlock::language minus 1.
enum class UiLanguage { german, english, french, italian, Count };
// Primary language ids of the system's language identifiers.
constexpr uint16_t kPrimaryLanguageGerman = 7;
constexpr uint16_t kPrimaryLanguageEnglish = 9;
constexpr uint16_t kPrimaryLanguageFrench = 12;
constexpr uint16_t kPrimaryLanguageItalian = 16;

// ---- Globals -------------------------------------------------------------------

// 0 automatic, 1 German, 2 English, 3 French, 4 Italian; other values English.
extern int uiLanguage;
// The user's primary language (kPrimaryLanguage...), used when uiLanguage is 0.
extern uint16_t userPrimaryLanguage;

// ---- Lookup ------------------------------------------------------------------

// The text of `id` in the current language; owned by the table for the whole
// run. An id outside 0..1067 gives the empty text.
const char16_t* uiText(UiTextId id);
// The text of `id` in one language's table (tests, language previews).
const char16_t* uiTextIn(UiLanguage language, UiTextId id);
// The table uiText uses for a uiLanguage value and a primary language.
UiLanguage uiTableFor(int language, uint16_t primaryLanguage);

// ---- Language of the system ---------------------------------------------------

// The primary language of a POSIX locale name ("de_DE.UTF-8" -> German, "fr",
// "it_CH" -> French, Italian; "C", "POSIX", "" and every other -> English).
uint16_t primaryLanguageOfLocale(const char* localeName);
// The primary language from the first set of LC_ALL, LC_MESSAGES and LANG.
uint16_t primaryLanguageFromEnvironment();
