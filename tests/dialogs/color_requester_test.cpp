// The colour requester: its conversions as a table, its published controls,
// the wheel under scripted presses and drags, what Ok, Cancel and a quit do
// to the caller's four bytes, and a message requester nested inside it.
#include "dialog_window.h"
#include "published_controls.h"

#include "dialogs/requesters.h"

#include <array>
#include <cstring>

namespace {

using ColourTest = DialogWindowFixture;
// Left edge of the requester, 360 pixels wide, when it is centred in the fixture's screen.
constexpr int32_t kX = (DialogWindowFixture::kWidth - 360) / 2;

struct Hsv {
    int32_t h, s, v;
    bool operator==(const Hsv& o) const { return h == o.h && s == o.s && v == o.v; }
};
// GoogleTest finds this operator when a comparison fails and prints the value as
// hue/saturation/value, for example 240/128/200.
std::ostream& operator<<(std::ostream& os, const Hsv& c) { return os << c.h << "/" << c.s << "/" << c.v; }

// Seeds the hue alone, the one part of the HSV state that a conversion can carry over from before,
// as it does for a grey.
void resetState(int32_t h) {
    colorRequesterState.h = h;
}

}  // namespace

TEST(ColourConversions, RgbToHsvFollowsTheIntegerRules) {
    struct Case {
        std::array<int32_t, 3> rgb;
        int32_t previousHue;
        Hsv hsv;
    };
    // Hue is in degrees, saturation and value run to 255, and fractions round to the nearest. For
    // 100,100,200 the saturation is 255 * 100 / 200 = 127.5, giving 128. For 255,0,1 the hue is
    // 360 - 60 / 255 = 359.76, giving 360, so 360 is a possible result beside 0.
    const Case cases[] = {
        {{255, 0, 1}, 0, {360, 255, 255}},   // a red next to magenta
        {{255, 0, 0}, 77, {0, 255, 255}},
        {{0, 255, 0}, 0, {120, 255, 255}},
        {{0, 0, 255}, 0, {240, 255, 255}},
        {{0, 1, 90}, 0, {239, 255, 90}},
        {{255, 255, 0}, 0, {60, 255, 255}},  // a tie goes to red
        {{100, 100, 200}, 0, {240, 128, 200}},
        {{200, 100, 150}, 0, {330, 128, 200}},
        {{50, 50, 50}, 123, {123, 0, 50}},   // a grey keeps the previous hue
        {{0, 0, 0}, 45, {45, 0, 0}},
        {{255, 255, 255}, 300, {300, 0, 255}},
    };
    for (const Case& c : cases) {
        // The hue goes in as well as out: a grey must leave the previous one standing. The -1
        // values show that saturation and value are written even for black.
        Hsv out{c.previousHue, -1, -1};
        rgbToHsv(c.rgb[0], c.rgb[1], c.rgb[2], &out.h, &out.s, &out.v);
        EXPECT_EQ(out, c.hsv) << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2];
    }
}

TEST(ColourConversions, HsvToRgbFollowsTheIntegerRules) {
    struct Case {
        Hsv hsv;
        std::array<int32_t, 3> rgb;
    };
    // A hue past 360 wraps, so 420 gives the yellow of 60, while -1 gives a grey of the value
    // whatever the saturation. The way back is not exact: 0,1,90 has hue 239, and hue 239 returns
    // 0,2,90, because 90 / 60 = 1.5 rounds up.
    const Case cases[] = {
        {{0, 255, 255}, {255, 0, 0}},     {{120, 255, 255}, {0, 255, 0}},   {{240, 128, 200}, {100, 100, 200}},
        {{239, 255, 90}, {0, 2, 90}},     {{360, 255, 255}, {255, 0, 0}},   {{420, 255, 255}, {255, 255, 0}},
        {{77, 0, 99}, {99, 99, 99}},      {{-1, 200, 99}, {99, 99, 99}},    {{300, 255, 255}, {255, 0, 255}},
        {{30, 255, 255}, {255, 128, 0}},  {{359, 3, 3}, {3, 3, 3}},
    };
    for (const Case& c : cases) {
        std::array<int32_t, 3> out{};
        hsvToRgb(c.hsv.h, c.hsv.s, c.hsv.v, &out[0], &out[1], &out[2]);
        EXPECT_EQ(out, c.rgb) << c.hsv;
    }
}

