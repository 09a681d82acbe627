// dialog_frame.h: the modal frame every program-drawn dialog runs on.
//
// Sections
//   1. DialogHost: the shell's hooks around a dialog (null hooks are skipped)
//   2. DialogSkin: the skin pieces, colours, fonts and builders the dialogs draw with
//   3. DialogFrame: open, place, build, paint, show, loop, clean up, close
//   4. The open dialogs, published read-only (innermost last)
//
// A dialog draws into the main window's back buffer (mainWindowRecord.mainWindow)
// over a frozen copy of the screen (the modal overlay), runs its own event loop
// and returns an int result: -1 when it ends without an answer (the quit flag,
// a wait that fails, or a control list that cannot be created).
#pragma once

#include <cstdint>
#include <functional>

struct Control;
struct ControlList;
struct DialogCaption;
struct GuiFont;
struct GuiWindow;
struct GuiEvent;
struct GuiCanvas;

// ---- 1. DialogHost ----------------------------------------------------------------

struct DialogHost {
    // A dialog's timer: the frame an edit or an exposure asked for, else one
    // while the view changes by itself (tiles arriving, the camera moving).
    void (*renderDueFrame)();
    const int32_t* layoutLeftOrigin;      // the screen layout's left origin, added to every dialog's x
    int32_t* stillPreviewSuppressed;      // nonzero: the still preview is not copied over the screen
    void (*setPreviewViewport)(int32_t x, int32_t y, int32_t width, int32_t height);   // the editor's
};
extern DialogHost dialogHost;

// ---- 2. DialogSkin ------------------------------------------------------------------
// Filled from the loaded skin by bindDialogSkin(); a null piece is left out of
// the picture, a null builder gives the plain caption face.

// Builders of the control skins: 0, or -1 when a bitmap could not be allocated.
using ButtonSkinBuilder = int32_t (*)(ControlList* list, uint32_t id, const char16_t* caption);
using ToggleSkinBuilder = int32_t (*)(ControlList* list, uint32_t id, const char16_t* offCaption,
                                      const char16_t* onCaption, const uint8_t* const offIcons[3],
                                      const uint8_t* const onIcons[3]);
using IconToggleSkinBuilder = int32_t (*)(ControlList* list, uint32_t id, const uint8_t* const icons[6],
                                          int32_t groupPosition);
using ColourSwatchSetter = void (*)(ControlList* list, uint32_t id, uint32_t argb, int32_t flags);
using BitmapFreer = void (*)(ControlList* list, uint32_t id);

enum MessageIcon : int32_t { kInformationIcon = 0, kErrorIcon = 1, kWarningIcon = 2, kMessageIconCount };
enum ScrollButtonImage : int32_t { kScrollUpNormal, kScrollUpHover, kScrollUpPressed,
                                   kScrollDownNormal, kScrollDownHover, kScrollDownPressed, kScrollButtonImageCount };

