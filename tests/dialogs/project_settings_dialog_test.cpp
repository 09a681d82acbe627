// The project settings with scripted input: published controls, the template
// preselection and picks, the size limits, what Ok, Cancel and "Apply
// settings as default" write, and the retiming of an open project.
#include "choice_input.h"
#include "dialog_window.h"
#include "published_controls.h"

#include "dialogs/settings_dialogs.h"
#include "files/settings.h"
#include "platform/keys.h"
#include "project/header_fields.h"
#include "project/project.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

using ProjectSettingsTest = DialogWindowFixture;

// A settings block and a project header for one dialog run. Both are filled with a pattern, 0x5A
// and 0x3C, before the named fields are set, so that fields nobody should touch can be compared
// afterwards. The newProject fields keep the pattern too: a test that opens the dialog in mode 1
// has to set them itself.
struct Records {
    std::unique_ptr<SettingsBlock> settings = std::make_unique<SettingsBlock>();
    std::unique_ptr<ProjectHeader> header = std::make_unique<ProjectHeader>();
    Records(int32_t w, int32_t h, double rate, int32_t field, uint32_t aspect, float focal, int32_t outputFormat = 5) {
        std::memset(settings.get(), 0x5A, sizeof(SettingsBlock));
        std::memset(header.get(), 0x3C, sizeof(ProjectHeader));
        header->videoWidth = w, header->videoHeight = h, header->frameRate = rate;
        header->fieldOrder = field, header->pixelAspect = aspect;
        // The accessor returns a reference into the header, so this writes the record itself and
        // must come after the memset.
        cameraFocalLengthIndex(*header) = focal;
        settings->videoOutputFormat = outputFormat;
    }
};

// The entry a choice button currently shows. Valid only inside a step, while the dialog that holds
// the control is open.
int32_t choice(uint32_t id) { return DialogWindowFixture::control(id)->selectedIndex; }

}  // namespace

TEST(VideoTemplates, MatchRecognisesAllFiveValuesAndDvOutputOnlyTheDvTemplates) {
    struct Case {
        int32_t w, h;
        double rate;
        int32_t field;
        uint32_t aspect;
        int32_t outputFormat, expected;
    };
    // The same picture values can match or not depending on the output format: 1920 x 1080 at 25
    // with field order 2 gives template 8 for output format 5, but 31, no match, for 0 and 2. The
    // DV size 720 x 480 is still found with output format 0. Rates must agree closely: 23.976
    // matches, 23.975 does not.
    const Case cases[] = {
        {1920, 1080, 25, 2, 0, 5, 8},   {1920, 1080, 25, 2, 0, 0, 31},   {1920, 1080, 25, 2, 0, 2, 31},
        {720, 576, 25, 1, 2, 1, 1},     {720, 480, 29.97, 1, 4, 0, 3},   {1920, 1080, 23.976, 0, 0, 3, 10},
        {1920, 1080, 23.975, 0, 0, 3, 31}, {1920, 1080, 25, 1, 0, 5, 31}, {1280, 1024, 25, 0, 0, 9, 30},
        {4096, 2304, 60, 0, 0, 3, 26},  {1440, 1080, 30, 2, 5, 3, 5},    {640, 480, 25, 0, 1, 3, 31},
    };
    for (const Case& c : cases) {
        Records r(c.w, c.h, c.rate, c.field, c.aspect, 7, c.outputFormat);
        EXPECT_EQ(matchVideoTemplate(*r.header, *r.settings), c.expected) << c.w << "x" << c.h << " " << c.rate;
    }
    // Every template is found by its own values.
    for (int32_t k = 0; k < videoTemplateCount - 1; ++k) {
        // The template's rate is an index into the frame rate table, so it is turned into a rate
        // before matching. Two templates with the same five values would fail here, as only one
        // index can come back. The loop stops before the last entry.
        const VideoTemplate& t = videoTemplates[k];
        Records r(t.width, t.height, kProjectFrameRates[t.rateEntry], t.fieldOrder, uint32_t(t.pixelAspect), 7);
        EXPECT_EQ(matchVideoTemplate(*r.header, *r.settings), k);
    }
    // A rate that is not listed still gets an entry: 26 gives 5, the same as 25. Rates beyond the
    // ends take the end entries, so 1000 gives 13 like 120, and -5 gives 0 like 12.
    const std::pair<double, int32_t> rates[] = {{12, 0}, {120, 13}, {29.97, 6}, {26, 5}, {1000, 13}, {-5, 0}, {55, 10}};
    for (const auto& [rate, entry] : rates) EXPECT_EQ(frameRateEntry(rate), entry) << rate;
}

