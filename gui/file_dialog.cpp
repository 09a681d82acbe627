// The file chooser, drawn by the toolkit in a window of its own: the current
// folder, its subfolders, its files filtered by the chosen description/pattern
// pair, a name field, the filter switch and Ok/Cancel. Open wants an existing
// file, save asks before it overwrites, open-many collects several files,
// folder browse returns the folder shown.
//
// Sections
//   1. Filters and patterns
//   2. The dialog: folder contents, drawing
//   3. Choosing: clicks, names, the result
//   4. pickFile
#include "gui/gui.h"

#include "files/ui_text.h"
#include "gui/file_dialog_layout.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "gui/shown_box.h"
#include "platform/ascii_case.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/x11/window_system.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

// ---- 1. Filters and patterns -------------------------------------------------------------

namespace {

constexpr size_t kFilterUnitsLimit = 8192;  // a filter list longer than this is not read further

// One entry of the filter switch: `description` is only shown, `patterns` is the ';'-separated
// list that fileNameMatches tests each file name against.
struct FilterPair {
    std::u16string description, patterns;
};

// Reads a run of terminated strings, taken two at a time as description and patterns, up to the
// first empty string. "Images\0*.png;*.jpg\0\0" gives one pair. A description without patterns
// after it is dropped, and a null filter gives no pairs, which readFolder takes as "show every
// file".
std::vector<FilterPair> parseFilter(const char16_t* filter) {
    std::vector<FilterPair> pairs;
    if (!filter) return pairs;
    size_t k = 0;
    auto next = [&](std::u16string* out) {
        size_t start = k;
        while (k < kFilterUnitsLimit && filter[k]) ++k;
        *out = std::u16string(filter + start, k - start);
        // Steps over the terminator only below the limit. Once k reaches the limit the next string
        // comes out empty, which ends the loop without another read of `filter`.
        if (k < kFilterUnitsLimit) ++k;
        return !out->empty();
    };
    FilterPair p;
    while (k < kFilterUnitsLimit && next(&p.description) && next(&p.patterns)) pairs.push_back(p);
    return pairs;
}

// Matches the pattern p..pEnd against the whole terminated name s, ASCII case ignored. '?' takes
// exactly one unit, '*' any run including an empty one. "*.png" against "A.PNG": the star tries
// "A.PNG", where '.' fails on 'A', then ".PNG", where the rest matches to the end.
bool globMatch(const char16_t* p, const char16_t* pEnd, const char16_t* s) {
    for (; p < pEnd; ++p, ++s) {
        if (*p == u'*') {
            // Tries the rest of the pattern at each remaining position. The terminator is tried
            // too before giving up, so a '*' at the end of a pattern matches an empty rest. This
            // loop always returns, so the code below it handles ordinary characters and '?' only.
            for (const char16_t* t = s;; ++t) {
                if (globMatch(p + 1, pEnd, t)) return true;
                if (!*t) return false;
            }
        }
        if (!*s) return false;
        if (*p != u'?' && lowerAscii(*p) != lowerAscii(*s)) return false;
    }
    // The pattern is used up: the name must be as well, otherwise "*.c" would accept "a.cpp".
    return *s == 0;
}

}  // namespace

// True when one of the ';'-separated patterns matches the whole name. Blanks before a pattern are
// skipped, so "*.png; *.jpg" works, and empty entries match nothing. A null name or null patterns
// match nothing.
bool fileNameMatches(const char16_t* name, const char16_t* patterns) {
    if (!name || !patterns) return false;
    const char16_t* p = patterns;
    for (;;) {
        const char16_t* end = p;
        while (*end && *end != u';') ++end;
        while (p < end && *p == u' ') ++p;
        if (p < end && globMatch(p, end, name)) return true;
        if (!*end) return false;
        p = end + 1;
    }
}

// ---- 2. The dialog -------------------------------------------------------------------------

