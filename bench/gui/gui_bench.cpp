// Full-window drawing at 1920 x 1080 beside pixman doing the same work:
// opaque fills, a solid colour blended over the window, an RGBA picture
// blended over it, nine-slice boxes; and cached glyphs drawn per second.
#include "gui/gui.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdlib>
#include <vector>

namespace {

// Draws the same full-window work through the toolkit and through pixman, each benchmark on a
// fresh Window whose one pixel buffer is seen both as a GuiCanvas and as a pixman image. Pictures,
// pieces and fonts are made before the timed loop, so the loop holds drawing calls alone.
// setPixels then turns the iteration count into a pixel rate that is comparable between rows. The
// glyph benchmark has no pixman peer and reports its own rate.
constexpr int32_t kW = 1920, kH = 1080, kCorner = 24;

// canvas and dst hold raw pointers into back and background, so the vectors must be declared
// before them and never resized. A copied Window would still draw into the first one's pixels and
// would unref dst twice.
struct Window {
    std::vector<uint32_t> back = std::vector<uint32_t>(size_t(kW) * kH, 0xFF203040u);
    std::vector<uint32_t> background = std::vector<uint32_t>(size_t(kW) * kH, 0xFF405060u);
    GuiCanvas canvas = makeCanvas(ImageView{reinterpret_cast<uint8_t*>(back.data()), kW, kH, kW},
                                  ImageView{reinterpret_cast<uint8_t*>(background.data()), kW, kH, kW});
    // pixman takes the row stride in bytes, here 1920 * 4 = 7680, and uses the caller's pixels
    // without copying them.
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, back.data(), kW * 4);
    // The destructor body runs before the members are destroyed, so the image is dropped while its
    // pixels still exist.
    ~Window() { pixman_image_unref(dst); }
};

// An RGBA picture of the window's size, bytes R, G, B, A with varied alpha.
std::vector<uint8_t> makePicture() {
    std::vector<uint8_t> p(size_t(kW) * kH * 4);
    for (size_t i = 0; i < p.size(); i += 4) {
        p[i] = uint8_t(i >> 3);
        p[i + 1] = uint8_t(i >> 5);
        p[i + 2] = uint8_t(i >> 7);
        // i / 4 is the pixel index, so alpha rises by 7 a pixel and wraps at 256: pixel 37 gets
        // 259 - 256 = 3. As 7 is odd, each run of 256 pixels takes every alpha value once.
        p[i + 3] = uint8_t((i >> 2) * 7);
    }
    return p;
}

// Call it after the timed loop, when the iteration count is complete. One iteration counts as 1920
// * 1080 / 1e6 = 2.0736 MPix, and kIsRate divides the total by the elapsed time.
void setPixels(benchmark::State& state) {
    state.counters["MPix/s"] = benchmark::Counter(double(kW) * kH * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
}

void BM_Fill_Kst(benchmark::State& state) {
    Window w;
    for (auto _ : state) fillWindowRect(w.canvas, 0, 0, kW, kH, 10, 20, 30);
    setPixels(state);
}

void BM_Fill_Pixman(benchmark::State& state) {
    Window w;
    // pixman colours have 16 bits a channel, so the 8-bit values go in the high byte: 10 becomes
    // 2560, which lands as 10 again in the 8-bit window.
    pixman_color_t colour{uint16_t(10 << 8), uint16_t(20 << 8), uint16_t(30 << 8), 0xFFFF};
    pixman_rectangle16_t rect{0, 0, uint16_t(kW), uint16_t(kH)};
    for (auto _ : state) pixman_image_fill_rectangles(PIXMAN_OP_SRC, w.dst, &colour, 1, &rect);
    setPixels(state);
}

void BM_BlendSolid_Kst(benchmark::State& state) {
    Window w;
    for (auto _ : state) blendWindowRect(w.canvas, 0, 0, kW, kH, 0, 0, 0, 128);
    setPixels(state);
}

void BM_BlendSolid_Pixman(benchmark::State& state) {
    Window w;
    // 0x8080 is 128 * 257, the exact 16-bit form of 128 in 255.
    pixman_color_t colour{0, 0, 0, 0x8080};  // black at alpha 128, premultiplied
    pixman_image_t* src = pixman_image_create_solid_fill(&colour);
    for (auto _ : state) pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, w.dst, 0, 0, 0, 0, 0, 0, kW, kH);
    pixman_image_unref(src);
    setPixels(state);
}

void BM_BlendPicture_Kst(benchmark::State& state) {
    Window w;
    std::vector<uint8_t> picture = makePicture();
    for (auto _ : state) blitImage(w.canvas, picture.data(), 0, 0, kW, kH, kImageRgba, nullptr);
    setPixels(state);
}

void BM_BlendPicture_Pixman(benchmark::State& state) {
    Window w;
    // The pixman image below borrows these bytes, so the vector has to outlive it.
    std::vector<uint8_t> picture = makePicture();
    // Bytes R, G, B, A in memory are a8b8g8r8 on a little-endian host.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8b8g8r8, kW, kH,
                                                   reinterpret_cast<uint32_t*>(picture.data()), kW * 4);
    for (auto _ : state) pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, w.dst, 0, 0, 0, 0, 0, 0, kW, kH);
    pixman_image_unref(src);
    setPixels(state);
}

