// The font chooser over a fixture list of installed fonts (DejaVu,
// Liberation, Wine's Tahoma), a colour bitmap font, a truncated file and a
// name that tries to leave the font folders: selection by keys and clicks,
// the preview, and the colours of the current waypoint's text style.
#include "current_text_style.h"
#include "dialog_window.h"
#include "published_controls.h"

#include "dialogs/requesters.h"
#include "maps/maps.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Ends the process when a dialog stops answering (a shrink loop that never ends).
struct Watchdog {
    // Atomic because the test's thread sets it while the watchdog's thread polls it.
    std::atomic<bool> done{false};
    std::thread thread;
    // Sleeps in slices of 100 ms, 600 of them for 60 seconds, so that a finished test waits about
    // one slice for the join and not the whole limit.
    explicit Watchdog(int seconds) {
        thread = std::thread([this, seconds] {
            for (int k = 0; k < seconds * 10 && !done; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!done) {
                std::fprintf(stderr, "font chooser stopped answering\n");
                // The stuck thread cannot be unwound from here, so the process ends at once with
                // status 3, without running destructors or exit handlers.
                std::_Exit(3);
            }
        });
    }
    // The flag has to be set before the join; otherwise the join would last until the limit and
    // the thread would end the process.
    ~Watchdog() {
        done = true;
        thread.join();
    }
};

struct Entry {
    const char16_t* file;
    const char16_t* display;
};
// In display-name order, as the font scan sorts them.
const Entry kFixture[] = {
    {u"DejaVuSans.ttf", u"DejaVu Sans Book"},
    {u"DejaVuSans-Bold.ttf", u"DejaVu Sans Bold"},
    {u"../dejavu/DejaVuSerif.ttf", u"DejaVu Serif Book"},   // a separator: refused
    {u"LiberationSans-Regular.ttf", u"Liberation Sans Regular"},
    {u"LiberationSerif-Regular.ttf", u"Liberation Serif Regular"},
    {u"NotoColorEmoji.ttf", u"Noto Color Emoji Regular"},
    {u"kst-truncated.ttf", u"Sans Truncated"},
    {u"tahoma.ttf", u"Tahoma Regular"},
};
constexpr int32_t kCount = int32_t(sizeof kFixture / sizeof kFixture[0]);
// Indices into kFixture; they must be changed together with the order of its rows.
constexpr int32_t kEmoji = 5, kTruncated = 6, kTahoma = 7, kRefused = 2;

struct FontChooserTest : DialogWindowFixture {
    // Sized once and not resized afterwards, because the nodes hold pointers to each other and
    // indexOf subtracts addresses within this array.
    std::vector<FontListNode> nodes = std::vector<FontListNode>(kCount);
    fs::path folder;

    void SetUp() override {
        DialogWindowFixture::SetUp();
        // A failed assertion or a skip in the base SetUp returns only from that function, so it
        // has to be checked here before going on without a window.
        if (HasFatalFailure() || IsSkipped()) return;
        // Builds the doubly linked list over the array: node k points to k + 1 and k - 1, with
        // null at both ends.
        for (int32_t k = 0; k < kCount; ++k) {
            std::memset(&nodes[k], 0, sizeof(FontListNode));
            copyText(nodes[k].fileName, kFixture[k].file);
            copyText(nodes[k].displayName, kFixture[k].display);
            nodes[k].next = k + 1 < kCount ? &nodes[k + 1] : nullptr;
            nodes[k].prev = k ? &nodes[k - 1] : nullptr;
        }
        // A font file cut short, in a folder of its own that fontconfig is told about.
        folder = fs::temp_directory_path() / ("kst_fonts_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        {
            std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
            std::vector<char> head(3000);
            in.read(head.data(), std::streamsize(head.size()));
            // Writes only as many bytes as were really read, at most 3000, so the copy holds no
            // padding after the cut.
            std::ofstream(folder / "kst-truncated.ttf", std::ios::binary).write(head.data(), in.gcount());
        }
        ASSERT_TRUE(addFontFolder(folder.c_str()));
        ASSERT_TRUE(addFontFolder("/usr/share/wine/fonts"));
        // The border starts switched off, which the colour mode tests rely on.
        installCurrentTextStyle({0xFF112233, 0x80445566, 0});
    }
    void TearDown() override {
        removeCurrentTextStyle();
        // The error code overload keeps a failed delete from throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(folder, ec);
        DialogWindowFixture::TearDown();
    }
    // Cuts a name that is too long at N - 1 units, so the result is always terminated.
    template <size_t N>
    static void copyText(char16_t (&to)[N], const char16_t* from) {
        size_t k = 0;
        for (; from[k] && k + 1 < N; ++k) to[k] = from[k];
        to[k] = 0;
    }
    // The scroll bar's position doubles as the index of the selected entry, which lets a step read
    // the selection while the dialog is open.
    int32_t position() const { return getScrollPosition(openDialog()->controls(), 200); }
    // Pixels of the preview box's inside that are not the inset fill.
    int32_t inkedPreviewPixels() const {
        // Compares the 348 x 72 pixels from (18, 283), relative to the dialog, with the skin's
        // fill colour. A preview with nothing drawn counts 0. Needs an open dialog.
        const DialogFrame* d = openDialog();
        const uint8_t* f = dialogSkin.insetFill;
        const uint32_t fill = uint32_t(f[0]) << 16 | uint32_t(f[1]) << 8 | f[2];
        int32_t n = 0;
        for (int32_t y = 283; y < 283 + 72; ++y)
            for (int32_t x = 18; x < 18 + 348; ++x) n += pixel(d->x() + x, d->y() + y) != fill;
        return n;
    }
    // Turns the returned node into its index by pointer distance, with -1 for null, so cases can
    // state results as plain numbers.
    int32_t indexOf(const FontListNode* node) const { return node ? int32_t(node - nodes.data()) : -1; }
};

}  // namespace