struct DialogSkin {
    GuiFont* fonts[3];                          // caption white, caption grey, title
    uint8_t dialogFill[3];                      // R, G, B of the dialog box
    uint8_t panelColour[3];
    uint8_t insetFill[3];
    uint32_t captionColour1;                    // 0xRRGGBB, the texts on panels
    const uint8_t* dialogFramePieces[8];        // R, G, B, A; TL, T, TR, R, BR, B, BL, L; corner 36
    const uint8_t* panelFramePieces[8];         // corner 24
    const uint8_t* insetFramePieces[8];         // R, G, B; corner 8
    const uint8_t* scrollTroughPieces[8];       // R, G, B; corner 14
    const uint8_t* messageIcons[kMessageIconCount];  // 68 x 73 R, G, B
    uint8_t* checkBoxPieces[6];                 // 26 x 26 shared state pictures (off n/h/p, on n/h/p)
    const uint8_t* checkMarkIcons[6];           // 28 x 32 R, G, B, A
    const uint8_t* captionButtonPieces[3][3];   // state x (left 16, middle 1, right 16) x 32 rows, R, G, B
    const uint8_t* knobStrip;                   // 80 x (24 x 8) R, G, B frames
    const uint8_t* knobPressedStrip;
    const uint8_t* knobMaskStrip;
    const uint8_t* stepImages[6];               // 18 x 28 R, G, B: minus n/h/p, plus n/h/p
    const uint8_t* colourWheelImage;            // 141 x 141 R, G, B
    const uint8_t* sliderTrackPieces[3];        // R, G, B, A: left 16, middle 1, right 16, 32 rows
    const uint8_t* listScrollBarPieces[6];      // thumb top, middle, bottom and their masks
    const uint8_t* listScrollButtonImages[kScrollButtonImageCount];  // 28 x 18 R, G, B
    ButtonSkinBuilder renderButtonSkin;
    BitmapFreer freeButtonBitmaps;
    ButtonSkinBuilder renderColorButtonSkin;
    ColourSwatchSetter setColorButtonSwatch;    // flags 1: the colour over a checkerboard
    ToggleSkinBuilder renderToggleButtonSkin;
    BitmapFreer freeToggleBitmaps;
    IconToggleSkinBuilder renderIconToggleSkin;
};
extern DialogSkin dialogSkin;
// Fills dialogSkin from the loaded control skin and the UI fonts (after loadSkin).
void bindDialogSkin();

// ---- 3. DialogFrame ----------------------------------------------------------------

// Where a dialog departs from the common frame.
struct DialogFrameOptions {
    bool clampPlacement = false;   // pulled inside the area instead of negative offsets
    bool keepPreviewShown = false; // the 3D preview window is not hidden
    bool answerKeys = false;       // key-down events reach the dialog's handler
    bool presentOnTimer = true;    // false: the timer renders a 3D frame without presenting
};

class DialogFrame {
public:
    using Handler = std::function<void(const GuiEvent& event)>;

    DialogFrame(const char* kind, DialogFrameOptions options = {});
    ~DialogFrame();   // cleans up and closes when still open
    DialogFrame(const DialogFrame&) = delete;
    DialogFrame& operator=(const DialogFrame&) = delete;

    // F1: overlay pushed, preview hidden, stillPreviewSuppressed saved.
    void open();
    // F2: centred in the area, plus the layout origin (clamped when the options say so).
    void place(int32_t w, int32_t h, int32_t areaWidth, int32_t areaHeight);
    // A dialog that places itself.
    void placeAt(int32_t x, int32_t y, int32_t w, int32_t h);
    // F3: the control list; false after F9's error box (the dialog then only closes).
    bool build(int32_t capacity);

    // Adders at offsets from the dialog's corner.
    void addButton(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t id, const uint8_t* normal = nullptr,
                   const uint8_t* hover = nullptr, const uint8_t* pressed = nullptr);
    void addLabel(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id);
    // The labels of a caption table, and their texts drawn in their fonts.
    void addCaptions(const DialogCaption* rows, int32_t count);
    void drawCaptions(const DialogCaption* rows, int32_t count);
    void addCheckBox(int32_t x, int32_t y, uint32_t id, int32_t checked);
    // A number row at (x, y): minus button, knob (80 x 24, 8 frames), plus
    // button and a text field of fieldWidth x 16 six pixels lower, its text in
    // `text` (capacity 16). ids: minus, knob, plus, field.
    struct NumberRow {
        uint32_t minus, knob, plus, field;
    };
    void addNumberRow(int32_t x, int32_t y, const NumberRow& ids, int32_t minimum, int32_t maximum, int32_t value,
                      void (*callback)(Control* items, int32_t id, int32_t value), char16_t* text,
                      int32_t fieldWidth, uint32_t fieldFlags);
    // Answers a click on a number row: minus and plus step `current` by one
    // within the range (nothing when it stays), the end of the field's edit
    // takes typed(); the knob is set and the callback run with the new value.
    // false when `id` is none of the row's.
    bool answerNumberRow(uint32_t id, const NumberRow& ids, int32_t current, int32_t minimum, int32_t maximum,
                         const std::function<int32_t()>& typed,
                         void (*callback)(Control* items, int32_t id, int32_t value));
    // The caption skin of a push button; the plain caption face when the skin fails or is absent.
    void renderButton(uint32_t id, const char16_t* caption);
    // A colour button's face (its swatch is set apart); the plain face when the skin fails.
    void renderColourButton(uint32_t id, const char16_t* caption);
    // A toggle's off and on faces with their captions and icons (three states each).
    void renderToggle(uint32_t id, const char16_t* offCaption, const char16_t* onCaption,
                      const uint8_t* const offIcons[3], const uint8_t* const onIcons[3]);
    // Bitmaps of a control that the frame frees in F7 with memFree.
    void adoptBitmaps(uint32_t id);
    void showControls(std::initializer_list<uint32_t> ids);

