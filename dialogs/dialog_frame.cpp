// The modal frame of the program-drawn dialogs: the steps every dialog takes
// from opening over the main window to closing again, with each dialog's
// departures as options.
//
// Sections
//   1. Hooks, skin, the open dialogs
//   2. Open, place, build (F1-F3)
//   3. Controls and their bitmaps
//   4. Paint and show (F4, F5)
//   5. The loop (F6)
//   6. Clean up and close (F7-F9)
#include "dialogs/dialog_frame.h"
#include "dialogs/dialog_caption.h"

#include "files/ui_text.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"

#include <algorithm>
#include <cstring>
#include <vector>

// ---- 1. Hooks, skin, the open dialogs ---------------------------------------------

DialogHost dialogHost{};
// Shared by all dialogs. A null picture or font here makes the code below choose a plain look or
// leave that text out.
DialogSkin dialogSkin{};

namespace {

// A stack of the dialogs now open, the innermost at the back. It holds plain pointers to the
// frames themselves, so a frame must stay at its address between open and close, and close must
// take it out again.
std::vector<const DialogFrame*>& openFrames() {
    static std::vector<const DialogFrame*> frames;
    return frames;
}

constexpr int32_t kCheckBoxWidth = 28, kCheckBoxHeight = 24;
constexpr UiTextId kUiTextCannotInitButtons = 3, kUiTextFreeMemory = 4, kUiTextEmpty = 49;

// The check-box look when the skin has none: a dark box, ticked with a light square.
const uint8_t* plainCheckBoxImage(bool on, int32_t state) {
    // One set of pictures serves all plain check boxes and lives as long as the program. It must
    // never be adopted by a frame, since freeBitmaps would hand static memory to memFree.
    static uint8_t images[2][3][kCheckBoxWidth * kCheckBoxHeight * 3];
    static bool made = false;
    if (!made) {
        for (int32_t o = 0; o < 2; ++o)
            for (int32_t s = 0; s < 3; ++s) {
                ImageView v{images[o][s], kCheckBoxWidth, kCheckBoxHeight, kCheckBoxWidth};
                // The three states differ only in brightness: 60, 80 and 100.
                const uint8_t grey = uint8_t(60 + 20 * s);
                fillRectRgb(v, 0, 0, kCheckBoxWidth, kCheckBoxHeight, 30, 30, 30);
                fillRectRgb(v, 4, 2, 20, 20, grey, grey, grey);
                if (o) fillRectRgb(v, 9, 7, 10, 10, 230, 230, 230);
            }
        made = true;
    }
    return images[on ? 1 : 0][state];
}

}  // namespace

const DialogFrame* openDialog() { return openFrames().empty() ? nullptr : openFrames().back(); }

const DialogFrame* openDialogOfKind(const char* kind) {
    // Searched from the innermost dialog outwards, so of two open dialogs of one kind the newer is
    // found. The kinds are compared as text, not by address.
    for (auto it = openFrames().rbegin(); it != openFrames().rend(); ++it)
        if (std::strcmp((*it)->kind(), kind) == 0) return *it;
    return nullptr;
}

// ---- 2. Open, place, build ---------------------------------------------------------

DialogFrame::DialogFrame(const char* kind, DialogFrameOptions options) : kind_(kind), options_(options) {}

DialogFrame::~DialogFrame() {
    // Covers a dialog that returns without calling close itself; after a normal close opened_ is
    // false and nothing happens twice.
    if (opened_) close(0);
}

void DialogFrame::open() {
    window_ = mainWindowRecord.mainWindow;
    pushModalOverlay();
    if (!options_.keepPreviewShown) hidePreviewWindow();
    // The flag is saved here because show sets it to 1; close puts this value back, which lets
    // dialogs nest without the inner one lifting the outer one's suppression.
    savedSuppressed_ = dialogHost.stillPreviewSuppressed ? *dialogHost.stillPreviewSuppressed : 0;
    opened_ = true;
    openFrames().push_back(this);
}

void DialogFrame::place(int32_t w, int32_t h, int32_t areaWidth, int32_t areaHeight) {
    // Only x is shifted by the layout's left origin; y is centred in the area alone.
    int32_t x = (areaWidth - w) / 2 + (dialogHost.layoutLeftOrigin ? *dialogHost.layoutLeftOrigin : 0);
    int32_t y = (areaHeight - h) / 2;
    if (options_.clampPlacement) {
        x = std::max(x, 0);
        y = std::max(y, 0);
        // The far edges are tested last. With a left origin of 240, an area 800 wide and a dialog
        // 360 wide, x starts at 460, reaches to 820 and is pulled back to 440.
        if (y + h >= areaHeight) y = areaHeight - h;
        if (x + w >= areaWidth) x = areaWidth - w;
    }
    placeAt(x, y, w, h);
}

