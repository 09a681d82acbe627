// JPEG XL helpers: sample conversion, quality-to-distance, round trips and
// refusal of broken codestreams.
#include "geo/geo.h"

#include <gtest/gtest.h>
#include <jxl/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "support/test_stores.h"

namespace {

// Checks the codec helpers on small generated images, comparing samples with values worked out
// beforehand. Pixels are encoded to a codestream, decoded to interleaved floats and turned into
// 8-bit or 16-bit integers by convertJxlPixels; the direct tile and elevation decoders are
// compared with that float route or with the input. infoOf supplies a bare header where no
// codestream is needed, and encodeGrey8 makes grey images with libjxl itself. Buffers handed out
// through a pointer belong to the caller, who releases them with std::free.
JxlBasicInfo infoOf(uint32_t w, uint32_t h, uint32_t channels, uint32_t bits) {
    JxlBasicInfo info{};
    info.xsize = w;
    info.ysize = h;
    info.num_color_channels = channels;
    info.bits_per_sample = bits;
    return info;
}

TEST(JxlConvert, SampleValuesTruncateAndClamp) {
    struct Case {
        float sample;
        uint8_t byte;
        uint16_t word;
    } cases[] = {
        {1.0f, 255, 65535}, {1.2f, 255, 65535}, {-0.1f, 0, 0}, {0.5f, 127, 32767}, {0.0f, 0, 0},
    };
    for (const auto& c : cases) {
        // The header's bit depth alone selects the output type, so one sample is checked at both
        // depths. For 0.5 the products are 127.5 and 32767.5, and dropping the fraction gives 127
        // and 32767; samples outside 0..1 end at the nearest limit.
        JxlBasicInfo i8 = infoOf(1, 1, 1, 8), i16 = infoOf(1, 1, 1, 16);
        uint8_t b = 99;
        uint16_t w = 99;
        ASSERT_EQ(geo::convertJxlPixels(&c.sample, &i8, &b, false), 0);
        ASSERT_EQ(geo::convertJxlPixels(&c.sample, &i16, &w, false), 0);
        EXPECT_EQ(b, c.byte) << c.sample;
        EXPECT_EQ(w, c.word) << c.sample;
    }
}

TEST(JxlConvert, RefusesEmptyAndDeepImagesWithoutWriting) {
    float s[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    uint16_t out[4] = {7, 7, 7, 7};
    // One image is too deep at 32 bits per sample, the other has no width. The sevens in the
    // output show whether anything was written before the refusal.
    JxlBasicInfo deep = infoOf(2, 2, 1, 32), empty = infoOf(0, 2, 1, 16);
    EXPECT_EQ(geo::convertJxlPixels(s, &deep, out, false), 1);
    EXPECT_EQ(geo::convertJxlPixels(s, &empty, out, false), 1);
    for (uint16_t v : out) EXPECT_EQ(v, 7);
}

TEST(JxlConvert, BorderOnlyWritesTheOutermostRing) {
    const int n = geo::kElevationTileSize;
    std::vector<float> s(size_t(n) * n, 1.0f);
    std::vector<uint16_t> out(s.size(), 0);
    JxlBasicInfo info = infoOf(n, n, 1, 16);
    ASSERT_EQ(geo::convertJxlPixels(s.data(), &info, out.data(), true), 0);
    size_t written = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            bool border = x == 0 || y == 0 || x == n - 1 || y == n - 1;
            uint16_t v = out[size_t(y) * n + x];
            EXPECT_EQ(v, border ? 65535 : 0) << x << "," << y;
            written += v != 0;
        }
    // Each of the four sides contributes n - 1 samples, so that no corner is counted twice: with n
    // = 257 that makes 4 * 256 = 1024.
    EXPECT_EQ(written, 4u * 256u);
}

TEST(JxlEncode, QualityGivesDistanceInsideLibjxlRange) {
    struct Case {
        int quality;
        float distance;
    } cases[] = {
        {85, 1.45f}, {30, 6.4f}, {29, 6.5922f}, {100, 0.1f},
        // Out of libjxl's 0..15: clamped instead of refused (libjxl would keep
        // its default distance 1.0 for quality 0).
        {0, 15.0f}, {-20, 15.0f}, {150, 0.1f},
    };
    // From quality 30 up the expected values follow 0.1 + 0.09 * (100 - quality): 85 gives 1.45
    // and 30 gives 6.4. Below 30 the curve is steeper, since the same line would give 6.49 for 29
    // instead of 6.5922. Quality 150 would come out negative and is held at 0.1.
    for (const auto& c : cases) EXPECT_NEAR(geo::jxlDistanceForQuality(c.quality), c.distance, 1e-4) << c.quality;
}

TEST(JxlRoundTrip, RgbAndRgbaDecodeCloseToTheInput) {
    for (bool alpha : {false, true}) {
        const int w = 64, h = 48, ch = alpha ? 4 : 3;
        std::vector<uint8_t> px(size_t(w) * h * ch);
        // The largest colour value is 63 + 47 + 80 = 190, so nothing wraps past 255 and the
        // picture stays a smooth ramp, which lossy coding reproduces closely. Alpha is a flat 200.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < ch; ++c) px[(size_t(y) * w + x) * ch + c] = uint8_t(c == 3 ? 200 : x + y + c * 40);
        uint8_t* code = nullptr;
        int32_t n = geo::encodeJxlImage(px.data(), int32_t(px.size()), w, h, &code, alpha, 95);
        ASSERT_GT(n, 0);
        float* pixels = nullptr;
        uint64_t dw = 0, dh = 0;
        JxlBasicInfo info{};
        ASSERT_TRUE(geo::decodeJxlImage(code, size_t(n), &pixels, &dw, &dh, &info));
        ASSERT_EQ(dw, uint64_t(w));
        ASSERT_EQ(dh, uint64_t(h));
        // libjxl counts alpha as an extra channel and not as a colour channel, so only the sum
        // matches the interleaved layout: 3 + 1 = 4 for RGBA.
        ASSERT_EQ(info.num_color_channels + info.num_extra_channels, uint32_t(ch));
        std::vector<uint8_t> back(px.size());
        ASSERT_EQ(geo::convertJxlPixels(pixels, &info, back.data(), false), 0);
        double err = 0;
        for (size_t i = 0; i < px.size(); ++i) err += std::abs(int(px[i]) - int(back[i]));
        // The mean difference per sample must stay under 3 of 255 levels; single samples may be
        // further off.
        EXPECT_LT(err / px.size(), 3.0) << "alpha " << alpha;
        std::free(pixels);
        std::free(code);
    }
}

TEST(JxlRoundTrip, Gray16LosslessKeepsEveryValue) {
    // 256 x 256 samples hold each 16-bit value once.
    std::vector<uint16_t> s(65536);
    for (size_t i = 0; i < s.size(); ++i) s[i] = uint16_t(i * 40503u);  // odd factor: a permutation
    std::vector<uint8_t> code = geo::encodeJxlGray16(s.data(), 256, 256);
    ASSERT_FALSE(code.empty());
    float* pixels = nullptr;
    uint64_t w = 0, h = 0;
    JxlBasicInfo info{};
    ASSERT_TRUE(geo::decodeJxlImage(code.data(), code.size(), &pixels, &w, &h, &info));
    std::vector<uint16_t> back(s.size());
    // The conversion truncates, so a float only slightly below its whole value would come back one
    // too low. Having all 65536 values in the image exposes such a case wherever it lies.
    ASSERT_EQ(geo::convertJxlPixels(pixels, &info, back.data(), false), 0);
    std::free(pixels);
    size_t wrong = 0;
    for (size_t i = 0; i < s.size(); ++i) wrong += back[i] != s[i];
    EXPECT_EQ(wrong, 0u);
}

TEST(JxlDecode, Rgba512DecodesToItsDocumentedSizes) {
    const int n = 512;
    std::vector<uint8_t> px(size_t(n) * n * 4, 128);
    uint8_t* code = nullptr;
    int32_t len = geo::encodeJxlImage(px.data(), int32_t(px.size()), n, n, &code, true);
    ASSERT_GT(len, 0);
    float* pixels = nullptr;
    uint64_t w = 0, h = 0;
    JxlBasicInfo info{};
    ASSERT_TRUE(geo::decodeJxlImage(code, size_t(len), &pixels, &w, &h, &info));
    // 512 * 512 pixels * 4 channels * 4 bytes per float = 4194304; the byte version below needs a
    // quarter of that, 1048576.
    EXPECT_EQ(w * h * (info.num_color_channels + info.num_extra_channels) * sizeof(float), 4194304u);
    std::vector<uint8_t> back(1048576);
    EXPECT_EQ(geo::convertJxlPixels(pixels, &info, back.data(), false), 0);
    std::free(pixels);
    std::free(code);
}

TEST(JxlDecode, BrokenCodestreamsFail) {
    std::vector<uint8_t> px(32 * 32 * 3, 50);
    uint8_t* code = nullptr;
    int32_t len = geo::encodeJxlImage(px.data(), int32_t(px.size()), 32, 32, &code, false);
    // With more than 8 bytes, both the half-length and the two-byte case are real truncations of a
    // valid stream.
    ASSERT_GT(len, 8);
    std::vector<uint8_t> garbage(200, 0xA5);
    struct Case {
        const uint8_t* bytes;
        size_t size;
    } cases[] = {{code, size_t(len) / 2}, {code, 2}, {garbage.data(), garbage.size()}, {code, 0}};
    for (const auto& c : cases) {
        float* pixels = nullptr;
        uint64_t w = 0, h = 0;
        JxlBasicInfo info{};
        EXPECT_FALSE(geo::decodeJxlImage(c.bytes, c.size, &pixels, &w, &h, &info)) << c.size;
        // The pointer starts as null and freeing null does nothing, so this line holds whether or
        // not the failed decode left a buffer.
        std::free(pixels);
    }
    std::free(code);
}

// The old way of reading samples: float samples, then the truncating
// conversion. 8-bit images give one byte per sample, deeper ones two.
std::vector<uint16_t> samplesThroughFloats(const std::vector<uint8_t>& code, JxlBasicInfo& info) {
    // The caller's info is filled by the decoder. If decoding fails the result stays empty, which
    // callers notice by its size.
    float* pixels = nullptr;
    uint64_t w = 0, h = 0;
    std::vector<uint16_t> out;
    if (geo::decodeJxlImage(code.data(), code.size(), &pixels, &w, &h, &info)) {
        const size_t n = size_t(w) * h * (info.num_color_channels + info.num_extra_channels);
        if (info.bits_per_sample <= 8) {
            // An 8-bit image yields 2n entries: n truncated samples, then the same n rounded. A
            // sample of 0.5 is therefore 127 at index i and 128 at index n + i.
            std::vector<uint8_t> bytes(n);
            if (geo::convertJxlPixels(pixels, &info, bytes.data(), false) == 0) out.assign(bytes.begin(), bytes.end());
        } else {
            // Deeper images yield just the n converted samples, without a rounded half.
            out.resize(n);
            if (geo::convertJxlPixels(pixels, &info, out.data(), false) != 0) out.clear();
        }
        // The float samples rounded to nearest, kept after the bytes.
        if (info.bits_per_sample <= 8)
            for (size_t i = 0; i < n; ++i) out.push_back(uint16_t(std::lround(std::clamp(pixels[i], 0.0f, 1.0f) * 255)));
    }
    std::free(pixels);
    return out;
}

// An 8-bit grey (or grey + alpha) image encoded lossily through libjxl.
std::vector<uint8_t> encodeGrey8(const std::vector<uint8_t>& px, uint32_t w, uint32_t h, bool alpha) {
    // One mebibyte is the fixed limit for the output. If the codestream did not fit,
    // JxlEncoderProcessOutput would ask for more room instead of reporting success, and the result
    // would be empty.
    std::vector<uint8_t> code(1 << 20);
    JxlEncoder* enc = JxlEncoderCreate(nullptr);
    JxlBasicInfo info;
    // Fills in libjxl's defaults first, so that only the fields that differ need setting.
    JxlEncoderInitBasicInfo(&info);
    info.xsize = w, info.ysize = h, info.bits_per_sample = 8, info.num_color_channels = 1;
    // The header has to announce alpha as an extra channel, to agree with the two-channel pixel
    // format below.
    if (alpha) info.num_extra_channels = 1, info.alpha_bits = 8;
    JxlColorEncoding colour;
    // The second argument asks for the grey form of sRGB, matching the single colour channel.
    JxlColorEncodingSetToSRGB(&colour, JXL_TRUE);
    JxlPixelFormat format = {alpha ? 2u : 1u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    uint8_t* next = code.data();
    size_t avail = code.size();
    bool ok = JxlEncoderSetBasicInfo(enc, &info) == JXL_ENC_SUCCESS &&
              JxlEncoderSetColorEncoding(enc, &colour) == JXL_ENC_SUCCESS &&
              JxlEncoderAddImageFrame(JxlEncoderFrameSettingsCreate(enc, nullptr), &format, px.data(), px.size()) ==
                  JXL_ENC_SUCCESS;
    // Tells the encoder that no more frames follow. It has to come before the output call, which
    // can then finish the codestream.
    JxlEncoderCloseInput(enc);
    ok = ok && JxlEncoderProcessOutput(enc, &next, &avail) == JXL_ENC_SUCCESS;
    JxlEncoderDestroy(enc);
    // The encoder moved next past the bytes it wrote, so the distance from the start is the
    // length; an empty vector stands for failure.
    code.resize(ok ? size_t(next - code.data()) : 0);
    return code;
}

TEST(JxlDecode, TilesDecodeStraightToRgbaRoundedToNearest) {
    // Colour tiles of an odd size with and without alpha, grey tiles with and
    // without alpha: the RGBA bytes are the float samples rounded to nearest,
    // so within one level of the truncating conversion; grey spreads over
    // RGB, and alpha is opaque where the image has none.
    struct Case {
        const char* name;
        int channels;  // of the encoded pixels
        bool grey;
    } cases[] = {{"rgb", 3, false}, {"rgba", 4, false}, {"grey", 1, true}, {"grey+alpha", 2, true}};
    const int w = 75, h = 61;
    for (const auto& c : cases) {
        std::vector<uint8_t> px(size_t(w) * h * c.channels);
        for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i * 37 + i / 7 * 11) % 256);
        std::vector<uint8_t> code;
        if (c.grey) {
            // encodeJxlImage is used with three or four channels only, so grey pixels take the
            // direct libjxl route.
            code = encodeGrey8(px, w, h, c.channels == 2);
        } else {
            uint8_t* bytes = nullptr;
            int32_t n = geo::encodeJxlImage(px.data(), int32_t(px.size()), w, h, &bytes, c.channels == 4, 80);
            // A negative count is treated as zero, keeping the range valid; the empty result then
            // fails the assertion below.
            code.assign(bytes, bytes + std::max(n, 0));
            std::free(bytes);
        }
        ASSERT_FALSE(code.empty()) << c.name;
        JxlBasicInfo info{};
        const std::vector<uint16_t> old = samplesThroughFloats(code, info);
        const size_t samples = size_t(w) * h * c.channels;
        // Twice the sample count proves that both the truncated and the rounded halves are there
        // before they are indexed.
        ASSERT_EQ(old.size(), 2 * samples) << c.name;
        geo::TileImage tile;
        ASSERT_TRUE(geo::decodeTileImage("jxl", code.data(), code.size(), tile)) << c.name;
        ASSERT_EQ(tile.width, w);
        ASSERT_EQ(tile.height, h);
        ASSERT_EQ(tile.rgba.size(), size_t(w) * h * 4);
        size_t wrong = 0, changed = 0;
        for (size_t p = 0; p < size_t(w) * h; ++p)
            for (int k = 0; k < 4; ++k) {
                // A grey pixel (g, a) is expected as (g, g, g, a). Without alpha, channel 1 lies
                // beyond the single source channel, so the next test expects 255 there, as it does
                // for channel 3 of RGB.
                const int from = c.grey ? (k < 3 ? 0 : 1) : k;  // the source channel of RGBA channel k
                const uint8_t got = tile.rgba[p * 4 + k];
                if (from >= c.channels) {
                    wrong += got != 255;
                    continue;
                }
                const size_t i = p * c.channels + from;
                // The rounded half, which starts at index samples, must match exactly, while the
                // truncated half may differ by one level.
                wrong += got != old[samples + i] || std::abs(int(got) - int(old[i])) > 1;
                changed += got != old[i];
            }
        EXPECT_EQ(wrong, 0u) << c.name;
        EXPECT_LT(changed, size_t(w) * h * 4) << c.name;  // mostly the same bytes as before
    }
}

