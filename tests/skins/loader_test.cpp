// The skin loader: TGA fixtures of every accepted form give the same picture;
// bad ones are refused with -1 and leave every piece as it was (all zeros).
#include "skin_test_support.h"

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace {

constexpr int kW = kSkinImageMinWidth, kH = kSkinImageMinHeight;

// The test picture: B, G, R, A of pixel (x, y), top row first.
void pixelOf(int x, int y, uint8_t out[4]) {
    out[0] = uint8_t(x * 7 + y);
    out[1] = uint8_t(y * 3);
    out[2] = uint8_t(x ^ y);
    out[3] = uint8_t(x + y * 5);
}

struct Fixture {
    const char* name;
    int bits;          // 24 or 32
    bool topDown;
    bool rle;
    int width, height;
    long cutBytes;     // bytes removed from the end
    int badType;       // header image type override (0 none)
    bool overrunRun;   // an RLE packet that passes the image's end
};

std::vector<uint8_t> makeTga(const Fixture& f) {
    std::vector<uint8_t> out(18, 0);
    out[2] = uint8_t(f.badType ? f.badType : f.rle ? 10 : 2);
    out[12] = uint8_t(f.width & 255);
    out[13] = uint8_t(f.width >> 8);
    out[14] = uint8_t(f.height & 255);
    out[15] = uint8_t(f.height >> 8);
    out[16] = uint8_t(f.bits);
    out[17] = uint8_t((f.bits == 32 ? 8 : 0) | (f.topDown ? 0x20 : 0));
    const int bpp = f.bits / 8;
    for (int i = 0; i < f.height; ++i) {
        int y = f.topDown ? i : f.height - 1 - i;
        for (int x = 0; x < f.width;) {
            uint8_t p[4];
            pixelOf(x, y, p);
            if (!f.rle) {
                out.insert(out.end(), p, p + bpp);
                ++x;
                continue;
            }
            // alternate raw packets of 3 and run packets of 4 equal pixels
            if (x % 7 == 0 && x + 3 <= f.width) {
                out.push_back(2);
                for (int k = 0; k < 3; ++k) {
                    pixelOf(x + k, y, p);
                    out.insert(out.end(), p, p + bpp);
                }
                x += 3;
            } else {
                out.push_back(0x80);
                out.insert(out.end(), p, p + bpp);
                ++x;
            }
        }
    }
    if (f.overrunRun) {   // every pixel a one-pixel run, the last run 128 long with 5 pixels left
        out.resize(18);
        size_t count = size_t(f.width) * f.height;
        for (size_t i = 0; i + 5 < count; ++i) out.push_back(0x80), out.insert(out.end(), size_t(bpp), 9);
        out.push_back(0xFF), out.insert(out.end(), size_t(bpp), 9);
    }
    if (f.cutBytes) out.resize(out.size() - size_t(f.cutBytes));
    return out;
}

std::string writeFixture(const Fixture& f) {
    std::string path = "/tmp/skin_fixture_" + std::to_string(getpid()) + "_" + f.name + ".tga";
    std::vector<uint8_t> bytes = makeTga(f);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

bool everyPieceZero() {
    for (const SkinCutEntry* e = SkinCutTable; e->destination; ++e) {
        size_t n = e->kind == kSkinPieceFillColour ? 3
                   : e->kind == kSkinPieceGradientCorners ? 16
                                                          : size_t(e->w) * e->h * skinPieceBytes(e->kind);
        const uint8_t* p = static_cast<const uint8_t*>(e->destination);
        for (size_t i = 0; i < n; ++i)
            if (p[i]) return false;
    }
    return true;
}

}  // namespace

// Runs first: nothing has been loaded in this process yet.
TEST(SkinLoader, BadImagesAreRefusedAndWriteNoPiece) {
    const Fixture kBad[] = {
        {"truncated", 32, false, false, kW, kH, 5000, 0, false},
        {"truncated_rle", 32, true, true, kW, kH, 3, 0, false},
        {"narrow", 32, false, false, kW - 1, kH, 0, 0, false},
        {"short", 24, true, false, kW, kH - 1, 0, 0, false},
        {"colour_mapped", 32, false, false, kW, kH, 0, 1, false},
        {"rle_overrun", 24, false, true, kW, kH, 0, 0, true},
    };
    ASSERT_TRUE(everyPieceZero());
    for (const Fixture& f : kBad) {
        std::string path = writeFixture(f);
        EXPECT_EQ(loadSkinFile(path.c_str()), -1) << f.name;
        EXPECT_TRUE(everyPieceZero()) << f.name;
        std::remove(path.c_str());
    }
    EXPECT_EQ(loadSkinFile("/nonexistent/kst2plusbuttons.tga"), -1);
    EXPECT_EQ(loadSkinImage(nullptr), nullptr);
    // Headers of 16384 x 16384 over a few bytes: refused before the picture's
    // gigabyte is allocated (the test's sanitizer allows no such allocation).
    const std::string data = std::getenv("KST_TEST_DATA") ? std::getenv("KST_TEST_DATA") : "tests/data";
    for (const char* name : {"header_16384_square_few_bytes.tga", "rle_16384_square_few_packets.tga"}) {
        EXPECT_EQ(loadSkinImage((data + "/fuzz/skin_tga/" + name).c_str()), nullptr) << name;
        EXPECT_EQ(loadSkinFile((data + "/fuzz/skin_tga/" + name).c_str()), -1) << name;
    }
    EXPECT_TRUE(everyPieceZero());
}

TEST(SkinLoader, EveryFormGivesThePictureTopRowFirst) {
    const Fixture kGood[] = {
        {"bottom_up_32", 32, false, false, kW, kH, 0, 0, false},
        {"top_down_32", 32, true, false, kW, kH, 0, 0, false},
        {"bottom_up_24", 24, false, false, kW, kH, 0, 0, false},
        {"top_down_24_rle", 24, true, true, kW, kH, 0, 0, false},
        {"bottom_up_32_rle", 32, false, true, kW, kH, 0, 0, false},
    };
    for (const Fixture& f : kGood) {
        std::string path = writeFixture(f);
        SkinImage* image = loadSkinImage(path.c_str());
        ASSERT_NE(image, nullptr) << f.name;
        EXPECT_EQ(image->width, kW);
        EXPECT_EQ(image->height, kH);
        EXPECT_EQ(image->reserved, 0);
        int mismatches = 0;
        for (int y = 0; y < kH; y += 37)
            for (int x = 0; x < kW; x += 13) {
                uint8_t want[4];
                pixelOf(x, y, want);
                if (f.bits == 24) want[3] = 255;
                mismatches += std::memcmp(image->pixels + (size_t(y) * kW + x) * 4, want, 4) != 0;
            }
        EXPECT_EQ(mismatches, 0) << f.name;
        freeSkinImage(image);
        // Cutting it fills the pieces by the kinds' byte rules.
        ASSERT_EQ(loadSkinFile(path.c_str()), 0) << f.name;
        uint8_t p[4];
        pixelOf(206, 1, p);   // captionButtonPieces normal left cap, three-byte: s2, s1, s0
        EXPECT_EQ(captionButtonPieces[0][0], p[2]);
        EXPECT_EQ(captionButtonPieces[0][2], p[0]);
        pixelOf(314, 1, p);   // its mask: s0
        EXPECT_EQ(captionButtonPieces[kSliceMask][0], p[0]);
        pixelOf(192, 10, p);  // dialog fill as red, green, blue
        EXPECT_EQ(dialogFillColor[0], p[2]);
        EXPECT_EQ(dialogFillColor[2], p[0]);
        pixelOf(201, 10, p);  // bottom-left gradient corner 0xRRGGBB
        EXPECT_EQ(windowGradientCorners[2], uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        pixelOf(1018 + 3, 1 + 2, p);   // transport strip, four-byte: s2, s1, s0, s3
        const uint8_t* t = transportPresetStrip + (2 * 215 + 3) * 4;
        EXPECT_EQ(t[0], p[2]);
        EXPECT_EQ(t[3], f.bits == 24 ? 255 : p[3]);
        std::remove(path.c_str());
    }
}

TEST(SkinLoader, SchemeNames) {
    EXPECT_STREQ(skinImageFileName(0), "kst2plusbuttons.tga");
    for (int scheme : {1, 2, -1, 99}) EXPECT_STREQ(skinImageFileName(scheme), "kst2plusbuttons_blue.tga");
}
