// optical_fx.h: the rows of the Optical FX tab (seven pages), for the painter
// and for the tests that check them against the value setters.
#pragma once

#include <cstdint>

constexpr int32_t kOpticalFxPageCount = 7;

// How a header field is stored.
enum class FxWidth : uint8_t { I8, U8, I16, U16, I32, U32 };
// The control of a row.
enum class FxKind : uint8_t {
    Knob,          // knob, minus, plus and value field
    Toggle,        // "On" / "Off"
    Switch,        // the small toggle in front of a box title
    Choice,
    Colour,        // colour button, the colour shown opaque
    ColourAlpha,   // colour button, the colour over a checkerboard by its alpha
};
// When a row is enabled, by the value of its switch field.
enum class FxEnable : uint8_t {
    Untouched,     // the painter leaves the enabled state as it is
    Always,        // enabled by the painter
    NonZero,
    One,
    ManualWaves,   // wave mode 1
    AnyWaves,      // wave mode 1 or 2
};

struct FxRow {
    uint8_t page;
    uint16_t label;            // caption label, 0 for a switch in front of a title
    int16_t caption;           // its UI text
    FxKind kind;
    uint16_t id, minus, plus, field;   // the control; knob rows: knob, minus, plus, value field
    uint16_t offset;           // ProjectHeader field shown
    FxWidth width;
    int16_t format;            // knob rows: UI text of the field's format
    uint8_t divisor;           // knob rows: the field shows value / divisor
    FxEnable enable;
    uint16_t switchOffset;     // ProjectHeader field that enables the row
    FxWidth switchWidth;
};

// A section box of a page; a title behind a switch starts at x + 41, else x + 20.
struct FxBox {
    uint8_t page;
    int16_t top, height;
    int16_t title;
    bool behindSwitch;
};

const FxRow* opticalFxRows(int32_t* count);
const FxBox* opticalFxBoxes(int32_t* count);
// A ProjectHeader field by offset and width, widened to int32 (U32 as its bits).
int32_t readHeaderField(uint16_t offset, FxWidth width);
