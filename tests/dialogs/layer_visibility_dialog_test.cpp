// The layer visibility dialog with scripted input: published controls, zoom
// positions shown as percentages and stored as their complement, the rows
// switched off while the layer always shows, and only the chosen slot of the
// chosen group written, on Ok.
#include "choice_input.h"
#include "dialog_window.h"
#include "published_controls.h"

#include "dialogs/settings_dialogs.h"
#include "project/project.h"

#include <cstring>
#include <memory>

namespace {

using LayerVisibilityTest = DialogWindowFixture;

// A header whose slots hold a new project's values.
std::unique_ptr<ProjectHeader> newProjectHeader() {
    auto h = std::make_unique<ProjectHeader>();
    std::memset(h.get(), 0, sizeof(ProjectHeader));
    for (int s = 0; s < 3; ++s) {
        // The first index picks the value (1 the mode, 2 the fade's start, 3 its end), the second
        // the slot. Zoom positions are stored as 4645 minus the position shown: 3484 stands for a
        // start of 1161, and 1161 for an end of 3484.
        for (auto* t : {h->layerSelection3752, h->layerSelection158896}) t[1][s] = 0, t[2][s] = 3484, t[3][s] = 1161;
        // The maximum opacity in percent lives in a separate array for each group:
        // layerOptions158924 belongs to layerSelection3752, layerOptions2444 to
        // layerSelection158896.
        h->layerOptions158924[s] = 100, h->layerOptions2444[s] = 100;
    }
    return h;
}

}  // namespace

TEST_F(LayerVisibilityTest, PublishedControlsAndANewSlot) {
    constexpr uint32_t L = kControlLabel, B = kControlPushButton, K = kControlKnob, F = kControlTextField;
    std::vector<ControlRow> documented = {
        {102, L, 20, 5, 262, 26, 0x400, 0},     {1116, L, 20, 46, 170, 20, 0x1000, 0},
        {1125, L, 20, 74, 170, 20, 0x1000, 0},  {1121, L, 20, 102, 170, 20, 0x1000, 0},
        {1123, L, 20, 130, 170, 20, 0x1000, 0}, {116, kControlChoiceButton, 200, 46, 239, 24, 1, 1},
        {100, B, 254, 166, 93, 24, 1, 1},       {101, B, 348, 166, 93, 24, 1, 1},
    };
    struct R { uint32_t minus, knob, plus, field; int32_t y; uint32_t filter; };
    // The rows are maximum opacity, start and end, top to bottom. The field of the first carries a
    // different flag from the two zoom fields.
    for (const R& r : {R{124, 123, 125, 126, 74, 0x10000}, R{118, 117, 119, 127, 102, 0x20000},
                       R{121, 120, 122, 128, 130, 0x20000}}) {
        documented.push_back({r.minus, B, 200, r.y, 18, 24, 1, 1});
        documented.push_back({r.knob, K, 218, r.y, 80, 24, 0, 1});
        documented.push_back({r.plus, B, 298, r.y, 18, 24, 1, 1});
        documented.push_back({r.field, F, 324, r.y + 6, 114, 16, 0x1000 | r.filter, 1});
    }
    auto h = newProjectHeader();
    const ProjectHeader before = *h;
    std::vector<ControlRow> seen;
    std::u16string opened[3], faded[3];
    bool offAtFirst = false, onAfterFade = false;
    then([&] {
        seen = publishedRows(openDialog());
        for (int k = 0; k < 3; ++k) opened[k] = fieldText(126u + uint32_t(k));
        // One control of each zoom row is sampled, the start's knob and the end's field, so both
        // rows have to be off.
        offAtFirst = (control(117)->flags & kControlDisabled) && (control(128)->flags & kControlDisabled);
        pickChoiceEntry(116, 1);   // Fade IN
        // A nested step lets the dialog handle the new mode first; the zoom rows come on and their
        // percentages replace the dashes.
        then([&] {
            for (int k = 0; k < 3; ++k) faded[k] = fieldText(126u + uint32_t(k));
            onAfterFade = !(control(117)->flags & kControlDisabled) && !(control(128)->flags & kControlDisabled);
            clickControl(101);
        });
    });
    EXPECT_EQ(LayerVisibilityDialog(*h, 0, 0, kWidth, kHeight), 1);
    auto sorted = [](std::vector<ControlRow> v) {
        std::sort(v.begin(), v.end(), [](const ControlRow& a, const ControlRow& b) { return a.id < b.id; });
        return v;
    };
    EXPECT_EQ(sorted(seen), sorted(documented));
    EXPECT_EQ(opened[0], u"100%");
    EXPECT_EQ(opened[1], u"--.--%");
    EXPECT_EQ(opened[2], u"--.--%");
    EXPECT_TRUE(offAtFirst);
    // 1161 of 4645 is 24.99%, and the end's 3484 of 4645 is 75.01%.
    EXPECT_EQ(faded[1], u"24.99%");
    EXPECT_EQ(faded[2], u"75.01%");
    EXPECT_TRUE(onAfterFade);
    // Unlike the GPS import options, this dialog works on its own values until Ok, so the picked
    // mode must not reach the header here.
    EXPECT_EQ(std::memcmp(h.get(), &before, sizeof(ProjectHeader)), 0) << "Cancel writes nothing";
}