void DialogFrame::placeAt(int32_t x, int32_t y, int32_t w, int32_t h) {
    x_ = x, y_ = y, w_ = w, h_ = h;
}

bool DialogFrame::build(int32_t capacity) {
    // A missing window counts as a failed build too. After false there is no control list, so the
    // dialog has to return through close without adding or drawing anything.
    list_ = window_ ? createControlList(capacity) : nullptr;
    if (list_) return true;
    errorBox(mainWindowRecord.mainWindow, uiText(kUiTextCannotInitButtons), uiText(kUiTextFreeMemory),
             uiText(kUiTextEmpty), uiText(kUiTextEmpty));
    return false;
}

// ---- 3. Controls and their bitmaps ---------------------------------------------------

void DialogFrame::addButton(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t id, const uint8_t* normal,
                            const uint8_t* hover, const uint8_t* pressed) {
    ::addButton(list_, x_ + x, y_ + y, w, h, kControlSmoothFade, id, normal, hover, pressed, nullptr);
}

void DialogFrame::addLabel(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id) {
    ::addLabel(list_, x_ + x, y_ + y, w, h, flags, id);
}

void DialogFrame::addCaptions(const DialogCaption* rows, int32_t count) {
    // Only creates the labels; drawCaptions paints the same table later and finds them by id, so
    // it must run after this and after the box and panels are drawn.
    for (int32_t k = 0; k < count; ++k) addLabel(rows[k].x, rows[k].y, rows[k].w, rows[k].h, rows[k].align, rows[k].id);
}

void DialogFrame::drawCaptions(const DialogCaption* rows, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
        const DialogCaption& c = rows[k];
        // A row whose font index is outside 0 to 2, or whose font is not loaded, keeps its label
        // but shows no text.
        GuiFont* font = c.font >= 0 && c.font < 3 ? dialogSkin.fonts[c.font] : nullptr;
        if (font) drawLabelText(window_, list_, c.id, uiText(UiTextId(c.text)), font);
    }
}

void DialogFrame::addNumberRow(int32_t x, int32_t y, const NumberRow& ids, int32_t minimum, int32_t maximum,
                               int32_t value, ControlValueCallback callback, char16_t* text, int32_t fieldWidth,
                               uint32_t fieldFlags) {
    // From x the row runs minus button 18, knob 80, plus button 18, then a gap of 8 before the
    // number field at 124. addButton adds the dialog's corner itself, the knob and the field need
    // it added here.
    const uint8_t* const* step = dialogSkin.stepImages;
    addButton(x, y, 18, 24, ids.minus, step[0], step[1], step[2]);
    addKnob(list_, x_ + x + 18, y_ + y, 80, 24, 0, ids.knob, minimum, maximum, value, 8, 0, dialogSkin.knobStrip,
            dialogSkin.knobStrip, dialogSkin.knobPressedStrip, dialogSkin.knobMaskStrip, callback);
    addButton(x + 98, y, 18, 24, ids.plus, step[3], step[4], step[5]);
    if (!step[0]) {
        if (renderPlainButtonFace(list_, ids.minus, u"-")) adoptBitmaps(ids.minus);
        if (renderPlainButtonFace(list_, ids.plus, u"+")) adoptBitmaps(ids.plus);
    }
    const uint8_t* fill = dialogSkin.insetFill;
    const uint32_t fillColour = uint32_t(fill[0]) << 16 | uint32_t(fill[1]) << 8 | fill[2];
    addTextField(list_, x_ + x + 124, y_ + y + 6, fieldWidth, 16, fieldFlags, ids.field, text, 16,
                 dialogSkin.fonts[0], 0x202020, fillColour, dialogSkin.insetFramePieces, 8);
}

