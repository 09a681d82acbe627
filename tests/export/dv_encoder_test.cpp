// The program's own DV encoder: pixel conversions, frame metadata bytes, and
// raw ".dv" files checked with ffprobe and decoded back with ffmpeg.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "export/export.h"
#include "export/movie_check.h"

namespace {

// Expected properties of one television system, shared by the tests below. A frame is 12 sequences
// of 150 blocks of 80 bytes for PAL, 144000 bytes, and 10 sequences for NTSC, 120000 bytes. The
// macroblock shapes differ with the chroma sampling, but both cover 256 luma pixels: 16 x 16 and
// 32 x 8.
struct DvSystem {
    const char* name;
    int lines;
    size_t frameBytes;
    const char* pixFmt;
    const char* rate;
    int mbWidth;    // macroblock size for the per-macroblock check
    int mbHeight;
};
const DvSystem kPal = {"pal", 576, 144000, "yuv420p", "25/1", 16, 16};
const DvSystem kNtsc = {"ntsc", 480, 120000, "yuv411p", "30000/1001", 32, 8};

// The recording date and time in the frames depend on the time zone. One second after the epoch
// reads 01 01 70, 00:00:01 in UTC, which is what the expected bytes contain.
void useUtc() {
    setenv("TZ", "UTC", 1);
    tzset();
}

// ---- Pixel conversions ------------------------------------------------------------

TEST(DvPixels, GammaAndColourVectors) {
    const int32_t* g = dvGammaTable();
    const int expected[][2] = {{0, 0},   {1, 4},    {2, 9},    {3, 13},   {4, 18},   {5, 2},    {6, 3},
                               {7, 4},   {8, 4},    {9, 5},    {10, 6},   {128, 115}, {200, 192}, {254, 253},
                               {255, 255}};
    for (const auto& e : expected) EXPECT_EQ(g[e[0]], e[1]) << "gamma of " << e[0];

    struct Colour { uint8_t b, g, r, y, cr, cb; };
    // The channels are only 0 or 255, values the gamma table maps to themselves, so these numbers
    // test the colour conversion independently of the curve. Black and white land on 16 and 235
    // with neutral chroma 128.
    const Colour colours[] = {{0, 0, 0, 16, 128, 128}, {255, 255, 255, 235, 128, 128}, {0, 0, 255, 81, 239, 91}};
    for (const DvSystem* sys : {&kPal, &kNtsc}) {
        for (const Colour& c : colours) {
            ExportFrameBuffer frame;
            ASSERT_TRUE(frame.allocate(720, sys->lines));
            // Pixels are three bytes in the order blue, green, red. The whole picture has one
            // colour, so looking at the first and last samples of the planes is enough to see that
            // the conversion reached both ends.
            for (size_t i = 0; i < frame.pixels.size(); i += 3) {
                frame.pixels[i] = c.b;
                frame.pixels[i + 1] = c.g;
                frame.pixels[i + 2] = c.r;
            }
            DvPlanes planes;
            ASSERT_TRUE(planes.allocate(720, sys->lines));
            ASSERT_TRUE(convertFrameToDvPlanes(frame, planes));
            EXPECT_EQ(planes.y()[0], c.y);
            EXPECT_EQ(planes.y()[planes.lumaBytes() - 1], c.y);
            EXPECT_EQ(planes.cr()[0], c.cr);
            EXPECT_EQ(planes.cb()[planes.chromaBytes() - 1], c.cb);
        }
    }
}

// The encoder reads its planes with the fixed strides of its size: any other
// size is refused before anything is read or written.
TEST(DvPixels, SizeMismatchIsAnError) {
    ExportFrameBuffer frame;
    ASSERT_TRUE(frame.allocate(720, 576));
    DvPlanes ntsc;
    ASSERT_TRUE(ntsc.allocate(720, 480));
    // A known filling shows whether the refused conversion touched the planes.
    ntsc.bytes.assign(ntsc.bytes.size(), 7);
    EXPECT_FALSE(convertFrameToDvPlanes(frame, ntsc));
    EXPECT_EQ(ntsc.bytes[0], 7);
    // A refused allocation must leave planes that the conversion refuses as well.
    DvPlanes odd;
    EXPECT_FALSE(odd.allocate(640, 480));
    EXPECT_FALSE(convertFrameToDvPlanes(frame, odd));
    // One size has the wrong width and the other the wrong height; both must match a supported
    // system.
    EXPECT_EQ(createDvEncoder(640, 480), nullptr);
    EXPECT_EQ(createDvEncoder(720, 500), nullptr);

    DvEncoder* encoder = createDvEncoder(720, 480);
    ASSERT_NE(encoder, nullptr);
    DvPlanes pal;
    ASSERT_TRUE(pal.allocate(720, 576));
    // The buffer has PAL size although the encoder is NTSC. The 0xAB filling shows that refused
    // calls write nothing, and that an accepted one leaves the 24000 bytes behind its 120000
    // alone.
    std::vector<uint8_t> out(kDvFrameBytesPal, 0xAB);
    EXPECT_EQ(encodeDvFrame(encoder, &pal, out.data(), 0, 0), -1);
    EXPECT_EQ(encodeDvFrame(encoder, nullptr, out.data(), 0, 0), -1);
    EXPECT_EQ(encodeDvFrame(encoder, &ntsc, nullptr, 0, 0), -1);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0xAB), ptrdiff_t(out.size()));
    // The right size fills exactly one NTSC frame.
    EXPECT_EQ(encodeDvFrame(encoder, &ntsc, out.data(), 0, 0), 0);
    EXPECT_EQ(std::count(out.begin() + kDvFrameBytesNtsc, out.end(), 0xAB), ptrdiff_t(out.size() - kDvFrameBytesNtsc));
    destroyDvEncoder(encoder);
}