// Nine-slice pieces: 24-bit for the toolkit, 32-bit x8r8g8b8 for pixman.
struct Pieces {
    std::vector<uint8_t> rgb[8];
    std::vector<uint32_t> xrgb[8];
    const uint8_t* ptr[8];
    Pieces() {
        // Width, then height: corners are 24 x 24, the top and bottom edges one column wide, the
        // side edges one row high. The edges get their length when drawn.
        const int32_t sizes[8][2] = {{kCorner, kCorner}, {1, kCorner}, {kCorner, kCorner}, {kCorner, 1},
                                     {kCorner, kCorner}, {1, kCorner}, {kCorner, kCorner}, {kCorner, 1}};
        for (int k = 0; k < 8; ++k) {
            size_t n = size_t(sizes[k][0]) * sizes[k][1];
            // Rows are packed with no padding, so a one-pixel-wide edge has 3 bytes a row.
            rgb[k].assign(n * 3, uint8_t(20 * k));
            // The multiplication copies the grey into all three channels: piece 3 is 60, or 0x3C,
            // giving 0xFF3C3C3C.
            xrgb[k].assign(n, 0xFF000000u | uint32_t(20 * k) * 0x010101u);
            ptr[k] = rgb[k].data();
        }
    }
};

void BM_NineSlice_Kst(benchmark::State& state) {
    Window w;
    Pieces p;
    for (auto _ : state) drawSkinBox(w.canvas, 0, 0, kW, kH, kCorner, 40, 40, 40, 1, p.ptr);
    setPixels(state);
}

void BM_NineSlice_Pixman(benchmark::State& state) {
    Window w;
    Pieces p;
    pixman_image_t* src[8];
    // Must match the table in Pieces, since these sizes tell pixman how to read the xrgb buffers.
    const int32_t sizes[8][2] = {{kCorner, kCorner}, {1, kCorner}, {kCorner, kCorner}, {kCorner, 1},
                                 {kCorner, kCorner}, {1, kCorner}, {kCorner, kCorner}, {kCorner, 1}};
    for (int k = 0; k < 8; ++k) {
        src[k] = pixman_image_create_bits(PIXMAN_x8r8g8b8, sizes[k][0], sizes[k][1], p.xrgb[k].data(),
                                          sizes[k][0] * 4);
        // Repeat lets a one-pixel strip cover a whole edge; without it, pixels outside the source
        // would read as transparent.
        pixman_image_set_repeat(src[k], PIXMAN_REPEAT_NORMAL);
    }
    pixman_color_t fill{40 << 8, 40 << 8, 40 << 8, 0xFFFF};
    pixman_rectangle16_t rect{0, 0, uint16_t(kW), uint16_t(kH)};
    // Lengths between the corners: 1920 - 48 = 1872 across and 1080 - 48 = 1032 down.
    const int32_t mid = kW - 2 * kCorner, midH = kH - 2 * kCorner;
    // Destination rectangles of the eight pieces: TL, T, TR, R, BR, B, BL, L.
    const int32_t at[8][4] = {{0, 0, kCorner, kCorner},          {kCorner, 0, mid, kCorner},
                              {kW - kCorner, 0, kCorner, kCorner}, {kW - kCorner, kCorner, kCorner, midH},
                              {kW - kCorner, kH - kCorner, kCorner, kCorner}, {kCorner, kH - kCorner, mid, kCorner},
                              {0, kH - kCorner, kCorner, kCorner}, {0, kCorner, kCorner, midH}};
    for (auto _ : state) {
        // The fill covers the whole window, so it has to come before the pieces, which then
        // overwrite its border.
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, w.dst, &fill, 1, &rect);
        for (int k = 0; k < 8; ++k)
            pixman_image_composite32(PIXMAN_OP_SRC, src[k], nullptr, w.dst, 0, 0, 0, 0, at[k][0], at[k][1], at[k][2],
                                     at[k][3]);
    }
    for (auto* s : src) pixman_image_unref(s);
    setPixels(state);
}

void BM_Glyphs_Kst(benchmark::State& state) {
    // Checked before anything is allocated, so the early return leaves nothing to free.
    if (!initFontSystem()) {
        state.SkipWithError("no font system");
        return;
    }
    Window w;
    auto* font = new GuiFont;
    GuiFontSpec spec{-11, 700, 0, u"Tahoma"};
    createGuiFont(font, spec);
    const char16_t text[] = u"The quick brown fox jumps over the lazy dog 0123456789 ABCDEFGHIJ";
    // Leaves out the terminating zero: 65 characters, with the spaces counted as glyphs too.
    const int32_t glyphs = int32_t(sizeof(text) / sizeof(text[0])) - 1;
    drawWindowText(w.canvas, text, font, 0, 0, 1);  // fill the cache
    int32_t y = 0;
    for (auto _ : state) {
        drawWindowText(w.canvas, text, font, 10, y, 0);
        // Moves down 13 rows a pass and wraps at 1060, so y stays at least 20 rows above the
        // bottom: after 1053 comes 1066 - 1060 = 6.
        y = (y + 13) % (kH - 20);
    }
    state.counters["glyphs/s"] =
        benchmark::Counter(double(glyphs) * state.iterations(), benchmark::Counter::kIsRate);
    // What createGuiFont set up is released first, then the GuiFont object itself.
    freeGuiFont(font);
    delete font;
}

}  // namespace

// Benchmarks run in the order they are registered, which puts each toolkit row directly above its
// pixman peer.
BENCHMARK(BM_Fill_Kst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill_Pixman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendSolid_Kst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendSolid_Pixman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendPicture_Kst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendPicture_Pixman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NineSlice_Kst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NineSlice_Pixman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Glyphs_Kst)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