namespace {

constexpr uint32_t kDialogGrey = 0x00383838;                 // B, G, R, X
constexpr uint8_t kListFill[3] = {24, 24, 24}, kSelectedFill[3] = {60, 90, 140};
constexpr uint32_t kNameColour = 0xFFFFFF, kRefusedNameColour = 0xFF5050;
// Used both as control ids and as indices into list->items (items[kName]), so open() has to add
// the controls in exactly this order.
enum DialogControl : uint32_t { kFolders, kFiles, kName, kFilter, kOk, kCancel, kDialogControlCount };

std::u16string nameOf(const fs::path& p) { return programPath(p.filename()); }

// Folds ASCII letters only; other characters compare by code unit. Names that differ only in ASCII
// case count as equal, so their order after sorting is not fixed.
bool lessIgnoringCase(const std::u16string& a, const std::u16string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y) { return lowerAscii(x) < lowerAscii(y); });
}

// State of one chooser. pickFile sets the type, filters and folder, open() builds the window, and
// runFileDialog then changes the state and redraws. The control list and window are given pointers
// into this object and its vectors, so it must stay in place while they exist.
struct FileDialog {
    int32_t type;
    GuiWindow* window = nullptr;
    ControlList* list = nullptr;
    GuiFont font{};
    bool haveFont = false;
    fs::path folder;
    std::vector<std::u16string> folders, files;
    // Parallel to `files`, holding exactly 0 or 1: drawRows indexes it by file row and
    // acceptChoice counts the ones.
    std::vector<char> selected;  // per file: chosen (several in open-many)
    int32_t folderTop = 0, fileTop = 0;
    std::vector<FilterPair> filters;
    int32_t filter = 0;
    // The text Ok acts on. It is filled by the text field, by a click on a file and by
    // typeIntoName.
    char16_t name[kFileNameUnits] = {};
    std::vector<uint32_t> background;
    std::vector<uint8_t> buttonImages;