bool DialogFrame::answerNumberRow(uint32_t id, const NumberRow& ids, int32_t current, int32_t minimum,
                                  int32_t maximum, const std::function<int32_t()>& typed,
                                  ControlValueCallback callback) {
    // True means the id belonged to this row, even if nothing changed. The knob's own id gives
    // false, because the knob reports through its callback.
    int32_t value = current;
    if (id == ids.field) {
        // Called only for the field, so the text is not parsed on other clicks. The result is not
        // clamped here: typed has to return a value within the range.
        value = typed();
    } else if (id == ids.minus || id == ids.plus) {
        value = std::clamp(current + (id == ids.plus ? 1 : -1), minimum, maximum);
        // At a limit the click is answered without a callback: plus at 10 with a maximum of 10
        // clamps 11 back to 10 and stops here.
        if (value == current) return true;
    } else {
        return false;
    }
    // The knob is moved before the callback runs, so a callback that reads the knob sees the new
    // value.
    setKnobValue(window_, list_, ids.knob, value);
    callback(list_->items, int32_t(ids.knob), value);
    return true;
}

void DialogFrame::addCheckBox(int32_t x, int32_t y, uint32_t id, int32_t checked) {
    uint8_t* const* p = dialogSkin.checkBoxPieces;
    // All six pieces are needed, three states for off and three for on; a single missing one
    // switches the whole box to the plain look. Neither set is adopted, because the boxes share
    // them.
    if (p[0] && p[1] && p[2] && p[3] && p[4] && p[5]) {
        addToggle(list_, x_ + x, y_ + y, kCheckBoxWidth, kCheckBoxHeight, kControlSmoothFade, id, checked, p[0], p[1],
                  p[2], p[3], p[4], p[5], nullptr);
        if (dialogSkin.renderIconToggleSkin) dialogSkin.renderIconToggleSkin(list_, id, dialogSkin.checkMarkIcons, 8);
        return;
    }
    addToggle(list_, x_ + x, y_ + y, kCheckBoxWidth, kCheckBoxHeight, kControlSmoothFade, id, checked,
              plainCheckBoxImage(false, 0), plainCheckBoxImage(false, 1), plainCheckBoxImage(false, 2),
              plainCheckBoxImage(true, 0), plainCheckBoxImage(true, 1), plainCheckBoxImage(true, 2), nullptr);
}

namespace {

// n faces of w x h, allocated together or not at all.
bool allocateFaces(uint8_t** images, int32_t n, const Control& c) {
    // At least one pixel is requested, so a control of zero width or height does not ask for zero
    // bytes.
    const size_t bytes = size_t(std::max(c.width, 1)) * size_t(std::max(c.height, 1)) * 3;
    bool ok = true;
    // The allocation stands before ok in the condition, so it runs even after an earlier failure.
    // Each slot is then either a new block or null when the loop below gives them back.
    for (int32_t k = 0; k < n; ++k) ok = (images[k] = static_cast<uint8_t*>(memAlloc(bytes))) && ok;
    if (ok) return true;
    for (int32_t k = 0; k < n; ++k) memFree(images[k]), images[k] = nullptr;
    return false;
}

}  // namespace

// Three plain faces with the off caption, and three more with the on caption
// when there is one; the control's state bitmaps point at them.
static bool renderPlainFaces(ControlList* list, uint32_t id, const char16_t* offCaption, const char16_t* onCaption) {
    const int32_t k = findControl(list, id);
    // Until all faces are allocated the control is not touched, so after false it still has its
    // former pictures.
    if (k < 0) return false;
    Control& c = list->items[k];
    const int32_t n = onCaption ? 6 : 3;
    uint8_t* images[6] = {};
    if (!allocateFaces(images, n, c)) return false;
    renderCaptionButton(images, c.width, c.height, offCaption, dialogSkin.fonts[0]);
    if (onCaption) renderCaptionButton(images + 3, c.width, c.height, onCaption, dialogSkin.fonts[0]);
    // The former pointers are overwritten, not freed. On success the faces belong to the caller,
    // who has to pass the id to adoptBitmaps.
    c.normalImage = images[0], c.hoverImage = images[1], c.pressedImage = images[2];
    if (onCaption) c.onNormalImage = images[3], c.onHoverImage = images[4], c.onPressedImage = images[5];
    // freeBitmaps frees the mask of an adopted control as well; clearing it here keeps a mask that
    // belongs to someone else out of that.
    c.alphaMask = nullptr;
    return true;
}

bool renderPlainButtonFace(ControlList* list, uint32_t id, const char16_t* caption) {
    return renderPlainFaces(list, id, caption, nullptr);
}

bool renderPlainToggleFace(ControlList* list, uint32_t id, const char16_t* offCaption, const char16_t* onCaption) {
    // A missing on caption becomes an empty text, because null would mean a button and leave the
    // three on faces unmade.
    return renderPlainFaces(list, id, offCaption, onCaption ? onCaption : u"");
}

