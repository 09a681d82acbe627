// The text input dialog with scripted typing: where editing starts, Tab's
// wrap, the 39-character limit, what Ok and Cancel hand back, buffers cut to
// their capacity.
#include "dialog_window.h"
#include "published_controls.h"

#include "dialogs/requesters.h"

#include <cstring>
#include <string>

namespace {

using TextInputTest = DialogWindowFixture;

// Five caller buffers of 48 units with a guard pattern behind each text.
struct Buffers {
    char16_t text[kTextInputFields][48];
    int32_t capacity[kTextInputFields] = {48, 48, 48, 48, 48};
    explicit Buffers(std::initializer_list<std::u16string> init) {
        // The pattern fills the whole array before the texts go in, so a stray write behind a
        // text's terminator shows up when a test compares the arrays with memcmp.
        for (auto& t : text)
            for (char16_t& u : t) u = 0xA5A5;
        int k = 0;
        for (const std::u16string& s : init) {
            // Size plus one takes the terminator along. A text may have 47 units at most and the
            // list five entries; nothing here checks either.
            std::memcpy(text[k], s.c_str(), (s.size() + 1) * sizeof(char16_t));
            ++k;
        }
    }
    // The pointer array is static and shared by every Buffers object: a second call redirects the
    // pointers handed out by the first.
    char16_t* const* pointers() {
        static char16_t* p[kTextInputFields];
        for (int k = 0; k < kTextInputFields; ++k) p[k] = text[k];
        return p;
    }
    std::u16string at(int k) const { return std::u16string(text[k]); }
};

}  // namespace

TEST_F(TextInputTest, PublishedControlsAndEditingStartsInLineOne) {
    constexpr uint32_t B = kControlPushButton, F = kControlTextField;
    const std::vector<ControlRow> documented = {
        {102, kControlLabel, 20, 8, 262, 26, 0x400, 0}, {100, B, 154, 194, 93, 24, 1, 1},
        {101, B, 248, 194, 93, 24, 1, 1},              {105, F, 23, 50, 319, 16, 0x400, 1},
        {106, F, 23, 78, 319, 16, 0x400, 1},           {107, F, 23, 106, 319, 16, 0x400, 1},
        {108, F, 23, 134, 319, 16, 0x400, 1},          {109, F, 23, 162, 319, 16, 0x400, 1},
    };
    Buffers b({u"", u"two", u"three", u"four", u"five"});
    std::vector<ControlRow> seen;
    int32_t x = 0, y = 0;
    // The steps are scripted before the dialog is opened, because the call below returns only once
    // one of them has closed it.
    then([&] {
        seen = publishedRows(openDialog());
        x = openDialog()->x(), y = openDialog()->y();
    });
    ScriptedInput::type(u"Hi");
    ScriptedInput::key(kVkReturn);
    then([&] { clickControl(100); });
    EXPECT_EQ(TextInputDialog(b.pointers(), b.capacity, kWidth, kHeight), 0);
    EXPECT_EQ(seen, documented);
    // The window is 360 by 233 and stands in the middle of the screen.
    EXPECT_EQ(x, (kWidth - 360) / 2);
    EXPECT_EQ(y, (kHeight - 233) / 2);
    const std::u16string expected[] = {u"Hi", u"two", u"three", u"four", u"five"};
    for (int k = 0; k < kTextInputFields; ++k) EXPECT_EQ(b.at(k), expected[k]) << k;
    EXPECT_EQ(window->focusRow, -1);
}

TEST_F(TextInputTest, TabFromTheFurtherTextWrapsToLineOne) {
    Buffers b({u"", u"", u"", u"", u""});
    // Four Tabs lead from line one to line five, which takes the "e"; the fifth Tab wraps, so the
    // "f" lands in line one.
    for (int k = 0; k < 4; ++k) ScriptedInput::key(kVkTab);
    ScriptedInput::type(u"e");
    ScriptedInput::key(kVkTab);
    ScriptedInput::type(u"f");
    ScriptedInput::key(kVkReturn);
    then([&] { clickControl(100); });
    EXPECT_EQ(TextInputDialog(b.pointers(), b.capacity, kWidth, kHeight), 0);
    EXPECT_EQ(b.at(0), u"f");
    EXPECT_EQ(b.at(4), u"e");
}

