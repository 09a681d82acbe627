// dv_encoder.cpp: DV video coding (IEC 61834-2, 8-8 DCT mode) and the frame
// driver. A frame is 10 (525/60) or 12 (625/50) DIF sequences of 27 video
// segments; each segment is five shuffled macroblocks coded at one
// quantisation number into five 80-byte DIF blocks.
#include "export/dv_encoder.h"
#include "export/dv_internal.h"
#include "imaging/imaging.h"

#include <algorithm>
#include <cstring>

using namespace kst_dv;

namespace {

constexpr int kSegmentsPerSequence = 27;
constexpr int kSegmentBudget = 5 * (4 * 112 + 2 * 80);   // 3,040 bits
static_assert(kSegmentBudget == 3040, "segment bit budget");
constexpr int kAreaStart[6] = {4, 18, 32, 46, 60, 70};  // byte of each block area in a DIF block
constexpr int kAreaBits[6] = {112, 112, 112, 112, 80, 80};

// Carried from segment to segment and from one export to the next.
int32_t gSegmentQno = 0;
bool gTrimSegments = true;

struct Code {
    uint8_t length = 0;   // with the sign bit for amplitudes >= 1; 0: no code
    uint32_t code = 0;    // sign bit (lowest) 0
};

struct VlcTables {
    Code amp[64][256];   // [run][amplitude]
    VlcTables() {
        for (const DvVlcCode& c : kVlcCodes) amp[c.run][c.amplitude] = {uint8_t(c.length + 1), uint32_t(c.code) << 1};
        for (int a = 23; a < 256; ++a) amp[0][a] = {16, (0x7F00u | uint32_t(a)) << 1};
        // Amplitude 0 of run r: r + 1 zeros.
        for (int r = 0; r < 63; ++r) {
            if (r < 2) amp[r][0] = {11, 0x7CEu + uint32_t(r)};
            else if (r < 6) amp[r][0] = {12, 0xFACu + uint32_t(r - 2)};
            else amp[r][0] = {13, 0x1F80u + uint32_t(r)};
        }
    }
};

const VlcTables& vlc() {
    static const VlcTables tables;
    return tables;
}

int areaOf(int pos) { return pos <= 5 ? 0 : pos <= 20 ? 1 : pos <= 42 ? 2 : 3; }

int shiftOf(int q, int cls, int pos) { return kQuantShifts[q + kClassOffset[cls]][areaOf(pos)] + (cls == 3 ? 1 : 0); }

struct Block {
    alignas(16) int16_t coef[64];
    int32_t dc = 0;
    int32_t cls = 0;
    int32_t acCount = 0;    // nonzero weighted AC coefficients
    int32_t acUsed = 0;     // of them, the ones that are coded
    uint8_t pos[63];
    uint16_t amp[63];
    uint8_t neg[63];
    uint8_t bits[128];      // coded stream, most significant bit first
    int32_t length = 0;     // bits in the stream
};

struct BitSink {
    uint8_t* out = nullptr;   // null: count only
    int32_t length = 0;
    void put(uint32_t value, int32_t n) {
        if (out) {
            for (int32_t i = n - 1; i >= 0; --i, ++length)
                if ((value >> i) & 1u) out[length >> 3] |= uint8_t(0x80u >> (length & 7));
        } else {
            length += n;
        }
    }
};

// DC, mode, class, the codes of the used AC coefficients at QNO q, end of block.
int32_t codeBlock(const Block& b, int q, uint8_t* out) {
    const VlcTables& t = vlc();
    BitSink sink;
    sink.out = out;
    sink.put(uint32_t(b.dc) & 0x1FFu, 9);
    sink.put(0, 1);
    sink.put(uint32_t(b.cls), 2);
    int zeros = 0;
    int prev = 0;
    for (int i = 0; i < b.acUsed; ++i) {
        zeros += b.pos[i] - prev - 1;
        prev = b.pos[i];
        const int a = std::min(255, b.amp[i] >> shiftOf(q, b.cls, b.pos[i]));
        if (a == 0) {
            ++zeros;
            continue;
        }
        const uint32_t sign = b.neg[i];
        if (zeros < 64 && t.amp[zeros][a].length) {
            sink.put(t.amp[zeros][a].code | sign, t.amp[zeros][a].length);
        } else {
            sink.put(t.amp[zeros - 1][0].code, t.amp[zeros - 1][0].length);
            sink.put(t.amp[0][a].code | sign, t.amp[0][a].length);
        }
        zeros = 0;
    }
    sink.put(0x6, 4);   // end of block
    return sink.length;
}

int32_t segmentBits(const Block* blocks, int q) {
    int32_t total = 0;
    for (int i = 0; i < 30; ++i) total += codeBlock(blocks[i], q, nullptr);
    return total;
}

int chooseSegmentQno(const Block* blocks) {
    int q = gSegmentQno;
    if (segmentBits(blocks, q) > kSegmentBudget) {
        while (q > 0 && segmentBits(blocks, q) > kSegmentBudget) --q;
    } else {
        while (q + 1 <= 15 && segmentBits(blocks, q + 1) <= kSegmentBudget) ++q;
    }
    gSegmentQno = q;
    return q;
}

// A segment that does not fit even at QNO 0 drops its last coefficients, from
// the longest block first, so that every block keeps its end-of-block code.
void trimToBudget(Block* blocks, int q) {
    int32_t lengths[30];
    int32_t total = 0;
    for (int i = 0; i < 30; ++i) total += lengths[i] = codeBlock(blocks[i], q, nullptr);
    while (total > kSegmentBudget) {
        int longest = -1;
        for (int i = 0; i < 30; ++i)
            if (blocks[i].acUsed > 0 && (longest < 0 || lengths[i] > lengths[longest])) longest = i;
        if (longest < 0) return;
        --blocks[longest].acUsed;
        total -= lengths[longest];
        total += lengths[longest] = codeBlock(blocks[longest], q, nullptr);
    }
}

inline bool getBit(const uint8_t* p, int32_t bit) { return (p[bit >> 3] >> (7 - (bit & 7))) & 1; }
inline void setBit(uint8_t* p, int32_t bit, bool v) {
    const uint8_t mask = uint8_t(0x80u >> (bit & 7));
    p[bit >> 3] = v ? uint8_t(p[bit >> 3] | mask) : uint8_t(p[bit >> 3] & ~mask);
}

struct Area {
    const Block* block;
    uint8_t* dst;        // block area in the DIF block
    int32_t writePos;    // next free bit of the area
    int32_t free;        // bits left in the area
    int32_t readPos;     // next overflow bit of the stream
    int32_t overflow;    // stream bits still to place
};

// Moves overflow bits into free room, both lists in order.
void distribute(Area** freeList, int nFree, Area** overList, int nOver, Area** freeRest, int* nFreeRest,
                Area** overRest, int* nOverRest) {
    int fi = 0, oi = 0;
    while (fi < nFree && oi < nOver) {
        Area* f = freeList[fi];
        Area* o = overList[oi];
        const int32_t n = std::min(f->free, o->overflow);
        for (int32_t i = 0; i < n; ++i) setBit(f->dst, f->writePos + i, getBit(o->block->bits, o->readPos + i));
        f->writePos += n;
        f->free -= n;
        o->readPos += n;
        o->overflow -= n;
        if (o->overflow == 0) ++oi;
        if (f->free == 0) ++fi;
    }
    if (freeRest)
        for (; fi < nFree; ++fi) freeRest[(*nFreeRest)++] = freeList[fi];
    if (overRest)
        for (; oi < nOver; ++oi) overRest[(*nOverRest)++] = overList[oi];
}

void encodeSegment(Block* blocks, uint8_t* const dif[5]) {
    for (int i = 0; i < 30; ++i) {
        Block& b = blocks[i];
        forwardDct8x8(b.coef);
        mulScaled16s(kWeights, b.coef, 64, 16);
        b.dc = b.coef[0];
        b.acCount = 0;
        int maxAc = 0;
        for (int p = 1; p < 64; ++p) {
            const int v = b.coef[kZigzag[p]];
            if (v == 0) continue;
            const int a = v < 0 ? -v : v;
            b.pos[b.acCount] = uint8_t(p);
            b.amp[b.acCount] = uint16_t(a);
            b.neg[b.acCount] = v < 0 ? 1 : 0;
            ++b.acCount;
            maxAc = std::max(maxAc, a);
        }
        b.acUsed = b.acCount;
        const int kind = i % 6;
        if (kind < 4) b.cls = maxAc <= 35 ? maxAc / 12 : 3;
        else if (kind == 4) b.cls = maxAc <= 23 ? maxAc / 12 + 1 : 3;
        else b.cls = maxAc <= 11 ? 2 : 3;
    }
    const int q = chooseSegmentQno(blocks);
    if (gTrimSegments) trimToBudget(blocks, q);

    Area areas[30];
    Area* segFree[30];
    Area* segOver[30];
    int nSegFree = 0, nSegOver = 0;
    for (int m = 0; m < 5; ++m) {
        std::memset(dif[m] + 3, 0, kDvBlockBytes - 3);
        dif[m][3] = uint8_t(q);
        Area* mbFree[6];
        Area* mbOver[6];
        int nFree = 0, nOver = 0;
        for (int k = 0; k < 6; ++k) {
            Block& b = blocks[6 * m + k];
            std::memset(b.bits, 0, sizeof b.bits);
            b.length = codeBlock(b, q, b.bits);
            Area& a = areas[6 * m + k];
            a = {&b, dif[m] + kAreaStart[k], 0, 0, kAreaBits[k], 0};
            const int32_t own = std::min(b.length, kAreaBits[k]);
            std::memcpy(a.dst, b.bits, size_t(kAreaBits[k] / 8));
            a.writePos = own;
            a.free = kAreaBits[k] - own;
            a.overflow = b.length - own;
            // Clear what the copy brought in beyond the stream's own bits.
            for (int32_t bit = own; bit < kAreaBits[k]; ++bit) setBit(a.dst, bit, false);
            if (a.free > 0) mbFree[nFree++] = &a;
            else if (a.overflow > 0) mbOver[nOver++] = &a;
        }
        distribute(mbFree, nFree, mbOver, nOver, segFree, &nSegFree, segOver, &nSegOver);
    }
    distribute(segFree, nSegFree, segOver, nSegOver, nullptr, nullptr, nullptr, nullptr);
}

// ---- Macroblock gathering ------------------------------------------------------------

void copyBlock(int16_t* dst, const uint8_t* plane, int32_t stride, int32_t x, int32_t y) {
    for (int r = 0; r < 8; ++r) {
        const uint8_t* row = plane + size_t(y + r) * size_t(stride) + size_t(x);
        for (int c = 0; c < 8; ++c) dst[8 * r + c] = int16_t(int(row[c]) - 128);
    }
}

// Superblock row and column of macroblock i of segment (s, k).
void superblockOf(int i, int s, int n, int* row, int* col) {
    static const int kRowOffset[5] = {2, 6, 8, 0, 4};
    static const int kCol[5] = {2, 1, 3, 0, 4};
    *row = (s + kRowOffset[i]) % n;
    *col = kCol[i];
}

void gatherPal(const DvPlanes& p, int s, int k, Block* blocks) {
    for (int i = 0; i < 5; ++i) {
        int row, col;
        superblockOf(i, s, 12, &row, &col);
        const int q = k / 3;
        const int t = (q % 2 == 0) ? k % 3 : 2 - k % 3;
        const int x = 144 * col + 16 * q;
        const int y = 48 * row + 16 * t;
        Block* b = blocks + 6 * i;
        copyBlock(b[0].coef, p.y(), p.width, x, y);
        copyBlock(b[1].coef, p.y(), p.width, x + 8, y);
        copyBlock(b[2].coef, p.y(), p.width, x, y + 8);
        copyBlock(b[3].coef, p.y(), p.width, x + 8, y + 8);
        copyBlock(b[4].coef, p.cr(), p.chromaWidth(), x / 2, y / 2);
        copyBlock(b[5].coef, p.cb(), p.chromaWidth(), x / 2, y / 2);
    }
}

void gatherNtsc(const DvPlanes& p, int s, int k, Block* blocks) {
    static const int kColumnX[5] = {0, 128, 288, 416, 576};
    const int cw = p.chromaWidth();
    for (int i = 0; i < 5; ++i) {
        int row, col;
        superblockOf(i, s, 10, &row, &col);
        Block* b = blocks + 6 * i;
        if (col == 4 && k >= 24) {
            // Right edge: 16 x 16 luma, chroma 4 wide and 16 high folded into 8 x 8.
            const int x = 704, y = 48 * row + 16 * (k - 24);
            copyBlock(b[0].coef, p.y(), p.width, x, y);
            copyBlock(b[1].coef, p.y(), p.width, x + 8, y);
            copyBlock(b[2].coef, p.y(), p.width, x, y + 8);
            copyBlock(b[3].coef, p.y(), p.width, x + 8, y + 8);
            const uint8_t* planes[2] = {p.cr(), p.cb()};
            for (int c = 0; c < 2; ++c)
                for (int r = 0; r < 8; ++r)
                    for (int j = 0; j < 8; ++j) {
                        const int line = y + r + (j < 4 ? 0 : 8);
                        b[4 + c].coef[8 * r + j] = int16_t(int(planes[c][size_t(line) * size_t(cw) + 176 + (j & 3)]) - 128);
                    }
            continue;
        }
        const int m = (col == 1 || col == 3) ? k + 3 : k;
        const int q = m / 6;
        const int t = (q % 2 == 0) ? m % 6 : 5 - m % 6;
        const int x = kColumnX[col] + 32 * q;
        const int y = 48 * row + 8 * t;
        for (int j = 0; j < 4; ++j) copyBlock(b[j].coef, p.y(), p.width, x + 8 * j, y);
        copyBlock(b[4].coef, p.cr(), cw, x / 4, y);
        copyBlock(b[5].coef, p.cb(), cw, x / 4, y);
    }
}

} // namespace

