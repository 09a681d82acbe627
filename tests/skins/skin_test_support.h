// Shared by the skin tests: the generated skin images, a loaded skin and UI
// fonts, and small control lists.
#pragma once

#include "gui/control.h"
#include "gui/font.h"
#include "gui/skins/skins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

inline std::string skinImagePath(int scheme) {
    const char* dir = std::getenv("KST_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/app/gfx/" + skinImageFileName(scheme);
}

inline std::string sourcePath(const char* rel) {
    const char* dir = std::getenv("KST_SOURCE_DIR");
    return std::string(dir ? dir : ".") + "/" + rel;
}

// Loads scheme 0 and the UI fonts once per test program.
inline void loadTestSkin() {
    static bool loaded = [] {
        createUiFonts(0);
        return loadSkinFile(skinImagePath(0).c_str()) == 0;
    }();
    ASSERT_TRUE(loaded) << skinImagePath(0);
}

// A list with one control of the given size (bitmaps absent).
struct OneControl {
    ControlList* list = createControlList(4);
    explicit OneControl(int32_t w, int32_t h, uint32_t id = 7) {
        addButton(list, 0, 0, w, h, 0, id, nullptr, nullptr, nullptr, nullptr);
    }
    ~OneControl() {
        freeControlBitmaps(list, control().id);
        freeControlList(list);
    }
    Control& control() { return list->items[0]; }
};

// Saves a piece's bytes and puts them back at the end of the scope.
struct PieceGuard {
    uint8_t* piece;
    std::vector<uint8_t> saved;
    PieceGuard(uint8_t* p, size_t n) : piece(p), saved(p, p + n) {}
    ~PieceGuard() { std::copy(saved.begin(), saved.end(), piece); }
};

inline std::vector<uint8_t> bytesOf(const uint8_t* p, size_t n) { return std::vector<uint8_t>(p, p + n); }
