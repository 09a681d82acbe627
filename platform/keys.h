// keys.h: virtual-key codes of the program and their source, X keysyms.
//
// The program names keys by the virtual-key codes of its input model (letters
// and digits are their upper-case ASCII codes). The window layer looks up the
// keysym of a key's unshifted level in kKeysymRanges and reports the code.
#pragma once

#include <cstddef>
#include <cstdint>

// Virtual-key codes the program tests by name.
enum VirtualKey : int32_t {
    kVkBack = 0x08, kVkTab = 0x09, kVkClear = 0x0C, kVkReturn = 0x0D,
    kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12, kVkPause = 0x13,
    kVkCapital = 0x14, kVkEscape = 0x1B, kVkSpace = 0x20,
    kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24,
    kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28,
    kVkSnapshot = 0x2C, kVkInsert = 0x2D, kVkDelete = 0x2E,
    kVk0 = 0x30, kVkA = 0x41, kVkLWin = 0x5B, kVkRWin = 0x5C, kVkApps = 0x5D,
    kVkNumpad0 = 0x60, kVkMultiply = 0x6A, kVkAdd = 0x6B, kVkSeparator = 0x6C,
    kVkSubtract = 0x6D, kVkDecimal = 0x6E, kVkDivide = 0x6F,
    kVkF1 = 0x70, kVkNumLock = 0x90, kVkScroll = 0x91,
    kVkOem1 = 0xBA, kVkOemPlus = 0xBB, kVkOemComma = 0xBC, kVkOemMinus = 0xBD,
    kVkOemPeriod = 0xBE, kVkOem2 = 0xBF, kVkOem3 = 0xC0, kVkOem4 = 0xDB,
    kVkOem5 = 0xDC, kVkOem6 = 0xDD, kVkOem7 = 0xDE, kVkOem102 = 0xE2,
};

// The small letter of a capital A..Z, any other character as it is: the
// program's letter keys take a capital (Shift or Caps Lock held) as their letter.
inline int32_t smallLetterOf(int32_t character) {
    return character >= 'A' && character <= 'Z' ? character + ('a' - 'A') : character;
}

// Keysyms firstKeysym..lastKeysym map to firstVk, firstVk + 1, ...
struct KeysymRange {
    uint32_t firstKeysym;
    uint32_t lastKeysym;
    int32_t firstVk;
};
// Sorted by keysym, no overlaps (checked by the tests).
extern const KeysymRange kKeysymRanges[];
extern const size_t kKeysymRangeCount;

// The virtual key of a keysym, 0 when the program has none for it.
int32_t virtualKeyFromKeysym(uint32_t keysym);
// The character a keysym types (Unicode code point), 0 when it types none.
// Keys that type control characters (Back Space 8, Tab 9, Return 13, Escape
// 27) give them; Delete gives none.
uint32_t unicodeFromKeysym(uint32_t keysym);
