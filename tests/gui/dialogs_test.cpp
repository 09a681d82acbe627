// The modal overlay stack, the progress box, the sorted name list, the error
// box and the file chooser, with scripted input on the virtual display; the
// file chooser's name field also with XTest input.
#include "scripted_input.h"

#include "gui/file_dialog_layout.h"
#include "gui/gui.h"
#include "files/ui_text.h"
#include "platform/platform.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using S = ScriptedInput;

// ---- Sorted name list ------------------------------------------------------------------

namespace {

struct SortCase {
    const char16_t* text;
    int32_t n, keepFirst;
    const char16_t* sorted;
    std::vector<int32_t> table;
};

}  // namespace

TEST(SortedNameList, SortsIgnoringCaseAndAccents) {
    const SortCase cases[] = {
        {u"Z\u00FCrich|Aachen|\u00D6sterreich|zebra", 4, 0, u"Aachen|\u00D6sterreich|zebra|Z\u00FCrich", {1, 2, 3, 0}},
        {u"b|a|a", 3, 0, u"a|a|b", {1, 2, 0}},
        {u"All|Zug|Bern", 3, 1, u"All|Bern|Zug", {0, 2, 1}},
        {u"Zz|Bern", 2, 1, u"Zz|Bern", {0, 1}},
        {u"Zz|Bern", 2, 0, u"Bern|Zz", {1, 0}},
        {u"Zz||Bern", 3, 1, u"|Zz|Bern", {1, 0, 2}},  // an empty item before a kept first item
        {u"Stra\u00DFe|Strasse|Strand", 3, 0, u"Strand|Stra\u00DFe|Strasse", {2, 0, 1}},
        {u"b-c|b d|ba", 3, 0, u"b-c|b d|ba", {0, 1, 2}},  // hyphen sorts as a space
        {u"keep", 0, 0, u"keep", {}},
    };
    for (const SortCase& c : cases) {
        copyText16(listTextBuffer, kListTextBufferUnits, c.text);
        int32_t* table = sortListText(c.n, c.keepFirst);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(std::u16string(listTextBuffer), std::u16string(c.sorted)) << c.n;
        EXPECT_EQ(std::vector<int32_t>(table, table + c.n), c.table);
        memFree(table);
        EXPECT_EQ(nameListValueAt(0), -1);
        EXPECT_EQ(nameListHead, nullptr);
    }
}

