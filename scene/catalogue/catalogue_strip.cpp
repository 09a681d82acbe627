// catalogue_strip.cpp: the horizontal strips of catalogue objects (the
// picker's and the panel's): preview pictures, item frames and captions of
// the items that the visible part of the strip shows.

#include <cstring>
#include <vector>

#include "gui/gui.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "scene/catalogue/catalogue_ui.h"

namespace {

// Draws one horizontal strip of catalogue items and converts their pictures for blitting.
// drawObjectStrip paints the bar, reads the scroll position and hands over to one of two loops,
// chosen by currentPackage: the rows of a package, or the entries of a list. Both loops place item
// n with stripItemLeft, skip what lies outside the strip and leave the picture, frame and caption
// to drawItem. Nothing about the strip is remembered between draws, so a caller changes the
// record, the choice or the scroll bar first and then draws again.
constexpr int32_t kBarHeight = 110, kClipHeight = 115;
constexpr int32_t kPictureTop = 5, kCaptionTop = 92;
constexpr int32_t kFrameWidth = 116, kFrameHeight = 105;
constexpr int32_t kCaptionWidth = 120, kCaptionHeight = 20, kCaptionMaxWidth = 99;
constexpr size_t kPreviewPixels = size_t(kPreviewWidth) * kPreviewHeight;

CatalogueShell shell{};

struct Clip {
    int32_t x, y, w, h;
};

// Takes the item's full position, which may start left of the strip or run past its right end; the
// clip rectangle cuts off the rest.
void blitClipped(GuiWindow* window, const uint8_t* rgba, int32_t x, int32_t y, int32_t w, int32_t h, const Clip& c) {
    GuiCanvas canvas = windowCanvas(window);
    blitImageClipped(canvas, rgba, x, y, w, h, kImageRgba, c.x, c.y, c.w, c.h);
}

// The type name shortened from its end until it is at most 99 pixels wide.
void drawCaption(GuiWindow* window, const char16_t* name, int32_t left, int32_t top, const Clip& clip) {
    GuiFont* font = uiFonts[0];
    if (!font || !name) return;
    // Works on a copy, since the shortening removes characters. The text is measured again after
    // each removal, and an empty text ends the loop.
    std::u16string text(name);
    while (!text.empty() && measureTextWidth(text.c_str(), font) > kCaptionMaxWidth) text.pop_back();
    // Starts with alpha 0 throughout, so pixels the text does not touch leave the picture and
    // frame below visible.
    std::vector<uint8_t> rgba(size_t(kCaptionWidth) * kCaptionHeight * 4, 0);
    renderTextToRgba(ImageView{rgba.data(), kCaptionWidth, kCaptionHeight, kCaptionWidth}, text.c_str(), font, 0, 0);
    blitClipped(window, rgba.data(), left + 10, top + kCaptionTop, kCaptionWidth, kCaptionHeight, clip);
}

void drawItem(GuiWindow* window, const uint8_t* rgbaPicture, bool selected, const char16_t* caption, int32_t left,
              int32_t top, const Clip& clip) {
    // The picture goes first so that the frame and then the caption lie over it. A null picture or
    // frame is skipped and the caption is still drawn.
    if (rgbaPicture) blitClipped(window, rgbaPicture, left, top + kPictureTop, kPreviewWidth, kPreviewHeight, clip);
    const uint8_t* frame = catalogueImages[selected ? 1 : 0];
    if (frame) blitClipped(window, frame, left, top + kPictureTop, kFrameWidth, kFrameHeight, clip);
    drawCaption(window, caption, left, top, clip);
}

bool captionVisible(int32_t left, const StripPlace& s) {
    return rectsOverlap(left, s.top + kCaptionTop, kStripPitch, kCaptionHeight, s.left, s.top, s.width, kClipHeight);
}

void drawPackageItems(GuiWindow* window, ControlList* list, const StripPlace& s, int32_t scroll, const Clip& clip) {
    const int p = currentPackage;
    const int sub = getChoiceValue(list, s.subcategoryId);
    std::vector<uint8_t> rgba(kPreviewPixels * 4);
    int32_t n = 0;
    for (int r = 0; r < packageTable[p].rowCount && r < kRowsPerPackage; ++r) {
        if (typeRowTable[p][r].category != sub) continue;
        // n counts the rows of this subcategory, not table rows, and must advance before the
        // visibility test. With categories 0, 1, 0 and subcategory 0, row 2 becomes item 1, 116
        // pixels after item 0.
        const int32_t left = stripItemLeft(s, n++, scroll);
        if (!captionVisible(left, s)) continue;
        const uint8_t* preview = rowPreview(p, r);
        if (preview) previewToRgba(preview, rgba.data());
        const bool selected = r == poolRowIndex(*s.record) || s.importAll == 1;
        drawItem(window, preview ? rgba.data() : nullptr, selected, rowTypeName(p, r), left, s.top, clip);
    }
}

void drawListItems(GuiWindow* window, ControlList* list, const StripPlace& s, int32_t scroll, const Clip& clip) {
    // The value packageCount stands for the favourites; whatever else reaches this function draws
    // the last-used list.
    const bool favourites = currentPackage == packageCount;
    const PoolListEntry* entries = favourites ? favouritesList : lastUsedList;
    const uint32_t count = favourites ? favouritesCount : lastUsedCount;
    std::vector<uint8_t> rgba(kPreviewPixels * 4);
    for (uint32_t n = 0; n < count; ++n) {
        const int32_t left = stripItemLeft(s, int32_t(n), scroll);
        if (!captionVisible(left, s)) continue;
        thumbnailToRgba(entries[n].thumbnail, rgba.data());
        // Entries of one list can come from different packages, so the package is looked up for
        // each entry.
        const int p = favourites ? favouritePackageIndex(int(n)) : lastUsedPackageIndex(int(n));
        const bool selected = sameListEntry(entries[n].record, *s.record) || s.importAll == 1;
        drawItem(window, rgba.data(), selected, rowTypeName(p, poolRowIndex(entries[n].record)), left, s.top, clip);
    }
}

}  // namespace

