// skin_image.cpp: the TGA reader of the skin images, the cut of the pieces by
// the cut table, the skin colours and the UI fonts.
#include "gui/font.h"
#include "gui/skins/skin_common.h"
#include "platform/platform.h"

#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

// Turns a TGA file into the pieces, masks and colours the skin is drawn from, and creates the
// fonts for its text. loadSkin picks the file for the colour scheme, loadSkinFile decodes it into
// a temporary picture, and cutSkinImage copies each rectangle of SkinCutTable to its destination.
// Reading and decoding run without the skin mutex; only the cut holds it, so a builder never sees
// half-replaced pieces. The fonts are separate: createUiFonts sets the uiFonts pointers and
// freeUiFonts clears them.
uint8_t dialogFillColor[3];
uint32_t windowGradientCorners[4];
// Null until createUiFonts; the entries point into gUiFontRecords.
GuiFont* uiFonts[3];

namespace {

// ---- TGA ---------------------------------------------------------------------------
// Uncompressed (type 2) and run-length (type 10) true colour, 24 or 32 bits,
// bottom-up or top-down rows; right-to-left files are refused.

constexpr int32_t kMaxSide = 16384;

struct TgaHeader {
    uint8_t idLength, mapType, type;
    uint16_t mapLength;
    uint8_t mapEntryBits;
    int32_t width, height;
    uint8_t bits, descriptor;
};

bool parseTgaHeader(const std::vector<uint8_t>& f, TgaHeader& h) {
    if (f.size() < 18) return false;
    h.idLength = f[0];
    h.mapType = f[1];
    h.type = f[2];
    // Two-byte fields are stored low byte first: 0x00, 0x04 reads as 1024.
    h.mapLength = uint16_t(f[5] | f[6] << 8);
    h.mapEntryBits = f[7];
    h.width = f[12] | f[13] << 8;
    h.height = f[14] | f[15] << 8;
    h.bits = f[16];
    h.descriptor = f[17];
    if (h.type != 2 && h.type != 10) return false;
    // A colour map is accepted although the pixels don't use it; tgaPixelsAt steps over it.
    if (h.mapType > 1 || (h.bits != 24 && h.bits != 32)) return false;
    // The side limit keeps the decoded picture at 1 GiB or less: 16384 * 16384 * 4 bytes.
    if (h.width <= 0 || h.height <= 0 || h.width > kMaxSide || h.height > kMaxSide) return false;
    return !(h.descriptor & 0x10);   // right-to-left
}

size_t tgaPixelsAt(const TgaHeader& h) {
    // Map entries are rounded up to whole bytes. An id of 10 bytes and a map of 256 entries at 24
    // bits put the pixels at 18 + 10 + 768 = 796.
    return 18 + size_t(h.idLength) + (h.mapType ? size_t(h.mapLength) * ((h.mapEntryBits + 7) / 8) : 0);
}

// Whether the file's pixel data can hold the picture the header declares: one
// stored pixel each uncompressed, at most 128 per run packet of 1 + bpp bytes.
// Checked before the picture's buffer is allocated.
bool tgaDataCanHold(const std::vector<uint8_t>& f, const TgaHeader& h) {
    const size_t pos = tgaPixelsAt(h), bpp = h.bits / 8;
    if (pos > f.size()) return false;
    const uint64_t available = f.size() - pos, count = uint64_t(h.width) * uint64_t(h.height);
    // A 1000 x 1000 run-length file at 24 bits needs at least 7813 packets of 4 bytes, 31252 in
    // all. This is only a lower bound, so decodeTga still checks each packet.
    return h.type == 2 ? available / bpp >= count : available / (1 + bpp) * 128 >= count;
}

// Decodes the pixel data into B, G, R, A rows, row 0 the top row of the
// picture; false when the data is short or a run passes the image's end.
bool decodeTga(const std::vector<uint8_t>& f, const TgaHeader& h, uint8_t* out) {
    size_t pos = tgaPixelsAt(h);
    const size_t bpp = h.bits / 8, count = size_t(h.width) * h.height;
    const bool topDown = h.descriptor & 0x20;
    // i counts pixels in file order. In a bottom-up file of 100 rows, file row 0 lands in output
    // row 99. Pixels of 24-bit files get alpha 255.
    auto put = [&](size_t i, const uint8_t* s) {
        const size_t row = i / size_t(h.width), column = i % size_t(h.width);
        uint8_t* d = out + ((topDown ? row : size_t(h.height) - 1 - row) * size_t(h.width) + column) * 4;
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = bpp == 4 ? s[3] : 255;
    };
    if (h.type == 2) {
        // The size is compared by subtraction after pos is checked, so the unsigned difference
        // can't wrap.
        if (pos > f.size() || f.size() - pos < count * bpp) return false;
        for (size_t i = 0; i < count; ++i) put(i, &f[pos + i * bpp]);
        return true;
    }
    size_t i = 0;
    while (i < count) {
        if (pos >= f.size()) return false;
        uint8_t packet = f[pos++];
        // The low seven bits hold the count less one and the top bit marks a run: 0x83 repeats one
        // stored pixel 4 times, 0x03 is followed by 4 stored pixels.
        size_t n = (packet & 0x7F) + 1u;
        // A packet may run on into the next row, since put works out the row for each pixel, but
        // not past the last pixel.
        if (n > count - i) return false;
        if (packet & 0x80) {
            if (f.size() - pos < bpp) return false;
            for (size_t k = 0; k < n; ++k) put(i + k, &f[pos]);
            pos += bpp;
        } else {
            if (f.size() - pos < n * bpp) return false;
            for (size_t k = 0; k < n; ++k) put(i + k, &f[pos + k * bpp]);
            pos += n * bpp;
        }
        i += n;
    }
    return true;
}

bool readFile(const char* path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    // tellg gives -1 on failure. The upper bound is 2 GiB, twice the largest decoded picture.
    if (size < 0 || size > (int64_t(kMaxSide) * kMaxSide * 4 * 2)) return false;
    in.seekg(0);
    out.resize(size_t(size));
    return bool(in.read(reinterpret_cast<char*>(out.data()), size));
}

// Uses the footprint cutRow really reads: one pixel for a fill colour, four in a row for gradient
// corners, whatever w and h the entry has. The 64-bit sums keep a large x + w from overflowing.
bool rowFits(const SkinCutEntry& e, const SkinImage& image) {
    int64_t w = e.kind == kSkinPieceFillColour ? 1 : e.kind == kSkinPieceGradientCorners ? 4 : e.w;
    int64_t h = e.kind == kSkinPieceFillColour || e.kind == kSkinPieceGradientCorners ? 1 : e.h;
    return e.x >= 0 && e.y >= 0 && w > 0 && h > 0 && int64_t(e.x) + w <= image.width &&
           int64_t(e.y) + h <= image.height;
}

// Expects an entry that passed rowFits, as it checks no bounds. The picture holds B, G, R, A, so
// colours are swapped to R, G, B on the way out.
void cutRow(const SkinCutEntry& e, const SkinImage& image) {
    auto px = [&](int32_t c, int32_t r) { return image.pixels + (size_t(e.y + r) * image.width + e.x + c) * 4; };
    if (e.kind == kSkinPieceFillColour) {
        const uint8_t* s = px(0, 0);
        uint8_t* d = static_cast<uint8_t*>(e.destination);
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        return;
    }
    if (e.kind == kSkinPieceGradientCorners) {
        uint32_t* d = static_cast<uint32_t*>(e.destination);
        for (int32_t i = 0; i < 4; ++i) {
            const uint8_t* s = px(i, 0);
            d[i] = uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
        }
        return;
    }
    uint8_t* d = static_cast<uint8_t*>(e.destination);
    for (int32_t r = 0; r < e.h; ++r)
        for (int32_t c = 0; c < e.w; ++c) {
            const uint8_t* s = px(c, r);
            // A mask piece keeps one byte per pixel, taken from the blue channel.
            if (e.kind == kSkinPieceMask) {
                *d++ = s[0];
                continue;
            }
            *d++ = s[2];
            *d++ = s[1];
            *d++ = s[0];
            if (e.kind == kSkinPieceRgba) *d++ = s[3];
        }
}

}  // namespace