// Records a skin-built control; after a failed build gives back what the
// builder kept and reports false, so the caller puts the plain face on.
bool DialogFrame::renderWithSkin(uint32_t id, bool built, BitmapFreer free) {
    // A full table counts as a failure even if the build succeeded: the bitmaps are freed at once,
    // since nothing would remember to free them at closing.
    if (built && skinnedCount_ < kMaxOwned) {
        skinned_[skinnedCount_++] = {id, free};
        return true;
    }
    if (free) free(list_, id);
    return false;
}

void DialogFrame::renderCaptionSkin(uint32_t id, const char16_t* caption, ButtonSkinBuilder builder) {
    if (!list_ || findControl(list_, id) < 0) return;
    // The builder runs first, as an argument, and reports success with 0. Only if there is no
    // builder or it fails does the plain face follow.
    if (builder && renderWithSkin(id, builder(list_, id, caption) == 0, dialogSkin.freeButtonBitmaps)) return;
    if (renderPlainButtonFace(list_, id, caption)) adoptBitmaps(id);
}

void DialogFrame::renderButton(uint32_t id, const char16_t* caption) {
    renderCaptionSkin(id, caption, dialogSkin.renderButtonSkin);
    // The dialog's box and panels are drawn into the window background too: a caption button
    // blended over it shows the same corners at every hover, press and fade step, never its
    // own earlier picture blended in again.
    const int32_t i = list_ ? findControl(list_, id) : -1;
    if (i >= 0) list_->items[i].flags |= kControlOverBackground;
}

void DialogFrame::renderColourButton(uint32_t id, const char16_t* caption) {
    // Takes the same path as renderButton but does not set kControlOverBackground.
    renderCaptionSkin(id, caption, dialogSkin.renderColorButtonSkin);
}

void DialogFrame::renderToggle(uint32_t id, const char16_t* offCaption, const char16_t* onCaption,
                               const uint8_t* const offIcons[3], const uint8_t* const onIcons[3]) {
    if (!list_ || findControl(list_, id) < 0) return;
    // The icons reach only the skin builder; the plain toggle below shows captions alone.
    if (dialogSkin.renderToggleButtonSkin &&
        renderWithSkin(id, dialogSkin.renderToggleButtonSkin(list_, id, offCaption, onCaption, offIcons, onIcons) == 0,
                       dialogSkin.freeToggleBitmaps))
        return;
    if (renderPlainToggleFace(list_, id, offCaption, onCaption)) adoptBitmaps(id);
}

void DialogFrame::adoptBitmaps(uint32_t id) {
    // Only the id is stored. The pictures are looked up when they are freed, so everything the
    // control points at by then must be allocated memory or null, never shared skin pictures.
    if (ownedCount_ < kMaxOwned) owned_[ownedCount_++] = id;
}

void DialogFrame::showControls(std::initializer_list<uint32_t> ids) {
    for (uint32_t id : ids) setControlVisible(list_, id, 1);
}

void DialogFrame::freeBitmaps() {
    // Must run while the list still exists, since both loops find their controls in it. Skin
    // bitmaps go back through the function stored with them, adopted ones through memFree.
    // Pointers and counts are cleared, so an id adopted twice or a second call frees nothing
    // again.
    for (int32_t k = 0; k < skinnedCount_; ++k)
        if (skinned_[k].free) skinned_[k].free(list_, skinned_[k].id);
    for (int32_t k = 0; k < ownedCount_; ++k) {
        const int32_t i = findControl(list_, owned_[k]);
        if (i < 0) continue;
        Control& c = list_->items[i];
        const uint8_t** images[] = {&c.normalImage, &c.hoverImage, &c.pressedImage, &c.onNormalImage,
                                    &c.onHoverImage, &c.onPressedImage, &c.alphaMask};
        for (const uint8_t** image : images) {
            memFree(const_cast<uint8_t*>(*image));
            *image = nullptr;
        }
    }
    skinnedCount_ = ownedCount_ = 0;
}

// ---- 4. Paint and show ------------------------------------------------------------------

void DialogFrame::drawDialogBox() {
    // Has to come before panels, inset boxes and texts, which it would otherwise paint over.
    const uint8_t* f = dialogSkin.dialogFill;
    drawTranslucentBox(window_, x_, y_, w_, h_, 36, f[0], f[1], f[2], 255, 3, dialogSkin.dialogFramePieces);
}

