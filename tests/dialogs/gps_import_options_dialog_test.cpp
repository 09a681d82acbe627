// The GPS import options with scripted input: published controls, the point
// count offered and its limits, stopping times of one second by frame rate,
// the options written as they change, whatever the answer.
#include "choice_input.h"
#include "dialog_window.h"
#include "published_controls.h"

#include "dialogs/settings_dialogs.h"
#include "files/settings.h"
#include "project/project.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

using GpsImportOptionsTest = DialogWindowFixture;

std::unique_ptr<SettingsBlock> freshSettings() {
    auto s = std::make_unique<SettingsBlock>();
    // Every byte starts as 0x5A, so the fields the dialog has no business with hold a recognisable
    // pattern; the whole-block comparison in ChangesAreStoredWhateverTheAnswer then catches a
    // stray write to any of them.
    std::memset(s.get(), 0x5A, sizeof(SettingsBlock));
    s->gpsImportLine = 1, s->gpsImportSeveralStages = 1, s->gpsImportStagePoints = 0;
    // -1 stands for a stop time that was not set yet; on opening, the dialog replaces it with one
    // second at the project's frame rate.
    s->gpsStopFrames[0] = s->gpsStopFrames[1] = s->gpsStopFrames[2] = -1;
    s->gpsStopTimesOn = 0, s->gpsAdoptTexts = 1;
    return s;
}

// Times as the dialog shows them (at the frame rate of the last opening).
std::u16string frameTime(int32_t frames) {
    char16_t text[20];
    formatFrameTime(frames, text);
    return text;
}

// The dialog over a project of the given frame rate.
int32_t openAt(double frameRate, SettingsBlock& s, int32_t points, int32_t stages) {
    // The rate must be in the global project header before the dialog opens, because one second is
    // turned into frames from it: 25 at 25.0, 30 at 29.97. It is not put back afterwards.
    projectHeader.frameRate = frameRate;
    // This call blocks until a scripted click closes the dialog, so the tests queue their steps
    // with then() before calling it. The result is 0 after Ok (100) and 1 after Cancel (101).
    return GpsImportOptionsDialog(s, points, stages, DialogWindowFixture::kWidth, DialogWindowFixture::kHeight);
}

}  // namespace

TEST_F(GpsImportOptionsTest, PublishedControlsMatchTheTable) {
    constexpr uint32_t L = kControlLabel, T = kControlToggle, B = kControlPushButton, K = kControlKnob;
    constexpr uint32_t F = kControlTextField;
    std::vector<ControlRow> documented = {
        {1100, L, 20, 8, 262, 26, 0x400, 0},   {1101, L, 20, 45, 240, 20, 0x400, 0},
        {1113, L, 20, 157, 240, 20, 0x400, 0}, {1114, L, 44, 241, 240, 20, 0x400, 0},
        {1103, L, 0, 67, 160, 23, 0x1000, 0},  {1104, L, 0, 95, 160, 23, 0x1000, 0},
        {1115, L, 0, 123, 160, 23, 0x1000, 0}, {1105, L, 0, 179, 160, 23, 0x1000, 0},
        {1106, L, 0, 207, 160, 23, 0x1000, 0}, {1107, L, 0, 263, 160, 23, 0x1000, 0},
        {1109, L, 0, 291, 160, 23, 0x1000, 0}, {1111, L, 0, 319, 160, 23, 0x1000, 0},
        {102, F, 173, 73, 207, 16, 0x10400, 1},
        {103, T, 165, 94, 215, 24, 1, 1},      {116, T, 165, 122, 215, 24, 1, 1},
        {104, T, 165, 178, 215, 24, 1, 1},     {105, T, 165, 206, 215, 24, 1, 1},
        {115, T, 14, 238, 23, 20, 1, 1},
        {100, B, 193, 353, 93, 24, 1, 1},      {101, B, 287, 353, 93, 24, 1, 1},
    };
    // Each line holds the ids of one stop time in the order minus, knob, plus, text field; the
    // lines are start, stop-over and end. The same ids drive the value tests below.
    const uint32_t rows[3][4] = {{108, 106, 107, 120}, {111, 109, 110, 121}, {114, 112, 113, 122}};
    const int32_t rowY[3] = {262, 290, 318};
    for (int r = 0; r < 3; ++r) {
        // The three parts of a row touch: minus ends at 165 + 18 = 183, where the knob begins, and
        // the knob ends at 183 + 80 = 263, where plus begins. The field sits 6 lower than the
        // buttons.
        documented.push_back({rows[r][0], B, 165, rowY[r], 18, 24, 1, 1});
        documented.push_back({rows[r][1], K, 183, rowY[r], 80, 24, 0, 1});
        documented.push_back({rows[r][2], B, 263, rowY[r], 18, 24, 1, 1});
        documented.push_back({rows[r][3], F, 289, rowY[r] + 6, 91, 16, 0x41000, 1});
    }
    auto s = freshSettings();
    std::vector<ControlRow> seen;
    then([&] {
        // The rows are copied out while the dialog is open, since the next click closes it.
        seen = publishedRows(openDialog());
        clickControl(101);
    });
    EXPECT_EQ(openAt(25.0, *s, 57, 1), 1);
    // The table above is grouped by kind, not by publishing order, so both lists are sorted by id
    // first. The ids are distinct, which makes the sorted order unambiguous.
    auto sorted = [](std::vector<ControlRow> v) {
        std::sort(v.begin(), v.end(), [](const ControlRow& a, const ControlRow& b) { return a.id < b.id; });
        return v;
    };
    EXPECT_EQ(sorted(seen), sorted(documented));
}

