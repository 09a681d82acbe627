// Message boxes in small windows of their own: the error box (caption
// "Request:", four lines, also written to standard error) and the questions
// of the file chooser. They need no main window, so they work during
// start-up; without a display only the standard-error copy remains.
#include "gui/gui.h"

#include "files/ui_text.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "gui/shown_box.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/x11/window_system.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int32_t kBoxWidth = 420, kMargin = 16, kButtonGap = 10;
constexpr uint32_t kDialogGrey = 0x00383838;  // B, G, R, X

// Innermost box last. The entries are bare pointers, not copies, so a text has to stay alive for
// as long as its ShownBox does.
std::vector<const char16_t*>& shownBoxes() {
    static std::vector<const char16_t*> boxes;
    return boxes;
}

}  // namespace

const char16_t* shownBoxText() { return shownBoxes().empty() ? nullptr : shownBoxes().back(); }

// A null text is kept as an empty string, so that a null from shownBoxText can only mean that no
// box is open.
ShownBox::ShownBox(const char16_t* text) { shownBoxes().push_back(text ? text : u""); }
// Pops whatever is last, so boxes must end in the reverse order of their creation; a local
// variable per box ensures that.
ShownBox::~ShownBox() { shownBoxes().pop_back(); }

// Fills the three state images in place, three bytes per pixel with no padding between rows. A
// null image is skipped, and without a font or caption the plain grey plate remains.
void renderCaptionButton(uint8_t* const images[3], int32_t width, int32_t height, const char16_t* caption,
                         GuiFont* font) {
    const uint8_t greys[3] = {70, 95, 45};  // normal, hover, pressed
    for (int s = 0; s < 3; ++s) {
        if (!images[s]) continue;
        ImageView image{images[s], width, height, width};
        // The multiplication repeats the grey in all three colour bytes: 70 is 0x46 and gives
        // 0x464646.
        fillRgbImage(image, greys[s] * 0x010101u);
        if (!font || !caption) continue;
        const int32_t w = measureTextWidth(caption, font);
        drawTextIntoRgb(image, caption, font, (width - w) / 2, (height - font->height) / 2);
    }
}

// On true the caller owns the font and must free it; on false nothing is left to free.
bool openDialogFont(GuiFont* font) {
    if (!initFontSystem()) return false;
    GuiFontSpec spec{-11, 700, 0, u"Tahoma"};
    if (!createGuiFont(font, spec)) {
        freeGuiFont(font);
        return false;
    }
    setFontColor(font, 0xFFFFFF);
    return true;
}

// Blocks until the box is answered. Returns the index of the clicked button, 0 for Return, and -1
// for Escape, closing or a box that could not be opened, so the default answer belongs first in
// buttons.
int32_t runMessageBox(const char16_t* caption, const char16_t* text, const char16_t* const* buttons,
                      int32_t buttonCount) {
    if (!openWindowSystem()) return -1;
    const ShownBox shown(text);
    GuiFont font{};
    const bool haveFont = openDialogFont(&font);
    const int32_t textWidth = kBoxWidth - 2 * kMargin;
    // Without a font the text takes no height, and the box still opens with blank buttons that can
    // be clicked.
    const int32_t textHeight = haveFont ? measureWrappedTextHeight(text, &font, textWidth) : 0;
    const int32_t height = kMargin + textHeight + kMargin + kDialogButtonHeight + kMargin;
    std::vector<uint32_t> background(size_t(kBoxWidth) * size_t(height), kDialogGrey);
    GuiWindow* window = createGuiWindow(caption, background.data(), kBoxWidth, height, 0, 0, 0);
    ControlList* list = window ? createControlList(4) : nullptr;
    int32_t result = -1;
    if (list) {
        // Declared before the loop that hands out pointers into it and released only after
        // freeControlList, so the list never outlives its button images.
        std::vector<uint8_t> images(size_t(buttonCount) * 3 * kDialogButtonWidth * kDialogButtonHeight * 3);
        // Right-aligns the row. Each button is counted with a gap, and the last gap is added back,
        // so the last button ends at 420 - 16 = 404 for any count.
        int32_t x = kBoxWidth - kMargin - buttonCount * (kDialogButtonWidth + kButtonGap) + kButtonGap;
        for (int32_t b = 0; b < buttonCount; ++b) {
            uint8_t* set[3];
            // Images lie by button, then state: the pressed image of button 1 is number 1 * 3 + 2
            // = 5.
            for (int s = 0; s < 3; ++s)
                set[s] = images.data() + size_t(b * 3 + s) * kDialogButtonWidth * kDialogButtonHeight * 3;
            renderCaptionButton(set, kDialogButtonWidth, kDialogButtonHeight, buttons[b], haveFont ? &font : nullptr);
            addButton(list, x, height - kMargin - kDialogButtonHeight, kDialogButtonWidth, kDialogButtonHeight,
                      kControlSmoothFade, uint32_t(b), set[0], set[1], set[2], nullptr);
            x += kDialogButtonWidth + kButtonGap;
        }
        setAllControlsVisible(list, 1);
        if (haveFont) drawWrappedWindowText(window, text, &font, kMargin, kMargin, textWidth, textHeight, 1);
        drawControlList(window, list);
        showNativeWindow(window->hwnd, NativeShow::Normal);
        redrawWindowNow(window);
        for (;;) {
            GuiEvent e = waitEvent(window, list, 0);
            if (e.code == kGuiEventNone || e.code == kGuiEventClose) break;  // no display, or closed
            // A release outside every control has a negative index and leaves the box open.
            if (e.code == kGuiEventLeftUp && e.control >= 0) {
                result = int32_t(list->items[e.control].id);
                break;
            }
            // A key held down as the box opened (the Return that chose a name in the file
            // chooser) repeats into it: only a new press answers the box.
            const bool pressed = e.code == kGuiEventKeyDown && !heldKeyRepeats(window);
            if (pressed && e.key == kVkReturn) {
                result = 0;
                break;
            }
            // Leaves result at -1, the same answer as closing the window.
            if (pressed && e.key == kVkEscape) break;
        }
        freeControlList(list);
    }
    destroyGuiWindow(window);
    // A failed openDialogFont has already freed the font, so it is freed here only after success.
    if (haveFont) freeGuiFont(&font);
    return result;
}

// The box's answer is dropped: the caller gets kErrorBoxOk even if no box could be shown.
int32_t errorBox(GuiWindow*, const char16_t* line1, const char16_t* line2, const char16_t* line3,
                 const char16_t* line4) {
    // The four lines, each cut to what still fits the buffer.
    static char16_t text[kErrorBoxUnits];
    text[0] = 0;
    const char16_t* lines[4] = {line1, line2, line3, line4};
    size_t used = 0;
    for (int k = 0; k < 4; ++k) {
        // The separator needs room for itself and the terminating zero. A null line still gets its
        // separator, so "a", null, "c", null becomes "a", an empty line, "c" and an empty line.
        if (k > 0 && used + 1 < kErrorBoxUnits) text[used++] = u'\n', text[used] = 0;
        used += copyText16(text + used, kErrorBoxUnits - used, lines[k] ? lines[k] : u"");
    }
    // Written first because runMessageBox does not return until the user answers.
    std::fprintf(stderr, "Request:\n%s\n", utf16ToUtf8(text).c_str());
    const char16_t* buttons[1] = {uiText(kUiTextOk)};
    runMessageBox(u"Request:", text, buttons, 1);
    return kErrorBoxOk;
}