TEST_F(ProjectSettingsTest, PublishedControlsAndPreselection) {
    constexpr uint32_t B = kControlPushButton, C = kControlChoiceButton, L = kControlLabel, F = kControlTextField;
    const std::vector<ControlRow> documented = {
        {102, L, 20, 8, 262, 26, 0x400, 0},      {104, L, 20, 45, 416, 19, 0x400, 0},
        {1111, L, 20, 269, 416, 19, 0x400, 0},   {100, B, 252, 325, 93, 24, 1, 1},
        {101, B, 346, 325, 93, 24, 1, 1},        {103, C, 200, 65, 239, 24, 1, 1},
        {105, F, 208, 99, 231, 16, 0x10400, 1},  {106, F, 208, 127, 231, 16, 0x10400, 1},
        {107, C, 200, 149, 239, 24, 1, 1},       {1103, L, 20, 67, 170, 23, 0x1000, 0},
        {1105, L, 20, 95, 170, 23, 0x1000, 0},   {1106, L, 20, 123, 170, 23, 0x1000, 0},
        {1107, L, 20, 151, 170, 23, 0x1000, 0},  {1108, L, 20, 179, 170, 23, 0x1000, 0},
        {1109, L, 20, 207, 170, 23, 0x1000, 0},  {1110, L, 20, 235, 170, 23, 0x1000, 0},
        {108, C, 200, 177, 239, 24, 1, 1},       {109, C, 200, 205, 239, 24, 1, 1},
        {110, C, 200, 233, 239, 24, 1, 1},       {111, B, 16, 289, 423, 24, 1, 1},
    };
    struct Case {
        int32_t outputFormat;
        double rate;
        int32_t templateEntry, rateEntry;
    };
    // The template and the rate button are chosen separately. At 26 fps no template matches, so
    // the first shows 31, while the rate button still shows entry 5.
    const Case cases[] = {{5, 25, 8, 5}, {0, 25, 31, 5}, {5, 26, 31, 5}, {5, 58, 31, 10}};
    for (const Case& c : cases) {
        Records r(1920, 1080, c.rate, 2, 0, 9, c.outputFormat);
        const auto settingsBefore = *r.settings;
        const auto headerBefore = *r.header;
        std::vector<ControlRow> seen;
        int32_t values[5] = {};
        std::u16string w, h;
        then([&] {
            seen = publishedRows(openDialog());
            // Control 103 goes to index 0, and 107 to 110 go to 1 to 4.
            for (uint32_t id : {103u, 107u, 108u, 109u, 110u}) values[id == 103 ? 0 : id - 106] = choice(id);
            w = fieldText(105), h = fieldText(106);
            // The width and the rate are changed so that Cancel has something to discard; the byte
            // compares below prove that neither reached the records.
            retypeField(105, u"1000");
            pickChoiceEntry(107, 11);
            then([&] { clickControl(101); });
        });
        EXPECT_EQ(ProjectSettingsDialog(*r.header, *r.settings, 0, kWidth, kHeight), 1);
        // Compared without sorting, so the order in which the controls are published counts as
        // well.
        EXPECT_EQ(seen, documented);
        EXPECT_EQ(values[0], c.templateEntry) << c.rate;
        EXPECT_EQ(values[1], c.rateEntry) << c.rate;
        // Field order, pixel aspect and focal length are shown by their stored numbers: the header
        // was built with 2, 0 and 9.
        EXPECT_EQ(values[2], 2);
        EXPECT_EQ(values[3], 0);
        EXPECT_EQ(values[4], 9);
        EXPECT_EQ(w, u"1920");
        EXPECT_EQ(h, u"1080");
        EXPECT_EQ(std::memcmp(r.settings.get(), &settingsBefore, sizeof(SettingsBlock)), 0);
        EXPECT_EQ(std::memcmp(r.header.get(), &headerBefore, sizeof(ProjectHeader)), 0);
        EXPECT_EQ(modalLevel, 0);
    }
}