    // Rebuilds both lists from `folder`, clearing selection and scroll positions, since old row
    // numbers mean nothing in the new lists. Needs `type`, `filters` and `filter` set beforehand.
    void readFolder() {
        folders.clear();
        files.clear();
        if (folder.has_parent_path() && folder != folder.root_path()) folders.push_back(u"..");
        std::error_code ec;
        std::vector<std::u16string> subfolders;
        // The error_code overloads keep the iteration from throwing: an unreadable folder gives
        // empty lists, and an error on the way ends the loop with what was found so far.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::u16string n = nameOf(it->path());
            if (n.empty() || n[0] == u'.') continue;  // hidden
            // Kept apart from `ec`, which the loop condition tests: an entry whose kind can't be
            // read is left out without ending the listing.
            std::error_code kindError;
            if (it->is_directory(kindError)) subfolders.push_back(n);
            else if (type != kPickFileFolder && it->is_regular_file(kindError) &&
                     (filters.empty() || fileNameMatches(n.c_str(), filters[size_t(filter)].patterns.c_str())))
                files.push_back(n);
        }
        std::sort(subfolders.begin(), subfolders.end(), lessIgnoringCase);
        std::sort(files.begin(), files.end(), lessIgnoringCase);
        // Subfolders are sorted on their own and appended, so ".." stays the first row whatever
        // the other names are.
        folders.insert(folders.end(), subfolders.begin(), subfolders.end());
        selected.assign(files.size(), 0);
        folderTop = fileTop = 0;
    }

    void enterFolder(const fs::path& p) {
        std::error_code ec;
        // Resolves ".." and links, so that parent_path() later gives the real parent. If that
        // fails the path is used as it came.
        fs::path canonical = fs::weakly_canonical(p, ec);
        folder = ec ? p : canonical;
        readFolder();
    }

    // Text cut to what fits `width`.
    void drawClippedText(const char16_t* text, int32_t x, int32_t y, int32_t width) {
        if (!haveFont) return;
        char16_t shown[kFileNameUnits];
        const int32_t length = int32_t(copyText16(shown, kFileNameUnits, text));
        // Drops units from the end until the rest fits; at n = 0 nothing is left to draw.
        int32_t n = length;
        while (n > 0 && measurePrefixWidth(shown, &font, n) > width) --n;
        shown[n] = 0;
        drawWindowText(window, shown, &font, x, y, 0);
    }

    void drawRows(const FileDialogRect& r, const std::vector<std::u16string>& rows, int32_t top,
                  const std::vector<char>* marks) {
        fillWindowRect(window, r.x, r.y, r.w, r.h, kListFill[0], kListFill[1], kListFill[2]);
        // Whole rows only: a list 200 pixels high with 16-pixel rows would show 12 and leave 8
        // pixels empty at the bottom.
        const int32_t visible = r.h / kFileDialogRowHeight;
        for (int32_t k = 0; k < visible && top + k < int32_t(rows.size()); ++k) {
            const int32_t y = r.y + k * kFileDialogRowHeight;
            if (marks && (*marks)[size_t(top + k)])
                fillWindowRect(window, r.x, y, r.w, kFileDialogRowHeight, kSelectedFill[0], kSelectedFill[1],
                               kSelectedFill[2]);
            drawClippedText(rows[size_t(top + k)].c_str(), r.x + 4, y + 2, r.w - 8);
        }
    }

    void draw() {
        const FileDialogRect& label = kFileDialogFolderLabel;
        // 56 is 0x38, the grey of kDialogGrey: the old text is wiped with the window's own
        // background colour before the new text is drawn.
        fillWindowRect(window, label.x, label.y, label.w, label.h, 56, 56, 56);
        drawClippedText(programPath(folder).c_str(), label.x, label.y + 2, label.w);
        drawRows(kFileDialogFolders, folders, folderTop, nullptr);
        drawRows(kFileDialogFiles, files, fileTop, &selected);
        const FileDialogRect& f = kFileDialogFilter;
        fillWindowRect(window, f.x, f.y, f.w, f.h, 56, 56, 56);
        if (!filters.empty()) {
            const std::u16string text = filters[size_t(filter)].description + u" (" + filters[size_t(filter)].patterns + u")";
            drawClippedText(text.c_str(), f.x + 4, f.y + 2, f.w - 8);
        }
        drawControlList(window, list);
        redrawWindowNow(window);
    }

    // Creates window, controls and button images without reading the folder. False means no window
    // system, window or control list; whatever was already made is released by the destructor. A
    // missing font is no failure: the dialog then runs without its own row and label text.
    bool open() {
        const char16_t* title = type == kPickFileSave ? uiText(kUiTextSave)
                                : type == kPickFileFolder ? u"Choose folder"
                                                          : uiText(kUiTextLoad);
        if (!openWindowSystem()) return false;
        haveFont = openDialogFont(&font);
        background.assign(size_t(kFileDialogWidth) * kFileDialogHeight, kDialogGrey);
        window = createGuiWindow(title, background.data(), kFileDialogWidth, kFileDialogHeight, 0, 0, 0);
        list = window ? createControlList(kDialogControlCount) : nullptr;
        if (!list) return false;
        auto area = [&](const FileDialogRect& r, uint32_t id) {
            addButton(list, r.x, r.y, r.w, r.h, kControlNoHover, id, nullptr, nullptr, nullptr, nullptr);
            // Turns the button just added into a bare click area, without images; the rows under
            // it are painted by draw().
            list->items[list->count - 1].type = kControlClickArea;
        };
        area(kFileDialogFolders, kFolders);
        area(kFileDialogFiles, kFiles);
        const uint8_t* pieces[8] = {};
        const FileDialogRect& n = kFileDialogName;
        addTextField(list, n.x, n.y, n.w, n.h, kControlAlignLeft, kName, name, kFileNameUnits,
                     haveFont ? &font : nullptr, kNameColour, 0x181818, pieces, 0);
        area(kFileDialogFilter, kFilter);
        const size_t imageBytes = size_t(kDialogButtonWidth) * kDialogButtonHeight * 3;
        // Room for two buttons with three 24-bit images each, sized once: the pointers handed to
        // addButton would dangle if the vector grew later.
        buttonImages.assign(imageBytes * 6, 0);
        const FileDialogRect* rects[2] = {&kFileDialogOk, &kFileDialogCancel};
        const char16_t* captions[2] = {uiText(kUiTextOk), uiText(kUiTextCancel)};
        for (int b = 0; b < 2; ++b) {
            uint8_t* set[3] = {&buttonImages[imageBytes * (b * 3)], &buttonImages[imageBytes * (b * 3 + 1)],
                               &buttonImages[imageBytes * (b * 3 + 2)]};
            renderCaptionButton(set, kDialogButtonWidth, kDialogButtonHeight, captions[b], haveFont ? &font : nullptr);
            addButton(list, rects[b]->x, rects[b]->y, rects[b]->w, rects[b]->h, kControlSmoothFade, kOk + b, set[0],
                      set[1], set[2], nullptr);
        }
        setAllControlsVisible(list, 1);
        showNativeWindow(window->hwnd, NativeShow::Normal);
        return true;
    }

    // The body runs before the members are destroyed, so the name buffer, background and button
    // images still exist while the controls and window that were given them are taken down.
    ~FileDialog() {
        if (list) freeControlList(list);
        destroyGuiWindow(window);
        if (haveFont) freeGuiFont(&font);
    }
};

