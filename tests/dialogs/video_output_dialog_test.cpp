// The video output settings with scripted input: published controls, the
// formats offered by project size, the options shown per format, the number
// rows' limits, and the working copy written back only on Ok.
#include "choice_input.h"
#include "dialog_window.h"
#include "published_controls.h"

#include "dialogs/settings_dialogs.h"
#include "files/movie_formats.h"
#include "files/settings.h"
#include "files/ui_text.h"
#include "project/project.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using VideoOutputTest = DialogWindowFixture;

// Bytes that get no value below keep 0x5A, so a comparison of whole blocks notices a write to a
// field that the dialog has no business with. The named fields hold values the dialog accepts as
// they are, so a test changes just the one it is about.
std::unique_ptr<SettingsBlock> freshSettings() {
    auto s = std::make_unique<SettingsBlock>();
    std::memset(s.get(), 0x5A, sizeof(SettingsBlock));
    s->videoOutputFormat = 6, s->imageSequenceType = 0, s->imageSequenceFullFrames = 1, s->jpegQuality = 85;
    s->deinterlaceOn = 1, s->deinterlaceThreshold = 50, s->deinterlacePower = 50, s->stereoMode = 0;
    s->eyeDistance = 60, s->wmvQuality = 3, s->quickTimeCodec = 0, s->quickTimeQuality = 3;
    s->mp4Codec = 0, s->mp4Quality = 3;
    return s;
}

// Everything but size and frame rate is zero; these three decide which formats the dialog offers.
std::unique_ptr<ProjectHeader> headerOf(int32_t width, int32_t height, double rate) {
    auto h = std::make_unique<ProjectHeader>();
    std::memset(h.get(), 0, sizeof(ProjectHeader));
    h->videoWidth = width, h->videoHeight = height, h->frameRate = rate;
    return h;
}

// Shown and disabled are separate states: a control can be visible and still take no input, as the
// JPEG row does for PNG pictures.
bool shownNow(uint32_t id) { return DialogWindowFixture::control(id)->visible != 0; }
bool disabledNow(uint32_t id) { return (DialogWindowFixture::control(id)->flags & kControlDisabled) != 0; }

}  // namespace

TEST_F(VideoOutputTest, PublishedControlsMatchTheTable) {
    constexpr uint32_t L = kControlLabel, C = kControlChoiceButton, T = kControlToggle, B = kControlPushButton;
    constexpr uint32_t K = kControlKnob, F = kControlTextField;
    // The last column is the visibility. The choice buttons 220, 221, 223 and 210 share one place,
    // as do 222, 224 and 211. With the stored format 6 (WMV) only 220 is shown there; the others
    // are published but hidden.
    std::vector<ControlRow> documented = {
        {1100, L, 20, 8, 262, 26, 0x400, 0},   {215, L, 20, 45, 394, 19, 0x400, 0},
        {1202, L, 20, 101, 394, 19, 0x400, 0}, {1106, L, 20, 213, 394, 19, 0x400, 0},
        {1303, L, 20, 325, 394, 19, 0x400, 0},
        {1203, L, 20, 67, 170, 23, 0x1000, 0}, {1101, L, 20, 235, 170, 23, 0x1000, 0},
        {1102, L, 20, 263, 170, 23, 0x1000, 0}, {1104, L, 20, 291, 170, 23, 0x1000, 0},
        {1300, L, 20, 347, 170, 23, 0x1000, 0}, {1301, L, 20, 375, 170, 23, 0x1000, 0},
        {1210, L, 20, 123, 170, 23, 0x1000, 0}, {1211, L, 20, 151, 170, 23, 0x1000, 0},
        {1212, L, 20, 179, 170, 23, 0x1000, 0},
        {203, C, 200, 65, 215, 24, 1, 1},      {220, C, 200, 121, 215, 24, 1, 1},
        {221, C, 200, 121, 215, 24, 1, 0},     {222, C, 200, 149, 215, 24, 1, 0},
        {223, C, 200, 121, 215, 24, 1, 0},     {224, C, 200, 149, 215, 24, 1, 0},
        {210, C, 200, 121, 215, 24, 1, 0},     {211, C, 200, 149, 215, 24, 1, 0},
        {300, C, 200, 345, 215, 24, 1, 1},     {102, T, 200, 233, 215, 24, 1, 1},
        {100, B, 230, 409, 93, 24, 1, 1},      {101, B, 324, 409, 93, 24, 1, 1},
    };
    // A number row is four controls on one height: minus at x 200, knob at 218, plus at 298 and
    // the text field at 324, six pixels lower than the rest. The JPEG quality row at y 177 starts
    // hidden, as it belongs to the single images.
    struct NumberRow { uint32_t minus, knob, plus, field; int32_t y; int32_t shown; };
    for (const NumberRow& r : {NumberRow{213, 212, 214, 216, 177, 0}, NumberRow{104, 103, 105, 109, 261, 1},
                               NumberRow{107, 106, 108, 110, 289, 1}, NumberRow{302, 301, 303, 304, 373, 1}}) {
        documented.push_back({r.minus, B, 200, r.y, 18, 24, 1, r.shown});
        documented.push_back({r.knob, K, 218, r.y, 80, 24, 0, r.shown});
        documented.push_back({r.plus, B, 298, r.y, 18, 24, 1, r.shown});
        documented.push_back({r.field, F, 324, r.y + 6, 90, 16, 0x11000, r.shown});
    }
    auto s = freshSettings();
    auto h = headerOf(1280, 720, 25.0);
    std::vector<ControlRow> seen;
    std::u16string eye, threshold;
    // Rows and texts are read while the dialog is open; the click on 101 (Cancel) then ends it
    // with result 1.
    then([&] {
        seen = publishedRows(openDialog());
        eye = fieldText(304), threshold = fieldText(109);
        clickControl(101);
    });
    EXPECT_EQ(VideoOutputDialog(*s, *h, kWidth, kHeight), 1);
    // Both sides are sorted by id, so the order in which the dialog publishes its controls does
    // not matter to the test.
    auto sorted = [](std::vector<ControlRow> v) {
        std::sort(v.begin(), v.end(), [](const ControlRow& a, const ControlRow& b) { return a.id < b.id; });
        return v;
    };
    EXPECT_EQ(sorted(seen), sorted(documented));
    EXPECT_EQ(eye, u"60mm");
    EXPECT_EQ(threshold, u"50%");
}

