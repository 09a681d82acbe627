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

// Tests only: with trimming off, a segment that does not fit at QNO 0 loses
// the bits the arrangement cannot place (what the trimming prevents).
void setDvSegmentTrimming(bool on);

} // namespace kst_dv