TEST_F(ColourTest, PublishedControlsFollowTheLayout) {
    for (int32_t flags : {0, 1}) {
        // Flag 1 adds a seventh row for transparency, which pushes Ok and Cancel down by one row
        // pitch of 28.
        const int32_t rows = flags ? 7 : 6, t = flags ? 28 : 0;
        std::vector<ControlRow> documented = {{170, kControlLabel, 20, 8, 320, 26, 0x400, 0}};
        for (int32_t k = 0; k < rows; ++k) {
            // Row k shares its offset across four ids: knob 100 + k, minus 110 + k, plus 120 + k
            // and number field 180 + k. The clicks in the other tests rely on this, such as 120
            // for red plus and 126 for transparency plus.
            const int32_t y = 47 + 28 * k;
            documented.push_back({uint32_t(100 + k), kControlKnob, 195, y, 80, 24, 0, 1});
            documented.push_back({uint32_t(110 + k), kControlPushButton, 177, y, 18, 24, 1, 1});
            documented.push_back({uint32_t(120 + k), kControlPushButton, 275, y, 18, 24, 1, 1});
            documented.push_back({uint32_t(180 + k), kControlTextField, 301, y + 6, 40, 16, 0x11000, 1});
        }
        documented.push_back({130, kControlPushButton, 154, 223 + t, 93, 24, 1, 1});
        documented.push_back({131, kControlPushButton, 248, 223 + t, 93, 24, 1, 1});
        // The row labels come after Ok and Cancel because the vectors are compared in order, so
        // the sequence of publishing is checked too.
        for (int32_t k = 0; k < rows; ++k)
            documented.push_back({uint32_t(140 + k), kControlLabel, 153, 47 + 28 * k, 18, 23, 0x1000, 0});
        documented.push_back({160, kControlDragArea, 15, 41, 141, 141, 0, 1});
        std::vector<ControlRow> seen;
        int32_t x = 0, y = 0, h = 0;
        // The callback is queued before the call because the requester blocks until it is closed.
        // It must therefore gather what the test needs and end with a click that closes the
        // dialog.
        then([&] {
            const DialogFrame* d = openDialogOfKind("colour");
            ASSERT_NE(d, nullptr);
            seen = publishedRows(d);
            x = d->x(), y = d->y(), h = d->height();
            clickControl(131);
        });
        uint8_t colour[4] = {1, 2, 3, 4};
        EXPECT_EQ(ColorRequester(colour, flags, kWidth, kHeight), 1);
        EXPECT_EQ(seen, documented) << flags;
        // The height grows by 26 while the buttons move by 28, so it can't be derived from the row
        // pitch.
        EXPECT_EQ(h, flags ? 288 : 262);
        EXPECT_EQ(x, kX);
        EXPECT_EQ(y, (kHeight - h) / 2);
    }
}

