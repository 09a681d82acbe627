// A bit walker of the DV video segments: decodes the layout of every video
// DIF block the way a decoder reads it (IEC 61834-2: each block's own area
// first, then the room behind the ends of the blocks of its macroblock, then
// the room left anywhere in the segment) and checks that every block of every
// segment reaches its end-of-block code through valid codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "export/dv_encoder.h"
#include "export/dv_internal.h"

namespace {

using Bits = std::vector<uint8_t>;   // one bit per element, in stream order

// ---- Code table: every 16-bit window to the code it starts with ------------------------

enum class Kind : uint8_t { Invalid, Coefficient, Zeros, Escape, End };
struct Decoded {
    Kind kind = Kind::Invalid;
    uint8_t length = 0;   // bits of the code without its sign bit
    uint8_t run = 0;      // zero coefficients before the amplitude (Zeros: all of them)
    uint8_t amplitude = 0;
};

struct DecodeTable {
    Decoded at[1 << 16];
    bool overlapping = false;   // two codes share a prefix: the code is not decodable
    void add(uint32_t code, int length, Decoded d) {
        d.length = uint8_t(length);
        const uint32_t first = code << (16 - length), count = 1u << (16 - length);
        for (uint32_t i = first; i < first + count; ++i) {
            overlapping |= at[i].kind != Kind::Invalid;
            at[i] = d;
        }
    }
    DecodeTable() {
        for (const kst_dv::DvVlcCode& c : kst_dv::kVlcCodes)
            add(c.code, c.length, {Kind::Coefficient, 0, c.run, c.amplitude});
        // r zeros: 0x7CE, 0x7CF (11 bits) for 1, 2; 0xFAC-0xFAF (12 bits) for 3-6; 0x1F80 + r - 1 (13 bits) after.
        for (int r = 1; r <= 63; ++r) {
            if (r <= 2) add(0x7CE + uint32_t(r - 1), 11, {Kind::Zeros, 0, uint8_t(r), 0});
            else if (r <= 6) add(0xFAC + uint32_t(r - 3), 12, {Kind::Zeros, 0, uint8_t(r), 0});
            else add(0x1F80 + uint32_t(r - 1), 13, {Kind::Zeros, 0, uint8_t(r), 0});
        }
        add(0x7F, 7, {Kind::Escape, 0, 0, 0});   // then 8 bits of amplitude, then the sign
        add(0x6, 4, {Kind::End, 0, 0, 0});
    }
};

const DecodeTable& decodeTable() {
    static const DecodeTable* table = new DecodeTable;
    return *table;
}

enum class Walk { Ended, Short, Broken };
struct BlockWalk {
    Walk state = Walk::Short;
    size_t used = 0;   // bits up to and with the end-of-block code
    const char* fault = "";
};

// Reads DC, mode, class and codes up to the end-of-block code.
BlockWalk walkBlock(const Bits& bits) {
    if (bits.size() < 12) return {};
    if (bits[9] != 0) return {Walk::Broken, 0, "mode bit set (2-4-8 DCT is never coded)"};
    const DecodeTable& table = decodeTable();
    size_t at = 12;
    int next = 1;   // zigzag position of the next AC coefficient
    for (;;) {
        uint32_t window = 0;
        for (size_t i = 0; i < 16; ++i) window = (window << 1) | (at + i < bits.size() ? bits[at + i] : 0);
        const Decoded& d = table.at[window];
        // Past the end the window is padded with zeros: only a window of real bits proves a fault.
        if (d.kind == Kind::Invalid) return {at + 16 <= bits.size() ? Walk::Broken : Walk::Short, at, "no code starts here"};
        size_t length = d.length;
        if (d.kind == Kind::Coefficient) length += 1;
        if (d.kind == Kind::Escape) length += 9;
        if (at + length > bits.size()) return {Walk::Short, at, ""};
        at += length;
        if (d.kind == Kind::End) return {Walk::Ended, at, ""};
        if (d.kind == Kind::Escape) {
            int amplitude = 0;
            for (size_t i = 0; i < 8; ++i) amplitude = (amplitude << 1) | bits[at - 9 + i];
            if (amplitude < 23) return {Walk::Broken, at, "escape for an amplitude that has its own code"};
        }
        next += d.kind == Kind::Zeros ? d.run : d.run + 1;
        if (next > 64) return {Walk::Broken, at, "more than 63 AC coefficients"};
    }
}

// ---- The three passes over one segment -------------------------------------------------

constexpr int kAreaStart[6] = {4, 18, 32, 46, 60, 70};
constexpr int kAreaBits[6] = {112, 112, 112, 112, 80, 80};

struct FrameWalk {
    std::string fault;       // first fault, empty when every block ends
    int blocks = 0;
    int endedInPass[3] = {};  // blocks whose end-of-block code lies in their own area, the macroblock, the segment
    int unusedBits = 0;      // room no block reads
};

struct PendingBlock {
    Bits stream;
    bool ended = false;
};

// Extends a block that has not ended with the room from `cursor` on.
void continueBlock(PendingBlock& b, const Bits& room, size_t& cursor, std::string& fault, const std::string& where) {
    Bits candidate = b.stream;
    candidate.insert(candidate.end(), room.begin() + ptrdiff_t(cursor), room.end());
    const BlockWalk w = walkBlock(candidate);
    if (w.state == Walk::Broken && fault.empty()) fault = where + ": " + w.fault;
    if (w.state == Walk::Ended) {
        cursor += w.used - b.stream.size();
        b.ended = true;
    } else {
        cursor = room.size();
    }
    b.stream = std::move(candidate);
}

void walkSegment(const uint8_t* const dif[5], const std::string& where, FrameWalk& result) {
    PendingBlock blocks[5][6];
    Bits segmentRoom;
    for (int m = 0; m < 5; ++m) {
        if ((dif[m][3] & 0xF0) != 0 && result.fault.empty()) result.fault = where + ": status bits set";
        Bits macroblockRoom;
        for (int b = 0; b < 6; ++b) {
            Bits area;
            for (int i = 0; i < kAreaBits[b]; ++i) area.push_back((dif[m][kAreaStart[b] + i / 8] >> (7 - i % 8)) & 1);
            const BlockWalk w = walkBlock(area);
            if (w.state == Walk::Broken && result.fault.empty()) result.fault = where + ": " + w.fault;
            if (w.state == Walk::Ended) {
                blocks[m][b].ended = true;
                ++result.endedInPass[0];
                macroblockRoom.insert(macroblockRoom.end(), area.begin() + ptrdiff_t(w.used), area.end());
            } else {
                blocks[m][b].stream = area;
            }
            ++result.blocks;
        }
        size_t cursor = 0;
        for (PendingBlock& b : blocks[m]) {
            if (b.ended) continue;
            continueBlock(b, macroblockRoom, cursor, result.fault, where + " pass 2");
            result.endedInPass[1] += b.ended;
        }
        segmentRoom.insert(segmentRoom.end(), macroblockRoom.begin() + ptrdiff_t(cursor), macroblockRoom.end());
    }
    size_t cursor = 0;
    for (int m = 0; m < 5; ++m) {
        for (int b = 0; b < 6; ++b) {
            PendingBlock& block = blocks[m][b];
            if (block.ended) continue;
            continueBlock(block, segmentRoom, cursor, result.fault, where + " pass 3");
            result.endedInPass[2] += block.ended;
            if (!block.ended && result.fault.empty())
                result.fault = where + ", macroblock " + std::to_string(m) + ", block " + std::to_string(b) +
                               ": no end-of-block code";
        }
    }
    result.unusedBits += int(segmentRoom.size() - cursor);
}

// Video DIF blocks are found by their section type (ID byte 0, bits 7-5 = 100)
// and taken five at a time, in their order in the sequence, as one segment.
FrameWalk walkFrame(const std::vector<uint8_t>& frame) {
    FrameWalk result;
    for (size_t s = 0; s < frame.size() / kDvSequenceBytes; ++s) {
        std::vector<const uint8_t*> video;
        for (size_t i = 0; i < 150; ++i) {
            const uint8_t* block = frame.data() + s * kDvSequenceBytes + i * kDvBlockBytes;
            if ((block[0] >> 5) == 4) video.push_back(block);
        }
        if (video.size() != 135) {
            result.fault = "sequence " + std::to_string(s) + " has " + std::to_string(video.size()) + " video blocks";
            return result;
        }
        for (size_t k = 0; k < 27; ++k)
            walkSegment(&video[5 * k], "sequence " + std::to_string(s) + ", segment " + std::to_string(k), result);
    }
    return result;
}

// ---- Pictures ----------------------------------------------------------------------------

uint32_t mix(uint32_t n) {
    n ^= n >> 16;
    n *= 0x7FEB352Du;
    n ^= n >> 15;
    n *= 0x846CA68Bu;
    return n ^ (n >> 16);
}

enum class Picture { Natural, BinaryNoise, SaturatedColours };

// Natural: moving gradients, a hard edge and mild noise. Binary noise has no
// structure for the transform and does not fit the segments even at QNO 0.
// Saturated colours: pixel-sized stripes of the primaries, and luma 0 / 255.
DvPlanes makePicture(int lines, Picture kind) {
    DvPlanes p;
    p.allocate(720, lines);
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < 720; ++x) {
            const uint32_t n = mix(uint32_t(y * 720 + x));
            int v = 0;
            if (kind == Picture::Natural) v = 128 + int(60 * std::sin(x * 0.02) + 40 * std::cos(y * 0.03)) + int(n % 9) - 4 + ((x / 90 + y / 72) % 2) * 30;
            if (kind == Picture::BinaryNoise) v = n & 1 ? 235 : 16;
            if (kind == Picture::SaturatedColours) v = (x + y / 2) % 3 == 0 ? 255 : 0;
            p.y()[size_t(y) * 720 + size_t(x)] = uint8_t(std::clamp(v, 0, 255));
        }
    for (size_t i = 0; i < p.chromaBytes(); ++i) {
        const uint32_t n = mix(uint32_t(i) + 12345u);
        const int width = p.chromaWidth();
        const int x = int(i) % width, y = int(i) / width;
        uint8_t cr = 128, cb = 128;
        if (kind == Picture::Natural) cr = uint8_t(128 + 40 * std::sin(x * 0.05)), cb = uint8_t(120 + y % 40);
        if (kind == Picture::BinaryNoise) cr = n & 1 ? 240 : 16, cb = n & 2 ? 240 : 16;
        if (kind == Picture::SaturatedColours) cr = (x + y) % 2 ? 255 : 0, cb = (x / 2 + y) % 2 ? 0 : 255;
        p.cr()[i] = cr;
        p.cb()[i] = cb;
    }
    return p;
}