int32_t skinPieceBytes(uint32_t kind) {
    switch (kind) {
    case kSkinPieceRgb: return 3;
    case kSkinPieceRgba: return 4;
    case kSkinPieceMask: return 1;
    // Fill colours and gradient corners have a fixed size of their own, so they have no bytes per
    // pixel.
    default: return 0;
    }
}

const char* skinImageFileName(int32_t colourScheme) {
    return colourScheme == 0 ? "kst2plusbuttons.tga" : "kst2plusbuttons_blue.tga";
}

SkinImage* loadSkinImage(const char* path) {
    std::vector<uint8_t> file;
    TgaHeader h{};
    // The order matters: the header must be parsed before its sizes are tested against the file,
    // and both come before the allocation.
    if (!path || !readFile(path, file) || !parseTgaHeader(file, h) || !tgaDataCanHold(file, h)) return nullptr;
    SkinImage* image = new (std::nothrow) SkinImage{};
    if (!image) return nullptr;
    image->pixels = new (std::nothrow) uint8_t[size_t(h.width) * h.height * 4];
    if (!image->pixels || !decodeTga(file, h, image->pixels)) {
        // The image was value-initialised, so pixels is null if its allocation failed and freeing
        // it is still valid.
        freeSkinImage(image);
        return nullptr;
    }
    image->width = h.width;
    image->height = h.height;
    image->reserved = 0;
    return image;
}

