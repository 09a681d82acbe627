// skins.h: the control skins: the skin image and its pieces, the UI fonts, and
// the builders that fill a control's state bitmaps from the pieces.
//
// Sections
//   1. Skin image, piece kinds and the cut table
//   2. UI fonts
//   3. Loading the skin
//   4. Piece sets (named globals, all zeros until loadSkin succeeds)
//   5. Skin colours
//   6. Caption skins and the free functions
//   7. Icon skins and the dialogs' check boxes
//   8. Colour, icon-caption and toggle skins
//   9. Choice and list skins
//
// Byte order, one rule for the whole toolkit: colours are 0xRRGGBB; three-byte
// bitmaps and pieces hold red, green, blue; four-byte pieces red, green, blue,
// alpha; text drawn into a bitmap writes red into byte 0. The skin image in
// memory holds blue, green, red, alpha (s0..s3), as a TGA file stores it.
//
// Every builder takes the control list and the control's id, allocates only
// the bitmaps that are absent (memAlloc), reuses present ones without a size
// check, returns 0, or -1 when a bitmap is missing or the id names no control
// (then nothing is touched). Captions and labels are clipped to their bitmap.
// All builders hold one skin mutex, so the start screen's thread can build its
// buttons beside the UI thread: they share the caption font's colour.
#pragma once

#include <cstdint>

struct Control;
struct ControlList;
struct GuiFont;

// ---- 1. Skin image, piece kinds and the cut table ----------------------------

// A loaded skin image: width x height pixels of s0..s3 (B, G, R, A), top row first.
struct SkinImage {
    uint8_t* pixels;
    int32_t width;
    int32_t height;
    int32_t reserved;   // always 0
};

// What a cut-table row cuts and how many bytes a pixel of its piece has.
enum SkinPieceKind : uint32_t {
    kSkinPieceRgb = 0,              // 3 bytes: s2, s1, s0
    kSkinPieceRgba = 1,             // 4 bytes: s2, s1, s0, s3
    kSkinPieceFillColour = 2,       // dialogFillColor from pixel (x, y)
    kSkinPieceGradientCorners = 3,  // windowGradientCorners from (x..x+3, y)
    kSkinPieceMask = 4,             // 1 byte: s0
};

// One row of the cut table; the end entry has a null destination.
struct SkinCutEntry {
    void* destination;
    int32_t x, y, w, h;
    uint32_t kind;       // SkinPieceKind
    uint32_t reserved;   // 0
};

constexpr int32_t kSkinCutRows = 773;
constexpr int32_t kSkinImageMinWidth = 1233;    // every rectangle lies inside
constexpr int32_t kSkinImageMinHeight = 1023;
// Generated from data/skin/pieces.tsv by the build, with the atlases.
extern const SkinCutEntry SkinCutTable[kSkinCutRows + 1];

// Bytes a pixel of a piece of that kind (0 for the two colour kinds).
int32_t skinPieceBytes(uint32_t kind);

// ---- 2. UI fonts ---------------------------------------------------------------

// [0] Tahoma 11 bold white: the caption font (its colour is set by the skins);
// [1] Tahoma 11 bold 0xAAA7A8; [2] Tahoma 19 normal, 0xFF9E23 in scheme 0,
// white otherwise (dialog titles). Null until createUiFonts.
extern GuiFont* uiFonts[3];
// Creates the three fonts for a colour scheme (the shell calls it before
// loadSkin); false when a font record cannot be made.
bool createUiFonts(int32_t colourScheme);
void freeUiFonts();

// ---- 3. Loading the skin -----------------------------------------------------------

// "kst2plusbuttons.tga" for scheme 0, "kst2plusbuttons_blue.tga" for any other.
const char* skinImageFileName(int32_t colourScheme);
// A TGA file (uncompressed or RLE true colour, 24 or 32 bits, either row
// origin) as a SkinImage; 24-bit images get opaque alpha. Null on any failure.
SkinImage* loadSkinImage(const char* path);
void freeSkinImage(SkinImage* image);   // null is fine
// Checks every row of the cut table against the image, then cuts all pieces
// and colours; -1 (nothing written) when a rectangle does not fit.
int32_t cutSkinImage(const SkinImage& image);
// loadSkinImage + cutSkinImage; 0, or -1 with every piece unchanged.
int32_t loadSkinFile(const char* path);
// The skin image of the scheme from programFolder()/gfx/.
int32_t loadSkin(int32_t colourScheme);