std::vector<uint8_t> encode(int lines, Picture kind) {
    DvEncoder* encoder = createDvEncoder(720, lines);
    std::vector<uint8_t> frame(dvFrameBytes(encoder));
    const DvPlanes planes = makePicture(lines, kind);
    EXPECT_EQ(encodeDvFrame(encoder, &planes, frame.data(), 0, 0), 0);
    destroyDvEncoder(encoder);
    return frame;
}

class DvBitWalk : public ::testing::TestWithParam<int> {};

// Every block ends, with and without moving bits between blocks and macroblocks.
TEST_P(DvBitWalk, EveryBlockEndsWithItsEndOfBlockCode) {
    ASSERT_FALSE(decodeTable().overlapping);
    int endedInPass[3] = {};
    for (Picture kind : {Picture::Natural, Picture::BinaryNoise, Picture::SaturatedColours}) {
        const FrameWalk walk = walkFrame(encode(GetParam(), kind));
        EXPECT_EQ(walk.fault, "") << "picture " << int(kind);
        EXPECT_EQ(walk.blocks, 30 * 27 * (GetParam() == kDvLinesPal ? 12 : 10));
        for (int i = 0; i < 3; ++i) endedInPass[i] += walk.endedInPass[i];
    }
    // The pictures need all three passes.
    EXPECT_GT(endedInPass[1], 0);
    EXPECT_GT(endedInPass[2], 0);
}

// Without the trimming, binary noise loses bits and the walker notices; the
// arrangement fills every bit of room before it drops anything.
TEST_P(DvBitWalk, CatchesBlocksThatLoseTheirEnd) {
    kst_dv::setDvSegmentTrimming(false);
    const FrameWalk walk = walkFrame(encode(GetParam(), Picture::BinaryNoise));
    kst_dv::setDvSegmentTrimming(true);
    EXPECT_NE(walk.fault.find("no end-of-block code"), std::string::npos) << walk.fault;
    EXPECT_EQ(walk.unusedBits, 0);
}

INSTANTIATE_TEST_SUITE_P(Systems, DvBitWalk, ::testing::Values(kDvLinesPal, kDvLinesNtsc),
                         [](const auto& info) { return info.param == kDvLinesPal ? "pal" : "ntsc"; });

} // namespace