TEST_F(ColourTest, OkWritesTheBytesCancelAndQuitLeaveThem) {
    struct Case {
        int32_t flags;
        std::vector<uint32_t> clicks;   // the last one closes (none: a quit)
        std::array<uint8_t, 4> after;
        int32_t result;
    };
    const Case cases[] = {
        {0, {120, 130}, {10, 20, 31, 40}, 0},          // R plus; byte 3 not written
        {0, {110, 110, 130}, {10, 20, 28, 40}, 0},
        {1, {120, 130}, {10, 20, 31, 40}, 0},          // byte 3 written, unchanged
        {0, {120, 121, 131}, {10, 20, 30, 40}, 1},     // Cancel after edits
        {1, {126, 126, 131}, {10, 20, 30, 40}, 1},
        {1, {126, 126}, {10, 20, 30, 40}, -1},         // quit after edits
    };
    for (const Case& c : cases) {
        uint8_t colour[4] = {10, 20, 30, 40};   // blue, green, red, alpha
        then([&] {
            for (uint32_t id : c.clicks) clickControl(id);
            // The quit is queued from a nested callback so that the edits before it are handled
            // first. An Ok click follows it, and the expected -1 shows that the quit wins over
            // that click.
            if (c.result == -1) then([&] { quitRequested = 1, ScriptedInput::timer(), clickControl(130); });
        });
        EXPECT_EQ(ColorRequester(colour, c.flags, kWidth, kHeight), c.result);
        EXPECT_EQ((std::array<uint8_t, 4>{colour[0], colour[1], colour[2], colour[3]}), c.after) << c.clicks.size();
        // The quit flag and the input queue outlive the call. A set flag or a click left unread,
        // such as the Ok after the quit, would reach the next case's dialog.
        quitRequested = 0;
        ScriptedInput::queue().clear();
    }
    // Transparency plus writes byte 3 (and goes through HSV for r, g, b).
    uint8_t colour[4] = {90, 1, 0, 200};
    // Green changes from 1 to 2 although only transparency was clicked: 0,1,90 becomes hue 239,
    // which converts back to 0,2,90.
    then([&] { clickControl(126), clickControl(130); });
    EXPECT_EQ(ColorRequester(colour, 1, kWidth, kHeight), 0);
    EXPECT_EQ((std::array<uint8_t, 4>{colour[0], colour[1], colour[2], colour[3]}), (std::array<uint8_t, 4>{90, 2, 0, 201}));
}

TEST_F(ColourTest, TransparencyKnobKeepsWhatItsButtonsMove) {
    uint8_t colour[4] = {90, 1, 0, 100};
    int32_t gAfterKnob = -1;
    then([&] {
        // Turning the knob sets alpha without the trip through HSV, so green stays 1 here where
        // the plus button would have made it 2.
        setRequesterAlpha(nullptr, 106, 150);   // what the toolkit calls while the knob turns
        gAfterKnob = colorRequesterState.g;
        clickControl(130);
    });
    EXPECT_EQ(ColorRequester(colour, 1, kWidth, kHeight), 0);
    EXPECT_EQ(gAfterKnob, 1);
    EXPECT_EQ((std::array<uint8_t, 4>{colour[0], colour[1], colour[2], colour[3]}), (std::array<uint8_t, 4>{90, 1, 0, 150}));
}

TEST_F(ColourTest, AGreyKeepsTheHueOfTheLastUse) {
    uint8_t blue[4] = {255, 0, 0, 255};
    // Cancel leaves the caller's bytes alone, but the requester's state keeps blue's hue of 240
    // for the next opening.
    then([&] { clickControl(131); });
    ColorRequester(blue, 0, kWidth, kHeight);
    uint8_t grey[4] = {100, 100, 100, 255};
    int32_t knob = -1;
    std::u16string field;
    then([&] {
        // Row 3 is the hue: its knob is 103 and its text is numberText[3]. Both are read while the
        // dialog is open, before Cancel.
        knob = getKnobValue(openDialog()->controls(), 103);
        field = colorRequesterState.numberText[3];
        clickControl(131);
    });
    ColorRequester(grey, 0, kWidth, kHeight);
    EXPECT_EQ(knob, 240);
    EXPECT_EQ(field, u"240");
    EXPECT_EQ(colorRequesterState.h, 240);
    EXPECT_EQ(colorRequesterState.s, 0);
}

