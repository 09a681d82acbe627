// The mode selection with scripted clicks: its published controls, which
// picture buttons the stored defaults choose, what Ok writes and Cancel keeps.
#include "dialog_window.h"
#include "published_controls.h"

#include "dialogs/settings_dialogs.h"
#include "files/settings.h"
#include "project/project.h"

#include <cstring>
#include <memory>

namespace {

using ModeSelectionTest = DialogWindowFixture;

// Opens the mode selection with clicks queued beforehand and compares what it showed and stored
// with fixed expectations. A test hands a step to then() and calls ModeSelectionDialog; the step
// runs while the dialog is open, and a step nested in it runs later, once the clicks made before
// it have taken effect. A step has to end the dialog through Ok (100), Cancel (101) or a quit
// request, which return 1, 2 and -1. Records supplies the settings and the project header, filled
// with a byte pattern so that a stray write shows up in a byte comparison.
struct Records {
    std::unique_ptr<SettingsBlock> settings = std::make_unique<SettingsBlock>();
    std::unique_ptr<ProjectHeader> header = std::make_unique<ProjectHeader>();
    Records(int32_t easy, int32_t flat) {
        // The fill comes first because it would overwrite the two defaults set below. The header's
        // own easyAssist and flatMapMode keep the 0x3C pattern, so finding 0 or 1 there later
        // proves that the dialog wrote them.
        std::memset(settings.get(), 0x5A, sizeof(SettingsBlock));
        std::memset(header.get(), 0x3C, sizeof(ProjectHeader));
        settings->newProjectEasyAssist = easy;
        settings->newProjectFlatMap = flat;
    }
};
bool sameBytes(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// Red sits in the high byte, the same packing that pixel() returns: 25 is 0x19, 134 is 0x86, 252
// is 0xFC.
constexpr uint32_t kLitBlue = 0x1986FC;   // the lit frame's outer edge, R 25, G 134, B 252

}  // namespace

TEST_F(ModeSelectionTest, PublishedControlsMatchTheTable) {
    constexpr uint32_t R = kControlRadioButton, B = kControlPushButton;
    // The vectors are compared element by element, so the order in which the dialog publishes its
    // controls counts as well: label, Ok, Cancel, then the four pictures.
    const std::vector<ControlRow> documented = {
        {103, kControlLabel, 20, 8, 262, 26, 0x400, 0}, {100, B, 321, 640, 93, 24, 1, 1},
        {101, B, 415, 640, 93, 24, 1, 1},              {104, R, 23, 73, 116, 116, 1, 1},
        {105, R, 23, 205, 116, 116, 1, 1},             {106, R, 23, 369, 116, 116, 1, 1},
        {107, R, 23, 501, 116, 116, 1, 1},
    };
    Records r(1, 0);
    std::vector<ControlRow> seen;
    // One row per picture button, holding its index within its group and the group's size. 104 and
    // 105 form one pair, 106 and 107 another, so button 106 (k = 2) has index 0 in a group of 2.
    int32_t groups[4][2] = {};
    then([&] {
        seen = publishedRows(openDialog());
        // The comma operator joins both assignments into the single statement of the loop body.
        for (uint32_t id = 104; id <= 107; ++id) groups[id - 104][0] = control(id)->groupIndex,
                                                groups[id - 104][1] = control(id)->groupSize;
        // Controls can be read only while the dialog is open, so the cancelling click comes after
        // the copies are taken.
        clickControl(101);
    });
    EXPECT_EQ(ModeSelectionDialog(*r.settings, *r.header, kWidth, kHeight), 2);
    EXPECT_EQ(seen, documented);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(groups[k][0], k % 2) << k;
        EXPECT_EQ(groups[k][1], 2) << k;
    }
}