TEST(ElevationBlob, SixteenBitHeightsDecodeExactlyAndBordersComeFromTheSecondImage) {
    // Every 16-bit value once (and the rest again), decoded straight to 16
    // bits: the same samples as through floats, and the stored ones.
    const int n = geo::kElevationTileSize;
    std::vector<uint16_t> heights(size_t(n) * n), border(heights.size());
    // The tile has 257 * 257 = 66049 samples, so the heights run through all 65536 values and then
    // repeat the first 513. The border image uses another factor and offset, to tell the two
    // sources apart.
    for (size_t i = 0; i < heights.size(); ++i) {
        heights[i] = uint16_t(i * 40503u);
        border[i] = uint16_t(i * 7u + 3u);
    }
    const std::vector<uint8_t> image1 = geo::encodeJxlGray16(heights.data(), n, n);
    const std::vector<uint8_t> image2 = geo::encodeJxlGray16(border.data(), n, n);
    ASSERT_FALSE(image1.empty());
    ASSERT_FALSE(image2.empty());
    JxlBasicInfo info{};
    const std::vector<uint16_t> old = samplesThroughFloats(image1, info);
    std::vector<uint16_t> got(heights.size(), 0);
    // A lone codestream without a trailer is also accepted as a blob, and then its own edge
    // samples are kept.
    ASSERT_EQ(geo::decodeElevationBlob(image1.data(), image1.size(), got.data()), geo::ElevationBlobStatus::Ok);
    EXPECT_EQ(got, old);
    EXPECT_EQ(got, heights);

    const std::vector<uint8_t> blob = geo::makeElevationBlob(image1, image2);
    ASSERT_EQ(geo::decodeElevationBlob(blob.data(), blob.size(), got.data()), geo::ElevationBlobStatus::Ok);
    size_t wrong = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const size_t i = size_t(y) * n + x;
            const bool edge = x == 0 || y == 0 || x == n - 1 || y == n - 1;
            // With two images, the outermost ring must come from the second and everything inside
            // it from the first.
            wrong += got[i] != (edge ? border[i] : heights[i]);
        }
    EXPECT_EQ(wrong, 0u);

    // Blobs that do not decode leave the samples as they were.
    std::vector<uint8_t> brokenSecond = geo::makeElevationBlob(image1, std::vector<uint8_t>(image2.begin(), image2.begin() + 20));
    std::vector<uint8_t> badSizes = blob;
    badSizes[badSizes.size() - 4] = 0xFF;  // second size past the end
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } broken[] = {{"truncated", std::vector<uint8_t>(image1.begin(), image1.begin() + image1.size() / 2)},
                  {"second image broken", brokenSecond},
                  {"trailer sizes too large", badSizes}};
    for (const auto& c : broken) {
        // Each case starts from a fresh fill of 777, so even a partial write shows. In the second
        // case the first image is whole, which means its samples must not reach the output until
        // the second has decoded too.
        std::vector<uint16_t> kept(heights.size(), 777);
        EXPECT_EQ(geo::decodeElevationBlob(c.bytes.data(), c.bytes.size(), kept.data()),
                  geo::ElevationBlobStatus::Undecodable)
            << c.name;
        EXPECT_EQ(std::count(kept.begin(), kept.end(), 777), std::ptrdiff_t(kept.size())) << c.name;
    }
}

