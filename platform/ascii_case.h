// ascii_case.h: the small letter of an ASCII capital, for names compared
// without regard to case (file names and extensions, place and font names,
// sort keys). Letters beyond ASCII keep their case: where a comparison folds
// accents or umlauts it does so itself.
#pragma once

// The small letter of a capital A..Z, any other unit as it is.
constexpr char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }
constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
