// The modal overlay stack, the progress box, the sorted name list, the error
// box and the file chooser, with scripted input on the virtual display.
#include "scripted_input.h"

#include "gui/file_dialog_layout.h"
#include "gui/gui.h"
#include "files/ui_text.h"
#include "platform/platform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
    static void typeName(const char16_t* name) {
        clickAt(kFileDialogName);
        S::type(name);
        S::key(kVkReturn);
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