TEST_F(FontChooserTest, PublishedControlsAndPlacement) {
    for (int32_t withColour : {0, 1}) {
        // Colour mode adds 112 pixels, which moves the bottom buttons from y = 373 to 485.
        const int32_t H = withColour ? 526 : 414;
        constexpr uint32_t B = kControlPushButton;
        std::vector<ControlRow> documented = {
            {1000, kControlLabel, 20, 8, 262, 26, 0x400, 0},       {100, B, 183, H - 41, 93, 24, 1, 1},
            {101, B, 277, H - 41, 93, 24, 1, 1},                    {200, kControlScrollBar, 350, 68, 10, 182, 0, 1},
            {201, B, 342, 45, 28, 18, 1, 1},                        {202, B, 342, 255, 28, 18, 1, 1},
            {203, kControlImageArea, 18, 49, 328, 220, 0, 1},
        };
        if (withColour) {
            documented.push_back({102, B, 155, 393, 215, 24, 1, 1});
            documented.push_back({103, kControlToggle, 155, 421, 215, 24, 1, 1});
            documented.push_back({104, B, 155, 449, 215, 24, 1, 1});
            for (uint32_t k = 0; k < 3; ++k)
                documented.push_back({300 + k, kControlLabel, 0, 395 + 28 * int32_t(k), 150, 23, 0x1000, 0});
        }
        std::vector<ControlRow> seen;
        int32_t x = 0, y = 0, p = -1;
        bool borderColourDisabled = false;
        then([&] {
            const DialogFrame* d = openDialogOfKind("font");
            ASSERT_NE(d, nullptr);
            seen = publishedRows(d);
            x = d->x(), y = d->y(), p = position();
            if (withColour) borderColourDisabled = (control(104)->flags & kControlDisabled) != 0;
            ScriptedInput::key(kVkEscape);
        });
        // No entry has this file name, so the selection falls back to the first one. Escape gives
        // null even though an entry is selected.
        EXPECT_EQ(FontChooserDialog(nodes.data(), kCount, u"nothing.ttf", withColour, kWidth, kHeight), nullptr);
        EXPECT_EQ(seen, documented) << withColour;
        EXPECT_EQ(x, (kWidth - 388) / 2);
        EXPECT_EQ(y, (kHeight - H) / 2);
        EXPECT_EQ(p, 0);   // no match: entry 0
        // The installed style has its border off, so the border colour button starts disabled.
        // Without colour mode the variable keeps its initial false.
        EXPECT_EQ(borderColourDisabled, withColour == 1);
    }
    // Clamped into a small area instead of negative offsets.
    int32_t x = -1, y = -1;
    then([&] {
        x = openDialog()->x(), y = openDialog()->y();
        ScriptedInput::key(kVkEscape);
    });
    // Centring 388 pixels in 300 would give -44; the expected x is -88.
    FontChooserDialog(nodes.data(), kCount, u"", 0, 300, kHeight);
    EXPECT_EQ(x, 300 - 388);   // pulled left from 0 so that the right edge is the area's
    EXPECT_EQ(y, (kHeight - 414) / 2);
}