// ---- 4. Piece sets -------------------------------------------------------------------
// Members are listed in the order given on each line. Three-slice sets are
// indexed state + part with the constants below.
enum SkinSlice : int32_t {
    kSliceLeft = 0, kSliceMiddle = 1, kSliceRight = 2,
    kSliceNormal = 0, kSliceHover = 3, kSlicePressed = 6, kSliceSelected = 6, kSliceMask = 9,
};
// Nine-slice sets: top-left, top, top-right, right, bottom-right, bottom,
// bottom-left, left (the order of drawSkinBox).

extern uint8_t* const captionButtonPieces[12];   // 16|1|16 x 32 RGB; normal, hover, pressed, mask
extern uint8_t* const accentButtonPieces[9];     // same layout, normal, hover, pressed
extern uint8_t* const topBarButtonPieces[9];     // same layout, normal, hover, pressed
extern uint8_t* const compactButtonPieces[12];   // 12|1|12 x 24; normal, hover, pressed, mask
extern uint8_t* const popupCellPieces[9];        // 16|1|16 x 32; normal, hover, selected
extern uint8_t* const smallRadioImages[3];       // 73 x 26 RGB: normal, hover, selected
extern uint8_t* const radioSlices[9];            // 1 x 24 RGB columns: normal L M R, hover, selected
extern uint8_t* const listArrowPiece;            // 27 x 32 RGB
extern uint8_t* const listArrowHoverPiece;       // 27 x 32 RGB
extern uint8_t* const swatchFramePieces[3];      // 37 x 32 RGBA: normal, hover, pressed
extern uint8_t* const swatchOverlayPieces[4];    // 37 x 28 RGBA: normal, hover, pressed, common
extern uint8_t* const choiceArrowIcons[3];       // 28 x 32 RGBA: normal, hover, pressed
extern uint8_t* const iconGroupFrames[4];        // 36 x 33 RGBA: first, middle, last, single
extern uint8_t* const iconStateFrames[3];        // 36 x 33 RGBA: normal, hover, pressed
extern uint8_t* const toolbarGroupFrames[4];     // 36 x 33 RGBA: first, middle, last, single
extern uint8_t* const smallIconGroupFrames[4];   // 28 x 32 RGBA: first, middle, last, single
extern uint8_t* const smallIconStateFrames[3];   // 28 x 32 RGBA: normal, hover, pressed
extern uint8_t* const checkMarkIcons[6];         // 28 x 32 RGBA: off n, h, p; on n, h, p
extern uint8_t* const checkBoxPieces[6];         // 26 x 26 RGB: storage of the dialogs' check boxes
extern uint8_t* const skinCaptionColors;         // 2 x 1 RGB: caption colour 1, caption colour 2
extern uint8_t* const toolbarIcons[33];          // 36 x 33 RGBA triples: normal, hover, pressed
extern uint8_t* const iconButtonIcons36[63];     // 36 x 33 RGBA triples
extern uint8_t* const iconButtonIcons28[126];    // 28 x 32 RGBA triples
extern uint8_t* const iconButtonIcons28x24[24];  // 28 x 24 RGBA triples
extern uint8_t* const captionIcons28[18];        // 28 x 32 RGBA triples
extern uint8_t* const toggleIcons28[30];         // 28 x 32 RGBA
extern uint8_t* const placeToggleIcons28[15];    // 28 x 32 RGBA triples
extern uint8_t* const panelImages36[2];          // 36 x 33 RGBA
extern uint8_t* const spareIcons36[112];         // 36 x 33 RGBA, no user
extern uint8_t* const captionTableIcons28[12];   // 28 x 32 RGBA triples the caption table names: select object, GPS import, two stopover sets
extern uint8_t* const spareIcons28[3];           // 28 x 32 RGBA, no user
extern uint8_t* const commandIcons28[51];       // 28 x 32 RGBA triples of the main window's icon buttons whose commands need faces of their own
extern uint8_t* const messageIcons[3];           // 68 x 73 RGB: information, error, warning
extern uint8_t* const dialogFramePieces[8];      // RGBA nine-slice, 36-px corners
extern uint8_t* const panelFramePieces[8];       // RGBA nine-slice, 24-px corners
extern uint8_t* const spareBoxPieces24[8];       // RGBA nine-slice, no user
extern uint8_t* const panelColourPiece;          // 2 x 1 RGBA: panel fill, progress colour 2
extern uint8_t* const progressFrameEdges[2];     // 9 x 1 RGBA: left, right
extern uint8_t* const insetFramePieces[8];       // RGB nine-slice, 8-px corners
extern uint8_t* const insetFillColor;            // 1 x 1 RGB
extern uint8_t* const timelineBoxPieces[9];      // RGB nine-slice, 8-px corners, then the centre
extern uint8_t* const progressGradientColumn;    // 1 x 10 RGB
extern uint8_t* const scrollTroughPieces[8];     // RGB nine-slice, 14-px corners
extern uint8_t* const spareBoxPieces14[8];       // RGB nine-slice, no user
extern uint8_t* const popupFramePieces[8];       // RGBA nine-slice, 9-px corners
extern uint8_t* const listScrollBarPieces[6];    // 10-px RGB thumb top, middle, bottom, then their masks
extern uint8_t* const panelScrollBarPieces[6];   // 10-px RGB thumb left, middle, right, then their masks
extern uint8_t* const listScrollButtonImages[7]; // 28 x 18 RGB up n, h, p; down n, h, p; 18 x 18 mask
extern uint8_t* const stepButtonImages[6];       // 18 x 28 RGB minus n, h, p; plus n, h, p
extern uint8_t* const knobImages[3];             // 80 x 192 RGB strips: normal, pressed; mask strip
extern uint8_t* const sliderTrackPieces[3];      // RGBA 16|1|16 x 32
extern uint8_t* const smallToggleImages[6];      // 23 x 20 RGB: off n, h, p; on n, h, p
extern uint8_t* const previewButtonImages[30];   // 28 x 32 RGB triples
extern uint8_t* const colorWheelImage;           // 141 x 141 RGB
extern uint8_t* const sidePanelImages[3];        // RGBA 102 x 77, 96 x 71, 96 x 71
extern uint8_t* const miniMapWorld;              // 333 x 166 RGB
extern uint8_t* const miniMapMarker;             // 17 x 17 RGBA
extern uint8_t* const bottomBarImage;            // 269 x 38 RGB
extern uint8_t* const keyStripImages[9];         // RGBA: 42 x 42, 2 of 82 x 65, 2 of 162 x 110, 4 of 13 x 13
extern uint8_t* const catalogueImages[2];        // 116 x 105 RGBA
extern uint8_t* const placeMarkers[2];           // 8 x 8 RGBA: place, selected place
extern uint8_t* const markerImages[2];           // 6 x 8 RGBA
extern uint8_t* const separatorPixel;            // 1 x 1 RGB
extern uint8_t* const transportPresetStrip;      // 215 x 864 RGBA: 36 pictures of 215 x 24
extern uint8_t* const spareCheckBoxImages[6];    // 26 x 26 RGB, no user
extern uint8_t* const spareWideButtonImages[3];  // 120 x 28 RGB, no user
extern uint8_t* const spareMaskPieces[3];        // 34 x 10 RGB, its 34 x 10 mask, a 36 x 33 mask; no user