// The list offered by project size, the entry shown for the stored format,
// and what Ok stores.
TEST_F(VideoOutputTest, FormatsOfferedByProjectSize) {
    // stored is the format before the dialog opens, entries the length of the list, entryShown the
    // selected entry and storedOnOk the format after Ok without any edit.
    struct Case {
        int32_t width, height;
        double rate;
        int32_t stored, entries, entryShown, storedOnOk;
    };
    // The short list leaves out the first three formats, so entry and format differ by 3: stored 7
    // shows entry 4. A stored 1 is not on offer there and becomes entry 1, format 4, while 42 and
    // -3 become entry 3, format 6. The frame rate counts too: 720 by 576 at 24 frames gets the
    // short list.
    const Case cases[] = {
        {1280, 720, 25.0, 1, 6, 1, 4},   // DV format on a HD project: AVI (DirectShow)
        {720, 576, 25.0, 1, 9, 1, 1},    {720, 576, 24.0, 2, 6, 1, 4},  {720, 480, 29.97, 0, 9, 0, 0},
        {1280, 720, 25.0, 7, 6, 4, 7},   {1280, 720, 25.0, 42, 6, 3, 6},  // outside the list: the default
        {1280, 720, 25.0, -3, 6, 3, 6},
    };
    for (const Case& c : cases) {
        auto s = freshSettings();
        s->videoOutputFormat = c.stored;
        auto h = headerOf(c.width, c.height, c.rate);
        int32_t entries = -1, entry = -1;
        then([&] {
            entries = control(203)->groupSize;
            entry = control(203)->selectedIndex;
            clickControl(100);
        });
        EXPECT_EQ(VideoOutputDialog(*s, *h, kWidth, kHeight), 0);
        EXPECT_EQ(entries, c.entries) << c.width << " " << c.rate << " " << c.stored;
        EXPECT_EQ(entry, c.entryShown) << c.stored;
        // Ok stores the format of the entry on show, so a format that was not on offer is replaced
        // even if the user touched nothing.
        EXPECT_EQ(s->videoOutputFormat, c.storedOnOk) << c.stored;
    }
}