TEST_F(ColourTest, WheelPressesAndDragsPickHueOrSaturationAndValue) {
    struct Step {
        std::array<int32_t, 2> press, release;   // offsets in the 141 x 141 wheel
        Hsv after;
    };
    // Starting from h 10, s 200, v 180 each time.
    const Step steps[] = {
        {{70, 14}, {70, 14}, {359, 200, 180}},    // straight above the centre, just left of it
        {{126, 70}, {126, 70}, {89, 200, 180}},   // right
        {{71, 126}, {71, 126}, {179, 200, 180}},  // below
        {{15, 71}, {15, 71}, {269, 200, 180}},    // left
        {{48, 58}, {48, 58}, {10, 215, 175}},     // in the square
        {{48, 58}, {130, 130}, {10, 215, 175}},   // a square drag that leaves the square
        {{38, 38}, {101, 101}, {10, 3, 3}},       // square corners
        {{5, 5}, {5, 5}, {10, 200, 180}},         // outside ring and square
        {{70, 30}, {126, 70}, {89, 200, 180}},    // inside the ring's hole, dragged into the band
    };
    for (const Step& s : steps) {
        int32_t r, g, b;
        // This colour survives the rounding both ways: 10/200/180 becomes 180,62,39 and converts
        // back to 10/200/180, so a press that picks nothing must show the starting values.
        hsvToRgb(10, 200, 180, &r, &g, &b);
        uint8_t colour[4] = {uint8_t(b), uint8_t(g), uint8_t(r), 255};
        resetState(10);
        Hsv seen{};
        then([&] {
            const Control* wheel = control(160);
            ASSERT_NE(wheel, nullptr);
            ScriptedInput::leftDown(wheel->x + s.press[0], wheel->y + s.press[1]);
            ScriptedInput::move(wheel->x + s.release[0], wheel->y + s.release[1]);
            ScriptedInput::leftUp(wheel->x + s.release[0], wheel->y + s.release[1]);
            // Nested so that the state is read after the press, move and release have been
            // handled, and before Cancel closes the dialog.
            then([&] {
                seen = {colorRequesterState.h, colorRequesterState.s, colorRequesterState.v};
                clickControl(131);
            });
        });
        EXPECT_EQ(ColorRequester(colour, 0, kWidth, kHeight), 1);
        EXPECT_EQ(seen, s.after) << s.press[0] << "," << s.press[1] << " -> " << s.release[0] << "," << s.release[1];
    }
}

TEST_F(ColourTest, SquareAndSwatchShowTheColour) {
    uint8_t colour[4] = {200, 100, 100, 255};   // r 100, g 100, b 200: h 240, s 128, v 200
    uint32_t swatch = 0, squareCorner = 0, squareLast = 0;
    // The swatch without the skin's frame over it.
    const DialogSkin skin = dialogSkin;
    // The loop clears the pointers in the program's own skin table, so the copy taken above has to
    // be put back after the call or later dialogs would draw without these pieces.
    for (const uint8_t*& piece : dialogSkin.sliderTrackPieces) piece = nullptr;
    then([&] {
        const DialogFrame* d = openDialog();
        swatch = pixel(d->x() + 20 + 46, d->y() + 223 + 12);
        // The wheel lies at 15,41 in the dialog and its square at 38,38 in the wheel, which makes
        // 53,79. The last pixel, 63 further each way, has saturation and value 3, a near-black
        // grey.
        squareCorner = pixel(d->x() + 53, d->y() + 79);
        squareLast = pixel(d->x() + 53 + 63, d->y() + 79 + 63);
        clickControl(131);
    });
    ColorRequester(colour, 0, kWidth, kHeight);
    dialogSkin = skin;
    EXPECT_EQ(swatch, 0x6464C8u);        // back-buffer bytes B 200, G 100, R 100
    EXPECT_EQ(squareCorner, 0x0000FFu);  // full saturation and value of hue 240: blue
    EXPECT_EQ(squareLast, 0x030303u);
}

TEST_F(ColourTest, NestedRequesterGivesTheScreenBackByteForByte) {
    uint8_t colour[4] = {20, 140, 220, 255};
    std::vector<uint32_t> before, after;
    int32_t inner = 0;
    then([&] {
        before = backBuffer();
        // The inner click is queued before the message requester blocks. Id 101 is one of that
        // box's buttons here, not the colour dialog's green knob.
        then([&] { clickControl(101); });
        inner = MessageRequester(u"Nested question", 0x1A, kWidth, kHeight);
        after = backBuffer();
        // Cancel for the outer dialog is queued after the inner box has returned, so the inner box
        // can't take the click and the second snapshot is made while the colour dialog is still
        // open.
        clickControl(131);
    });
    EXPECT_EQ(ColorRequester(colour, 1, kWidth, kHeight), 1);
    EXPECT_EQ(inner, 2);
    ASSERT_EQ(before.size(), after.size());
    EXPECT_TRUE(before == after);
}