TEST_F(TextInputTest, AFieldTakesAtMost39Characters) {
    Buffers b({u"", u"", u"", u"", u""});
    // All 45 characters would fit the 48-unit buffer, so the cut to 39 is the field's own limit
    // and not the capacity's.
    ScriptedInput::type(std::u16string(45, u'x').c_str());
    ScriptedInput::key(kVkReturn);
    then([&] { clickControl(100); });
    EXPECT_EQ(TextInputDialog(b.pointers(), b.capacity, kWidth, kHeight), 0);
    EXPECT_EQ(b.at(0), std::u16string(39, u'x'));
}

TEST_F(TextInputTest, CancelAndQuitLeaveTheBuffersAsTheyWere) {
    for (int mode = 0; mode < 2; ++mode) {
        Buffers b({u"one", u"two", u"", u"", u"five"});
        const Buffers before = b;
        ScriptedInput::type(u"changed");
        ScriptedInput::key(kVkTab);
        ScriptedInput::type(u"more");
        ScriptedInput::key(kVkReturn);
        // Control 101 cancels and returns 1; the quit flag, set together with a timer event,
        // returns -1.
        if (mode == 0) then([&] { clickControl(101); });
        else then([&] { quitRequested = 1, ScriptedInput::timer(); });
        EXPECT_EQ(TextInputDialog(b.pointers(), b.capacity, kWidth, kHeight), mode == 0 ? 1 : -1);
        // Compares the full arrays, so the guard units behind the texts must be unchanged too.
        EXPECT_EQ(std::memcmp(b.text, before.text, sizeof b.text), 0) << mode;
        // The flag is global and would end the dialog of the next test.
        quitRequested = 0;
    }
}

TEST_F(TextInputTest, QuitSetBeforeOpeningEndsAfterTheFirstEvent) {
    Buffers b({u"one", u"", u"", u"", u""});
    const Buffers before = b;
    quitRequested = 1;
    ScriptedInput::timer();
    // An Ok click is scripted as well, but the quit flag decides the result: -1, and the buffers
    // stay as they were.
    then([&] { clickControl(100); });
    EXPECT_EQ(TextInputDialog(b.pointers(), b.capacity, kWidth, kHeight), -1);
    EXPECT_EQ(std::memcmp(b.text, before.text, sizeof b.text), 0);
    EXPECT_EQ(modalLevel, 0);
}

TEST_F(TextInputTest, TextsAreCutToTheCallersCapacity) {
    const std::u16string long47(47, u'L');
    Buffers b({u"", long47, u"short", long47, u""});
    b.capacity[1] = 40;   // a 47-unit text handed to a 40-unit buffer
    // Three units leave room for two characters and the terminator, so "short" comes back as "sh".
    b.capacity[2] = 3;
    then([&] { clickControl(100); });
    EXPECT_EQ(TextInputDialog(b.pointers(), b.capacity, kWidth, kHeight), 0);
    EXPECT_EQ(b.at(1), std::u16string(39, u'L'));
    // Units 0 to 39 belong to the 40-unit buffer: 39 characters and the terminator. From 40 on the
    // old text must still stand, with its own terminator at 47.
    for (int k = 40; k < 48; ++k) EXPECT_EQ(b.text[1][k], k == 47 ? 0 : u'L') << k;  // untouched behind the buffer
    EXPECT_EQ(b.at(2), u"sh");
    // The 39-character limit applies to typing: 47 characters that nobody edits pass through
    // whole.
    EXPECT_EQ(b.at(3), long47);   // unedited and fitting: whole
}