void setCatalogueShell(const CatalogueShell& s) { shell = s; }
const CatalogueShell& catalogueShell() { return shell; }

// The two buffers must not overlap: rgba[0] is written before bgra[0] is read, so converting in
// place would lose the blue value.
void previewToRgba(const uint8_t* bgra, uint8_t* rgba) {
    for (size_t i = 0; i < kPreviewPixels; ++i, bgra += 4, rgba += 4) {
        rgba[0] = bgra[2], rgba[1] = bgra[1], rgba[2] = bgra[0];
        rgba[3] = isPreviewBackground(bgra[0], bgra[1], bgra[2]) ? 0 : bgra[3];
    }
}

void thumbnailToRgba(const uint8_t* rgb, uint8_t* rgba) {
    for (size_t i = 0; i < kPreviewPixels; ++i, rgb += 3, rgba += 4) {
        rgba[0] = rgb[0], rgba[1] = rgb[1], rgba[2] = rgb[2];
        // isPreviewBackground takes B, G, R, hence the reversed order for this R, G, B source.
        rgba[3] = isPreviewBackground(rgb[2], rgb[1], rgb[0]) ? 0 : 255;
    }
}

void drawObjectStrip(GuiWindow* window, ControlList* list, const StripPlace& s) {
    if (!window || !list || !s.record) return;
    drawShadedBar(window, s.left, s.top, s.width, kBarHeight);
    copyRectToBackground(window, s.left, s.top, s.width, kBarHeight);
    // Tested after the bar is painted, so an empty category or list shows an empty bar instead of
    // the old items.
    if (countCategoryItems(*s.record) < 1) return;
    const int32_t scroll = getScrollPosition(list, s.scrollBarId);
    // The clip is 5 pixels higher than the bar because a caption ends at 92 + 20 = 112, below the
    // bar's 110.
    const Clip clip{s.left, s.top, s.width, kClipHeight};
    if (currentPackage >= 0 && currentPackage < packageCount)
        drawPackageItems(window, list, s, scroll, clip);
    else
        drawListItems(window, list, s, scroll, clip);
}