// Template picks and typed sizes, then Ok: the header's five values and focal length.
TEST_F(ProjectSettingsTest, TemplatesAndSizesGiveTheStoredFormat) {
    struct Case {
        const char* what;
        int32_t templateEntry;                       // -1: no pick
        const char16_t* width;                       // null: not typed
        const char16_t* height;
        int32_t w, h;
        double rate;
        int32_t field;
        uint32_t aspect;
        float focal;
        std::u16string shownWidth;
    };
    // The project: 1000 x 700 at 12.5 fps, lower field, PAL 16:9, 200 mm.
    const Case cases[] = {
        {"HDTV 1080/24p", 10, nullptr, nullptr, 1920, 1080, 23.976, 0, 0, 7, u"1920"},
        {"own format", 31, nullptr, nullptr, 1000, 700, 12.5, 1, 2, 7, u"1000"},
        {"PAL DV", 0, nullptr, nullptr, 720, 576, 25, 1, 1, 7, u"720"},
        {"width 100", -1, u"100", nullptr, 320, 700, 12.5, 1, 2, 9, u"320"},
        {"width 5000", -1, u"5000", nullptr, 4096, 700, 12.5, 1, 2, 9, u"4096"},
        {"height 100", -1, nullptr, u"100", 1000, 240, 12.5, 1, 2, 9, u"1000"},
        {"height 4000", -1, nullptr, u"4000", 1000, 3072, 12.5, 1, 2, 9, u"1000"},
        {"emptied width", -1, u"", nullptr, 320, 700, 12.5, 1, 2, 9, u"320"},
    };
    for (const Case& c : cases) {
        // Focal length 9 tells the two kinds of case apart. Any template pick, even "own format",
        // sets it to 7, while typing a size leaves it at 9. "Own format" otherwise brings back the
        // project's own 1000 x 700 at 12.5 fps.
        Records r(1000, 700, 12.5, 1, 2, 9);
        std::u16string shown;
        then([&] {
            if (c.templateEntry >= 0) pickChoiceEntry(103, c.templateEntry);
            if (c.width) retypeField(105, c.width);
            if (c.height) retypeField(106, c.height);
            then([&] {
                // The field is not read first here: Ok itself has to turn the empty text into the
                // minimum width of 320. The shown text stays unset, so its check is skipped below.
                if (c.width && !*c.width) return clickControl(100);   // Ok straight after the emptied field
                shown = fieldText(105);
                clickControl(100);
            });
        });
        EXPECT_EQ(ProjectSettingsDialog(*r.header, *r.settings, 0, kWidth, kHeight), 0) << c.what;
        EXPECT_EQ(r.header->videoWidth, c.w) << c.what;
        EXPECT_EQ(r.header->videoHeight, c.h) << c.what;
        // Compared exactly: a rate of 12.5 must come back unchanged when only a size was typed.
        EXPECT_EQ(r.header->frameRate, c.rate) << c.what;
        EXPECT_EQ(r.header->fieldOrder, c.field) << c.what;
        EXPECT_EQ(r.header->pixelAspect, c.aspect) << c.what;
        EXPECT_EQ(cameraFocalLengthIndex(*r.header), c.focal) << c.what;
        if (!(c.width && !*c.width)) {
            EXPECT_EQ(shown, c.shownWidth) << c.what;
        }
    }
}