void kst_dv::setDvSegmentTrimming(bool on) { gTrimSegments = on; }

struct DvEncoder {
    int32_t width = 0;
    int32_t lines = 0;
    int32_t sequences = 0;
    int64_t clock = 0;
    Block blocks[30];
};

DvEncoder* createDvEncoder(int32_t width, int32_t lines) {
    if (width != kDvWidth || (lines != kDvLinesNtsc && lines != kDvLinesPal)) return nullptr;
    DvEncoder* e = new (std::nothrow) DvEncoder;
    if (!e) return nullptr;
    e->width = width;
    e->lines = lines;
    e->sequences = lines == kDvLinesNtsc ? 10 : 12;
    vlc();
    return e;
}

void destroyDvEncoder(DvEncoder* encoder) { delete encoder; }

size_t dvFrameBytes(const DvEncoder* encoder) {
    return encoder ? size_t(encoder->sequences) * kDvSequenceBytes : 0;
}

int64_t dvEncoderClock(const DvEncoder* encoder) { return encoder ? encoder->clock : 0; }

int32_t dvSegmentQno() { return gSegmentQno; }

int32_t encodeDvFrame(DvEncoder* encoder, const DvPlanes* planes, uint8_t* frame, int32_t frameNumber,
                      int32_t wide) {
    if (!encoder || !planes || !frame) return -1;
    if (planes->width != encoder->width || planes->lines != encoder->lines ||
        planes->bytes.size() != planes->lumaBytes() + 2 * planes->chromaBytes())
        return -1;
    const bool pal = encoder->lines == kDvLinesPal;
    for (int s = 0; s < encoder->sequences; ++s) {
        uint8_t* sequence = frame + size_t(s) * kDvSequenceBytes;
        for (int k = 0; k < kSegmentsPerSequence; ++k) {
            uint8_t* dif[5];
            for (int i = 0; i < 5; ++i) {
                const int v = 5 * k + i;
                dif[i] = sequence + size_t(6 + 16 * (v / 15) + 1 + v % 15) * kDvBlockBytes;
            }
            if (pal) gatherPal(*planes, s, k, encoder->blocks);
            else gatherNtsc(*planes, s, k, encoder->blocks);
            encodeSegment(encoder->blocks, dif);
        }
    }
    writeDvFrameMetadata(frame, frameNumber, pal, wide != 0, &encoder->clock);
    return 0;
}