// What the dialog opens with: the count offered, the stopping times of one
// second, switched on or off.
TEST_F(GpsImportOptionsTest, OpensWithTheCountAndOneSecondStops) {
    struct Case {
        int32_t points;
        double rate;
        int32_t stopTimesOn, storedStop;
        std::u16string count;
        int32_t stopFrames;
        bool rowsOff;
    };
    // The offered count is the track's points up to 100: 57 stays 57, 3000 gives 100. A rate of
    // 29.97 rounds to 30 frames, and a stored stop of 40000 is read as 15000.
    const Case cases[] = {
        {57, 25.0, 1, -1, u"57", 25, false},       {3000, 25.0, 1, -1, u"100", 25, false},
        {100, 29.97, 1, -1, u"100", 30, false},    {12, 25.0, 0, -1, u"12", 25, true},
        {12, 25.0, 1, 40000, u"12", 15000, false},  // read clamped into the knob's range
    };
    for (const Case& c : cases) {
        auto s = freshSettings();
        s->gpsStopTimesOn = c.stopTimesOn;
        for (int32_t& f : s->gpsStopFrames) f = c.storedStop;
        std::u16string count, startText;
        // Both start at -1, a value no case expects, so a scripted step that did not run fails the
        // comparisons.
        int32_t knob = -1, disabled = -1;
        then([&] {
            count = fieldText(102);
            startText = fieldText(120);
            knob = control(106)->value;
            disabled = (control(106)->flags & kControlDisabled) != 0;
            clickControl(100);
        });
        EXPECT_EQ(openAt(c.rate, *s, c.points, 1), 0);
        EXPECT_EQ(count, c.count) << c.points;
        EXPECT_EQ(std::u16string(gpsTargetCountText), c.count) << "readable after closing";
        EXPECT_EQ(knob, c.stopFrames);
        EXPECT_EQ(disabled, c.rowsOff ? 1 : 0);
        // A switched-off row hides its time behind dashes although its knob still carries the
        // one-second value, as the check of the knob above shows for the same case.
        EXPECT_EQ(startText, c.rowsOff ? u"---" : frameTime(c.stopFrames));
        if (c.storedStop == -1) {
            for (int32_t f : s->gpsStopFrames) EXPECT_EQ(f, c.stopFrames) << "unset stops become one second";
        }
    }
}