TEST(JxlEncode, RefusesSizesThatDisagree) {
    std::vector<uint8_t> px(10 * 10 * 3);
    uint8_t* code = nullptr;
    // 10 * 10 * 3 needs 300 bytes and 299 are announced; the next call gives a width of zero. Both
    // return 0, the value for no output.
    EXPECT_EQ(geo::encodeJxlImage(px.data(), int32_t(px.size()) - 1, 10, 10, &code, false), 0);
    EXPECT_EQ(geo::encodeJxlImage(px.data(), int32_t(px.size()), 0, 10, &code, false), 0);
    std::free(code);
}

TEST(ReadWholeFile, ReadsFilesAndRefusesEmptyOrMissingOnes) {
    std::filesystem::path dir = kst_test::makeTempFolder("kst_read");
    std::ofstream(dir / "five") << "12345";
    std::ofstream(dir / "empty");
    uint8_t* buf = nullptr;
    // The return value is the number of bytes read, and the buffer passes to the caller.
    EXPECT_EQ(geo::readWholeFile((dir / "five").c_str(), &buf), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "12345");
    std::free(buf);
    // Cleared before each call, so that the old, freed pointer is not released twice and the last
    // check can show that a missing file leaves it null.
    buf = nullptr;
    EXPECT_EQ(geo::readWholeFile((dir / "empty").c_str(), &buf), 0);
    std::free(buf);
    buf = nullptr;
    EXPECT_EQ(geo::readWholeFile((dir / "missing").c_str(), &buf), 0);
    EXPECT_EQ(buf, nullptr);
    std::filesystem::remove_all(dir);
}

}  // namespace