TEST_F(FontChooserTest, KeysButtonsAndClicksMoveTheSelection) {
    constexpr Act Key = Act::Key, Click = Act::Click, ClickRow = Act::ClickRow;
    struct Case {
        const char16_t* current;
        std::vector<Step> steps;
        int32_t result;   // -1: null
    };
    // The selected entry sits in row 5 of the area, so a click on row r moves by r - 5: row 2 from
    // entry 7 gives 4, and row 10 from entry 5 would give 10 and stops at 7. Buttons 201 and 202
    // step up and down like the arrow keys.
    const Case cases[] = {
        {u"LiberationSans-Regular.ttf", {{Key, kVkReturn}}, 3},
        {u"LiberationSans-Regular.ttf", {{Key, kVkHome}, {Key, kVkReturn}}, 0},
        {u"DejaVuSans.ttf", {{Key, kVkEnd}, {Key, kVkReturn}}, kCount - 1},
        {u"DejaVuSans.ttf", {{Key, kVkUp}, {Click, 201}, {Key, kVkHome}, {Click, 100}}, 0},
        {u"tahoma.ttf", {{Key, kVkDown}, {Click, 202}, {Click, 100}}, kCount - 1},
        {u"tahoma.ttf", {{Key, kVkUp}, {Key, kVkUp}, {Click, 201}, {Key, kVkDown}, {Key, kVkReturn}}, kCount - 3},
        {u"tahoma.ttf", {{ClickRow, 2}, {Key, kVkReturn}}, kCount - 4},   // three up
        {u"DejaVuSans-Bold.ttf", {{ClickRow, 0}, {Key, kVkReturn}}, 0},   // past the first: the first
        {u"NotoColorEmoji.ttf", {{ClickRow, 10}, {Key, kVkReturn}}, kCount - 1},
        {u"tahoma.ttf", {{Key, kVkEscape}}, -1},
        {u"tahoma.ttf", {{ClickRow, 2}, {Click, 101}}, -1},
        {u"tahoma.ttf", {{Key, 'A'}, {Key, kVkReturn}}, kCount - 1},
    };
    for (const Case& c : cases) {
        ScriptedInput::push(NativeEventKind::Close);   // the window's close request does nothing
        // The clicks are worked out from the published controls, so they can be queued only once
        // the dialog is open. Rows are 20 pixels high.
        then([&] { queueSteps(c.steps, 20); });
        EXPECT_EQ(indexOf(FontChooserDialog(nodes.data(), kCount, c.current, 0, kWidth, kHeight)), c.result)
            << std::string(c.current, c.current + 3) << " " << c.steps.size();
    }
}

TEST_F(FontChooserTest, PreviewInksReadableFontsAndSurvivesTheOthers) {
    // One limit of 60 seconds covers all eight dialogs of this test.
    Watchdog watchdog(60);
    struct Case {
        int32_t entry;
        bool inked;
    };
    const Case cases[] = {{0, true},  {1, true},      {3, true},  {4, true}, {kTahoma, true},
                          {kEmoji, false}, {kTruncated, false}, {kRefused, false}};
    for (const Case& c : cases) {
        int32_t inked = -1, afterDown = -1;
        then([&] {
            inked = inkedPreviewPixels();
            ScriptedInput::key(kVkDown);
            // Runs after Down has been handled. Up undoes the move only if there was one: Tahoma
            // is last and stays at 7, so an Up there would choose entry 6.
            then([&] {
                afterDown = position();
                if (afterDown > c.entry) ScriptedInput::key(kVkUp);
                ScriptedInput::key(kVkReturn);
            });
        });
        const FontListNode* chosen = FontChooserDialog(nodes.data(), kCount, kFixture[c.entry].file, 0, kWidth, kHeight);
        EXPECT_EQ(indexOf(chosen), c.entry);
        // An unreadable or refused font must leave the preview blank, yet its entry can still be
        // selected and returned.
        EXPECT_EQ(inked > 0, c.inked) << c.entry << ": " << inked;
        EXPECT_EQ(afterDown, std::min(c.entry + 1, kCount - 1));
    }
}

