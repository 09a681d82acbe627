// The base map's preview in the globe-map selection dialog: "preview.png" of
// an installed map's folder, or downloaded from an online map's web folder,
// with the country boundaries blended in while they are switched on.
#include "dialogs/ownmaps/map_manager.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "geo/geo.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "maps/map_folders.h"
#include "platform/platform.h"

// One byte per preview pixel, row by row with kPreviewWidth bytes to a row. blendPreviewBoundaries
// reads each byte as the weight of the boundary colour: 0 leaves the picture as it is, 255
// replaces it.
const uint8_t PreviewBoundaryMask[kPreviewWidth * kPreviewHeight] = {
#include "dialogs/ownmaps/preview_boundary_mask.inc"
};

// Null while no picture is loaded. The code here points it at the static previewPicture and not at
// heap memory, so letting go of a picture means emptying it and clearing this pointer, not
// deleting anything.
PreviewImage* mapPreviewBitmap = nullptr;

namespace {

// Relative to the dialog's corner. The globe dialog draws its inset box at 20, 92, so the picture
// starts 4 pixels inside it; move both together.
constexpr int32_t kPreviewOffsetX = 24, kPreviewOffsetY = 96;
constexpr uint32_t kBlitBgr = 4;               // rows of blue, green, red bytes
constexpr uintmax_t kPreviewFileMaxBytes = kPreviewMaxBytes;
constexpr size_t kPreviewUrlBytes = 1024;

PreviewImage previewPicture;

// Appends `tail` to mapDirBuffer; false (buffer unchanged) when it would not fit.
bool appendToMapDir(const std::u16string& head, const std::u16string& tail) {
    // The extra unit is for the closing zero, so a text of exactly kMapDirCapacity units is
    // refused.
    if (head.size() + tail.size() + 1 > kMapDirCapacity) return false;
    copyText16(mapDirBuffer, kMapDirCapacity, head + tail);
    return true;
}

}  // namespace

// `out` is written only after the decoding has succeeded; on false it still holds what it held
// before.
bool decodePreviewPicture(const uint8_t* bytes, size_t size, PreviewImage& out) {
    geo::TileImage image;
    if (!geo::decodeTileImage("png", bytes, size, image) || image.width <= 0 || image.height <= 0) return false;
    // Another size is drawn from its top-left corner, cut to the preview area.
    out.width = std::min(image.width, kPreviewWidth);
    out.height = std::min(image.height, kPreviewHeight);
    out.rows.assign(size_t(out.width) * size_t(out.height) * 3, 0);
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x) {
            // The source steps by the full width of the decoded picture and the target by the cut
            // width. Using one width for both would shear every picture wider than the preview.
            const uint8_t* s = &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
            uint8_t* d = &out.rows[(size_t(y) * size_t(out.width) + size_t(x)) * 3];
            // Red and blue change places for kBlitBgr, and the alpha byte is dropped, so
            // transparent pixels show their stored colour.
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
        }
    return true;
}

// Mixes in place, so a second call on the same picture would strengthen the lines;
// drawPreviewImage therefore works on a freshly decoded picture each time. Example: a picture byte
// of 100, a colour byte of 200 and a mask of 51 give (100 * 204 + 200 * 51) / 255 = 120.
void blendPreviewBoundaries(PreviewImage& image, uint32_t colour) {
    const uint32_t c[3] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};   // B, G, R
    for (int32_t y = 0; y < image.height && y < kPreviewHeight; ++y)
        for (int32_t x = 0; x < image.width && x < kPreviewWidth; ++x) {
            const uint32_t m = PreviewBoundaryMask[size_t(y) * kPreviewWidth + size_t(x)];
            uint8_t* p = &image.rows[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
            for (int k = 0; k < 3; ++k) p[k] = uint8_t((p[k] * (255 - m) + c[k] * m) / 255);
        }
}

