// The video segment coder on its own: a segment coded at one quantisation
// number and then at another gives what a fresh segment gives (the encoder's
// threads code again when the serial pass finds another number), trimming
// included; a flat block is its DC, class and end-of-block code.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "export/dv_internal.h"

namespace {

using namespace kst_dv;

struct Samples {
    alignas(16) int16_t at[kSegmentBlocks][64];
};

Samples noiseSamples() {
    Samples s;
    uint32_t n = 12345;
    for (auto& block : s.at)
        for (int16_t& v : block) {
            n = n * 1664525u + 1013904223u;
            v = (n >> 16) & 1 ? 107 : -112;
        }
    return s;
}

std::vector<uint8_t> code(DvSegment& segment, int q) {
    std::vector<uint8_t> bytes(5 * 80, 0);
    uint8_t* dif[5];
    for (int i = 0; i < 5; ++i) dif[i] = bytes.data() + 80 * i;
    codeDvSegment(segment, q, dif);
    return bytes;
}

TEST(DvSegmentCoder, CodingLeavesTheSegmentAsItWas) {
    static DvSegment segment, fresh;
    Samples s = noiseSamples(), t = noiseSamples();
    analyseDvSegment(s.at, segment);
    analyseDvSegment(t.at, fresh);
    ASSERT_EQ(chooseDvSegmentQno(segment, 15), 0);   // binary noise does not fit even at QNO 0: trimmed
    const std::vector<uint8_t> atZero = code(segment, 0);
    EXPECT_EQ(code(segment, 7), code(fresh, 7));
    EXPECT_EQ(code(segment, 0), atZero);
    EXPECT_EQ(atZero[3], 0);
}

TEST(DvSegmentCoder, FlatBlockIsDcClassAndEnd) {
    static DvSegment segment;
    Samples s;
    for (auto& block : s.at)
        for (int16_t& v : block) v = 20;   // samples 148: DC 2 x 20 = 40 after the weight of 1/4
    analyseDvSegment(s.at, segment);
    ASSERT_EQ(chooseDvSegmentQno(segment, 3), 15);
    const std::vector<uint8_t> bytes = code(segment, 15);
    // Y0 area: DC 40 (9 bits), mode 0, class 0, end of block 0110 -> 0001 0100 0000 0110.
    EXPECT_EQ(bytes[4], 0x14);
    EXPECT_EQ(bytes[5], 0x06);
    // Cr is class 1 and Cb class 2 when nothing is in their AC coefficients.
    EXPECT_EQ(bytes[60 + 1], 0x16);
    EXPECT_EQ(bytes[70 + 1], 0x26);
    EXPECT_EQ(bytes[3], 15);
}

} // namespace