// Which buttons the defaults check, and what Ok after the listed clicks stores.
TEST_F(ModeSelectionTest, DefaultsChooseTheButtonsAndOkStoresTheChoices) {
    // easyChecked true means 104 is checked and 105 is not; globeChecked does the same for 106 and
    // 107. The globe is the opposite of the stored flat value: flat 0 checks 106, anything else
    // 107.
    struct Case {
        int32_t easy, flat;
        bool easyChecked, globeChecked;
        std::vector<uint32_t> clicks;
        int32_t storedEasy, storedFlat;
    };
    // With defaults 2 and 7 and no clicks, Ok still writes 0 and 1, so odd values are normalised.
    // With -1 and -3 the dialog opens on expert and flat map, and the clicks on 104 and 106 turn
    // that into 1 and 0.
    const Case cases[] = {
        {0, 1, false, false, {}, 0, 1},
        {1, 0, true, true, {}, 1, 0},
        {2, 7, false, false, {}, 0, 1},        // only 1 means easy assist; any nonzero a flat map
        {-1, -3, false, false, {104, 106}, 1, 0},
        {1, 0, true, true, {105, 107}, 0, 1},
        {1, 0, true, true, {105, 104, 107, 106}, 1, 0},
    };
    for (const Case& c : cases) {
        Records r(c.easy, c.flat);
        const auto settingsBefore = *r.settings;
        const auto headerBefore = *r.header;
        int32_t checked[4] = {};
        uint32_t cornerEasy = 0, cornerExpert = 0, cornerGlobe = 0, cornerFlat = 0;
        then([&] {
            // The check marks and corner pixels are read before the clicks, so they show what the
            // defaults chose.
            for (uint32_t id = 104; id <= 107; ++id) checked[id - 104] = control(id)->checked;
            // The top left pixel lies on the outermost ring of the picture, which is kLitBlue when
            // the button is lit.
            cornerEasy = pixel(control(104)->x, control(104)->y);
            cornerExpert = pixel(control(105)->x, control(105)->y);
            cornerGlobe = pixel(control(106)->x, control(106)->y);
            cornerFlat = pixel(control(107)->x, control(107)->y);
            // Ok waits for a step of its own, so the listed choices have been handled before it
            // stores them.
            for (uint32_t id : c.clicks) clickControl(id);
            then([&] { clickControl(100); });
        });
        EXPECT_EQ(ModeSelectionDialog(*r.settings, *r.header, kWidth, kHeight), 1);
        EXPECT_EQ(checked[0], c.easyChecked ? 1 : 0);
        EXPECT_EQ(checked[1], c.easyChecked ? 0 : 1);
        EXPECT_EQ(checked[2], c.globeChecked ? 1 : 0);
        EXPECT_EQ(checked[3], c.globeChecked ? 0 : 1);
        // The chosen picture shows lit, the other plain.
        EXPECT_EQ(cornerEasy == kLitBlue, c.easyChecked);
        EXPECT_EQ(cornerExpert == kLitBlue, !c.easyChecked);
        EXPECT_EQ(cornerGlobe == kLitBlue, c.globeChecked);
        EXPECT_EQ(cornerFlat == kLitBlue, !c.globeChecked);
        EXPECT_EQ(r.settings->newProjectEasyAssist, c.storedEasy);
        EXPECT_EQ(r.settings->newProjectFlatMap, c.storedFlat);
        EXPECT_EQ(r.header->easyAssist, c.storedEasy);
        EXPECT_EQ(r.header->flatMapMode, c.storedFlat);
        // Nothing else changes.
        auto settingsAfter = *r.settings;
        auto headerAfter = *r.header;
        // Putting the two fields of each record back to their old values leaves the copies
        // identical to the originals, unless the dialog touched another byte.
        settingsAfter.newProjectEasyAssist = settingsBefore.newProjectEasyAssist;
        settingsAfter.newProjectFlatMap = settingsBefore.newProjectFlatMap;
        headerAfter.easyAssist = headerBefore.easyAssist;
        headerAfter.flatMapMode = headerBefore.flatMapMode;
        EXPECT_TRUE(sameBytes(&settingsAfter, &settingsBefore, sizeof(SettingsBlock)));
        EXPECT_TRUE(sameBytes(&headerAfter, &headerBefore, sizeof(ProjectHeader)));
    }
}

