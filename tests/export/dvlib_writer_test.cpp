// DV in AVI, types 1 and 2, with DV frames from FFmpeg's DV encoder.
extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include <map>
#include <numeric>

#include "export/export.h"
#include "export/movie_check.h"
#include "platform/platform.h"

namespace {
// A multiple of five, because expectSilentStereo works out the sound length in whole groups of
// five frames; another count would make kFrames / 5 drop the remainder.
constexpr int kFrames = 50;

// encodeDvFrames keys its cache by the address of one of these, so pass the constants below and
// not a temporary copy.
struct DvSystemCase {
    const char* name;
    int frameSize;
    int lines;
    AVPixelFormat format;
    AVRational timeBase;
    const char* rate;
    // Counted over five frames because one 30000/1001 frame lasts 1601.6 samples at 48 kHz; five
    // of them last exactly 8008.
    int samplesPerFiveFrames;
};
const DvSystemCase kPal = {"pal", 144000, 576, AV_PIX_FMT_YUV420P, {1, 25}, "25/1", 5 * 1920};
const DvSystemCase kNtsc = {"ntsc", 120000, 480, AV_PIX_FMT_YUV411P, {1001, 30000}, "30000/1001", 8008};

// DV frames of moving synthetic pictures, made with FFmpeg's DV encoder.
std::vector<std::vector<uint8_t>> encodeDvFramesOnce(const DvSystemCase& sys, int count) {
    std::vector<std::vector<uint8_t>> frames;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = 720;
    c->height = sys.lines;
    c->pix_fmt = sys.format;
    c->time_base = sys.timeBase;
    // Failure gives an empty list, which the frame count check in writeDvAvi reports.
    if (avcodec_open2(c, codec, nullptr) < 0) return frames;
    AVFrame* f = av_frame_alloc();
    f->format = sys.format;
    f->width = 720;
    f->height = sys.lines;
    av_frame_get_buffer(f, 0);
    AVPacket* p = av_packet_alloc();
    for (int i = 0; i < count; ++i) {
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame a buffer of its own before it is drawn over.
        av_frame_make_writable(f);
        for (int plane = 0; plane < 3; ++plane) {
            // Chroma is 180 wide at full height in 4:1:1, and 360 wide at half height in 4:2:0.
            const int w = plane ? (sys.format == AV_PIX_FMT_YUV411P ? 180 : 360) : 720;
            const int h = plane && sys.format == AV_PIX_FMT_YUV420P ? sys.lines / 2 : sys.lines;
            // Rows are linesize apart, which may be more than w. Luma stays within 32 to 221 and
            // chroma within 108 to 147, and the pattern shifts with i, so a lost or swapped frame
            // changes the bytes.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    f->data[plane][y * f->linesize[plane] + x] =
                        uint8_t(plane ? 128 + ((x + i * 3) % 40) - 20 : 32 + (x + y + i * 8) % 190);
        }
        f->pts = i;
        avcodec_send_frame(c, f);
        // No null frame is sent at the end to flush the encoder, so this relies on each picture's
        // packet coming out straight after it is sent.
        while (avcodec_receive_packet(c, p) == 0) {
            frames.emplace_back(p->data, p->data + p->size);
            av_packet_unref(p);
        }
    }
    av_packet_free(&p);
    av_frame_free(&f);
    avcodec_free_context(&c);
    return frames;
}

// The same frames for every test of a system (encoding is the slow part).
std::vector<std::vector<uint8_t>> encodeDvFrames(const DvSystemCase& sys, int count) {
    static std::map<const DvSystemCase*, std::vector<std::vector<uint8_t>>> made;
    auto& frames = made[&sys];
    // A request for more frames than are kept encodes the whole run again; a smaller one gets the
    // first frames of the kept run.
    if (frames.size() < size_t(count)) frames = encodeDvFramesOnce(sys, count);
    // Returns a copy, since writeDvAvi writes silence into its frames and must not change the
    // cached ones. The min keeps the range valid when encoding gave too few.
    return std::vector<std::vector<uint8_t>>(frames.begin(), frames.begin() + std::min<size_t>(count, frames.size()));
}

std::vector<uint8_t> concat(const std::vector<std::vector<uint8_t>>& frames) {
    std::vector<uint8_t> all;
    for (const auto& f : frames) all.insert(all.end(), f.begin(), f.end());
    return all;
}

// Writes the frames as the DV export driver does; the frames as handed over.
std::vector<std::vector<uint8_t>> writeDvAvi(const std::filesystem::path& path, const DvSystemCase& sys,
                                             int typeFlag) {
    std::vector<std::vector<uint8_t>> frames = encodeDvFrames(sys, kFrames);
    EXPECT_EQ(frames.size(), size_t(kFrames));
    EXPECT_EQ(DVLibInit(), 0);
    DvAviWriter* writer = nullptr;
    DvAudioEncoder* audio = nullptr;
    // A typeFlag of 0 makes a type 1 file and 1 makes a type 2 file.
    EXPECT_EQ(AVIWriterCreate(&writer, utf8ToUtf16(path.string()).c_str(), typeFlag, 0, sys.frameSize), 0);
    EXPECT_EQ(DVAudioEncoderCreate(&audio, sys.frameSize, 48000), 0);
    for (auto& f : frames) {
        // AVIWriterWrite is given no length, so each buffer must hold exactly the frame size the
        // writer was created with.
        EXPECT_EQ(f.size(), size_t(sys.frameSize));
        // Type 1 carries its sound inside the DV frames, so silence is coded in place before
        // writing. The returned frames include it and can be compared with the file byte for byte.
        // For type 2 no sound is handed over, and the silent PCM comes from the writer.
        if (typeFlag == 0) {
            EXPECT_EQ(DVAudioEncodeSilence(audio, f.data(), f.data()), 0);
        }
        EXPECT_EQ(AVIWriterWrite(writer, f.data()), 0);
    }
    EXPECT_EQ(AVIWriterDelete(writer), 0);
    DVAudioEncoderDelete(audio);
    DVLibExit();
    return frames;
}

void expectSilentStereo(const MovieProbe& probe, const std::filesystem::path& path, const DvSystemCase& sys) {
    const auto* a = probe.stream("audio");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->at("codec_name"), "pcm_s16le");
    EXPECT_EQ(a->at("sample_rate"), "48000");
    EXPECT_EQ(a->at("channels"), "2");
    const std::vector<int16_t> samples = decodeAudio(path);
    // Two channels: PAL gives 10 x 9600 x 2 = 192000 values, NTSC 10 x 8008 x 2 = 160160. This
    // check also matters for the next one, as all_of is true for an empty list.
    EXPECT_EQ(samples.size(), size_t(kFrames / 5 * sys.samplesPerFiveFrames * 2));
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; }));
}
}  // namespace