TEST_F(ProjectSettingsTest, NewProjectStartsFromTheDefaultsAndApplyStoresThemAtOnce) {
    Records r(1000, 700, 12.5, 1, 2, 9);
    // In mode 1 the dialog starts from these values and not from the header's 1000 x 700. They
    // match template 6, which is what the preselection is checked against.
    r.settings->newProjectWidth = 1280, r.settings->newProjectHeight = 720;
    r.settings->newProjectFrameRate = 25, r.settings->newProjectFieldOrder = 0;
    r.settings->newProjectPixelAspect = 0, r.settings->newProjectFocalLength = 5;
    int32_t templateEntry = -1;
    then([&] {
        // Read before the pick below replaces the preselected entry.
        templateEntry = choice(103);
        pickChoiceEntry(103, 13);   // HDTV 1080/50p
        // Apply and Cancel are separate steps in this order, so the settings must already have
        // been written when the dialog is cancelled.
        then([&] { clickControl(111); then([&] { clickControl(101); }); });
    });
    EXPECT_EQ(ProjectSettingsDialog(*r.header, *r.settings, 1, kWidth, kHeight), 1);
    EXPECT_EQ(templateEntry, 6);   // HDTV 720/25p
    // Cancel keeps the defaults in the header, and the applied ones in the settings.
    EXPECT_EQ(r.header->videoWidth, 1280);
    EXPECT_EQ(r.header->frameRate, 25);
    EXPECT_EQ(cameraFocalLengthIndex(*r.header), 5);
    EXPECT_EQ(r.settings->newProjectWidth, 1920);
    EXPECT_EQ(r.settings->newProjectHeight, 1080);
    EXPECT_EQ(r.settings->newProjectFrameRate, 50);
    EXPECT_EQ(r.settings->newProjectFieldOrder, 0);
    EXPECT_EQ(r.settings->newProjectPixelAspect, 0);
    // The applied focal length is the 7 set by the template pick, no longer the default of 5.
    EXPECT_EQ(r.settings->newProjectFocalLength, 7);
}

TEST_F(ProjectSettingsTest, AChangedFrameRateRetimesTheOpenProjectOnly) {
    for (int32_t mode = 0; mode < 2; ++mode) {
        // The open project is the global header, separate from the record handed to the dialog. It
        // is set up again in each pass because the first one leaves the duration at 200.
        projectHeader.easyAssist = 0;
        projectHeader.stageCount[0] = 1;
        projectHeader.stageDuration[0][0] = 100;
        Records r(1920, 1080, 25, 0, 0, 7);
        // The defaults repeat the header's format, so both passes make the same change from 25 to
        // 50 fps and differ only in the mode.
        r.settings->newProjectWidth = 1920, r.settings->newProjectHeight = 1080;
        r.settings->newProjectFrameRate = 25, r.settings->newProjectFieldOrder = 0;
        r.settings->newProjectPixelAspect = 0, r.settings->newProjectFocalLength = 7;
        then([&] {
            pickChoiceEntry(107, 9);   // 50 fps
            then([&] { clickControl(100); });
        });
        EXPECT_EQ(ProjectSettingsDialog(*r.header, *r.settings, mode, kWidth, kHeight), 0);
        EXPECT_EQ(r.header->frameRate, 50);
        // 100 frames at 25 fps last 4 seconds, which takes 200 frames at 50 fps. In mode 1 the
        // settings belong to a new project, so the open one keeps its 100.
        EXPECT_EQ(projectHeader.stageDuration[0][0], mode == 0 ? 200 : 100) << mode;
    }
}

TEST_F(ProjectSettingsTest, TheQuitFlagDoesNotEndIt) {
    Records r(1920, 1080, 25, 0, 0, 7);
    then([&] {
        quitRequested = 1;
        // Gives the dialog's loop an event to handle while the flag is set. The Cancel click comes
        // in a later step and needs the dialog to be still open.
        ScriptedInput::timer();
        then([&] { clickControl(101); });
    });
    EXPECT_EQ(ProjectSettingsDialog(*r.header, *r.settings, 0, kWidth, kHeight), 1);
    // The flag is global and would otherwise stay set for later tests.
    quitRequested = 0;
}
