// BC1 blocks: end colours from the block's principal colour axis (its two
// outermost pixels along it, so a lone star on black keeps both its colour
// and the black), then each pixel's nearest of the four block colours.
#include "sky/atmosphere/bc1_blocks.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <thread>

namespace KST {

namespace {

// Pictures of at least this many pixels are encoded in bands on several threads.
constexpr size_t kParallelPixels = size_t(1) << 20;

struct Rgb565 {
    uint16_t packed;
    int r, g, b;   // the packed colour expanded back to 8 bits per channel
};

Rgb565 toRgb565(const uint8_t* p) {
    const int r5 = (p[0] * 31 + 127) / 255, g6 = (p[1] * 63 + 127) / 255, b5 = (p[2] * 31 + 127) / 255;
    return {uint16_t(r5 << 11 | g6 << 5 | b5), r5 << 3 | r5 >> 2, g6 << 2 | g6 >> 4, b5 << 3 | b5 >> 2};
}

Rgb565 fromPacked(uint16_t c) {
    const int r5 = c >> 11, g6 = c >> 5 & 63, b5 = c & 31;
    return {c, r5 << 3 | r5 >> 2, g6 << 2 | g6 >> 4, b5 << 3 | b5 >> 2};
}

// The four colours of a block in the four-colour mode.
void palette(const Rgb565& c0, const Rgb565& c1, int out[4][3]) {
    const int a[3] = {c0.r, c0.g, c0.b}, b[3] = {c1.r, c1.g, c1.b};
    for (int k = 0; k < 3; ++k) {
        out[0][k] = a[k];
        out[1][k] = b[k];
        out[2][k] = (2 * a[k] + b[k]) / 3;
        out[3][k] = (a[k] + 2 * b[k]) / 3;
    }
}

// The block's 16 pixels, the picture's last column and row repeated past its edge.
void gatherBlock(const uint8_t* rgb, int w, int h, int bx, int by, uint8_t px[16][3]) {
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const int sx = std::min(bx + x, w - 1), sy = std::min(by + y, h - 1);
            const uint8_t* s = rgb + (size_t(sy) * w + sx) * 3;
            px[y * 4 + x][0] = s[0], px[y * 4 + x][1] = s[1], px[y * 4 + x][2] = s[2];
        }
}

// The pixels at both ends of the block's principal colour axis (equal for a flat block).
void endPixels(const uint8_t px[16][3], int& hi, int& lo) {
    float mean[3] = {0, 0, 0};
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 3; ++k) mean[k] += px[i][k] / 16.0f;
    float cov[6] = {0, 0, 0, 0, 0, 0};   // rr rg rb gg gb bb
    for (int i = 0; i < 16; ++i) {
        const float d[3] = {px[i][0] - mean[0], px[i][1] - mean[1], px[i][2] - mean[2]};
        cov[0] += d[0] * d[0], cov[1] += d[0] * d[1], cov[2] += d[0] * d[2];
        cov[3] += d[1] * d[1], cov[4] += d[1] * d[2], cov[5] += d[2] * d[2];
    }
    // Power iteration from the channel of largest spread.
    float v[3];
    if (cov[0] >= cov[3] && cov[0] >= cov[5])
        v[0] = cov[0], v[1] = cov[1], v[2] = cov[2];
    else if (cov[3] >= cov[5])
        v[0] = cov[1], v[1] = cov[3], v[2] = cov[4];
    else
        v[0] = cov[2], v[1] = cov[4], v[2] = cov[5];
    for (int it = 0; it < 4; ++it) {
        const float n[3] = {cov[0] * v[0] + cov[1] * v[1] + cov[2] * v[2], cov[1] * v[0] + cov[3] * v[1] + cov[4] * v[2],
                            cov[2] * v[0] + cov[4] * v[1] + cov[5] * v[2]};
        const float len = std::max({std::fabs(n[0]), std::fabs(n[1]), std::fabs(n[2])});
        if (len <= 0) break;
        v[0] = n[0] / len, v[1] = n[1] / len, v[2] = n[2] / len;
    }
    hi = lo = 0;
    float top = -1e30f, bottom = 1e30f;
    for (int i = 0; i < 16; ++i) {
        const float t = px[i][0] * v[0] + px[i][1] * v[1] + px[i][2] * v[2];
        if (t > top) top = t, hi = i;
        if (t < bottom) bottom = t, lo = i;
    }
}