// On 0 the path is in mapDirBuffer. On -1 the buffer may still hold just the folder, so it must
// not be used as a path then.
int32_t mapPreviewPath(const char16_t* name) {
    if (!name || lookupMapDir(name) != 0) return -1;
    // The registered "MapDir" is the map's own folder; lookupMapDir hands
    // back the folder holding it, as the stores are found.
    const std::u16string folder(mapDirBuffer, textLength16(mapDirBuffer, kMapDirCapacity));
    // Name and folder are joined with no separator between them, so the folder text has to end in
    // one.
    return appendToMapDir(folder, std::u16string(name) + u"/preview.png") ? 0 : -1;
}

// Drops the previous picture first, so after any failure mapPreviewBitmap is null and not a
// leftover of another map.
int32_t loadPreviewFile(const char16_t* path) {
    releasePreviewImage();
    std::error_code ec;
    const auto file = nativePath(path);
    const uintmax_t size = std::filesystem::file_size(file, ec);
    // The size is checked before reading, which keeps a huge file out of memory.
    if (ec || size == 0 || size > kPreviewFileMaxBytes) return -1;
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!decodePreviewPicture(bytes.data(), bytes.size(), previewPicture)) return -1;
    mapPreviewBitmap = &previewPicture;
    return 0;
}

void releasePreviewImage() {
    if (!mapPreviewBitmap) return;
    mapPreviewBitmap->rows.clear();
    mapPreviewBitmap->width = mapPreviewBitmap->height = 0;
    mapPreviewBitmap = nullptr;
}

void drawPreviewImage(const char16_t* path, bool network, int32_t dialogX, int32_t dialogY, int32_t boundariesMode,
                      uint32_t boundariesColor) {
    if (!path) return;
    if (network) {
        // The address goes out as UTF-8, where one UTF-16 unit can take up to three bytes, so the
        // length is measured after the conversion.
        const std::string url = utf16ToUtf8(path);
        if (url.size() + 1 > kPreviewUrlBytes) return;
        releasePreviewImage();
        downloadPreview(url.c_str());
        // The download is handed over in the globals previewData and previewSize. Decoding copies
        // the pixels into previewPicture, so the buffer can be freed straight afterwards, whether
        // or not it decoded.
        const bool decoded = previewData && previewSize > 0 &&
                             decodePreviewPicture(previewData, size_t(previewSize), previewPicture);
        std::free(previewData);
        previewData = nullptr;
        previewSize = 0;
        if (!decoded) return;
        mapPreviewBitmap = &previewPicture;
    } else if (loadPreviewFile(path) != 0) {
        return;
    }
    // Both branches have returned on failure, so the pointer is set here.
    PreviewImage& image = *mapPreviewBitmap;
    if (boundariesMode != 0) blendPreviewBoundaries(image, boundariesColor);
    GuiWindow* window = mainWindowRecord.mainWindow;
    for (int32_t i = 0; i < image.height; ++i)
        blitImage(window, &image.rows[size_t(i) * size_t(image.width) * 3], dialogX + kPreviewOffsetX,
                  dialogY + kPreviewOffsetY + i, image.width, 1, kBlitBgr, nullptr);
    releasePreviewImage();
}

void drawMapPreview(int32_t index, int32_t dialogX, int32_t dialogY, int32_t boundariesMode, uint32_t boundariesColor) {
    if (index < 0 || index >= baseMapCount) return;
    const MapDescription& map = baseMapList[index];
    char16_t name[kMapNameUnits + 1] = {};
    // The name field may be filled to its last unit without a closing zero; the local copy has one
    // unit more to hold it.
    copyText16(name, kMapNameUnits + 1, std::u16string_view(map.Name, textLength16(map.Name, kMapNameUnits)));
    if (map.WWW == 0) {
        if (mapPreviewPath(name) == 0)
            drawPreviewImage(mapDirBuffer, false, dialogX, dialogY, boundariesMode, boundariesColor);
        return;
    }
    const char16_t* folder = (map.Mode & 4) ? map.Filename : map.CachePath;
    // Reads at most 260 units, so a folder field without a closing zero is not overrun.
    const std::u16string head(folder, textLength16(folder, 260));
    if (appendToMapDir(head, std::u16string(name) + u"/preview.png"))
        drawPreviewImage(mapDirBuffer, true, dialogX, dialogY, boundariesMode, boundariesColor);
}
