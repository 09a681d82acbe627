// Keysym -> virtual-key table. Keysym values are those of the X protocol's
// keysym list (the unshifted level of a key); virtual keys as in keys.h.
#include "platform/keys.h"

const KeysymRange kKeysymRanges[] = {
    {0x0020, 0x0020, kVkSpace},       // space
    {0x0023, 0x0023, kVkOem2},        // numbersign (German layout, key right of Ä)
    {0x0027, 0x0027, kVkOem7},        // apostrophe
    {0x002B, 0x002B, kVkOemPlus},     // plus (German layout)
    {0x002C, 0x002C, kVkOemComma},    // comma
    {0x002D, 0x002D, kVkOemMinus},    // minus
    {0x002E, 0x002E, kVkOemPeriod},   // period
    {0x002F, 0x002F, kVkOem2},        // slash
    {0x0030, 0x0039, kVk0},           // 0..9
    {0x003B, 0x003B, kVkOem1},        // semicolon
    {0x003C, 0x003C, kVkOem102},      // less (the extra key of 105-key boards)
    {0x003D, 0x003D, kVkOemPlus},     // equal
    {0x0041, 0x005A, kVkA},           // A..Z
    {0x005B, 0x005B, kVkOem4},        // bracketleft
    {0x005C, 0x005C, kVkOem5},        // backslash
    {0x005D, 0x005D, kVkOem6},        // bracketright
    {0x0060, 0x0060, kVkOem3},        // grave
    {0x0061, 0x007A, kVkA},           // a..z
    {0x00DF, 0x00DF, kVkOem4},        // ssharp (German layout)
    {0x00E4, 0x00E4, kVkOem7},        // adiaeresis (German layout)
    {0x00F6, 0x00F6, kVkOem3},        // odiaeresis (German layout)
    {0x00FC, 0x00FC, kVkOem1},        // udiaeresis (German layout)
    {0xFE03, 0xFE03, kVkMenu},        // ISO_Level3_Shift (AltGr)
    {0xFE20, 0xFE20, kVkTab},         // ISO_Left_Tab (Shift+Tab)
    {0xFE51, 0xFE51, kVkOem6},        // dead_acute (German layout)
    {0xFE52, 0xFE52, kVkOem5},        // dead_circumflex (German layout)
    {0xFF08, 0xFF09, kVkBack},        // BackSpace, Tab
    {0xFF0B, 0xFF0B, kVkClear},       // Clear
    {0xFF0D, 0xFF0D, kVkReturn},      // Return
    {0xFF13, 0xFF13, kVkPause},       // Pause
    {0xFF14, 0xFF14, kVkScroll},      // Scroll_Lock
    {0xFF1B, 0xFF1B, kVkEscape},      // Escape
    {0xFF50, 0xFF50, kVkHome},        // Home
    {0xFF51, 0xFF54, kVkLeft},        // Left, Up, Right, Down
    {0xFF55, 0xFF56, kVkPrior},       // Prior (Page Up), Next (Page Down)
    {0xFF57, 0xFF57, kVkEnd},         // End
    {0xFF61, 0xFF61, kVkSnapshot},    // Print
    {0xFF63, 0xFF63, kVkInsert},      // Insert
    {0xFF67, 0xFF67, kVkApps},        // Menu
    {0xFF7F, 0xFF7F, kVkNumLock},     // Num_Lock
    {0xFF8D, 0xFF8D, kVkReturn},      // KP_Enter
    {0xFF95, 0xFF95, kVkHome},        // KP_Home
    {0xFF96, 0xFF99, kVkLeft},        // KP_Left, KP_Up, KP_Right, KP_Down
    {0xFF9A, 0xFF9B, kVkPrior},       // KP_Prior, KP_Next
    {0xFF9C, 0xFF9C, kVkEnd},         // KP_End
    {0xFF9D, 0xFF9D, kVkClear},       // KP_Begin (keypad 5 without Num Lock)
    {0xFF9E, 0xFF9F, kVkInsert},      // KP_Insert, KP_Delete
    {0xFFAA, 0xFFAF, kVkMultiply},    // KP_Multiply, Add, Separator, Subtract, Decimal, Divide
    {0xFFB0, 0xFFB9, kVkNumpad0},     // KP_0..KP_9
    {0xFFBE, 0xFFD5, kVkF1},          // F1..F24
    {0xFFE1, 0xFFE1, kVkShift},       // Shift_L
    {0xFFE2, 0xFFE2, kVkShift},       // Shift_R
    {0xFFE3, 0xFFE3, kVkControl},     // Control_L
    {0xFFE4, 0xFFE4, kVkControl},     // Control_R
    {0xFFE5, 0xFFE5, kVkCapital},     // Caps_Lock
    {0xFFE7, 0xFFE7, kVkMenu},        // Meta_L
    {0xFFE8, 0xFFE8, kVkMenu},        // Meta_R
    {0xFFE9, 0xFFE9, kVkMenu},        // Alt_L
    {0xFFEA, 0xFFEA, kVkMenu},        // Alt_R
    {0xFFEB, 0xFFEB, kVkLWin},        // Super_L
    {0xFFEC, 0xFFEC, kVkRWin},        // Super_R
    {0xFFFF, 0xFFFF, kVkDelete},      // Delete
};
const size_t kKeysymRangeCount = sizeof(kKeysymRanges) / sizeof(kKeysymRanges[0]);

int32_t virtualKeyFromKeysym(uint32_t keysym) {
    size_t lo = 0, hi = kKeysymRangeCount;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        const KeysymRange& r = kKeysymRanges[mid];
        if (keysym < r.firstKeysym) hi = mid;
        else if (keysym > r.lastKeysym) lo = mid + 1;
        else return r.firstVk + int32_t(keysym - r.firstKeysym);
    }
    return 0;
}

// Keysyms outside the Latin-1 and Unicode ranges that type a character.
struct KeysymChar {
    uint32_t keysym;
    uint32_t code;
};
static const KeysymChar kKeysymChars[] = {
    {0x20AC, 0x20AC},  // EuroSign
    {0xFE20, 0x0009},  // ISO_Left_Tab
    {0xFF08, 0x0008},  // BackSpace
    {0xFF09, 0x0009},  // Tab
    {0xFF0D, 0x000D},  // Return
    {0xFF1B, 0x001B},  // Escape
    {0xFF80, 0x0020},  // KP_Space
    {0xFF89, 0x0009},  // KP_Tab
    {0xFF8D, 0x000D},  // KP_Enter
    {0xFFAA, 0x002A},  // KP_Multiply
    {0xFFAB, 0x002B},  // KP_Add
    {0xFFAC, 0x002C},  // KP_Separator
    {0xFFAD, 0x002D},  // KP_Subtract
    {0xFFAE, 0x002E},  // KP_Decimal
    {0xFFAF, 0x002F},  // KP_Divide
    {0xFFBD, 0x003D},  // KP_Equal
};

uint32_t unicodeFromKeysym(uint32_t keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return keysym;
    // Unicode keysyms: 0x01000000 + code point.
    if (keysym >= 0x01000100 && keysym <= 0x0110FFFF) return keysym - 0x01000000;
    if (keysym >= 0xFFB0 && keysym <= 0xFFB9) return '0' + (keysym - 0xFFB0);  // KP_0..KP_9
    for (const KeysymChar& c : kKeysymChars)
        if (c.keysym == keysym) return c.code;
    return 0;
}
