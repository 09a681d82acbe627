// dv_internal.h: tables shared by the DV encoder's sources.
#pragma once

#include <cstdint>

namespace kst_dv {

struct DvVlcCode {
    uint8_t run;
    uint8_t amplitude;
    uint8_t length;   // without the sign bit
    uint16_t code;
};
constexpr int kVlcCodeCount = 82;

extern const uint8_t kZigzag[64];
extern const int16_t kWeights[64];
extern const uint8_t kQuantShifts[22][4];
extern const uint8_t kClassOffset[4];
extern const DvVlcCode kVlcCodes[kVlcCodeCount];

// ---- Segment coder (dv_segment.cpp) ----------------------------------------------------

constexpr int kSegmentBlocks = 30;                       // 5 macroblocks of Y0-Y3, Cr, Cb
constexpr int kSegmentBudget = 5 * (4 * 112 + 2 * 80);   // bits of one video segment
static_assert(kSegmentBudget == 3040, "segment bit budget");

// One block after transform and weighting: DC, class and its AC
// coefficients in zigzag order.
struct DvBlockRuns {
    alignas(16) uint16_t amp[64];   // absolute weighted values by zigzag position (amp[0], the DC, is 0)
    uint64_t negative;              // bit p: the coefficient at position p is negative
    uint64_t coded;                 // bit p: nonzero and coded (trimming clears the last ones)
    int16_t dc;
    uint8_t cls;
};

struct DvSegment {
    DvBlockRuns blocks[kSegmentBlocks];
    int32_t bits[16];                        // bits of the segment at each QNO, -1 until counted
    int16_t blockBits[kSegmentBlocks][22];   // bits of each block by quantisation row, -1 until counted
};

// Transforms, weights and scans 30 gathered blocks (row-major samples - 128; overwritten).
void analyseDvSegment(int16_t (*samples)[64], DvSegment& segment);
// The QNO searched from `start` against the budget; counts are remembered in the segment.
int32_t chooseDvSegmentQno(DvSegment& segment, int32_t start);
// Codes the segment at QNO q into bytes 3-79 of its five DIF blocks; the
// segment is left as it was (it can be coded again at another QNO).
void codeDvSegment(DvSegment& segment, int32_t q, uint8_t* const dif[5]);

// Tests only: with trimming off, a segment that does not fit at QNO 0 loses
// the bits the arrangement cannot place (what the trimming prevents).
void setDvSegmentTrimming(bool on);

} // namespace kst_dv