// The records start on expert and flat map, and the clicks choose the opposite of both, so a store
// on either way out would change bytes.
TEST_F(ModeSelectionTest, CancelAndQuitStoreNothing) {
    for (int mode = 0; mode < 2; ++mode) {
        Records r(0, 1);
        const auto settingsBefore = *r.settings;
        const auto headerBefore = *r.header;
        then([&] {
            clickControl(104);
            clickControl(106);
            if (mode == 0) then([&] { clickControl(101); });
            else then([&] { quitRequested = 1, ScriptedInput::timer(); });
        });
        EXPECT_EQ(ModeSelectionDialog(*r.settings, *r.header, kWidth, kHeight), mode == 0 ? 2 : -1);
        EXPECT_TRUE(sameBytes(r.settings.get(), &settingsBefore, sizeof(SettingsBlock))) << mode;
        EXPECT_TRUE(sameBytes(r.header.get(), &headerBefore, sizeof(ProjectHeader))) << mode;
        // Both ways out must leave the modal nesting count where it started.
        EXPECT_EQ(modalLevel, 0);
        // The flag is global and would otherwise still be set when the next dialog test runs.
        quitRequested = 0;
    }
}

TEST(ModePictures, LitFormsAreFramedInBlueAroundThePlainPicture) {
    for (int32_t s = 0; s < kModePictureCount; ++s) {
        const uint8_t* plain = modePicture(ModePicture(s), false);
        const uint8_t* lit = modePicture(ModePicture(s), true);
        // The loops below read through both pointers, so a missing picture has to stop the test
        // here.
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(lit, nullptr);
        for (int32_t y = 0; y < kModePictureSize; ++y)
            for (int32_t x = 0; x < kModePictureSize; ++x) {
                // Distance to the nearest edge, counting rings from 0 at the rim. In a picture 116
                // pixels wide, x = 2 and y = 5 give min(2, 5, 113, 110) = 2.
                const int32_t d = std::min(std::min(x, y), std::min(kModePictureSize - 1 - x, kModePictureSize - 1 - y));
                // Pictures are rows of three bytes per pixel, red first, with no padding between
                // rows.
                const uint8_t* p = plain + (y * kModePictureSize + x) * 3;
                const uint8_t* q = lit + (y * kModePictureSize + x) * 3;
                if (d == 0) {
                    ASSERT_EQ(q[0], 25);
                    ASSERT_EQ(q[1], 134);
                    ASSERT_EQ(q[2], 252);
                } else if (d >= 3) {
                    ASSERT_TRUE(std::memcmp(p, q, 3) == 0) << s << " " << x << "," << y;
                } else {
                    // Rings 1 and 2 need only differ from the plain picture; their exact colours
                    // are left open.
                    ASSERT_FALSE(std::memcmp(p, q, 3) == 0) << s << " " << x << "," << y;
                }
            }
        // The four subjects differ.
        for (int32_t t = 0; t < s; ++t)
            EXPECT_NE(std::memcmp(plain, modePicture(ModePicture(t), false), kModePictureSize * kModePictureSize * 3), 0);
    }
}

// The picture buttons show the pictures compiled in, pixel for pixel: the
// chosen ones lit, the others plain.
TEST_F(ModeSelectionTest, ButtonsShowTheModePictures) {
    // Easy assist 1 and flat map 0 are the defaults that light 104 and 106, matching the lit
    // column below.
    Records r(1, 0);
    const struct {
        uint32_t id;
        ModePicture subject;
        bool lit;
    } buttons[] = {{104, kModeEasyAssist, true}, {105, kModeExpert, false}, {106, kModeGlobe, true}, {107, kModeFlatMap, false}};
    // Starting at -1 makes the test fail if the step never runs; a count of 0 can then only come
    // from a finished comparison.
    int32_t mismatches[4] = {-1, -1, -1, -1};
    then([&] {
        for (int32_t k = 0; k < 4; ++k) {
            const uint8_t* picture = modePicture(buttons[k].subject, buttons[k].lit);
            const int32_t x0 = control(buttons[k].id)->x, y0 = control(buttons[k].id)->y;
            mismatches[k] = 0;
            for (int32_t y = 0; y < kModePictureSize; ++y)
                for (int32_t x = 0; x < kModePictureSize; ++x) {
                    const uint8_t* p = picture + (y * kModePictureSize + x) * 3;
                    if (pixel(x0 + x, y0 + y) != (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2])) ++mismatches[k];
                }
        }
        clickControl(101);
    });
    EXPECT_EQ(ModeSelectionDialog(*r.settings, *r.header, kWidth, kHeight), 2);
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(mismatches[k], 0) << "button " << buttons[k].id;
}