void encodeBlock(const uint8_t px[16][3], uint8_t* out) {
    int hi = 0, lo = 0;
    endPixels(px, hi, lo);
    Rgb565 c0 = toRgb565(px[hi]), c1 = toRgb565(px[lo]);
    if (c0.packed < c1.packed) std::swap(c0, c1);
    uint32_t indices = 0;
    if (c0.packed != c1.packed) {
        int colours[4][3];
        palette(c0, c1, colours);
        for (int i = 0; i < 16; ++i) {
            int best = 0, bestDistance = 1 << 30;
            for (int c = 0; c < 4; ++c) {
                const int dr = px[i][0] - colours[c][0], dg = px[i][1] - colours[c][1], db = px[i][2] - colours[c][2];
                const int distance = dr * dr + dg * dg + db * db;
                if (distance < bestDistance) bestDistance = distance, best = c;
            }
            indices |= uint32_t(best) << (2 * i);
        }
    }
    out[0] = uint8_t(c0.packed), out[1] = uint8_t(c0.packed >> 8);
    out[2] = uint8_t(c1.packed), out[3] = uint8_t(c1.packed >> 8);
    for (int k = 0; k < 4; ++k) out[4 + k] = uint8_t(indices >> (8 * k));
}

}  // namespace

size_t bc1Size(int w, int h) { return size_t((w + 3) / 4) * size_t((h + 3) / 4) * 8; }

namespace {

// The blocks of pixel rows [first, last) (multiples of 4 but for the picture's end).
void encodeBlockRows(const uint8_t* rgb, int w, int h, int first, int last, uint8_t* out) {
    uint8_t px[16][3];
    out += size_t(first / 4) * size_t((w + 3) / 4) * 8;
    for (int by = first; by < last; by += 4)
        for (int bx = 0; bx < w; bx += 4, out += 8) {
            gatherBlock(rgb, w, h, bx, by, px);
            encodeBlock(px, out);
        }
}

// Bands a picture's blocks are encoded in at once: one for a small picture,
// else one per two cores, at least two and at most four.
int encodeBands(int w, int h) {
    if (size_t(w) * size_t(h) < kParallelPixels) return 1;
    return std::clamp(int(std::thread::hardware_concurrency()) / 2, 2, 4);
}

}  // namespace

void encodeBc1(const uint8_t* rgb, int w, int h, uint8_t* out) {
    const int bands = encodeBands(w, h);
    const int blockRows = (h + 3) / 4, perBand = (blockRows + bands - 1) / bands;
    std::vector<std::future<void>> work;
    for (int band = 1; band < bands; ++band) {
        const int first = std::min(band * perBand * 4, h), last = std::min((band + 1) * perBand * 4, h);
        work.push_back(std::async(std::launch::async | std::launch::deferred, encodeBlockRows, rgb, w, h, first,
                                  last, out));
    }
    encodeBlockRows(rgb, w, h, 0, std::min(perBand * 4, h), out);
    for (auto& band : work) band.get();
}