inline uint8_t* const& informationIcon = messageIcons[0];
inline uint8_t* const& errorIcon = messageIcons[1];
inline uint8_t* const& warningIcon = messageIcons[2];
// The start screen's close button: off normal, off hover, on pressed small toggles.
inline uint8_t* const& closeButtonNormal = smallToggleImages[0];
inline uint8_t* const& closeButtonHover = smallToggleImages[1];
inline uint8_t* const& closeButtonPressed = smallToggleImages[5];

// ---- 5. Skin colours -------------------------------------------------------------------
// Dialog frame fill as red, green, blue (pixel (192, 10)).
extern uint8_t dialogFillColor[3];
// Window gradient 0xRRGGBB: top-left, top-right, bottom-left, bottom-right (pixels (199..202, 10)).
extern uint32_t windowGradientCorners[4];
// Caption colour 1 (off states) and 2 (on states) as 0xRRGGBB.
uint32_t skinCaptionColor1();
uint32_t skinCaptionColor2();

// ---- 6. Caption skins ------------------------------------------------------------------
int32_t renderButtonSkin(ControlList* list, uint32_t id, const char16_t* caption);
int32_t renderTopBarButtonSkin(ControlList* list, uint32_t id, const char16_t* caption);
// flag 0: caption-button hover/pressed pieces; else the accent pieces.
int32_t renderStartButtonSkin(ControlList* list, uint32_t id, const char16_t* caption, int32_t flag);
int32_t renderCompactButtonSkin(ControlList* list, uint32_t id, const char16_t* caption);
int32_t renderTwoCaptionToggleSkin(ControlList* list, uint32_t id, const char16_t* offCaption,
                                   const char16_t* onCaption, int32_t flag);