// The options area follows the chosen format; the JPEG row only for JPEG pictures.
TEST_F(VideoOutputTest, OptionsFollowTheFormat) {
    auto s = freshSettings();
    s->videoOutputFormat = 7, s->imageSequenceType = 2;   // MP4, pictures as PNG
    auto h = headerOf(1280, 720, 25.0);
    bool mp4Shown = false, noneAfterAvi = false, jpegOff = false, jpegOnAfterPick = false, imagesShown = false;
    // Each check sits in the step after a pick, since the controls change only when the dialog has
    // handled that pick. The results go into flags that are tested after the dialog has closed.
    then([&] {
        mp4Shown = shownNow(223) && shownNow(224) && !shownNow(220) && !shownNow(210);
        pickChoiceEntry(203, 1);   // AVI (DirectShow)
        then([&] {
            noneAfterAvi = !shownNow(223) && !shownNow(224) && !shownNow(220) && !shownNow(221) && !shownNow(210);
            pickChoiceEntry(203, 5);   // Single images
            then([&] {
                imagesShown = shownNow(210) && shownNow(211) && shownNow(212) && shownNow(216) && !shownNow(223);
                // The stored picture type is 2 (PNG), so the quality row appears with the single
                // images but is disabled until JPEG is picked.
                jpegOff = disabledNow(212) && disabledNow(213) && disabledNow(214) && disabledNow(216);
                pickChoiceEntry(210, 1);   // JPEG
                then([&] {
                    jpegOnAfterPick = !disabledNow(212) && !disabledNow(216);
                    clickControl(100);
                });
            });
        });
    });
    EXPECT_EQ(VideoOutputDialog(*s, *h, kWidth, kHeight), 0);
    EXPECT_TRUE(mp4Shown);
    EXPECT_TRUE(noneAfterAvi);
    EXPECT_TRUE(imagesShown);
    EXPECT_TRUE(jpegOff);
    EXPECT_TRUE(jpegOnAfterPick);
    // A 720p project gets the short list, so entry 5 is format 5 + 3 = 8. The picture type has no
    // such offset: entry 1 is type 1.
    EXPECT_EQ(s->videoOutputFormat, 8);
    EXPECT_EQ(s->imageSequenceType, 1);
}

// Every row of the movie formats shows in the format pop-up, in the rows'
// order (the DV-only rows for DV-sized projects only): its entry stores that
// row's format on Ok and shows the options the row names.
TEST_F(VideoOutputTest, EveryMovieFormatRowIsAnEntryOfThePopUp) {
    // Ties a kind of options to the controls that must be visible for it; everything else in
    // optionControls must then be hidden.
    struct Options {
        MovieOptions kind;
        std::vector<uint32_t> shown;
    };
    const Options options[] = {
        {MovieOptions::Nothing, {}},
        {MovieOptions::WmvQuality, {220}},
        {MovieOptions::QuickTimeCodec, {221, 222}},
        {MovieOptions::Mp4Codec, {223, 224}},
        {MovieOptions::ImageSequence, {210, 211, 212, 216}},
    };
    // The order matters: the visible ids are collected by walking this list and compared element
    // by element with the ascending lists above. The step buttons 213 and 214 are left out on both
    // sides.
    const std::vector<uint32_t> optionControls = {210, 211, 212, 216, 220, 221, 222, 223, 224};
    for (bool dv : {true, false}) {
        // A project that is not DV-sized skips the DV-only rows at the head of the table, so entry
        // 0 of its pop-up is row first and not row 0.
        const int32_t first = dv ? 0 : dvOnlyMovieFormats();
        const int32_t count = int32_t(VideoOutputFormat::Count);
        // The pop-up's names: one per offered row.
        const std::u16string names = uiText(UiTextId(dv ? 668 : 669));
        // The names stand in one string with bars between them, so there is one name more than
        // there are bars.
        EXPECT_EQ(int32_t(std::count(names.begin(), names.end(), u'|')) + 1, count - first) << "dv " << dv;
        for (int32_t row = first; row < count; ++row) {
            SCOPED_TRACE("row " + std::to_string(row) + (dv ? " (DV)" : ""));
            auto s = freshSettings();
            auto h = dv ? headerOf(720, 576, 25.0) : headerOf(1280, 720, 25.0);
            int32_t entries = -1;
            std::vector<uint32_t> shown;
            then([&] {
                entries = control(203)->groupSize;
                // Entries count from the first offered row: with three DV-only rows skipped, row 7
                // is picked as entry 4. What Ok stores is the row number, not the entry.
                pickChoiceEntry(203, row - first);
                then([&] {
                    for (uint32_t id : optionControls)
                        if (shownNow(id)) shown.push_back(id);
                    clickControl(100);
                });
            });
            EXPECT_EQ(VideoOutputDialog(*s, *h, kWidth, kHeight), 0);
            EXPECT_EQ(entries, count - first);
            EXPECT_EQ(s->videoOutputFormat, row);
            // The row itself names its kind of options, so a changed table row changes the
            // expectation along with the dialog.
            for (const Options& o : options) {
                if (o.kind != kMovieFormats[row].options) continue;
                EXPECT_EQ(shown, o.shown);
            }
        }
    }
}