    // F4, flags 3 unless said: the dialog box, panels, the title.
    void drawDialogBox();
    void drawPanel(int32_t x, int32_t y, int32_t w, int32_t h, bool titled = false);
    void drawInsetBox(int32_t x, int32_t y, int32_t w, int32_t h);   // back buffer only
    void drawTitle(uint32_t labelId, const char16_t* text);
    // F5: the listed controls' normal images, then every control; presented.
    void show(std::initializer_list<uint32_t> blitIds);
    // F6: the loop; the handler gets clicks (the end of a text field's edit
    // too), the new entry of a choice button, and keys when the options say
    // so; it calls finish() to end the loop. Returns the result.
    int32_t run(const Handler& handler);
    void finish(int32_t result);
    // F7 alone: bitmaps and list freed with the dialog still open, so that a
    // dialog that rebuilds itself can build() again.
    void releaseControls();
    // F7 and F8: bitmaps and list freed, overlay popped (keep 1: the screen stays).
    int32_t close(int32_t keep = 0);

    GuiWindow* window() const { return window_; }
    ControlList* controls() const { return list_; }
    int32_t x() const { return x_; }
    int32_t y() const { return y_; }
    int32_t width() const { return w_; }
    int32_t height() const { return h_; }
    const char* kind() const { return kind_; }
    int32_t result() const { return result_; }

private:
    const char* kind_;
    DialogFrameOptions options_;
    GuiWindow* window_ = nullptr;
    ControlList* list_ = nullptr;
    int32_t x_ = 0, y_ = 0, w_ = 0, h_ = 0;
    int32_t result_ = -1;
    bool finished_ = false;
    bool opened_ = false;
    int32_t savedSuppressed_ = 0;
    static constexpr int32_t kMaxOwned = 16;
    struct Skinned { uint32_t id; BitmapFreer free; };
    Skinned skinned_[kMaxOwned] = {};     // controls a skin builder filled, with their free function
    int32_t skinnedCount_ = 0;
    bool renderWithSkin(uint32_t id, bool built, BitmapFreer free);
    void renderCaptionSkin(uint32_t id, const char16_t* caption, ButtonSkinBuilder builder);
    uint32_t owned_[kMaxOwned] = {};      // controls whose bitmaps are the frame's
    int32_t ownedCount_ = 0;
    void freeBitmaps();
};

// The plain caption face (normal, hover, pressed) of a w x h button, bitmaps
// allocated with memAlloc into the control; false when memory ran out.
bool renderPlainButtonFace(ControlList* list, uint32_t id, const char16_t* caption);
// The same for a toggle's off and on sets.
bool renderPlainToggleFace(ControlList* list, uint32_t id, const char16_t* offCaption, const char16_t* onCaption);

// ---- 4. The open dialogs ------------------------------------------------------------
// The innermost open dialog, null when none: its kind, list and origin.
const DialogFrame* openDialog();
// The open dialog of a kind ("message", "colour", ...), null when none.
const DialogFrame* openDialogOfKind(const char* kind);