// Typed values, their limits and what Ok stores, in the chosen slot only.
TEST_F(LayerVisibilityTest, OkStoresTheSlotOfItsGroup) {
    auto h = newProjectHeader();
    ProjectHeader expected = *h;
    std::u16string startText, endText, maximumText;
    then([&] {
        // The mode is picked before the zoom values are typed, because their fields are disabled
        // while the layer always shows.
        pickChoiceEntry(116, 2);   // Fade Out
        retypeField(127, u"50");
        retypeField(128, u"120");
        retypeField(126, u"0");
        then([&] {
            startText = fieldText(127), endText = fieldText(128), maximumText = fieldText(126);
            clickControl(100);
        });
    });
    // The second argument is the slot, the third the group: group 2 writes layerSelection158896
    // and layerOptions2444, group 0 the other pair.
    EXPECT_EQ(LayerVisibilityDialog(*h, 1, 2, kWidth, kHeight), 0);
    // Half of 4645 is 2322.5, which becomes position 2322 and is shown as 49.99%.
    EXPECT_EQ(startText, u"49.99%");
    EXPECT_EQ(endText, u"100.00%");
    EXPECT_EQ(maximumText, u"1%");
    expected.layerSelection158896[1][1] = 2;
    // The complement of the shown position: 4645 - 2322 = 2323. The end, typed as 120 and cut to
    // 100%, is position 4645 and is therefore stored as 0.
    expected.layerSelection158896[2][1] = 2323;
    expected.layerSelection158896[3][1] = 0;
    // The maximum has a lower limit of 1, so a typed 0 is raised.
    expected.layerOptions2444[1] = 1;
    EXPECT_EQ(std::memcmp(h.get(), &expected, sizeof(ProjectHeader)), 0) << "only flag slot 1 changes";
}

// Stored values outside their ranges are read clamped (an unknown mode as
// "Always visible"); a step past the end changes nothing.
TEST_F(LayerVisibilityTest, DamagedValuesAreReadClamped) {
    auto h = newProjectHeader();
    // Clamping happens on the stored numbers, then they are turned round: -50 is read as 0 and
    // gives a start of 4645, 9000 is read as 4645 and gives an end of 0.
    h->layerSelection3752[1][2] = 9, h->layerSelection3752[2][2] = -50, h->layerSelection3752[3][2] = 9000;
    h->layerOptions158924[2] = 400;
    int32_t mode = -1, start = -1, end = -1, maximum = -1;
    then([&] {
        // The stored 400 is already read as 100 when the click arrives, so this is a step beyond
        // the upper limit.
        clickControl(125);   // plus at 100
        then([&] {
            mode = control(116)->selectedIndex, start = control(117)->value, end = control(120)->value;
            maximum = control(123)->value;
            clickControl(100);
        });
    });
    EXPECT_EQ(LayerVisibilityDialog(*h, 2, 0, kWidth, kHeight), 0);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(start, 4645);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(maximum, 100);
    // Ok writes the clamped values back, so the damaged numbers are gone from the slot even though
    // no setting was changed by hand.
    EXPECT_EQ(h->layerSelection3752[1][2], 0);
    EXPECT_EQ(h->layerSelection3752[2][2], 0);
    EXPECT_EQ(h->layerSelection3752[3][2], 4645);
    EXPECT_EQ(h->layerOptions158924[2], 100);
}