// ---- Metadata ------------------------------------------------------------------------

const uint8_t* blockOf(const std::vector<uint8_t>& f, int s, int position) {
    // Within a sequence, position 0 is the header, 1 and 2 are subcode and 3 to 5 are VAUX. From 6
    // on, every sixteenth block is audio and the rest are video.
    return f.data() + size_t(s) * kDvSequenceBytes + size_t(position) * kDvBlockBytes;
}

TEST(DvMetadata, FrameBytes) {
    useUtc();
    std::vector<uint8_t> f0(kDvFrameBytesPal, 0), f1(kDvFrameBytesPal, 0), wide(kDvFrameBytesPal, 0);
    // The clock is carried from frame to frame by the caller. Frame 0 already moves it from 0 to
    // 1, and frame 1 leaves it there.
    int64_t clock = 0;
    // The counter runs on across frames and tests, so its value is read first and the expectations
    // are relative to it. A PAL frame advances it by 12 sequences of 32, which is 384, and it
    // wraps at 4096.
    const int32_t counter = dvSubcodeSyncCounter();
    writeDvFrameMetadata(f0.data(), 0, true, false, &clock);
    EXPECT_EQ(clock, 1);
    EXPECT_EQ(dvSubcodeSyncCounter(), (counter + 384) % 4096);
    writeDvFrameMetadata(f1.data(), 1, true, false, &clock);
    EXPECT_EQ(clock, 1);

    const uint8_t header[8] = {0x1F, 0x07, 0x00, 0xBF, 0x68, 0x78, 0x78, 0x78};
    EXPECT_EQ(0, memcmp(blockOf(f0, 0, 0), header, 8));
    EXPECT_EQ(blockOf(f0, 0, 0)[79], 0xFF);
    // The sequence number is in the upper four bits: sequence 3 gives 0x37.
    EXPECT_EQ(blockOf(f0, 3, 0)[1], 16 * 3 + 7);
    // Frame 0 tags its audio and video blocks 0x7B and 0x9B, frame 1 0x70 and 0x90.
    EXPECT_EQ(blockOf(f0, 0, 6)[0], 0x7B);
    EXPECT_EQ(blockOf(f0, 0, 7)[0], 0x9B);
    EXPECT_EQ(blockOf(f1, 0, 6)[0], 0x70);
    EXPECT_EQ(blockOf(f1, 11, 149)[0], 0x90);
    // Audio and video blocks are numbered separately within a sequence. The last video block is
    // number 134 of 0 to 134, and the audio block at 6 + 16 * 8 is number 8.
    EXPECT_EQ(blockOf(f1, 11, 149)[2], 134);
    EXPECT_EQ(blockOf(f0, 2, 6 + 16 * 8)[2], 8);

    // Subcode sync IDs, and the time packs only in sequences 6 and later.
    const int c = counter;
    // The sync ID is split into a high and a low byte. Block 2 continues six IDs after block 1,
    // and sequence 6 starts 6 * 32 further on, with 0x80 added to its high byte.
    EXPECT_EQ(blockOf(f0, 0, 1)[3], c / 256);
    EXPECT_EQ(blockOf(f0, 0, 1)[4], c % 256);
    EXPECT_EQ(blockOf(f0, 0, 2)[4], (c + 6) % 256);
    EXPECT_EQ(blockOf(f0, 6, 1)[3], ((c + 6 * 32) % 4096) / 256 + 0x80);
    EXPECT_EQ(blockOf(f0, 5, 1)[6], 0xFF);
    // Three packs of five bytes with three 0xFF bytes between them: time code, recording date and
    // recording time. The digits are BCD with the smallest unit first, so the time code 00 01 00
    // 00 is frame 0 of second 1.
    const uint8_t subPacks[] = {0x13, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x62, 0xFF, 0x01, 0x01, 0x70,
                                0xFF, 0xFF, 0xFF, 0x63, 0xFF, 0x01, 0x00, 0x00};
    EXPECT_EQ(0, memcmp(blockOf(f0, 6, 2) + 6, subPacks, sizeof subPacks));
    // The group of three packs repeats in the block: 30 is 6 + 3 * 8, three sync units of eight
    // bytes further on.
    EXPECT_EQ(0, memcmp(blockOf(f0, 11, 1) + 30, subPacks, sizeof subPacks));

    // VAUX: fixed packs in sequence 0, the four packs in odd sequences and in block 2.
    const uint8_t first[15] = {0x70, 0xC5, 0x41, 0x20, 0xFF, 0x71, 0xFF, 0x7F, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0x38, 0x81};
    // Packs follow the three ID bytes of the block, five bytes each, so this compares three of
    // them.
    EXPECT_EQ(0, memcmp(blockOf(f0, 0, 3) + 3, first, 15));
    const uint8_t four[20] = {0x60, 0xFF, 0xFF, 0x20, 0xFF, 0x61, 0x33, 0xC8, 0xFD, 0xFF,
                              0x62, 0xFF, 0x01, 0x01, 0x70, 0x63, 0xFF, 0x01, 0x00, 0x00};
    EXPECT_EQ(0, memcmp(blockOf(f0, 1, 3) + 3, four, 20));
    // Offset 48 is 3 + 9 * 5, the tenth pack of the block. The four packs appear here in an even
    // sequence too, whose block 3 is only filled with 0xFF.
    EXPECT_EQ(0, memcmp(blockOf(f0, 2, 5) + 48, four, 20));
    EXPECT_EQ(blockOf(f0, 2, 3)[3], 0xFF);

    // 16:9 differs only in byte 2 of the source control packs (the subcode
    // sync IDs differ anyway: the counter has moved on).
    clock = 0;
    // The clock was set back to 0 so that the date and time bytes equal those of the first frame
    // and do not count as differences.
    writeDvFrameMetadata(wide.data(), 0, true, true, &clock);
    size_t differences = 0;
    for (size_t i = 0; i < f0.size(); ++i) {
        const size_t position = (i % kDvSequenceBytes) / kDvBlockBytes;
        // Positions 1 and 2 are the subcode blocks, whose sync IDs come from the running counter.
        if (f0[i] == wide[i] || position == 1 || position == 2) continue;
        ++differences;
        // 4:3 has 0xC8 in this place. The pack number 0x61 two bytes earlier proves that the
        // difference lies in the source control pack.
        EXPECT_EQ(wide[i], 0xCF);
        EXPECT_EQ(wide[i - 2], 0x61);
    }
    EXPECT_EQ(differences, 12u + 6u);   // block 2 of every sequence, block 0 of the odd ones

    // The clock gains a second at frames 25 and 50; frame 26 shows second 2, frame 1.
    std::vector<uint8_t> f(kDvFrameBytesPal, 0);
    clock = 0;
    // The same buffer is overwritten each time, so it ends up holding frame 26: 26 % 25 = 1 is the
    // frame within the second.
    for (int n = 0; n <= 26; ++n) writeDvFrameMetadata(f.data(), n, true, false, &clock);
    EXPECT_EQ(clock, 2);
    EXPECT_EQ(blockOf(f, 7, 1)[6 + 1], 0x01);
    EXPECT_EQ(blockOf(f, 7, 1)[6 + 2], 0x02);
    std::vector<uint8_t> n30(kDvFrameBytesNtsc, 0);
    clock = 0;
    writeDvFrameMetadata(n30.data(), 0, false, false, &clock);
    // NTSC counts 30 frames to the second, so frame 30 brings the second step of the clock.
    writeDvFrameMetadata(n30.data(), 30, false, false, &clock);
    EXPECT_EQ(clock, 2);
    // The top bit of this header byte tells the systems apart: 0xBF for PAL, 0x3F for NTSC. The
    // source pack does so as well, with 0x20 against 0x00 in its fourth byte.
    EXPECT_EQ(blockOf(n30, 0, 0)[3], 0x3F);
    EXPECT_EQ(blockOf(n30, 0, 5)[48 + 3], 0x00);
    EXPECT_EQ(toBcd(59), 0x59);
}