// The count typed: at most 2500 and at most the track's points, never negative.
TEST_F(GpsImportOptionsTest, TheCountStaysWithinTheTrack) {
    struct Case {
        int32_t points;
        const char16_t* typed;
        std::u16string expected;
    };
    // The smaller of the two limits wins: 4000 typed for 3000 points gives 2500, while 800 typed
    // for 500 points gives 500. An emptied field counts as 0.
    const Case cases[] = {
        {3000, u"4000", u"2500"}, {500, u"800", u"500"}, {500, u"0", u"0"}, {500, u"250", u"250"},
        {3000, u"", u"0"},
    };
    for (const Case& c : cases) {
        auto s = freshSettings();
        std::u16string shown;
        then([&] {
            retypeField(102, c.typed);
            // The reading is a step of its own, queued behind the typed keys, so that it sees the
            // field after the dialog has corrected the text.
            then([&] {
                shown = fieldText(102);
                clickControl(100);
            });
        });
        EXPECT_EQ(openAt(25.0, *s, c.points, 1), 0);
        EXPECT_EQ(shown, c.expected) << c.typed;
        EXPECT_EQ(std::u16string(gpsTargetCountText), c.expected);
    }
}

// Every change is stored at once, so Cancel keeps it too; stop times follow
// their buttons, knob and field, and switching them off keeps their values.
TEST_F(GpsImportOptionsTest, ChangesAreStoredWhateverTheAnswer) {
    for (int32_t ok = 0; ok < 2; ++ok) {
        auto s = freshSettings();
        const SettingsBlock before = *s;
        std::u16string endText, offText;
        then([&] {
            // 115 comes last and switches the stop times on, which sets all three to 25 frames;
            // the buttons and the field used next need these rows enabled.
            for (uint32_t id : {103u, 104u, 105u, 116u, 115u}) clickControl(id);
            clickControl(107);   // start + 1
            clickControl(107);
            clickControl(111);   // stop-over - 1
            // Three seconds and ten frames at 25 frames per second: 3 * 25 + 10 = 85.
            retypeField(122, u"000:03.10");
            then([&] {
                endText = fieldText(122);
                clickControl(115);   // off again: the times stay
                then([&] {
                    offText = fieldText(120);
                    clickControl(ok ? 100 : 101);
                });
            });
        });
        EXPECT_EQ(openAt(25.0, *s, 200, 3), ok ? 0 : 1);
        // The expectation starts from the copy taken before opening and changes just the touched
        // fields, so the comparison also proves that the rest of the block stayed as it was. It is
        // the same for both answers.
        SettingsBlock expected = before;
        expected.gpsImportLine = 0, expected.gpsImportSeveralStages = 0, expected.gpsImportStagePoints = 1;
        expected.gpsAdoptTexts = 0, expected.gpsStopTimesOn = 0;
        // Counted from the reset value of 25: two plus clicks give 27, one minus click gives 24,
        // and the typed end time gives 85.
        expected.gpsStopFrames[0] = 27, expected.gpsStopFrames[1] = 24, expected.gpsStopFrames[2] = 85;
        EXPECT_EQ(std::memcmp(s.get(), &expected, sizeof(SettingsBlock)), 0) << "answer " << ok;
        EXPECT_EQ(endText, frameTime(85));
        EXPECT_EQ(offText, u"---");
    }
}

// Switching the stop times on resets all three to one second.
TEST_F(GpsImportOptionsTest, SwitchingStopTimesOnResetsThemToOneSecond) {
    auto s = freshSettings();
    s->gpsStopTimesOn = 0;
    // Three different values, none of them the expected 50, so a row that is skipped by the reset
    // shows up.
    s->gpsStopFrames[0] = 5, s->gpsStopFrames[1] = 600, s->gpsStopFrames[2] = 7;
    int32_t knobs[3] = {};
    std::u16string text;
    then([&] {
        clickControl(115);
        then([&] {
            knobs[0] = control(106)->value, knobs[1] = control(109)->value, knobs[2] = control(112)->value;
            text = fieldText(121);
            clickControl(100);
        });
    });
    EXPECT_EQ(openAt(50.0, *s, 20, 1), 0);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(s->gpsStopFrames[r], 50);
        EXPECT_EQ(knobs[r], 50);
    }
    EXPECT_EQ(text, frameTime(50));
    EXPECT_EQ(s->gpsStopTimesOn, 1);
}