void freeSkinImage(SkinImage* image) {
    if (!image) return;
    delete[] image->pixels;
    delete image;
}

int32_t cutSkinImage(const SkinImage& image) {
    if (!image.pixels) return -1;
    // All entries are checked before the first is cut, so a picture that is too small leaves the
    // current pieces untouched. A null destination ends the table.
    for (const SkinCutEntry* e = SkinCutTable; e->destination; ++e)
        if (!rowFits(*e, image)) return -1;
    for (const SkinCutEntry* e = SkinCutTable; e->destination; ++e) cutRow(*e, image);
    return 0;
}

int32_t loadSkinFile(const char* path) {
    SkinImage* image = loadSkinImage(path);
    if (!image) return -1;
    int32_t result;
    {
        // Locks the mutex itself, so it must not be called by code that already holds it.
        skin_detail::SkinLock lock(skin_detail::skinMutex());
        result = cutSkinImage(*image);
    }
    freeSkinImage(image);
    return result;
}

int32_t loadSkin(int32_t colourScheme) {
    std::string path = (programFolder() / "gfx" / skinImageFileName(colourScheme)).string();
    return loadSkinFile(path.c_str());
}

uint32_t skinCaptionColor1() { return uint32_t(skinCaptionColors[0]) << 16 | skinCaptionColors[1] << 8 | skinCaptionColors[2]; }
uint32_t skinCaptionColor2() { return uint32_t(skinCaptionColors[3]) << 16 | skinCaptionColors[4] << 8 | skinCaptionColors[5]; }

// ---- UI fonts ------------------------------------------------------------------------

namespace {
GuiFont gUiFontRecords[3];
}

bool createUiFonts(int32_t colourScheme) {
    static const GuiFontSpec kSpecs[3] = {{-11, 700, 0, u"Tahoma"}, {-11, 700, 0, u"Tahoma"}, {-19, 400, 0, u"Tahoma"}};
    const uint32_t colours[3] = {0xFFFFFF, 0xAAA7A8, colourScheme == 0 ? 0xFF9E23u : 0xFFFFFFu};
    initFontSystem();
    // Fonts of an earlier call are released before their records are reused.
    freeUiFonts();
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
        // Creation stands left of && so that all three fonts are attempted even if one fails.
        ok = createGuiFont(&gUiFontRecords[i], kSpecs[i]) && ok;
        setFontColor(&gUiFontRecords[i], colours[i]);
        uiFonts[i] = &gUiFontRecords[i];
    }
    return ok;
}

void freeUiFonts() {
    for (int i = 0; i < 3; ++i)
        if (uiFonts[i]) {
            freeGuiFont(uiFonts[i]);
            // Clearing the pointer makes a second call do nothing, and drawCaption returns early
            // while uiFonts[0] is null.
            uiFonts[i] = nullptr;
        }
}
