// dv_segment.cpp: the video segment coder (IEC 61834-2, 8-8 DCT mode). Five
// macroblocks, 30 blocks, one quantisation number (QNO) per segment, coded
// into the fixed block areas of five DIF blocks with the three-pass
// arrangement of the overflowing bits.
//   1. Code tables: lengths and codes by (zero run, amplitude), escapes folded in
//   2. Analysis: transform, weighting, run lists and classes
//   3. Bit counts and the QNO search
//   4. Coding: 64-bit bit writer, trimming, and the three passes
#include "export/dv_internal.h"
#include "imaging/imaging.h"

#include <emmintrin.h>

#include <cstring>

namespace kst_dv {
namespace {

bool gTrimSegments = true;

constexpr int kAreaStart[6] = {4, 18, 32, 46, 60, 70};   // byte of each block area in a DIF block
constexpr int kAreaBits[6] = {112, 112, 112, 112, 80, 80};
constexpr int kStreamBytes = 144;   // 1,024 bits at most, and room to read 8 bytes past the end

// ---- 1. Code tables ----------------------------------------------------------------------

struct CodeTables {
    // Bits of a coefficient of amplitude a behind z zeros, sign included;
    // where run z has no code for a, the zero-run code for z zeros and the code
    // of (0, a). Amplitude 0 costs nothing here (it joins the next run).
    uint8_t length[64][256];
    uint32_t code[64][256];   // lowest bit (the sign) 0
    // a >> s as ((2 a) x 2^(15 - s)) >> 16, exact for every 16-bit a and s of
    // 0-15: the factors by [quantisation row][class 3][zigzag position].
    alignas(16) uint16_t quantiser[22][2][64];
    uint8_t sameRow[22];      // the first row with the same shifts (rows come in equal pairs)
    CodeTables() : length{}, code{} {
        uint8_t ownLength[64][256] = {};
        uint32_t ownCode[64][256] = {};
        for (const DvVlcCode& c : kVlcCodes) {
            ownLength[c.run][c.amplitude] = uint8_t(c.length + 1);
            ownCode[c.run][c.amplitude] = uint32_t(c.code) << 1;
        }
        for (int a = 23; a < 256; ++a) {
            ownLength[0][a] = 16;
            ownCode[0][a] = (0x7F00u | uint32_t(a)) << 1;
        }
        for (int z = 0; z < 64; ++z) {
            // The code for z zeros (z >= 1): 11 bits for 1-2, 12 bits for 3-6, 13 bits after.
            const int zeroLength = z <= 2 ? 11 : z <= 6 ? 12 : 13;
            const uint32_t zeroCode = z <= 2 ? 0x7CEu + uint32_t(z - 1) : z <= 6 ? 0xFACu + uint32_t(z - 3) : 0x1F80u + uint32_t(z - 1);
            for (int a = 1; a < 256; ++a) {
                if (ownLength[z][a]) {
                    length[z][a] = ownLength[z][a];
                    code[z][a] = ownCode[z][a];
                } else {
                    length[z][a] = uint8_t(zeroLength + ownLength[0][a]);
                    code[z][a] = (zeroCode << ownLength[0][a]) | ownCode[0][a];
                }
            }
        }
        for (int row = 0; row < 22; ++row) {
            for (int p = 0; p < 64; ++p)
                for (int extra = 0; extra < 2; ++extra)
                    quantiser[row][extra][p] = uint16_t(1u << (15 - kQuantShifts[row][p <= 5 ? 0 : p <= 20 ? 1 : p <= 42 ? 2 : 3] - extra));
            sameRow[row] = uint8_t(row);
            while (sameRow[row] > 0 && std::memcmp(kQuantShifts[sameRow[row] - 1], kQuantShifts[row], 4) == 0) --sameRow[row];
        }
    }
};

const CodeTables& codeTables() {
    static const CodeTables tables;
    return tables;
}

// ---- 2. Analysis ---------------------------------------------------------------------------

// Class from the largest absolute AC value M: Y by M div 12 up to 35, Cr by
// M div 12 + 1 up to 23, Cb class 2 up to 11; above, class 3.
uint8_t classOf(int kind, int maxAc) {
    if (kind < 4) return uint8_t(maxAc <= 35 ? maxAc / 12 : 3);
    if (kind == 4) return uint8_t(maxAc <= 23 ? maxAc / 12 + 1 : 3);
    return uint8_t(maxAc <= 11 ? 2 : 3);
}

void scanBlock(const int16_t* coef, int kind, DvBlockRuns& b) {
    b.dc = coef[0];
    alignas(16) int16_t scan[64];
    scan[0] = 0;
    for (int p = 1; p < 64; ++p) scan[p] = coef[kZigzag[p]];
    const __m128i zero = _mm_setzero_si128();
    __m128i top = zero;
    uint64_t zeros = 0, negative = 0;
    for (int j = 0; j < 64; j += 16) {
        __m128i v[2], a[2];
        for (int h = 0; h < 2; ++h) {
            v[h] = _mm_load_si128(reinterpret_cast<const __m128i*>(scan + j + 8 * h));
            a[h] = _mm_max_epi16(v[h], _mm_sub_epi16(zero, v[h]));   // |v|: weighted values stay far from -32768
            _mm_store_si128(reinterpret_cast<__m128i*>(b.amp + j + 8 * h), a[h]);
            top = _mm_max_epi16(top, a[h]);
        }
        const __m128i isZero = _mm_packs_epi16(_mm_cmpeq_epi16(v[0], zero), _mm_cmpeq_epi16(v[1], zero));
        const __m128i isNegative = _mm_packs_epi16(_mm_cmplt_epi16(v[0], zero), _mm_cmplt_epi16(v[1], zero));
        zeros |= uint64_t(uint32_t(_mm_movemask_epi8(isZero))) << j;
        negative |= uint64_t(uint32_t(_mm_movemask_epi8(isNegative))) << j;
    }
    top = _mm_max_epi16(top, _mm_srli_si128(top, 8));
    top = _mm_max_epi16(top, _mm_srli_si128(top, 4));
    top = _mm_max_epi16(top, _mm_srli_si128(top, 2));
    b.negative = negative;
    b.coded = ~zeros;   // bit 0 is clear: scan[0] is 0
    b.cls = classOf(kind, _mm_extract_epi16(top, 0));
}

// ---- 3. Bit counts ---------------------------------------------------------------------------

// Quantisation row of a block at QNO q (class 3 shifts one more besides).
inline int rowOf(const DvBlockRuns& b, int32_t q) { return q + kClassOffset[b.cls]; }

// Amplitudes at quantisation row `row` (at most 255) into a; the mask of the
// coded ones that stay nonzero.
uint64_t quantiseBlock(const DvBlockRuns& b, int row, const CodeTables& t, uint16_t* a) {
    const uint16_t* factor = t.quantiser[row][b.cls == 3 ? 1 : 0];
    const __m128i top = _mm_set1_epi16(255), zero = _mm_setzero_si128();
    uint64_t zeros = 0;
    for (int j = 0; j < 64; j += 16) {
        __m128i q[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(b.amp + j + 8 * h));
            const __m128i f = _mm_load_si128(reinterpret_cast<const __m128i*>(factor + j + 8 * h));
            q[h] = _mm_min_epi16(_mm_mulhi_epu16(_mm_slli_epi16(v, 1), f), top);
            _mm_store_si128(reinterpret_cast<__m128i*>(a + j + 8 * h), q[h]);
        }
        const __m128i isZero = _mm_packs_epi16(_mm_cmpeq_epi16(q[0], zero), _mm_cmpeq_epi16(q[1], zero));
        zeros |= uint64_t(uint32_t(_mm_movemask_epi8(isZero))) << j;
    }
    return ~zeros & b.coded;
}

// DC, mode, class, the coded AC coefficients at quantisation row `row`, end
// of block; with `cost`, the bits of every position (0 where the coefficient
// quantises to 0: its zero joins the next code).
int32_t blockBitsAtRow(const DvBlockRuns& b, int row, const CodeTables& t, int16_t* cost = nullptr) {
    alignas(16) uint16_t a[64];
    int32_t bits = 16;
    int last = 0;   // zigzag position of the last coded coefficient
    for (uint64_t m = quantiseBlock(b, row, t, a); m; m &= m - 1) {
        const int p = __builtin_ctzll(m);
        const int32_t n = t.length[p - last - 1][a[p]];
        bits += n;
        if (cost) cost[p] = int16_t(n);
        last = p;
    }
    return bits;
}

int32_t segmentBits(DvSegment& s, int32_t q) {
    if (s.bits[q] < 0) {
        const CodeTables& t = codeTables();
        int32_t total = 0;
        for (int i = 0; i < kSegmentBlocks; ++i) {
            const int row = t.sameRow[rowOf(s.blocks[i], q)];
            int16_t& bits = s.blockBits[i][row];
            if (bits < 0) bits = int16_t(blockBitsAtRow(s.blocks[i], row, t));
            total += bits;
        }
        s.bits[q] = total;
    }
    return s.bits[q];
}

// A segment that does not fit even at QNO 0 drops its last coefficients, from
// the longest block first, so that every block keeps its end-of-block code.
// Dropping the last coefficient takes exactly its own bits off the block.
void trimToBudget(DvSegment& s, int32_t q) {
    const CodeTables& t = codeTables();
    int16_t cost[kSegmentBlocks][64] = {};
    int32_t lengths[kSegmentBlocks];
    int32_t total = 0;
    for (int i = 0; i < kSegmentBlocks; ++i) total += lengths[i] = blockBitsAtRow(s.blocks[i], rowOf(s.blocks[i], q), t, cost[i]);
    while (total > kSegmentBudget) {
        // The longest block (the first of equals) and the one that would be next.
        int longest = -1, next = -1;
        for (int i = 0; i < kSegmentBlocks; ++i) {
            if (!s.blocks[i].coded) continue;
            if (longest < 0 || lengths[i] > lengths[longest]) {
                next = longest;
                longest = i;
            } else if (next < 0 || lengths[i] > lengths[next]) {
                next = i;
            }
        }
        if (longest < 0) return;
        // Drop from it while it stays the one the scan above would choose.
        uint64_t& coded = s.blocks[longest].coded;
        do {
            const int p = 63 - __builtin_clzll(coded);
            coded &= ~(uint64_t(1) << p);
            lengths[longest] -= cost[longest][p];
            total -= cost[longest][p];
        } while (total > kSegmentBudget && coded &&
                 (next < 0 || lengths[longest] > lengths[next] || (lengths[longest] == lengths[next] && longest < next)));
    }
}

// ---- 4. Coding ---------------------------------------------------------------------------------

inline void storeBe32(uint8_t* p, uint32_t v) {
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

inline uint64_t loadBe64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// Most significant bit first; codes of up to 32 bits gather in a 64-bit
// accumulator and leave it as big-endian 32-bit words.
struct BitWriter {
    uint8_t* out;
    uint64_t acc = 0;
    int32_t pending = 0;   // bits in the low end of acc not stored yet
    int32_t length = 0;
    void put(uint32_t code, int32_t n) {
        acc = (acc << n) | code;
        pending += n;
        length += n;
        if (pending >= 32) {
            pending -= 32;
            storeBe32(out, uint32_t(acc >> pending));
            out += 4;
        }
    }
    // Stores what is pending and zeroes 8 bytes behind it (read by copyBits).
    void finish() {
        storeBe32(out, pending ? uint32_t(acc << (32 - pending)) : 0u);
        std::memset(out + 4, 0, 8);
    }
};

int32_t codeBlock(const DvBlockRuns& b, int32_t q, const CodeTables& t, uint8_t* stream) {
    alignas(16) uint16_t a[64];
    BitWriter w{stream};
    w.put((uint32_t(b.dc) & 0x1FFu) << 3 | b.cls, 12);   // DC, mode 0 (8-8 DCT), class
    int last = 0;
    for (uint64_t m = quantiseBlock(b, rowOf(b, q), t, a); m; m &= m - 1) {
        const int p = __builtin_ctzll(m);
        w.put(t.code[p - last - 1][a[p]] | uint32_t((b.negative >> p) & 1), t.length[p - last - 1][a[p]]);
        last = p;
    }
    w.put(0x6, 4);   // end of block
    w.finish();
    return w.length;
}

// ORs n bits of src from srcBit into dst from dstBit, where dst holds zeros.
void copyBits(uint8_t* dst, int32_t dstBit, const uint8_t* src, int32_t srcBit, int32_t n) {
    while (n > 0) {
        const int32_t k = n < 32 ? n : 32;
        const uint32_t v = uint32_t((loadBe64(src + (srcBit >> 3)) << (srcBit & 7)) >> 32) & (~0u << (32 - k));
        const int32_t offset = dstBit & 7;
        const uint64_t x = (uint64_t(v) << 32) >> offset;
        uint8_t* p = dst + (dstBit >> 3);
        for (int32_t j = 0; j < (offset + k + 7) >> 3; ++j) p[j] |= uint8_t(x >> (56 - 8 * j));
        dstBit += k;
        srcBit += k;
        n -= k;
    }
}

struct Area {
    const uint8_t* stream;
    uint8_t* dst;        // block area in the DIF block
    int32_t writePos;    // next free bit of the area
    int32_t free;        // bits left in the area
    int32_t readPos;     // next overflow bit of the stream
    int32_t overflow;    // stream bits still to place
};

struct AreaList {
    Area* at[kSegmentBlocks];
    int32_t count = 0;
    void add(Area* a) { at[count++] = a; }
};

// Moves overflow bits into free room, both lists in order; what is left of
// either list goes to the rest lists when given.
void distribute(const AreaList& freeList, const AreaList& overList, AreaList* freeRest, AreaList* overRest) {
    int fi = 0, oi = 0;
    while (fi < freeList.count && oi < overList.count) {
        Area* f = freeList.at[fi];
        Area* o = overList.at[oi];
        const int32_t n = f->free < o->overflow ? f->free : o->overflow;
        copyBits(f->dst, f->writePos, o->stream, o->readPos, n);
        f->writePos += n;
        f->free -= n;
        o->readPos += n;
        o->overflow -= n;
        if (o->overflow == 0) ++oi;
        if (f->free == 0) ++fi;
    }
    if (freeRest)
        for (; fi < freeList.count; ++fi) freeRest->add(freeList.at[fi]);
    if (overRest)
        for (; oi < overList.count; ++oi) overRest->add(overList.at[oi]);
}

// Pass 1: the first bits of the stream in the block's own area, the rest cleared.
void placeOwnBits(Area& a, int32_t length, int32_t capacity) {
    const int32_t own = length < capacity ? length : capacity;
    std::memcpy(a.dst, a.stream, size_t(capacity / 8));
    if (own < capacity) {
        a.dst[own >> 3] &= uint8_t(0xFF00u >> (own & 7));
        std::memset(a.dst + (own >> 3) + 1, 0, size_t(capacity / 8 - (own >> 3) - 1));
    }
    a.writePos = own;
    a.free = capacity - own;
    a.readPos = own;
    a.overflow = length - own;
}

} // namespace

void analyseDvSegment(int16_t (*samples)[64], DvSegment& segment) {
    for (int i = 0; i < kSegmentBlocks; ++i) {
        forwardDct8x8(samples[i]);
        mulScaled16s(kWeights, samples[i], 64, 16);
        scanBlock(samples[i], i % 6, segment.blocks[i]);
    }
    std::memset(segment.bits, 0xFF, sizeof segment.bits);
    std::memset(segment.blockBits, 0xFF, sizeof segment.blockBits);
}

// Down from `start` while the segment does not fit (QNO 0 even when it still
// does not), else up while the next QNO fits.
int32_t chooseDvSegmentQno(DvSegment& segment, int32_t start) {
    int32_t q = start;
    if (segmentBits(segment, q) > kSegmentBudget) {
        while (q > 0 && segmentBits(segment, q) > kSegmentBudget) --q;
    } else {
        while (q + 1 <= 15 && segmentBits(segment, q + 1) <= kSegmentBudget) ++q;
    }
    return q;
}

void codeDvSegment(DvSegment& segment, int32_t q, uint8_t* const dif[5]) {
    const CodeTables& t = codeTables();
    // Trimming works on a copy of the coded masks: the segment can still be
    // counted and coded at another QNO afterwards.
    uint64_t coded[kSegmentBlocks];
    const bool trim = gTrimSegments && segmentBits(segment, q) > kSegmentBudget;
    if (trim) {
        for (int i = 0; i < kSegmentBlocks; ++i) coded[i] = segment.blocks[i].coded;
        trimToBudget(segment, q);
    }
    alignas(8) uint8_t streams[kSegmentBlocks][kStreamBytes];
    Area areas[kSegmentBlocks];
    AreaList segmentFree, segmentOver;
    for (int m = 0; m < 5; ++m) {
        dif[m][3] = uint8_t(q);   // status 0, QNO
        AreaList free, over;
        for (int k = 0; k < 6; ++k) {
            const int i = 6 * m + k;
            const int32_t length = codeBlock(segment.blocks[i], q, t, streams[i]);
            Area& a = areas[i];
            a.stream = streams[i];
            a.dst = dif[m] + kAreaStart[k];
            placeOwnBits(a, length, kAreaBits[k]);
            if (a.free > 0) free.add(&a);
            else if (a.overflow > 0) over.add(&a);
        }
        distribute(free, over, &segmentFree, &segmentOver);   // pass 2: within the macroblock
    }
    distribute(segmentFree, segmentOver, nullptr, nullptr);   // pass 3: bits without room are dropped
    if (trim)
        for (int i = 0; i < kSegmentBlocks; ++i) segment.blocks[i].coded = coded[i];
}

void setDvSegmentTrimming(bool on) { gTrimSegments = on; }

} // namespace kst_dv