TEST(DvLib, TypeTwoIsDvVideoWithSilentPcm) {
    const std::filesystem::path dir = scratchFolder("dvlib_type2");
    for (const DvSystemCase* sys : {&kPal, &kNtsc}) {
        SCOPED_TRACE(sys->name);
        const std::filesystem::path path = dir / (std::string(sys->name) + ".avi");
        const auto frames = writeDvAvi(path, *sys, 1);
        const MovieProbe probe = probeMovie(path);
        EXPECT_EQ(probe.format.at("format_name"), "avi");
        const auto* v = probe.stream("video");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->at("codec_name"), "dvvideo");
        EXPECT_EQ(v->at("codec_tag_string"), "dvsd");
        EXPECT_EQ(v->at("width"), "720");
        EXPECT_EQ(v->at("height"), std::to_string(sys->lines));
        EXPECT_EQ(v->at("r_frame_rate"), sys->rate);
        EXPECT_EQ(v->at("nb_frames"), std::to_string(kFrames));
        // The video must come back byte for byte, so the writer may neither alter, pad nor reorder
        // frames.
        EXPECT_EQ(copyVideoPackets(path), concat(frames));
        expectSilentStereo(probe, path, *sys);
    }
}

TEST(DvLib, TypeOneOpensAsDvWithItsAudioInside) {
    const std::filesystem::path dir = scratchFolder("dvlib_type1");
    for (const DvSystemCase* sys : {&kPal, &kNtsc}) {
        SCOPED_TRACE(sys->name);
        const std::filesystem::path path = dir / (std::string(sys->name) + ".avi");
        const auto frames = writeDvAvi(path, *sys, 0);
        const MovieProbe probe = probeMovie(path);
        EXPECT_EQ(probe.format.at("format_name"), "avi");
        const auto* v = probe.stream("video");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->at("codec_name"), "dvvideo");
        EXPECT_EQ(v->at("height"), std::to_string(sys->lines));
        // Counts the packets actually read, where the type 2 test takes the stream's stated frame
        // count.
        EXPECT_EQ(v->at("nb_read_packets"), std::to_string(kFrames));
        EXPECT_EQ(copyVideoPackets(path), concat(frames));
        EXPECT_EQ(countDecodedFrames(path), kFrames);
        expectSilentStereo(probe, path, *sys);
    }
}