// Typed numbers and steps stay within their rows' ranges.
TEST_F(VideoOutputTest, NumberRowsStayInRange) {
    struct Case {
        uint32_t field;
        const char16_t* typed;   // null: the click below only
        uint32_t click;          // 0: none
        int16_t threshold;
        int32_t eye;
        std::u16string text;
    };
    // The threshold runs from 1 to 100: 0 and an empty field become 1, and 250 becomes 100. The
    // eye distance runs from 0 to 1000, so there an empty field becomes 0 and 5000 becomes 1000.
    // The two cases without typing click a plus button once: 60 to 61 and 50 to 51.
    const Case cases[] = {
        {109, u"0", 0, 1, 60, u"1%"},          {109, u"250", 0, 100, 60, u"100%"},
        {109, u"", 0, 1, 60, u"1%"},           {304, u"5000", 0, 50, 1000, u"1000mm"},
        {304, u"", 0, 50, 0, u"0mm"},          {304, nullptr, 303, 50, 61, u"61mm"},
        {109, nullptr, 105, 51, 60, u"51%"},
    };
    for (const Case& c : cases) {
        auto s = freshSettings();
        s->stereoMode = 1;   // the eye distance row is off without stereo output
        auto h = headerOf(1280, 720, 25.0);
        std::u16string text;
        then([&] {
            if (c.typed) retypeField(c.field, c.typed);
            if (c.click) clickControl(c.click);
            // The field is read one step later, when the dialog has handled the input, and before
            // Ok closes the window. It must show the corrected number with its unit again.
            then([&] {
                text = fieldText(c.field);
                clickControl(100);
            });
        });
        EXPECT_EQ(VideoOutputDialog(*s, *h, kWidth, kHeight), 0);
        // Both values are checked in every case, so an edit in one row must not reach the other.
        EXPECT_EQ(s->deinterlaceThreshold, c.threshold) << c.field;
        EXPECT_EQ(s->eyeDistance, c.eye) << c.field;
        EXPECT_EQ(text, c.text) << c.field;
    }
}

// Cancel and quit write nothing, but for a QuickTime codec outside its list,
// repaired at once; Ok writes every changed field.
TEST_F(VideoOutputTest, OkWritesTheCopyCancelAndQuitNothing) {
    for (int32_t answer = 0; answer < 3; ++answer) {   // 0 Ok, 1 Cancel, 2 quit
        auto s = freshSettings();
        // 7 lies outside the codec list. The dialog sets it to 0 in the caller's settings at once,
        // so the 0 is expected after Cancel and quit as well.
        s->quickTimeCodec = 7;
        const SettingsBlock before = *s;
        auto h = headerOf(1280, 720, 25.0);
        then([&] {
            pickChoiceEntry(220, 5);   // WMV quality
            clickControl(102);         // deinterlace off
            // Stereo has to come on before the next click: the fresh settings have it off, and the
            // eye distance row does not react without it.
            pickChoiceEntry(300, 2);   // stereo full width
            clickControl(303);         // eye distance + 1
            then([&] {
                // Quit is set together with a click on Cancel, and the result is still -1 and not
                // 1: quit outranks the button.
                if (answer == 2) quitRequested = 1;
                clickControl(answer == 0 ? 100 : 101);
            });
        });
        EXPECT_EQ(VideoOutputDialog(*s, *h, kWidth, kHeight), answer == 0 ? 0 : answer == 1 ? 1 : -1);
        quitRequested = 0;
        // The expectation starts from the block as it was handed in, codec 7 included, and takes
        // over just the fields that the answer may change.
        SettingsBlock expected = before;
        expected.quickTimeCodec = 0;
        if (answer == 0) {
            expected.wmvQuality = 5, expected.deinterlaceOn = 0, expected.stereoMode = 2, expected.eyeDistance = 61;
        }
        // The comparison covers the whole block with its 0x5A filler, so writes to unrelated
        // settings fail too.
        EXPECT_EQ(std::memcmp(s.get(), &expected, sizeof(SettingsBlock)), 0) << "answer " << answer;
    }
}