TEST(SortedNameList, LongItemsAreCutNotOverflowed) {
    std::u16string longItem(3000, u'\u00DF');  // each folds to two units: the key would need 6000
    copyText16(listTextBuffer, kListTextBufferUnits, longItem + u"|a");
    int32_t* table = sortListText(2, 0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(std::vector<int32_t>(table, table + 2), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(std::u16string(listTextBuffer), u"a|" + std::u16string(kNameListItemUnits, u'\u00DF'));
    memFree(table);
    char16_t key[8];
    nameSortKey(u"\u00C4BCDEFGHIJ", key, 8);
    EXPECT_EQ(std::u16string(key), u"abcdefg");
}

// ---- Modal overlay ------------------------------------------------------------------------

namespace {

std::vector<bool> previewShown;
void recordPreview(bool shown) { previewShown.push_back(shown); }

struct OverlayTest : ScriptedWindowFixture {
    void SetUp() override {
        ScriptedWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        mainWindowRecord.mainWindow = window;
        window->outerWidth = window->width + frameExtraWidth;
        window->outerHeight = window->height + frameExtraHeight;
        modalOverlayHooks = ModalOverlayHooks{nullptr, nullptr, nullptr, recordPreview};
        previewShown.clear();
    }
    void TearDown() override {
        while (modalLevel > 0) popModalOverlay(1);
        mainWindowRecord.mainWindow = nullptr;
        modalOverlayHooks = ModalOverlayHooks{};
        ScriptedWindowFixture::TearDown();
    }
};

}  // namespace

TEST_F(OverlayTest, NestedDialogGetsItsParentsScreenBack) {
    fillWindowRect(window, 0, 0, 1024, 720, 200, 100, 50);
    ASSERT_EQ(pushModalOverlay(), 0);
    EXPECT_EQ(modalLevel, 1);
    const uint32_t dimmed = pixel(5, 5);
    EXPECT_NE(dimmed, 0x00C86432u);
    EXPECT_EQ(window->background[5 * 1024 + 5] & 0xFFFFFF, dimmed);  // the dimmed screen is the background
    fillWindowRect(window, 100, 100, 50, 50, 10, 220, 10);  // the outer dialog's box, drawn
    copyRectToBackground(window, 100, 100, 50, 50);          // into the background too, as dialogs do
    const uint32_t outer = pixel(120, 120);
    ASSERT_EQ(pushModalOverlay(), 0);
    EXPECT_NE(savedScreens[1], nullptr);
    fillWindowRect(window, 110, 110, 50, 50, 250, 250, 250);  // the inner dialog
    popModalOverlay(0);
    EXPECT_EQ(modalLevel, 1);
    EXPECT_EQ(pixel(120, 120), outer);
    EXPECT_EQ(pixel(5, 5), dimmed);
    EXPECT_EQ(savedScreens[1], nullptr);
    popModalOverlay(1);  // keep: the level falls, the screen stays
    EXPECT_EQ(modalLevel, 0);
    EXPECT_EQ(pixel(120, 120), outer);
    popModalOverlay(0);  // a pop without a push does nothing
    EXPECT_EQ(modalLevel, 0);
}

TEST_F(OverlayTest, StackRefusesAnEleventhLevel) {
    dimBehindDialogs = 0;
    for (int k = 0; k < kModalOverlaySlots; ++k) ASSERT_EQ(pushModalOverlay(), 0) << k;
    EXPECT_EQ(pushModalOverlay(), -1);
    EXPECT_EQ(modalLevel, kModalOverlaySlots);
    popModalOverlay(0);  // the refused push's pop
    EXPECT_EQ(modalLevel, kModalOverlaySlots);
    for (int k = 0; k < kModalOverlaySlots; ++k) popModalOverlay(0);
    EXPECT_EQ(modalLevel, 0);
    for (uint32_t* s : savedScreens) EXPECT_EQ(s, nullptr);
    dimBehindDialogs = 1;
}

TEST_F(OverlayTest, PreviewShownOnlyWhenEveryHideIsMatched) {
    hidePreviewWindow();
    hidePreviewWindow();
    showPreviewWindow();
    showPreviewWindow();
    EXPECT_EQ(previewShown, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(previewHideCount, 0);
}

// ---- Progress requester ---------------------------------------------------------------

namespace {
double fakeSeconds = 0.0;
double fakeClock() { return fakeSeconds; }
}  // namespace

TEST_F(OverlayTest, ProgressBoxDrawsAtMostEveryTenthOfASecondAndSeesCancel) {
    progressClockSeconds = fakeClock;
    fakeSeconds = 100.0;
    ASSERT_EQ(openProgressRequester(u"Export", kProgressCancelButton, 1024, 720), 0);
    EXPECT_EQ(modalLevel, 1);
    EXPECT_EQ(dialogOpen, 1);
    const int32_t x = (1024 - 480) / 2, y = (720 - 155) / 2;
    EXPECT_EQ(updateProgressRequester(12.345f), 0);  // within 0.1 s of opening: nothing drawn
    EXPECT_EQ(std::u16string(progressPercentText()), u"");
    fakeSeconds = 100.15;
    S::key(kVkSpace);  // taken by the draining
    EXPECT_EQ(updateProgressRequester(12.345f), 0);
    EXPECT_EQ(std::u16string(progressPercentText()), u"12.3%");
    EXPECT_TRUE(S::queue().empty());
    S::click(x + 369 + 10, y + 117 + 10);  // Cancel, seen only by the next update that draws
    fakeSeconds = 100.2;
    EXPECT_EQ(updateProgressRequester(50.0f), 0);
    EXPECT_EQ(std::u16string(progressPercentText()), u"12.3%");
    fakeSeconds = 100.3;
    EXPECT_EQ(updateProgressRequester(5.0f), 1);
    EXPECT_EQ(std::u16string(progressPercentText()), u"5.0%");
    closeProgressRequester(1);
    EXPECT_EQ(modalLevel, 0);
    EXPECT_EQ(dialogOpen, 0);
    EXPECT_EQ(previewHideCount, 0);
    progressClockSeconds = nullptr;
}

// ---- Error box and file chooser ------------------------------------------------------------

namespace {

struct DialogTest : ::testing::Test {
    fs::path folder;
    char16_t path[kFileNameUnits] = {};
    const char16_t* filter = u"Projects\0*.prj\0All files\0*.*\0";
    void SetUp() override {
        KST_REQUIRE_DISPLAY();
        folder = fs::temp_directory_path() / ("kst_dialog_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "sub");
        for (const char* n : {"a.prj", "c.PRJ", "b.txt"}) std::ofstream(folder / n) << "x";
        setPath(folder / "old.prj");
        S::queue().clear();
        setGuiMessageSource(&S::next);
    }
    void TearDown() override {
        setGuiMessageSource(nullptr);
        S::queue().clear();
        S::onProbe() = nullptr;
        fs::remove_all(folder);
    }
    void setPath(const fs::path& p) { copyText16(path, kFileNameUnits, programPath(p)); }
    std::u16string folder16() const { return programPath(folder); }
    static void clickAt(const FileDialogRect& r, int32_t row = 0) {
        S::click(r.x + 8, r.y + row * kFileDialogRowHeight + 4);
    }
    // The name typed into the field after a click on it; the key ends the edit.
    static void typeName(const char16_t* name, int32_t key = kVkReturn) {
        clickAt(kFileDialogName);
        S::type(name);
        S::key(key);
    }
};

}  // namespace

TEST_F(DialogTest, ErrorBoxWritesItsLinesAndEndsOnReturn) {
    S::key(kVkReturn);
    testing::internal::CaptureStderr();
    EXPECT_EQ(errorBox(nullptr, u"First", u"Second", u"", u""), kErrorBoxOk);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Request:\nFirst\nSecond\n\n\n");
    EXPECT_EQ(S::queue().size(), 1u);  // only the key's release is left
}

TEST_F(DialogTest, OpenByTypingAName) {
    typeName(u"a.prj");
    clickAt(kFileDialogOk);
    EXPECT_NE(pickFile(nullptr, path, filter, kPickFileOpen, nullptr), 0);
    EXPECT_EQ(std::u16string(path), folder16() + u"/a.prj");
}

TEST_F(DialogTest, OpenByClickingTheFilteredList) {
    clickAt(kFileDialogFiles, 1);  // a.prj, c.PRJ: b.txt is filtered out
    clickAt(kFileDialogOk);
    EXPECT_NE(pickFile(nullptr, path, filter, kPickFileOpen, nullptr), 0);
    EXPECT_EQ(std::u16string(path), folder16() + u"/c.PRJ");
}

TEST_F(DialogTest, CancelLeavesTheInitialFolder) {
    clickAt(kFileDialogFiles, 0);
    clickAt(kFileDialogCancel);
    EXPECT_EQ(pickFile(nullptr, path, filter, kPickFileOpen, nullptr), 0);
    EXPECT_EQ(std::u16string(path), folder16() + u"/");
}

TEST_F(DialogTest, OpenRefusesAMissingFile) {
    uint32_t stillOpen = 0;
    typeName(u"missing.prj");
    clickAt(kFileDialogOk);  // refused: the dialog stays
    S::probe();
    S::key(kVkEscape);
    S::onProbe() = [&] {
        for (GuiWindow* w : windowTable)
            if (w && w->className == uiText(kUiTextLoad)) stillOpen = 1;
    };
    EXPECT_EQ(pickFile(nullptr, path, filter, kPickFileOpen, nullptr), 0);
    EXPECT_EQ(stillOpen, 1u);  // still open after Ok
    EXPECT_EQ(std::u16string(path), folder16() + u"/");
}

TEST_F(DialogTest, SaveAsksBeforeOverwritingAndReturnsTheFilter) {
    int32_t filterIndex = 2;
    typeName(u"a.prj");
    clickAt(kFileDialogOk);
    S::key(kVkEscape);  // the question: No, back in the dialog
    clickAt(kFileDialogOk);
    S::key(kVkReturn);  // the question: Yes
    EXPECT_NE(pickFile(nullptr, path, filter, kPickFileSave, &filterIndex), 0);
    EXPECT_EQ(std::u16string(path), folder16() + u"/a.prj");
    EXPECT_EQ(filterIndex, 2);
    filterIndex = 1;
    S::key(kVkEscape);
    EXPECT_EQ(pickFile(nullptr, path, filter, kPickFileSave, &filterIndex), 0);
    EXPECT_EQ(filterIndex, 1);  // also when cancelled
}

TEST_F(DialogTest, OpenManyAndChooseFolder) {
    clickAt(kFileDialogFiles, 0);
    S::push(NativeEventKind::KeyDown, 0, 0, -1, kVkControl);
    clickAt(kFileDialogFiles, 1);
    S::push(NativeEventKind::KeyUp, 0, 0, -1, kVkControl);
    clickAt(kFileDialogOk);
    EXPECT_EQ(pickFile(nullptr, path, filter, kPickFileOpenMany, nullptr), 2);
    const std::u16string want = folder16() + u'\0' + u"a.prj" + u'\0' + u"c.PRJ" + u'\0' + u'\0';
    EXPECT_EQ(std::u16string(path, want.size()), want);

    setPath(folder / "x");
    clickAt(kFileDialogFolders, 1);  // "..", "sub"
    clickAt(kFileDialogOk);
    EXPECT_EQ(pickFile(nullptr, path, nullptr, kPickFileFolder, nullptr), 1);
    EXPECT_EQ(std::u16string(path), folder16() + u"/sub");
    EXPECT_EQ(pickFile(nullptr, path, nullptr, 7, nullptr), 0);
}

// How the name field's edit ends: Return is the chooser's Ok and Escape its
// Cancel, as they are before the field is clicked. A Return that only ended
// the edit would leave the chooser waiting until the script runs out (0); an
// Escape that only restored the name would let the Ok click after it choose.
TEST_F(DialogTest, ReturnAndEscapeInTheNameFieldAreOkAndCancel) {
    struct Case {
        const char* what;
        int32_t type;
        bool pickListedFirst;   // a.prj clicked in the list before the field
        const char16_t* typed;
        int32_t key;
        const char16_t* typedNext;   // typed after the first Return, or null
        const char16_t* chosen;      // the chosen path under the folder, null: cancelled
        size_t leftInQueue;          // messages the chooser did not read
    };
    const Case kCases[] = {
        {"open, Return", kPickFileOpen, false, u"c.PRJ", kVkReturn, nullptr, u"/c.PRJ", 1},
        {"save a new name, Return", kPickFileSave, false, u"new.prj", kVkReturn, nullptr, u"/new.prj", 1},
        {"a folder's name and Return open it", kPickFileSave, false, u"sub", kVkReturn, u"inner.prj", u"/sub/inner.prj", 1},
        {"Escape after a listed file", kPickFileOpen, true, u"x", kVkEscape, nullptr, nullptr, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        setPath(folder / "old.prj");
        S::queue().clear();
        if (c.pickListedFirst) clickAt(kFileDialogFiles, 0);
        typeName(c.typed, c.key);
        if (c.typedNext) typeName(c.typedNext);
        if (c.key == kVkEscape) clickAt(kFileDialogOk);
        const int32_t result = pickFile(nullptr, path, filter, c.type, nullptr);
        EXPECT_EQ(result != 0, c.chosen != nullptr);
        if (c.chosen) {
            EXPECT_EQ(std::u16string(path), folder16() + c.chosen);
        }
        EXPECT_EQ(S::queue().size(), c.leftInQueue);
    }
}

namespace {

// The viewable top-level windows of the display with the title.
std::vector<Window> viewableWindowsTitled(const TestDisplay& td, const std::string& title) {
    std::vector<Window> found;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(td.d, DefaultRootWindow(td.d), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i) {
        char* name = nullptr;
        if (XFetchName(td.d, children[i], &name) && name) {
            if (title == name && td.viewable(children[i])) found.push_back(children[i]);
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// A click on the chooser's name field and, once the chooser has the keyboard, the keys
// typed; false when it never got the keyboard.
bool typeIntoNameField(const TestDisplay& td, Window chooser, std::initializer_list<KeySym> keys) {
    const FileDialogRect& n = kFileDialogName;
    td.moveTo(chooser, n.x + n.w / 2, n.y + n.h / 2);
    td.button(1, true);
    td.button(1, false);
    const auto focused = [&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(td.d, &focus, &revert);
        return focus == chooser;
    };
    if (!pumpUntil([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }, focused, 60000)) return false;
    for (KeySym k : keys) td.tap(k);
    return true;
}

}  // namespace

// The real chooser on the display, driven as a user drives it (XTest): a name
// typed into the field after a click on it, then Return, saves under that name.
TEST(FileChooser, ANameTypedIntoItsFieldIsChosenOnReturn) {
    KST_REQUIRE_DISPLAY();
    const fs::path folder = fs::temp_directory_path() / ("kst_chooser_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    char16_t path[kFileNameUnits] = {};
    copyText16(path, kFileNameUnits, programPath(folder / "old.prj"));
    const std::string title = utf16ToUtf8(uiText(kUiTextSave));
    std::atomic<bool> typed{false};
    std::thread user([&] {
        TestDisplay td;
        std::vector<Window> shown;
        if (!pumpUntil([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); },
                       [&] { return !(shown = viewableWindowsTitled(td, title)).empty(); }, 60000))
            return;
        const Window w = shown[0];
        if (!typeIntoNameField(td, w, {XK_t, XK_y, XK_p, XK_e, XK_d, XK_period, XK_p, XK_r, XK_j, XK_Return})) return;
        typed = true;
        // A chooser still open after Return is left with Escape (twice: the first may
        // only end the field's edit), so that the test fails instead of waiting for ever.
        if (!pumpUntil([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); },
                       [&] { return !td.viewable(w); }, 30000)) {
            td.tap(XK_Escape);
            td.tap(XK_Escape);
        }
    });
    const int32_t result = pickFile(nullptr, path, u"Projects\0*.prj\0", kPickFileSave, nullptr);
    user.join();
    EXPECT_TRUE(typed) << "the chooser did not show or did not get the keyboard";
    EXPECT_NE(result, 0);
    EXPECT_EQ(utf16ToUtf8(path), (folder / "typed.prj").string());
    fs::remove_all(folder);
}

// A Return held down past the keyboard's repeat delay on a name that exists leaves the
// question whether to overwrite it to the user: the key's repeats reach the question's box
// as it takes the keyboard, and only a new press answers it (a repeat taken as a press
// answered Yes unseen). The display repeats the held key every 50 ms; the box is answered
// No with Escape once it has been sent three repeats, and the chooser cancelled.
TEST(FileChooser, HeldReturnLeavesTheOverwriteQuestionToTheUser) {
    KST_REQUIRE_DISPLAY();
    const fs::path folder = fs::temp_directory_path() / ("kst_chooser_held_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "kept.prj") << "x";
    char16_t path[kFileNameUnits] = {};
    copyText16(path, kFileNameUnits, programPath(folder / "old.prj"));
    const std::string title = utf16ToUtf8(uiText(kUiTextSave));   // the chooser's and the question's
    std::atomic<bool> asked{false}, stayed{false};
    std::atomic<int> repeatsToTheBox{0};
    std::thread user([&] {
        TestDisplay td;
        KeyRepeatRate rate(td.d);
        const auto nap = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
        std::vector<Window> shown;
        if (!pumpUntil(nap, [&] { return (shown = viewableWindowsTitled(td, title)).size() == 1; }, 60000)) return;
        const Window chooser = shown[0];
        if (!typeIntoNameField(td, chooser, {XK_k, XK_e, XK_p, XK_t, XK_period, XK_p, XK_r, XK_j})) return;
        rate.set(50, 50);
        td.key(XK_Return, true);
        Window box = 0;
        const auto boxShown = [&] {
            for (Window w : viewableWindowsTitled(td, title))
                if (w != chooser) box = w;
            return box != 0;
        };
        const KeyCode returnKey = XKeysymToKeycode(td.d, XK_Return);
        int presses = 0;
        bool answered = false;
        if (pumpUntil(nap, boxShown, 30000)) {
            asked = true;
            XSelectInput(td.d, box, KeyPressMask);
            XSync(td.d, False);
            pumpUntil(nap, [&] {
                XEvent ev;
                while (XCheckTypedWindowEvent(td.d, box, KeyPress, &ev)) presses += ev.xkey.keycode == returnKey;
                answered = !td.viewable(box);
                return presses >= 3 || answered;
            }, 30000);
            repeatsToTheBox = presses;
            stayed = !answered && td.viewable(box);
        }
        td.key(XK_Return, false);
        rate.restore();
        // No to the question, then Cancel in the chooser, each again until its window goes.
        for (Window w : {box, chooser}) {
            if (!w) continue;
            pumpUntil([&] {
                td.tap(XK_Escape);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }, [&] { return !td.viewable(w); }, 30000);
        }
    });
    const int32_t result = pickFile(nullptr, path, u"Projects\0*.prj\0", kPickFileSave, nullptr);
    user.join();
    EXPECT_TRUE(asked) << "no question whether to overwrite the file";
    EXPECT_TRUE(stayed) << "the held Return answered the question (" << repeatsToTheBox << " repeats sent to it)";
    EXPECT_EQ(result, 0) << "the file was chosen to be overwritten: " << utf16ToUtf8(path);
    fs::remove_all(folder);
}