// ---- Round trip through ffmpeg ---------------------------------------------------------

enum class Pattern { Flat, Bars, Ramps, Square, MacroblockLevels, Noise };

// Levels lie between 24 and 223. Neighbours differ by at least 37, for example 24, 61 to the right
// and 77 below, so a macroblock decoded into a neighbour's place is noticed.
int macroblockLevel(int mx, int my) { return 24 + (mx * 37 + my * 53) % 200; }

// Well-mixed noise in 0-255 (no structure for the transform to exploit).
int noise(uint32_t n) {
    // The value depends on the argument alone, so each run encodes the same noise.
    n ^= n >> 16;
    n *= 0x7FEB352Du;
    n ^= n >> 15;
    n *= 0x846CA68Bu;
    n ^= n >> 16;
    return int(n & 0xFF);
}

// The index moves the square and shifts the luma noise; the other patterns ignore it.
DvPlanes makePlanes(const DvSystem& sys, Pattern pattern, int index) {
    DvPlanes p;
    p.allocate(720, sys.lines);
    const int cw = p.chromaWidth(), ch = p.chromaLines();
    // Luma pixels per chroma sample: 2 and 2 for PAL, 4 and 1 for NTSC. Multiplying chroma
    // positions by them puts the chroma patterns at the same picture places in both systems.
    const int sx = 720 / cw, sy = sys.lines / ch;
    for (int y = 0; y < sys.lines; ++y) {
        for (int x = 0; x < 720; ++x) {
            int v = 128;
            switch (pattern) {
            case Pattern::Flat: v = 100; break;
            // Eight bars of 90 pixels, from 16 to 16 + 7 * 31 = 233.
            case Pattern::Bars: v = 16 + (x / 90) * 31; break;
            case Pattern::Ramps: v = 16 + (x * 219) / 719; break;
            case Pattern::Square: {
                // The left edge is at 100 and then at 137, inside a macroblock in both systems, so
                // the transform has to code a hard edge.
                const int ox = 100 + 37 * index, oy = 80 + 21 * index;
                v = (x >= ox && x < ox + 64 && y >= oy && y < oy + 64) ? 200 : 60;
                break;
            }
            case Pattern::MacroblockLevels: v = macroblockLevel(x / sys.mbWidth, y / sys.mbHeight); break;
            case Pattern::Noise: v = noise(uint32_t(y * 720 + x + index)) % 2 ? 235 : 16; break;
            }
            p.y()[size_t(y) * 720 + size_t(x)] = uint8_t(v);
        }
    }
    for (int y = 0; y < ch; ++y) {
        for (int x = 0; x < cw; ++x) {
            int cr = 128, cb = 128;
            switch (pattern) {
            case Pattern::Flat: cr = 140; cb = 110; break;
            // Cr takes the four levels 98 to 158 and Cb the three levels 148, 128 and 108,
            // changing at the edges of the luma bars.
            case Pattern::Bars: cr = 128 + ((x * sx / 90) % 4) * 20 - 30; cb = 128 - ((x * sx / 90) % 3) * 20 + 20; break;
            case Pattern::Ramps: cr = 64 + (y * sy * 128) / sys.lines; cb = 64 + (x * sx * 128) / 720; break;
            // Cr is 239 or 17 and Cb the other of the two. The added constant keeps the chroma
            // noise from repeating the luma noise.
            case Pattern::Noise: cr = noise(uint32_t(y * 1000 + x) + 999999u) % 2 ? 239 : 17; cb = 256 - cr; break;
            // The square and the macroblock levels keep neutral chroma.
            default: break;
            }
            p.cr()[size_t(y) * size_t(cw) + size_t(x)] = uint8_t(cr);
            p.cb()[size_t(y) * size_t(cw) + size_t(x)] = uint8_t(cb);
        }
    }
    return p;
}