// ---- 3. Choosing --------------------------------------------------------------------------

int32_t rowAt(const FileDialogRect& r, int32_t top, int32_t y) { return top + (y - r.y) / kFileDialogRowHeight; }

// The outcome of Ok: stay in the dialog, or the result of pickFile.
constexpr int32_t kStay = -1;

// Writes one path into the caller's buffer; false when it does not fit.
bool storePath(char16_t* path, const fs::path& p) {
    // The length with its terminator is checked before writing, so a path that is too long leaves
    // the buffer alone instead of storing a shortened path.
    const std::u16string text = programPath(p);
    if (text.size() + 1 > size_t(kFileNameUnits)) return false;
    copyText16(path, kFileNameUnits, text);
    return true;
}

// Several files: the folder, then each name, each terminated, then one more terminator.
int32_t storeMany(FileDialog& d, char16_t* path) {
    std::u16string out = programPath(d.folder);
    out.push_back(0);
    int32_t count = 0;
    for (size_t k = 0; k < d.files.size(); ++k) {
        if (!d.selected[k]) continue;
        out += d.files[k];
        out.push_back(0);
        ++count;
    }
    out.push_back(0);
    if (out.size() > size_t(kFileNameUnits)) return kStay;
    std::copy(out.begin(), out.end(), path);
    return count;
}

// Shows the name in the refusal colour until it is edited or a file is clicked. Redraws itself
// because the Return key's path in runFileDialog doesn't.
void refuseName(FileDialog& d) {
    d.list->items[kName].textColor = kRefusedNameColour;
    d.draw();
}

