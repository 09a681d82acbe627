// The program settings with scripted input: published controls, the working
// copies written only on Ok, the safe-area size limits, the restart note of a
// colour scheme change and the rebuild a language change asks for.
#include "choice_input.h"
#include "dialog_window.h"
#include "published_controls.h"

#include "dialogs/settings_dialogs.h"
#include "files/settings.h"
#include "platform/keys.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

using ProgramSettingsTest = DialogWindowFixture;

// Every byte is first set to 0x5A, then only the fields listed below get real values. A field the
// dialog must not touch therefore holds a recognisable pattern, and a stray write to it shows up
// in the whole-block compares. The memset has to come first, or it would wipe the values.
std::unique_ptr<SettingsBlock> freshSettings() {
    auto s = std::make_unique<SettingsBlock>();
    std::memset(s.get(), 0x5A, sizeof(SettingsBlock));
    s->previewQuality = 2, s->outputQuality = 2, s->quickHelp = 1, s->language = 0, s->showSafeArea = 0;
    s->safeAreaPercent = 10, s->coordinateFormat = 0, s->previewCalculation = 2, s->calculationMode = 0;
    s->knobMode = 0, s->internetOff = 0, s->maximumEditorView = 1, s->colourScheme = 0;
    return s;
}

}  // namespace

TEST_F(ProgramSettingsTest, PublishedControlsMatchTheTable) {
    constexpr uint32_t L = kControlLabel, C = kControlChoiceButton, T = kControlToggle, B = kControlPushButton;
    // Per id: kind, position, size, flags, shown.
    const std::vector<ControlRow> documented = {
        {102, L, 20, 8, 262, 26, 0x400, 0},
        {1119, L, 20, 45, 262, 19, 0x400, 0}, {1124, L, 20, 129, 262, 19, 0x400, 0},
        {1125, L, 20, 185, 262, 19, 0x400, 0}, {1128, L, 20, 269, 262, 19, 0x400, 0},
        {109, L, 20, 353, 262, 19, 0x400, 0}, {1133, L, 20, 437, 262, 19, 0x400, 0},
        {1131, L, 20, 493, 262, 19, 0x400, 0}, {1135, L, 20, 549, 262, 19, 0x400, 0},
        {1138, L, 20, 605, 262, 19, 0x400, 0},
        {1120, L, 20, 67, 170, 23, 0x1000, 0}, {1108, L, 20, 403, 170, 23, 0x1000, 0},
        {1134, L, 20, 459, 170, 23, 0x1000, 0}, {1136, L, 20, 571, 170, 23, 0x1000, 0},
        {1123, L, 20, 151, 170, 23, 0x1000, 0}, {1126, L, 20, 207, 170, 23, 0x1000, 0},
        {1127, L, 20, 235, 170, 23, 0x1000, 0}, {1129, L, 20, 291, 170, 23, 0x1000, 0},
        {1130, L, 20, 319, 170, 23, 0x1000, 0}, {1114, L, 20, 375, 170, 23, 0x1000, 0},
        {1132, L, 20, 515, 170, 23, 0x1000, 0}, {1137, L, 20, 627, 170, 23, 0x1000, 0},
        {1121, L, 20, 95, 170, 23, 0x1000, 0},
        {120, B, 200, 95, 18, 24, 1, 1}, {119, kControlKnob, 218, 95, 80, 24, 0, 1}, {121, B, 298, 95, 18, 24, 1, 1},
        {130, kControlTextField, 324, 101, 114, 16, 0x11000, 1},
        {122, C, 200, 149, 239, 24, 1, 1}, {123, C, 200, 205, 239, 24, 1, 1}, {124, C, 200, 233, 239, 24, 1, 1},
        {125, C, 200, 289, 239, 24, 1, 1}, {126, C, 200, 317, 239, 24, 1, 1}, {115, C, 200, 373, 239, 24, 1, 1},
        {127, C, 200, 513, 239, 24, 1, 1}, {131, C, 200, 625, 239, 24, 1, 1},
        {118, T, 200, 65, 239, 24, 1, 1}, {108, T, 200, 401, 239, 24, 1, 1},
        {128, T, 200, 457, 239, 24, 1, 1}, {129, T, 200, 569, 239, 24, 1, 1},
        {100, B, 252, 661, 93, 24, 1, 1}, {101, B, 346, 661, 93, 24, 1, 1},
    };
    auto s = freshSettings();
    std::vector<ControlRow> seen;
    // Starts at a value the toggle is not expected to have, so the check below also fails if the
    // scripted step never ran.
    int32_t internet = -1;
    std::u16string size;
    // The step is queued before the call because the dialog runs inside the call and returns only
    // once closed. Controls can be read only while it is open, so the step copies what it needs
    // into locals of the test and then cancels.
    then([&] {
        seen = publishedRows(openDialog());
        internet = control(128)->checked;
        size = fieldText(130);
        clickControl(101);
    });
    EXPECT_EQ(ProgramSettingsDialog(*s, kWidth, kHeight), 1);
    // The table above is grouped by kind and not by id, so both sides are sorted by id. The order
    // in which the dialog publishes its controls is not checked here.
    auto sorted = [](std::vector<ControlRow> v) {
        std::sort(v.begin(), v.end(), [](const ControlRow& a, const ControlRow& b) { return a.id < b.id; });
        return v;
    };
    EXPECT_EQ(sorted(seen), sorted(documented));
    EXPECT_EQ(internet, 1);   // "On" while internetOff is 0
    EXPECT_EQ(size, u"10%");
}