std::string shellQuote(const std::string& s) { return "'" + s + "'"; }

// What `ffmpeg -v error` says while decoding the whole file. The raw DV
// demuxer looks for a timecode only in the first DIF sequence, where this
// format carries none (the time packs are in sequences 6 and later): that
// one demuxer note is not a decoding error and is left out.
std::string decodeErrors(const std::filesystem::path& file) {
    // The shell is needed for the redirection that puts the messages into the returned text. The
    // null output decodes all frames without writing a movie.
    const std::string all = runTool({"sh", "-c", "ffmpeg -v error -i " + shellQuote(file.string()) + " -f null - 2>&1"});
    std::string kept, line;
    std::istringstream in(all);
    while (std::getline(in, line))
        if (line.find("Detected timecode is invalid") == std::string::npos) kept += line + "\n";
    return kept;
}

// Keeps the planes given to the encoder beside the file, as the reference for the decoded picture.
struct RoundTrip {
    std::vector<DvPlanes> input;
    std::filesystem::path file;
};

// Encodes the patterns in order, with the position in the list as the frame number. When no
// encoder can be created the result has no input frames and no file.
RoundTrip writeDvFile(const DvSystem& sys, const std::vector<std::pair<Pattern, int>>& frames, bool wide,
                      const std::string& name) {
    RoundTrip rt;
    rt.file = scratchFolder(std::string("dv_encoder_") + sys.name + name) / "out.dv";
    DvEncoder* encoder = createDvEncoder(720, sys.lines);
    EXPECT_NE(encoder, nullptr);
    if (!encoder) return rt;
    DvRawFileWriter writer;
    EXPECT_TRUE(writer.open(rt.file));
    std::vector<uint8_t> out(sys.frameBytes);
    for (size_t i = 0; i < frames.size(); ++i) {
        rt.input.push_back(makePlanes(sys, frames[i].first, frames[i].second));
        EXPECT_EQ(encodeDvFrame(encoder, &rt.input.back(), out.data(), int32_t(i), wide ? 1 : 0), 0);
        EXPECT_TRUE(writer.writeFrame(out.data(), out.size()));
    }
    EXPECT_FALSE(std::filesystem::exists(rt.file));   // only the temporary file so far
    // Closing is what makes the file appear under its final name, so probing and decoding have to
    // wait for it.
    EXPECT_TRUE(writer.close());
    destroyDvEncoder(encoder);
    return rt;
}