int32_t acceptChoice(FileDialog& d, char16_t* path) {
    if (d.type == kPickFileFolder) return storePath(path, d.folder) ? 1 : kStay;
    // With one file or none marked the name field decides, so a single choice comes back as one
    // full path and not as a folder followed by names.
    if (d.type == kPickFileOpenMany && std::count(d.selected.begin(), d.selected.end(), 1) > 1) return storeMany(d, path);
    if (!d.name[0]) return kStay;
    const fs::path typed = nativePath(d.name);
    // A relative name counts from the folder shown. Typing ".." therefore names the parent, which
    // the directory test below opens.
    const fs::path full = typed.is_absolute() ? typed : d.folder / typed;
    std::error_code ec;
    if (fs::is_directory(full, ec)) {  // a folder name opens the folder
        d.enterFolder(full);
        // Emptied so that the folder's name isn't taken for a file name at the next Ok.
        d.name[0] = 0;
        d.draw();
        return kStay;
    }
    if (d.type == kPickFileSave) {
        if (!fs::is_directory(full.parent_path(), ec)) return refuseName(d), kStay;
        if (fs::exists(full, ec)) {
            const std::u16string question = programPath(full.filename()) + u" ?";
            const char16_t* buttons[2] = {uiText(kUiTextYes), uiText(kUiTextNo)};
            // Only answer 0, the first button, goes on to store the path; any other returns to the
            // dialog with the name kept.
            if (runMessageBox(uiText(kUiTextSave), question.c_str(), buttons, 2) != 0) return kStay;
        }
    } else if (!fs::is_regular_file(full, ec)) {
        return refuseName(d), kStay;  // open: the file must exist
    }
    return storePath(path, full) ? 1 : (refuseName(d), kStay);
}

void clickFile(FileDialog& d, int32_t row) {
    if (row < 0 || row >= int32_t(d.files.size())) return;
    // Ctrl toggles a single mark in open-many; any other click makes this file the only one
    // marked.
    const bool add = d.type == kPickFileOpenMany && (d.window->modifiers & kModCtrl);
    if (add) {
        d.selected[size_t(row)] = !d.selected[size_t(row)];
    } else {
        std::fill(d.selected.begin(), d.selected.end(), 0);
        d.selected[size_t(row)] = 1;
    }
    copyText16(d.name, kFileNameUnits, d.files[size_t(row)]);
    d.list->items[kName].textColor = kNameColour;
}

// A positive delta moves three rows up, any other three rows down. With 30 rows, 12 visible and
// top at 17, a step down gives 20, clamped to 18; a list shorter than its box stays at 0.
void scrollList(int32_t* top, int32_t rows, const FileDialogRect& r, int32_t delta) {
    const int32_t visible = r.h / kFileDialogRowHeight;
    *top = std::clamp(*top + (delta > 0 ? -3 : 3), 0, std::max(rows - visible, 0));
}

// Keys typed while no field is being edited go to the name field, as in any
// file chooser: the name can be typed as soon as the window is there.
void typeIntoName(FileDialog& d, char16_t ch) {
    size_t n = 0;
    while (n < kFileNameUnits - 1 && d.name[n]) ++n;
    // Backspace removes the last unit. Other control characters are ignored, and a character is
    // added only while there is room for it and the terminator.
    if (ch == u'\b') {
        if (n > 0) d.name[n - 1] = 0;
    } else if (ch >= 0x20 && ch != 0x7F && n + 1 < kFileNameUnits) {
        d.name[n] = ch;
        d.name[n + 1] = 0;
    }
    d.list->items[kName].textColor = kNameColour;
}