int32_t renderTabButtonSkin(ControlList* list, uint32_t id, const char16_t* caption);
int32_t renderCaptionToggleSkin(ControlList* list, uint32_t id, const char16_t* caption);
int32_t renderSmallRadioSkin(ControlList* list, uint32_t id, const char16_t* caption);
int32_t renderRadioButtonSkin(ControlList* list, uint32_t id, const char16_t* caption);
// listArrowPiece into the last 27 columns of every cell of normalImage.
int32_t stampListArrow(ControlList* list, uint32_t id);
// Release the bitmaps (normal, hover, pressed, mask; all six and the mask;
// those and the value table) and set them to null; unknown id: nothing.
void freeButtonBitmaps(ControlList* list, uint32_t id);
void freeToggleBitmaps(ControlList* list, uint32_t id);
void freeControlBitmaps(ControlList* list, uint32_t id);

// ---- 7. Icon skins -----------------------------------------------------------------------
// IconGroupPosition: 1 first, 2 middle, 4 last, anything else single.
enum IconGroupPosition : int32_t { kIconGroupFirst = 1, kIconGroupMiddle = 2, kIconGroupLast = 4, kIconGroupSingle = 8 };
int32_t renderIconButtonSkin(ControlList* list, uint32_t id, const uint8_t* icon1, const uint8_t* icon2,
                             const uint8_t* icon3, int32_t position);
int32_t renderToolbarButtonSkin(ControlList* list, uint32_t id, const uint8_t* icon1, const uint8_t* icon2,
                                const uint8_t* icon3, int32_t position);
// Needs all six bitmaps present (allocates nothing).
int32_t renderIconToggleSkin(ControlList* list, uint32_t id, const uint8_t* icon1, const uint8_t* icon2,
                             const uint8_t* icon3, const uint8_t* icon4, const uint8_t* icon5,
                             const uint8_t* icon6, int32_t position);
int32_t renderIconToggleSkinSimple(ControlList* list, uint32_t id, const uint8_t* icon1, const uint8_t* icon2,
                                   const uint8_t* icon3, int32_t position);
// A dialog's 28 x 24 check box: a toggle over the shared checkBoxPieces storage,
// skinned with the checkMarkIcons. Its bitmaps are never freed.
void addSkinCheckBox(ControlList* list, int32_t x, int32_t y, uint32_t flags, uint32_t id, int32_t checked);

// ---- 8. Colour, icon-caption and toggle skins ----------------------------------------------
int32_t renderColorButtonSkin(ControlList* list, uint32_t id, const char16_t* caption);
int32_t renderIconCaptionButtonSkin(ControlList* list, uint32_t id, const char16_t* caption,
                                    const uint8_t* iconNormal, const uint8_t* iconHover,
                                    const uint8_t* iconPressed);
// colour 0xAARRGGBB; flags bit 0: over a checkerboard by its alpha, else opaque.
void setColorButtonSwatch(ControlList* list, uint32_t id, uint32_t colour, uint32_t flags);
int32_t renderToggleButtonSkin(ControlList* list, uint32_t id, const char16_t* offCaption,
                               const char16_t* onCaption, const uint8_t* offNormal, const uint8_t* offHover,
                               const uint8_t* offPressed, const uint8_t* onNormal, const uint8_t* onHover,
                               const uint8_t* onPressed);

// ---- 9. Choice and list skins ----------------------------------------------------------------
// Entries: n captions separated by '|', each cut at 255 units; missing ones are empty.
int32_t renderChoiceButtonSkin(ControlList* list, uint32_t id, const char16_t* entries, int32_t n);
int32_t renderListButtonSkin(ControlList* list, uint32_t id, const char16_t* entries, int32_t n);
int32_t renderCompactListButtonSkin(ControlList* list, uint32_t id, const char16_t* entries, int32_t n);
// pictureStrip: count pictures of w x h R, G, B, A stacked like the cells.
int32_t renderPictureChoiceSkin(ControlList* list, uint32_t id, const uint8_t* pictureStrip, int32_t count);
int32_t renderCentredChoiceSkin(Control* control, const char16_t* entries, int32_t count);
int32_t renderLeftAlignedChoiceSkin(ControlList* list, uint32_t id, const char16_t* entries, int32_t count);
// The same cells made when the button is first drawn, popped up or dumped
// (gui/pending_images.h; the entries are copied now): a button of a page not
// yet shown holds none. One that holds its bitmaps already is built at once.
int32_t renderChoiceButtonSkinOnFirstDraw(ControlList* list, uint32_t id, const char16_t* entries, int32_t n);
int32_t renderPictureChoiceSkinOnFirstDraw(ControlList* list, uint32_t id, const uint8_t* pictureStrip,
                                           int32_t count);

// Test hook: when set and returning true, the scratch caption mask counts as
// unavailable and captions take the strip-by-strip path (same bytes).
extern bool (*skinScratchMaskFails)();