// Decoded planes in the encoder's order (Y, Cr, Cb).
std::vector<std::vector<uint8_t>> decodePlanes(const RoundTrip& rt, const DvSystem& sys) {
    const std::string raw =
        runTool({"ffmpeg", "-v", "error", "-i", rt.file.string(), "-f", "rawvideo", "-pix_fmt", sys.pixFmt, "-"});
    // Both chroma planes have a quarter of the luma samples in either system, once as half by half
    // and once as a quarter by full height. A PAL frame is 414720 + 2 * 103680 = 622080 bytes.
    const size_t luma = 720u * size_t(sys.lines), chroma = luma / 4;
    std::vector<std::vector<uint8_t>> frames;
    for (size_t at = 0; at + luma + 2 * chroma <= raw.size(); at += luma + 2 * chroma) {
        std::vector<uint8_t> f(raw.begin() + ptrdiff_t(at), raw.begin() + ptrdiff_t(at + luma + 2 * chroma));
        // ffmpeg writes U before V, while DvPlanes holds Cr, which is V, first; without the swap
        // the chroma would be compared with the wrong plane.
        std::vector<uint8_t> swapped(f.begin(), f.begin() + ptrdiff_t(luma));
        swapped.insert(swapped.end(), f.begin() + ptrdiff_t(luma + chroma), f.end());                       // V = Cr
        swapped.insert(swapped.end(), f.begin() + ptrdiff_t(luma), f.begin() + ptrdiff_t(luma + chroma));   // U = Cb
        frames.push_back(std::move(swapped));
    }
    return frames;
}