bool inside(const FileDialogRect& r, int32_t x, int32_t y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

// The dialog's loop: the result of pickFile (0 cancelled).
int32_t runFileDialog(FileDialog& d, char16_t* path) {
    d.draw();
    for (;;) {
        const GuiEvent e = waitEvent(d.window, d.list, 0);
        int32_t result = kStay;
        switch (e.code) {
        // An empty event ends the dialog like a close, so the loop can't spin on a wait that
        // delivers nothing.
        case kGuiEventNone:
        case kGuiEventClose:
            return 0;
        case kGuiEventKeyDown:
            // Return and Escape choose once per press: the repeats of a key held down (the
            // Return that answered the question about overwriting) choose nothing.
            if (heldKeyRepeats(d.window)) break;
            if (e.key == kVkEscape) return 0;
            if (e.key == kVkReturn) result = acceptChoice(d, path);
            break;
        case kGuiEventChar:
            typeIntoName(d, char16_t(e.key));
            d.draw();
            break;
        case kGuiEventWheel:
            if (inside(kFileDialogFolders, e.x, e.y))
                scrollList(&d.folderTop, int32_t(d.folders.size()), kFileDialogFolders, e.key);
            else if (inside(kFileDialogFiles, e.x, e.y))
                scrollList(&d.fileTop, int32_t(d.files.size()), kFileDialogFiles, e.key);
            d.draw();
            break;
        case kGuiEventLeftUp:
            if (e.control < 0) break;
            switch (d.list->items[e.control].id) {
            case kFolders: {
                // The target path is built before enterFolder runs, because readFolder clears the
                // very list the row's name comes from.
                const int32_t row = rowAt(kFileDialogFolders, d.folderTop, e.y);
                if (row >= 0 && row < int32_t(d.folders.size()))
                    d.enterFolder(d.folders[size_t(row)] == u".." ? d.folder.parent_path()
                                                                  : d.folder / nativePath(d.folders[size_t(row)]));
                break;
            }
            case kFiles: clickFile(d, rowAt(kFileDialogFiles, d.fileTop, e.y)); break;
            case kName:
                d.list->items[kName].textColor = kNameColour;
                // The edit's last message is the one that ended it: Return and
                // Escape in the name field are the chooser's Ok and Cancel, as
                // they are before the field is clicked.
                if (d.window->eventCode != kGuiEventKeyDown || heldKeyRepeats(d.window)) break;
                if (d.window->keyCode == kVkReturn) result = acceptChoice(d, path);
                else if (d.window->keyCode == kVkEscape) return 0;
                break;
            case kFilter:
                // Wraps round: with three filters, index 2 goes to 0. The folder is read again
                // because the filter decides which files are listed.
                if (!d.filters.empty()) d.filter = (d.filter + 1) % int32_t(d.filters.size());
                d.readFolder();
                break;
            case kOk: result = acceptChoice(d, path); break;
            case kCancel: return 0;
            default: break;
            }
            d.draw();
            break;
        default:
            break;
        }
        if (result != kStay) return result;
    }
}

}  // namespace

// ---- 4. pickFile ---------------------------------------------------------------------------

int32_t pickFile(GuiWindow*, char16_t* path, const char16_t* filter, int32_t type, int32_t* filterIndex) {
    if (!path || type < kPickFileSave || type > kPickFileFolder) return 0;
    // The initial folder: the path cut after its last separator, in place.
    path[kFileNameUnits - 1] = 0;
    // With no separator cut stays -1 and the whole text is removed; "maps/a.png" has its last one
    // at 4 and becomes "maps/". The caller's buffer keeps this shortened text if the dialog is
    // cancelled.
    int32_t cut = -1;
    for (int32_t k = 0; path[k]; ++k)
        if (path[k] == u'/' || path[k] == u'\\') cut = k;
    path[cut + 1] = 0;
    FileDialog d;
    d.type = type;
    d.filters = parseFilter(filter);
    // The caller counts filters from 1. Zero, a missing pointer or a number past the list selects
    // the first filter.
    const int32_t wanted = filterIndex ? *filterIndex : 0;
    d.filter = wanted >= 1 && wanted <= int32_t(d.filters.size()) ? wanted - 1 : 0;
    if (filterIndex) *filterIndex = 0;
    std::error_code ec;
    fs::path start = path[0] ? nativePath(path) : fs::path();
    if (start.empty() || !fs::is_directory(start, ec)) start = fs::current_path(ec);
    // Comes after type, filters and filter are set, since reading the folder uses all three.
    d.enterFolder(start);
    int32_t result = 0;
    if (d.open()) {
        // Lives in this inner block, so it ends with the loop and before `d` destroys the window.
        const ShownBox shown(d.window->className);
        result = runFileDialog(d, path);
    }
    // Save reports the filter in use, counted from 1, even when cancelled; the other types leave
    // the 0 written above.
    if (type == kPickFileSave && filterIndex) *filterIndex = d.filters.empty() ? 0 : d.filter + 1;
    return result;
}
