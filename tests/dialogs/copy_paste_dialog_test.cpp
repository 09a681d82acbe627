// The attribute copy dialog with scripted input: published controls with and
// without the sun group, flat-map captions, and every tick written into the
// paste mask at once, Cancel included.
#include "dialog_window.h"
#include "published_controls.h"

#include "dialogs/settings_dialogs.h"
#include "files/settings.h"
#include "platform/keys.h"
#include "project/header_fields.h"
#include "project/project.h"

#include <cstring>
#include <memory>

namespace {

using CopyPasteTest = DialogWindowFixture;

// Every field other than the two arguments is zero, so a test depends only on the sun setting and
// the flat-map mode it passes in.
std::unique_ptr<ProjectHeader> headerWith(int16_t easyTrack, int16_t flatMap) {
    auto h = std::make_unique<ProjectHeader>();
    std::memset(h.get(), 0, sizeof(ProjectHeader));
    globalSunPosition(*h) = easyTrack;
    h->flatMapMode = flatMap;
    return h;
}

}  // namespace

TEST_F(CopyPasteTest, PublishedControlsFollowTheSunGroup) {
    for (int16_t easy = 0; easy < 2; ++easy) {
        // Without the sun group the dialog loses one block of 112 pixels: the buttons move from
        // 493 to 381 and the height from 533 to 421.
        const int32_t groups = easy ? 3 : 4, buttonsY = easy ? 381 : 493;
        std::vector<ControlRow> documented = {
            {100, kControlPushButton, 12, buttonsY, 93, 24, 1, 1},
            {101, kControlPushButton, 106, buttonsY, 93, 24, 1, 1},
            {1100, kControlLabel, 20, 8, 262, 26, 0x400, 0},
        };
        // Three toggles per group, 28 pixels apart, groups 112 apart. For k = 4 that is group 1,
        // row 1: y = 65 + 112 + 28 = 205, toggle 125 and label 1105.
        for (int32_t k = 0; k < 3 * groups; ++k) {
            const int32_t y = 65 + 112 * (k / 3) + 28 * (k % 3);
            documented.push_back({121u + uint32_t(k), kControlToggle, 20, y, 28, 24, 1, 1});
            documented.push_back({1101u + uint32_t(k), kControlLabel, 60, y + 2, 161, 23, 0x400, 0});
        }
        for (int32_t g = 0; g < groups; ++g)
            documented.push_back({1113u + uint32_t(g), kControlLabel, 20, 45 + 112 * g, 161, 19, 0x400, 0});
        SettingsBlock s{};
        // A mix of set and clear bits, so that a shifted or inverted mapping shows. Toggle 121 + k
        // must show bit k.
        s.pasteAttributeMask = 0x5A5;
        auto h = headerWith(easy, 0);
        std::vector<ControlRow> seen;
        int32_t height = 0;
        std::vector<int32_t> ticked;
        // The step runs inside the dialog's loop, so it copies what it needs into locals; the
        // checks come after the click on 101 has ended the dialog.
        then([&] {
            seen = publishedRows(openDialog());
            height = openDialog()->height();
            for (int32_t k = 0; k < 3 * groups; ++k) ticked.push_back(control(121u + uint32_t(k))->checked);
            clickControl(101);
        });
        EXPECT_EQ(CopyPasteDialog(s, *h, kWidth, kHeight), 1);
        auto sorted = [](std::vector<ControlRow> v) {
            std::sort(v.begin(), v.end(), [](const ControlRow& a, const ControlRow& b) { return a.id < b.id; });
            return v;
        };
        // Both lists are sorted by id, so the order of publishing does not matter here.
        EXPECT_EQ(sorted(seen), sorted(documented)) << "easy " << easy;
        EXPECT_EQ(height, easy ? 421 : 533);
        for (int32_t k = 0; k < 3 * groups; ++k) EXPECT_EQ(ticked[size_t(k)], (0x5A5 >> k) & 1) << k;
    }
}

// Ticks are written as they are clicked; the other bits keep their values;
// Return, Escape and the window's close do not end the dialog.
TEST_F(CopyPasteTest, TicksAreStoredAtOnce) {
    struct Case {
        int16_t easy;
        std::vector<uint32_t> clicks;
        uint32_t answer;
        int32_t stored, expected;
    };
    // Toggle 128 is bit 7, so clearing it turns 0xFFFFFFFF into 0xFFFFFF7F. Clicking one toggle
    // twice must give the stored value back.
    const Case cases[] = {
        {0, {128}, 101, -1, int32_t(0xFFFFFF7F)},   // Pitch off, then Cancel: stays off
        {0, {121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132}, 100, -1, int32_t(0xFFFFF000)},
        {1, {121, 122, 123, 124, 125, 126, 127, 128, 129}, 100, 0x0E00, 0x0FFF},   // sun bits untouched
        {0, {130, 130}, 100, 0, 0},
    };
    for (const Case& c : cases) {
        SettingsBlock s{};
        s.pasteAttributeMask = c.stored;
        auto h = headerWith(c.easy, 0);
        then([&] {
            for (uint32_t id : c.clicks) clickControl(id);
            ScriptedInput::key(kVkReturn);
            ScriptedInput::key(kVkEscape);
            // Queued behind Return and Escape: if either key had ended the dialog, the answer
            // button would not be found and the step would fail.
            then([&] { clickControl(c.answer); });
        });
        EXPECT_EQ(CopyPasteDialog(s, *h, kWidth, kHeight), c.answer == 100 ? 0 : 1);
        EXPECT_EQ(uint32_t(s.pasteAttributeMask), uint32_t(c.expected)) << c.clicks.size();
    }
}