std::string probeStream(const std::filesystem::path& file) {
    // Counting makes ffprobe decode the file, so the number of frames is measured and not
    // estimated. The output is plain key=value lines, which the searches below rely on.
    return runTool({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                    "stream=codec_name,width,height,pix_fmt,r_frame_rate,display_aspect_ratio,nb_read_frames", "-of",
                    "default=nw=1", file.string()});
}

class DvRoundTrip : public ::testing::TestWithParam<const DvSystem*> {};

TEST_P(DvRoundTrip, DecodesToTheInputPlanes) {
    useUtc();
    const DvSystem& sys = *GetParam();
    // The checks below pick frames by position: 0 is flat, 1 to 4 are compared by PSNR, 5 has the
    // macroblock levels. The noise in frame 6 is judged only by the absence of decoder messages.
    const RoundTrip rt = writeDvFile(sys,
                                     {{Pattern::Flat, 0}, {Pattern::Bars, 0}, {Pattern::Ramps, 0},
                                      {Pattern::Square, 0}, {Pattern::Square, 1}, {Pattern::MacroblockLevels, 0},
                                      {Pattern::Noise, 0}},
                                     false, "");
    ASSERT_EQ(std::filesystem::file_size(rt.file), 7 * sys.frameBytes);
    const std::string probe = probeStream(rt.file);
    EXPECT_NE(probe.find("codec_name=dvvideo"), std::string::npos) << probe;
    EXPECT_NE(probe.find("width=720\nheight=" + std::to_string(sys.lines)), std::string::npos) << probe;
    EXPECT_NE(probe.find(std::string("pix_fmt=") + sys.pixFmt), std::string::npos) << probe;
    EXPECT_NE(probe.find(std::string("r_frame_rate=") + sys.rate), std::string::npos) << probe;
    EXPECT_NE(probe.find("display_aspect_ratio=4:3"), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_read_frames=7"), std::string::npos) << probe;
    // No concealment, even for noise that does not fit the segment budget at
    // the coarsest quantisation: the decoder reports nothing.
    EXPECT_EQ(decodeErrors(rt.file), "");

    const auto decoded = decodePlanes(rt, sys);
    ASSERT_EQ(decoded.size(), 7u);
    const size_t luma = 720u * size_t(sys.lines);
    // Flat: every sample within 1.
    int worst = 0;
    // Runs over the chroma planes as well as luma, which works because both sides have the order
    // Y, Cr, Cb.
    for (size_t i = 0; i < decoded[0].size(); ++i)
        worst = std::max(worst, std::abs(int(decoded[0][i]) - int(rt.input[0].bytes[i])));
    EXPECT_LE(worst, 1);
    // Bars, ramps and the moving square: luma PSNR of at least 40 dB.
    for (int i = 1; i <= 4; ++i) {
        const std::vector<uint8_t> a(rt.input[size_t(i)].bytes.begin(), rt.input[size_t(i)].bytes.begin() + ptrdiff_t(luma));
        const std::vector<uint8_t> b(decoded[size_t(i)].begin(), decoded[size_t(i)].begin() + ptrdiff_t(luma));
        EXPECT_GE(psnr(a, b), 40.0) << "frame " << i;
        std::printf("%s frame %d luma PSNR %.2f dB\n", sys.name, i, psnr(a, b));
    }
    // Per-macroblock levels: every macroblock's mean in its own place.
    const std::vector<uint8_t>& d = decoded[5];
    // Whole macroblocks only: 720 / 32 gives 22 columns for NTSC, which leaves the last 16 pixels
    // of each line out.
    for (int my = 0; my < sys.lines / sys.mbHeight; ++my) {
        for (int mx = 0; mx < 720 / sys.mbWidth; ++mx) {
            int sum = 0;
            for (int y = 0; y < sys.mbHeight; ++y)
                for (int x = 0; x < sys.mbWidth; ++x) sum += d[size_t(my * sys.mbHeight + y) * 720 + size_t(mx * sys.mbWidth + x)];
            const double mean = double(sum) / (sys.mbWidth * sys.mbHeight);
            // The tolerance of 1.5 is far below the smallest step of 37 between neighbours.
            ASSERT_NEAR(mean, macroblockLevel(mx, my), 1.5) << "macroblock " << mx << "," << my;
        }
    }
}

TEST_P(DvRoundTrip, WideFlagGivesSixteenByNine) {
    const DvSystem& sys = *GetParam();
    const RoundTrip rt = writeDvFile(sys, {{Pattern::Ramps, 0}}, true, "_wide");
    const std::string probe = probeStream(rt.file);
    EXPECT_NE(probe.find("display_aspect_ratio=16:9"), std::string::npos) << probe;
    // The wide flag changes bytes within the frame but not its size.
    EXPECT_EQ(std::filesystem::file_size(rt.file), sys.frameBytes);
}

INSTANTIATE_TEST_SUITE_P(Systems, DvRoundTrip, ::testing::Values(&kPal, &kNtsc),
                         [](const auto& info) { return std::string(info.param->name); });

// Segments coded on several threads give the frames of one thread, byte for
// byte: the quantisation number still passes from segment to segment in order.
TEST(DvEncoderThreads, EveryThreadCountGivesTheSameFrames) {
    // Easy and hard pictures alternate, so the quantisation number has to change along the way and
    // a wrong hand-over between threads would show.
    const Pattern order[] = {Pattern::Flat, Pattern::Noise, Pattern::Ramps, Pattern::Square,
                             Pattern::Noise, Pattern::MacroblockLevels, Pattern::Bars};
    for (const DvSystem* sys : {&kPal, &kNtsc}) {
        std::vector<std::vector<uint8_t>> video;
        // One thread gives the reference, and the other two counts are compared with it.
        for (int threads : {1, 3, 8}) {
            DvEncoder* encoder = createDvEncoder(720, sys->lines);
            ASSERT_NE(encoder, nullptr);
            EXPECT_EQ(setDvEncoderThreads(encoder, threads), threads);
            std::vector<uint8_t> frame(sys->frameBytes), blocks;
            // The flat first frame fits every segment at QNO 15, whatever the QNO before.
            for (int i = 0; i < 7; ++i) {
                const DvPlanes planes = makePlanes(*sys, order[i], i);
                ASSERT_EQ(encodeDvFrame(encoder, &planes, frame.data(), i, 0), 0);
                // Only video blocks (section type 4 in the top three bits) are collected. The
                // subcode sync IDs come from a counter that keeps running between encoders, so
                // whole frames would differ.
                for (size_t at = 0; at < frame.size(); at += kDvBlockBytes)
                    if ((frame[at] >> 5) == 4) blocks.insert(blocks.end(), frame.begin() + ptrdiff_t(at), frame.begin() + ptrdiff_t(at + kDvBlockBytes));
            }
            destroyDvEncoder(encoder);
            video.push_back(std::move(blocks));
        }
        EXPECT_TRUE(video[0] == video[1]) << sys->name;
        EXPECT_TRUE(video[0] == video[2]) << sys->name;
    }
}

TEST(DvRawFile, UnclosedWriterLeavesTheTargetAlone) {
    const std::filesystem::path file = scratchFolder("dv_raw_unclosed") / "old.dv";
    { std::ofstream(file) << "older movie"; }
    {
        // The writer is destroyed at the end of this block without close(), as happens when an
        // export is abandoned.
        DvRawFileWriter writer;
        ASSERT_TRUE(writer.open(file));
        std::vector<uint8_t> frame(kDvFrameBytesPal, 0);
        EXPECT_TRUE(writer.writeFrame(frame.data(), frame.size()));
        // A frame that is not of a DV frame size is refused.
        EXPECT_FALSE(writer.writeFrame(frame.data(), 1000));
    }
    // The 11 bytes are the text "older movie": the target was never replaced, and the temporary
    // file beside it is gone.
    EXPECT_EQ(std::filesystem::file_size(file), 11u);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".part"));
    DvRawFileWriter bad;
    EXPECT_FALSE(bad.open(file.parent_path() / "missing" / "x.dv"));
}

} // namespace