void DialogFrame::drawPanel(int32_t x, int32_t y, int32_t w, int32_t h, bool titled) {
    const uint8_t* p = dialogSkin.panelColour;
    // Panels are given relative to the dialog's corner. titled changes only the kind of box; the
    // heading text is drawn separately through a label.
    GuiCanvas c = windowCanvas(window_);
    if (titled) drawTitledBox(c, x_ + x, y_ + y, w, h, 24, p[0], p[1], p[2], 255, 3, dialogSkin.panelFramePieces);
    else drawTranslucentBox(c, x_ + x, y_ + y, w, h, 24, p[0], p[1], p[2], 255, 3, dialogSkin.panelFramePieces);
}

void DialogFrame::drawInsetBox(int32_t x, int32_t y, int32_t w, int32_t h) {
    const uint8_t* f = dialogSkin.insetFill;
    drawSkinBox(window_, x_ + x, y_ + y, w, h, 8, f[0], f[1], f[2], 1, dialogSkin.insetFramePieces);
}

void DialogFrame::drawTitle(uint32_t labelId, const char16_t* text) {
    if (dialogSkin.fonts[2]) drawLabelText(window_, list_, labelId, text, dialogSkin.fonts[2]);
}

void DialogFrame::show(std::initializer_list<uint32_t> blitIds) {
    // The listed pictures go onto the window first, then the still preview is held back, and only
    // then are the controls drawn and the window redrawn. The suppression lasts until close.
    for (uint32_t id : blitIds) blitControlImage(window_, list_, id);
    if (dialogHost.stillPreviewSuppressed) *dialogHost.stillPreviewSuppressed = 1;
    drawControlList(window_, list_);
    redrawWindowNow(window_);
}

// ---- 5. The loop ----------------------------------------------------------------------------

void DialogFrame::finish(int32_t result) {
    // Only notes the answer. The loop ends after the handler returns, so a handler should return
    // right after calling this.
    result_ = result;
    finished_ = true;
}

int32_t DialogFrame::run(const Handler& handler) {
    // -1 stands for no answer and is what a quit or a lost input returns. Both fields are reset,
    // so a frame can run more than once.
    result_ = -1;
    finished_ = false;
    for (;;) {
        const GuiEvent e = waitEvent(window_, list_, 0);
        // A blocking wait that yields nothing means the display or the input
        // is gone: no answer can come any more.
        if (e.code == kGuiEventNone) {
            result_ = -1;
            break;
        }
        if (e.code == kGuiEventTimer) {
            // Due frames are still rendered while the dialog waits, because this loop takes the
            // timer events in the meantime.
            if (dialogHost.renderDueFrame) dialogHost.renderDueFrame();
            // A left button release is passed on even when it hit no control, so handlers have to
            // test e.control before using it as an index.
            if (options_.presentOnTimer) redrawWindowNow(window_);
        } else if (e.code == kGuiEventLeftUp || (e.code == kGuiEventKeyDown && options_.answerKeys)) {
            handler(e);
        } else if (e.code == kGuiEventLeftDown && e.control >= 0 && e.control < list_->count &&
                   list_->items[e.control].type == kControlChoiceButton) {
            handler(e);   // a choice button reports its new entry this way
        }
        // Tested before the quit request, so an answer given in the same round is kept and not
        // replaced by -1.
        if (finished_) break;
        if (quitRequested == 1) {
            result_ = -1;
            break;
        }
    }
    return result_;
}

// ---- 6. Clean up and close --------------------------------------------------------------------

void DialogFrame::releaseControls() {
    if (!list_) return;
    // Bitmaps first: their owners are found through the list that the next call frees. Clearing
    // list_ lets close call this again without effect.
    freeBitmaps();
    freeControlList(list_);
    list_ = nullptr;
}

int32_t DialogFrame::close(int32_t keep) {
    // A second close only repeats the result, so calling it by hand and again from the destructor
    // is fine.
    if (!opened_) return result_;
    releaseControls();
    // From here on open is undone: the saved flag, the preview if open hid it, and the modal
    // overlay.
    if (dialogHost.stillPreviewSuppressed) *dialogHost.stillPreviewSuppressed = savedSuppressed_;
    if (!options_.keepPreviewShown) showPreviewWindow();
    popModalOverlay(keep);
    opened_ = false;
    auto& frames = openFrames();
    // Removed by address instead of popping the back, so the list stays right even if dialogs do
    // not close in reverse order.
    frames.erase(std::remove(frames.begin(), frames.end(), this), frames.end());
    return result_;
}