// Every control changed, then Ok or Cancel.
TEST_F(ProgramSettingsTest, OkWritesEveryFieldAndCancelNone) {
    for (int32_t ok = 0; ok < 2; ++ok) {
        auto s = freshSettings();
        const SettingsBlock before = *s;
        then([&] {
            // One click flips each toggle from its fresh value, two of them from 0 to 1 and two
            // from 1 to 0, so both directions are covered.
            for (uint32_t id : {118u, 108u, 128u, 129u}) clickControl(id);
            // Each click adds one percent, so two clicks take the fresh 10 to the 12 expected
            // below.
            clickControl(121);
            clickControl(121);
            // Pairs of control id and entry to pick. Each entry differs from the fresh value, for
            // example 2 against a stored 0 for the coordinate format. Language and colour scheme
            // are left out because they change the result or open a note; they have their own
            // test.
            const int32_t picks[][2] = {{122, 2}, {123, 0}, {124, 1}, {125, 0}, {126, 1}, {127, 1}};
            for (const auto& p : picks) pickChoiceEntry(uint32_t(p[0]), p[1]);
            // Closing is a step of its own, so it follows the clicks and picks queued above.
            then([&] { clickControl(ok ? 100 : 101); });
        });
        EXPECT_EQ(ProgramSettingsDialog(*s, kWidth, kHeight), ok ? 0 : 1);
        if (!ok) {
            EXPECT_EQ(std::memcmp(s.get(), &before, sizeof(SettingsBlock)), 0);
            continue;
        }
        // Built from the copy taken before the dialog, so the 0x5A bytes are part of the
        // expectation: Ok may change these eleven fields and nothing else.
        SettingsBlock expected = before;
        expected.showSafeArea = 1, expected.quickHelp = 0, expected.internetOff = 1, expected.maximumEditorView = 0;
        expected.safeAreaPercent = 12, expected.coordinateFormat = 2, expected.previewQuality = 0;
        expected.outputQuality = 1, expected.previewCalculation = 0, expected.calculationMode = 1, expected.knobMode = 1;
        EXPECT_EQ(std::memcmp(s.get(), &expected, sizeof(SettingsBlock)), 0);
    }
}

TEST_F(ProgramSettingsTest, SafeAreaSizeStaysWithinFiveToTwentyFive) {
    struct Case {
        int16_t stored;
        const char16_t* typed;   // null: buttons only
        std::vector<uint32_t> clicks;
        int16_t expected;
        std::u16string shown;
    };
    // At a limit a click has no effect: 6 with two clicks down goes to 5 and stays there. Typed
    // values are limited too, 40 to 25 and 3 to 5. The stored 99 gets no input at all and must
    // still be shown and written back as 25.
    const Case cases[] = {
        {5, nullptr, {120}, 5, u"5%"},    {25, nullptr, {121}, 25, u"25%"}, {6, nullptr, {120, 120}, 5, u"5%"},
        {10, u"40", {}, 25, u"25%"},      {10, u"3", {}, 5, u"5%"},         {10, u"17", {}, 17, u"17%"},
        {99, nullptr, {}, 25, u"25%"},
    };
    for (const Case& c : cases) {
        auto s = freshSettings();
        s->safeAreaPercent = c.stored;
        std::u16string shown;
        int32_t knob = -1;
        then([&] {
            for (uint32_t id : c.clicks) clickControl(id);
            if (c.typed) retypeField(130, c.typed);
            // Read in a later step than the typing, and before Ok closes the dialog, so the field
            // already shows the limited value. The knob must agree with it whether the change came
            // from a button or from the keyboard.
            then([&] {
                shown = fieldText(130);
                knob = control(119)->value;
                clickControl(100);
            });
        });
        EXPECT_EQ(ProgramSettingsDialog(*s, kWidth, kHeight), 0);
        EXPECT_EQ(s->safeAreaPercent, c.expected) << c.stored;
        EXPECT_EQ(shown, c.shown) << c.stored;
        EXPECT_EQ(knob, c.expected) << c.stored;
    }
}

// Scheme and language changes: the restart note once, result 2 and the rebuild request.
TEST_F(ProgramSettingsTest, SchemeAndLanguageChanges) {
    struct Case {
        int32_t scheme, language;   // -1: unchanged
        int32_t result, notes;
    };
    // A scheme change alone returns 0 with one note, a language change alone returns 2 without a
    // note, and both together return 2 with the note.
    const Case cases[] = {{1, -1, 0, 1}, {-1, 3, 2, 0}, {1, 2, 2, 1}, {-1, -1, 0, 0}};
    for (const Case& c : cases) {
        auto s = freshSettings();
        // Cleared for each case, since the language cases leave it at 1 and the last case expects
        // 0.
        layoutRebuildRequested = 0;
        // Several dialogs run in this one test. Without a note the innermost step may be left over
        // when the dialog closes, and it must not run in the next case.
        steps.clear();
        ScriptedInput::queue().clear();
        int32_t notes = 0;
        then([&] {
            if (c.scheme >= 0) pickChoiceEntry(131, c.scheme);
            if (c.language >= 0) pickChoiceEntry(115, c.language);
            then([&] {
                clickControl(100);
                then([&] {   // the restart note, when one is open
                    if (openDialogOfKind("message")) {
                        ++notes;
                        clickControl(100);
                    }
                });
            });
        });
        EXPECT_EQ(ProgramSettingsDialog(*s, kWidth, kHeight), c.result);
        EXPECT_EQ(notes, c.notes);
        EXPECT_EQ(s->colourScheme, c.scheme >= 0 ? c.scheme : 0);
        EXPECT_EQ(s->language, c.language >= 0 ? c.language : 0);
        EXPECT_EQ(layoutRebuildRequested, c.result == 2 ? 1 : 0);
        // Zero again means that the settings dialog and any note on top of it have both left their
        // modal level.
        EXPECT_EQ(modalLevel, 0);
    }
    // The flag is global, so it is put back for the tests that follow.
    layoutRebuildRequested = 0;
}