void decodeBc1(const uint8_t* blocks, int w, int h, uint8_t* rgb) {
    for (int by = 0; by < h; by += 4)
        for (int bx = 0; bx < w; bx += 4, blocks += 8) {
            const Rgb565 c0 = fromPacked(uint16_t(blocks[0] | blocks[1] << 8));
            const Rgb565 c1 = fromPacked(uint16_t(blocks[2] | blocks[3] << 8));
            int colours[4][3];
            palette(c0, c1, colours);
            if (c0.packed <= c1.packed) {   // the three-colour mode: a midpoint and black
                for (int k = 0; k < 3; ++k) colours[2][k] = (colours[0][k] + colours[1][k]) / 2, colours[3][k] = 0;
            }
            const uint32_t indices = uint32_t(blocks[4]) | uint32_t(blocks[5]) << 8 | uint32_t(blocks[6]) << 16 |
                                     uint32_t(blocks[7]) << 24;
            for (int y = 0; y < 4 && by + y < h; ++y)
                for (int x = 0; x < 4 && bx + x < w; ++x) {
                    const int* c = colours[indices >> (2 * (y * 4 + x)) & 3];
                    uint8_t* d = rgb + (size_t(by + y) * w + bx + x) * 3;
                    d[0] = uint8_t(c[0]), d[1] = uint8_t(c[1]), d[2] = uint8_t(c[2]);
                }
        }
}

namespace {

// `rgb` (w x h) halved into `out` (max(w/2,1) x max(h/2,1)).
void halveRgbInto(const uint8_t* rgb, int w, int h, uint8_t* out) {
    const int hw = std::max(w / 2, 1), hh = std::max(h / 2, 1);
    for (int y = 0; y < hh; ++y) {
        const uint8_t* r0 = rgb + size_t(std::min(2 * y, h - 1)) * w * 3;
        const uint8_t* r1 = rgb + size_t(std::min(2 * y + 1, h - 1)) * w * 3;
        for (int x = 0; x < hw; ++x) {
            const int x0 = std::min(2 * x, w - 1) * 3, x1 = std::min(2 * x + 1, w - 1) * 3;
            for (int k = 0; k < 3; ++k)
                out[(size_t(y) * hw + x) * 3 + k] = uint8_t((r0[x0 + k] + r0[x1 + k] + r1[x0 + k] + r1[x1 + k] + 2) / 4);
        }
    }
}

size_t halvedBytes(int w, int h) { return size_t(std::max(w / 2, 1)) * std::max(h / 2, 1) * 3; }

}  // namespace

std::vector<uint8_t> halveRgb(const uint8_t* rgb, int w, int h) {
    std::vector<uint8_t> out(halvedBytes(w, h));
    halveRgbInto(rgb, w, h, out.data());
    return out;
}

size_t bc1MipChainSize(int w, int h, std::vector<size_t>* offsets) {
    size_t total = 0;
    for (int lw = w, lh = h;; lw = std::max(lw / 2, 1), lh = std::max(lh / 2, 1)) {
        if (offsets && total > 0) offsets->push_back(total);
        total += bc1Size(lw, lh);
        if (lw == 1 && lh == 1) break;
    }
    return total;
}

// The first two halved levels: each level is made from the one above, the
// two buffers taking turns (a level is no larger than the one two above it).
size_t bc1MipChainScratch(int w, int h) {
    return halvedBytes(w, h) + halvedBytes(std::max(w / 2, 1), std::max(h / 2, 1));
}

void encodeBc1MipChainInto(const uint8_t* rgb, int w, int h, uint8_t* out, uint8_t* scratch) {
    uint8_t* turns[2] = {scratch, scratch + halvedBytes(w, h)};
    const uint8_t* source = rgb;
    for (int lw = w, lh = h, turn = 0;; turn ^= 1) {
        encodeBc1(source, lw, lh, out);
        out += bc1Size(lw, lh);
        if (lw == 1 && lh == 1) break;
        halveRgbInto(source, lw, lh, turns[turn]);
        source = turns[turn];
        lw = std::max(lw / 2, 1), lh = std::max(lh / 2, 1);
    }
}

Bc1MipChain encodeBc1MipChain(const uint8_t* rgb, int w, int h) {
    Bc1MipChain chain;
    chain.blocks.resize(bc1MipChainSize(w, h, &chain.offsets));
    std::vector<uint8_t> scratch(bc1MipChainScratch(w, h));
    encodeBc1MipChainInto(rgb, w, h, chain.blocks.data(), scratch.data());
    return chain;
}

}  // namespace KST
