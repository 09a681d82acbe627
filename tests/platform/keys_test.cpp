/*
 * Checks how X keysyms become virtual key codes and characters. One test walks the range table
 * itself and guards its order; the other two probe single keysyms through virtualKeyFromKeysym and
 * unicodeFromKeysym, where 0 stands for no key or no character. A failing row prints its keysym in
 * hex.
 */
#include <gtest/gtest.h>

#include "platform/keys.h"

TEST(KeysymTable, IsSortedWithoutOverlaps) {
    for (size_t k = 0; k < kKeysymRangeCount; ++k) {
        EXPECT_LE(kKeysymRanges[k].firstKeysym, kKeysymRanges[k].lastKeysym) << k;
        // The comparison is strict, so a keysym lies in one range at most. The first range has no
        // neighbour below it.
        if (k > 0) {
            EXPECT_LT(kKeysymRanges[k - 1].lastKeysym, kKeysymRanges[k].firstKeysym) << k;
        }
    }
}

// Several keysyms may share one key: 0x0061 and 0x0041 both give 0x41, and both Shift keysyms give
// kVkShift.
TEST(KeysymTable, MapsKeysToVirtualKeys) {
    struct Case { uint32_t keysym; int32_t vk; };
    const Case cases[] = {
        {0x0061, 0x41},  // a
        {0x007A, 0x5A},  // z
        {0x0041, 0x41},  // A
        {0x0030, 0x30},  // 0
        {0x0039, 0x39},  // 9
        {0x0020, kVkSpace},
        {0xFF08, kVkBack}, {0xFF09, kVkTab}, {0xFE20, kVkTab}, {0xFF0D, kVkReturn},
        {0xFF1B, kVkEscape}, {0xFFFF, kVkDelete}, {0xFF63, kVkInsert},
        {0xFF50, kVkHome}, {0xFF57, kVkEnd}, {0xFF55, kVkPrior}, {0xFF56, kVkNext},
        {0xFF51, kVkLeft}, {0xFF52, kVkUp}, {0xFF53, kVkRight}, {0xFF54, kVkDown},
        {0xFFE1, kVkShift}, {0xFFE2, kVkShift}, {0xFFE3, kVkControl}, {0xFFE4, kVkControl},
        {0xFFE9, kVkMenu}, {0xFFEA, kVkMenu}, {0xFE03, kVkMenu},
        {0xFFBE, 0x70},  // F1
        {0xFFC7, 0x79},  // F10
        {0xFFD5, 0x87},  // F24
        {0xFFB0, 0x60}, {0xFFB9, 0x69},  // keypad digits
        {0xFFAB, kVkAdd}, {0xFFAD, kVkSubtract}, {0xFF8D, kVkReturn},
        {0x002C, kVkOemComma}, {0x002D, kVkOemMinus}, {0x002E, kVkOemPeriod},
        {0x00E4, kVkOem7},  // ä
        {0x0000, 0}, {0x0100, 0}, {0xFFFE, 0}, {0x01000100, 0},  // none
    };
    for (const Case& c : cases) EXPECT_EQ(virtualKeyFromKeysym(c.keysym), c.vk) << std::hex << c.keysym;
}

// Unlike the key codes, characters keep their case. A Unicode keysym is 0x01000000 plus the code
// point, so 0x01000159 gives 0x0159. BackSpace types 8, but Delete types nothing.
TEST(KeysymTable, KeysTypeTheirCharacters) {
    struct Case { uint32_t keysym; uint32_t code; };
    const Case cases[] = {
        {0x0061, 'a'}, {0x0041, 'A'}, {0x0020, ' '}, {0x00FC, 0xFC},  // ü
        {0x20AC, 0x20AC},                                             // EuroSign
        {0x01000159, 0x0159}, {0x0101F30D, 0x1F30D},                  // Unicode keysyms
        {0xFF08, 8}, {0xFF09, 9}, {0xFF0D, 13}, {0xFF8D, 13}, {0xFF1B, 27},
        {0xFFB5, '5'}, {0xFFAA, '*'}, {0xFFAE, '.'},
        {0xFFFF, 0}, {0xFF51, 0}, {0xFFE1, 0}, {0xFFBE, 0},  // Delete, arrows, Shift, F1
    };
    for (const Case& c : cases) EXPECT_EQ(unicodeFromKeysym(c.keysym), c.code) << std::hex << c.keysym;
}