TEST(DvLib, SilenceTouchesOnlyTheAudioBlocks) {
    const std::vector<uint8_t> original = encodeDvFrames(kPal, 1).at(0);
    DvAudioEncoder* audio = nullptr;
    ASSERT_EQ(DVAudioEncoderCreate(&audio, 144000, 48000), 0);
    std::vector<uint8_t> out(original.size());
    // Separate input and output here, unlike the in-place call in writeDvAvi, so the original
    // stays available for comparison.
    ASSERT_EQ(DVAudioEncodeSilence(audio, original.data(), out.data()), 0);
    DVAudioEncoderDelete(audio);
    for (size_t block = 0; block < 144000 / 80; ++block) {
        const size_t inSequence = block % 150;
        // A sequence is 150 blocks of 80 bytes. Its audio blocks are 6, 22, 38 and so on to 134,
        // nine in all, each followed by 15 video blocks.
        const bool isAudio = inSequence >= 6 && (inSequence - 6) % 16 == 0;
        const uint8_t* a = &original[block * 80];
        const uint8_t* b = &out[block * 80];
        // The three id bytes at the start of a block must survive even in audio blocks.
        EXPECT_TRUE(std::equal(a, a + 3, b)) << "block id " << block;
        if (!isAudio) {
            EXPECT_TRUE(std::equal(a, a + 80, b)) << "block " << block;
        }
    }
    // AAUX source pack: sequence 0 audio block 3, sequence 1 audio block 0; 1920 samples (1896 + 24), 48 kHz, 16 bit.
    const uint8_t* even = &out[(6 + 16 * 3) * 80 + 3];
    // A sequence is 12000 bytes, so this is the first audio block of sequence 1, past its three id
    // bytes.
    const uint8_t* odd = &out[12000 + 6 * 80 + 3];
    // 1920 samples are one PAL frame's share of 48000 a second; the second byte comes to 0xD8,
    // with the surplus of 24 in its low six bits.
    const uint8_t expected[5] = {0x50, 0xC0 | 24, 0x00, 0xE0, 0x80};
    EXPECT_TRUE(std::equal(expected, expected + 5, even));
    EXPECT_TRUE(std::equal(expected, expected + 5, odd));
    // Sequence 6 starts the second half of the twelve. This is the third byte of the pack at the
    // same block as `even`, where the first half has 0x00.
    EXPECT_EQ(out[6 * 12000 + (6 + 16 * 3) * 80 + 5], 0x01);   // second half: channel 2
}

TEST(DvLib, RefusesWhatItCannotWrite) {
    const std::filesystem::path dir = scratchFolder("dvlib_refusals");
    const std::u16string path = utf8ToUtf16((dir / "x.avi").string());
    const std::u16string missing = utf8ToUtf16((dir / "no" / "x.avi").string());
    // Starts as a non-null dummy so that the null check below proves a refused create clears the
    // pointer.
    DvAviWriter* writer = reinterpret_cast<DvAviWriter*>(1);
    EXPECT_EQ(AVIWriterCreate(&writer, path.c_str(), 0, 0, 100000), -1);
    EXPECT_EQ(writer, nullptr);
    EXPECT_EQ(AVIWriterCreate(&writer, path.c_str(), 2, 0, 144000), -1);
    // The folder "no" is never made, so the arguments are valid and only opening the file can
    // fail.
    EXPECT_EQ(AVIWriterCreate(&writer, missing.c_str(), 1, 0, 144000), -1);
    EXPECT_EQ(AVIWriterCreate(&writer, nullptr, 1, 0, 144000), -1);
    EXPECT_EQ(AVIWriterWrite(nullptr, nullptr), -1);
    EXPECT_EQ(AVIWriterDelete(nullptr), -1);
    DvAudioEncoder* audio = nullptr;
    EXPECT_EQ(DVAudioEncoderCreate(&audio, 144000, 44100), -1);
    EXPECT_EQ(DVAudioEncoderCreate(&audio, 12345, 48000), -1);
    EXPECT_EQ(audio, nullptr);
    EXPECT_EQ(DVAudioEncodeSilence(nullptr, nullptr, nullptr), -1);
    // The refused sizes and types came with a usable path, so this shows that they leave no file
    // behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}