TEST_F(FontChooserTest, ColourModeWritesTheStyleOnlyOnOk) {
    // Taken after the fixture wrote its colours, so it is the state that both Escape and the
    // write-back below must reproduce.
    const std::vector<uint8_t> before = currentStyleBytes();
    for (bool ok : {false, true}) {
        bool disabledAfterOff = false, enabledAfterOn = false;
        // Each step queues its input and then the next step, so that every
        // step runs in the dialog its input reached.
        then([&] {
            clickControl(102);   // font colour: the requester opens nested
            then([&] {
                // These ids belong to the nested requester, which is the innermost open dialog
                // when this step runs. One click on plus takes red from 0x11 to 0x12.
                clickControl(120), clickControl(130);   // R plus, Ok
                then([&] {
                    clickControl(103);   // border on
                    then([&] {
                        enabledAfterOn = (control(104)->flags & kControlDisabled) == 0;
                        clickControl(104);   // border colour
                        then([&] {
                            clickControl(126), clickControl(126), clickControl(130);   // transparency + 2, Ok
                            then([&] {
                                clickControl(103);   // border off
                                then([&] {
                                    disabledAfterOff = (control(104)->flags & kControlDisabled) != 0;
                                    clickControl(103);   // and on again
                                    // The border ends switched on after on, off, on, so Return
                                    // must store 1 while Escape must leave the stored 0.
                                    then([&] { ScriptedInput::key(ok ? kVkReturn : kVkEscape); });
                                });
                            });
                        });
                    });
                });
            });
        });
        const FontListNode* chosen = FontChooserDialog(nodes.data(), kCount, u"tahoma.ttf", 1, kWidth, kHeight);
        EXPECT_EQ(indexOf(chosen), ok ? kTahoma : -1);
        EXPECT_TRUE(enabledAfterOn);
        EXPECT_TRUE(disabledAfterOff);
        TextStyleColours now{};
        ASSERT_TRUE(readCurrentTextStyleColours(&now));
        // Two clicks raise the top byte of the border colour from 0x80 to 0x82. Putting the three
        // original values back must then give the original bytes, which shows that no other field
        // changed.
        if (ok) {
            EXPECT_EQ(now.fontColour, 0xFF122233u);
            EXPECT_EQ(now.borderColour, 0x82445566u);
            EXPECT_EQ(now.borderOn, 1);
            // Nothing else of the 188 bytes moved.
            writeCurrentTextStyleColours({0xFF112233, 0x80445566, 0});
            EXPECT_EQ(currentStyleBytes(), before);
        } else {
            EXPECT_EQ(currentStyleBytes(), before);   // byte for byte, though colours were picked
        }
    }
}

TEST_F(FontChooserTest, TogglingTheBorderOffDisablesItsColourAtOnce) {
    // Replaces the fixture's colours so that the dialog opens with the border on and button 104
    // enabled.
    writeCurrentTextStyleColours({0xFF112233, 0x80445566, 1});
    bool enabledAtStart = false, disabledAfter = false;
    then([&] {
        enabledAtStart = (control(104)->flags & kControlDisabled) == 0;
        clickControl(103);
        // A separate step, so that the flag is read after the toggle's click has been handled but
        // before Escape closes the dialog.
        then([&] {
            disabledAfter = (control(104)->flags & kControlDisabled) != 0;
            ScriptedInput::key(kVkEscape);
        });
    });
    FontChooserDialog(nodes.data(), kCount, u"", 1, kWidth, kHeight);
    EXPECT_TRUE(enabledAtStart);
    EXPECT_TRUE(disabledAfter);
    TextStyleColours now{};
    ASSERT_TRUE(readCurrentTextStyleColours(&now));
    EXPECT_EQ(now.borderOn, 1);   // Escape: unchanged
}

TEST_F(FontChooserTest, EmptyListAndQuitGiveNull) {
    // Return on an empty list has no entry to choose, so the result is null.
    then([&] { ScriptedInput::key(kVkReturn); });
    EXPECT_EQ(FontChooserDialog(nullptr, 0, u"", 0, kWidth, kHeight), nullptr);
    // The timer message follows the quit flag, and Return is queued last: if the loop ignored the
    // flag, Return would choose Tahoma and the result would not be null.
    then([&] { quitRequested = 1, ScriptedInput::timer(), ScriptedInput::key(kVkReturn); });
    EXPECT_EQ(FontChooserDialog(nodes.data(), kCount, u"tahoma.ttf", 0, kWidth, kHeight), nullptr);
    // Every dialog, the one ended by quitting included, must have taken its modal level back.
    EXPECT_EQ(modalLevel, 0);
}
