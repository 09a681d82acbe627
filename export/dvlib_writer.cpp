// dvlib_writer.cpp: the DV library: DV frames in AVI files of type 1 (one
// interleaved "iavs" stream, the audio inside the DV frames) and type 2 (a
// "vids" dvsd stream plus a 48 kHz 16-bit stereo PCM stream of silence), and
// the encoder of silent DV audio blocks.
//
// DV frame layout used here (IEC 61834 / SMPTE 314M, 25 Mbit/s): DIF sequences
// of 150 blocks of 80 bytes; in each sequence block 0 is the header, 1-2
// subcode, 3-5 video auxiliary data, and audio block k (0-8) is block 6 + 16k.
// An audio block is a 3-byte block id, a 5-byte AAUX pack and 72 sample bytes.
#include <algorithm>
#include <cstring>
#include <memory>

#include "export/movie_internal.h"
#include "platform/platform.h"

namespace {
constexpr int kDifBlockBytes = 80;
constexpr int kDifSequenceBytes = 150 * kDifBlockBytes;
constexpr int kAudioBlocksPerSequence = 9;
constexpr int kSampleRate = 48000;
constexpr int kPcmBlockAlign = 4;   // 16-bit stereo

struct DvSystem {
    int frameSize;
    int sequences;
    MovieRate rate;
    int lines;
    int minSamples;       // AAUX AF_SIZE counts from this number of samples per frame
    int samples[5];       // samples of 48 kHz audio per frame, cycling
    bool fiftyFields;
};
const DvSystem kDvSystems[] = {
    {144000, 12, {25, 1}, 576, 1896, {1920, 1920, 1920, 1920, 1920}, true},             // 625/50
    {120000, 10, {30000, 1001}, 480, 1580, {1600, 1602, 1602, 1602, 1602}, false},      // 525/60
};
constexpr int kMaxSamplesPerFrame = 1920;

const DvSystem* dvSystemForFrameSize(int frameSize) {
    for (const DvSystem& s : kDvSystems)
        if (s.frameSize == frameSize) return &s;
    return nullptr;
}

// AAUX packs in audio blocks 0-8: source (0x50) and source control (0x51)
// sit in blocks 3 and 4 of even sequences and 0 and 1 of odd ones; the other
// blocks carry the no-information pack 0xFF.
const uint8_t kAauxPackIds[2][kAudioBlocksPerSequence] = {
    {0xFF, 0xFF, 0xFF, 0x50, 0x51, 0xFF, 0xFF, 0xFF, 0xFF},
    {0x50, 0x51, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
};

uint8_t* audioBlock(uint8_t* frame, int sequence, int block) {
    return frame + size_t(sequence) * kDifSequenceBytes + size_t(6 + 16 * block) * kDifBlockBytes;
}

// Payload (bytes 1-4, little-endian) of the first pack `id` in the audio and
// video auxiliary blocks of DIF sequences `sequence` and `sequence` + 1; 0 when absent.
uint32_t dvPackPayload(const uint8_t* frame, int sequence, uint8_t id) {
    for (int s = sequence; s < sequence + 2; ++s) {
        const uint8_t* seq = frame + size_t(s) * kDifSequenceBytes;
        for (int k = 0; k < kAudioBlocksPerSequence; ++k) {
            const uint8_t* p = seq + size_t(6 + 16 * k) * kDifBlockBytes + 3;
            if (p[0] == id) return uint32_t(p[1]) | uint32_t(p[2]) << 8 | uint32_t(p[3]) << 16 | uint32_t(p[4]) << 24;
        }
        for (int b = 3; b <= 5; ++b)
            for (int j = 0; j < 15; ++j) {
                const uint8_t* p = seq + size_t(b) * kDifBlockBytes + 3 + 5 * j;
                if (p[0] == id) return uint32_t(p[1]) | uint32_t(p[2]) << 8 | uint32_t(p[3]) << 16 | uint32_t(p[4]) << 24;
            }
    }
    return 0;
}

std::vector<uint8_t> pcmWaveFormat() {
    RiffBytes b;
    b.u16(1).u16(2).u32(kSampleRate).u32(kSampleRate * kPcmBlockAlign).u16(kPcmBlockAlign).u16(16).u16(0);
    return b.bytes;
}
}  // namespace

struct DvAudioEncoder {
    const DvSystem* system = nullptr;
    uint32_t frameNumber = 0;
};

struct DvAviWriter {
    RiffAviFile file;
    const DvSystem* system = nullptr;
    bool typeOne = false;
    bool failed = false;
    uint32_t frames = 0;
    std::vector<uint8_t> silence;
};

static int dvLibUsers = 0;

int DVLibInit() {
    ++dvLibUsers;
    return 0;
}

void DVLibExit() {
    if (dvLibUsers > 0) --dvLibUsers;
}

int AVIWriterCreate(DvAviWriter** writer, const char16_t* path, int typeFlag, int reserved, int frameSize) {
    if (!writer) return -1;
    *writer = nullptr;
    const DvSystem* system = dvSystemForFrameSize(frameSize);
    if (!path || !path[0] || !system || (typeFlag != 0 && typeFlag != 1)) return -1;
    auto w = std::make_unique<DvAviWriter>();
    w->system = system;
    w->typeOne = typeFlag == 0;
    const MovieRate r = system->rate;
    std::vector<RiffStreamInfo> streams(1);
    RiffStreamInfo& video = streams[0];
    video.handler = fourCC("dvsd");
    video.chunkId = fourCC("00dc");
    video.scale = uint32_t(r.den);
    video.rate = uint32_t(r.num);
    video.frameWidth = 720;
    video.frameHeight = int16_t(system->lines);
    if (w->typeOne) {
        video.type = fourCC("iavs");
        video.format.assign(32, 0);   // DVINFO, filled from the first frame's packs
    } else {
        video.type = fourCC("vids");
        video.format = bitmapInfoHeader(720, system->lines, 24, fourCC("dvsd"), uint32_t(frameSize));
        RiffStreamInfo audio;
        audio.type = fourCC("auds");
        audio.chunkId = fourCC("01wb");
        audio.scale = kPcmBlockAlign;
        audio.rate = kSampleRate * kPcmBlockAlign;
        audio.sampleSize = kPcmBlockAlign;
        audio.format = pcmWaveFormat();
        streams.push_back(audio);
        w->silence.assign(size_t(kMaxSamplesPerFrame) * kPcmBlockAlign, 0);
    }
    const uint32_t usPerFrame = uint32_t((int64_t(1000000) * r.den + r.num / 2) / r.num);
    if (!w->file.create(nativePath(path), streams, usPerFrame, 720, system->lines)) return -1;
    *writer = w.release();
    return 0;
}

int AVIWriterWrite(DvAviWriter* w, const uint8_t* dvFrame) {
    if (!w || w->failed || !dvFrame) return -1;
    const DvSystem& sys = *w->system;
    bool ok = true;
    if (w->typeOne && w->frames == 0) {
        const int half = sys.sequences / 2;
        RiffBytes info;
        info.u32(dvPackPayload(dvFrame, 0, 0x50)).u32(dvPackPayload(dvFrame, 0, 0x51));
        info.u32(dvPackPayload(dvFrame, half, 0x50)).u32(dvPackPayload(dvFrame, half, 0x51));
        info.u32(dvPackPayload(dvFrame, 0, 0x60)).u32(dvPackPayload(dvFrame, 0, 0x61)).u32(0).u32(0);
        ok = w->file.rewriteFormat(0, info.bytes.data(), info.bytes.size());
    }
    ok = ok && w->file.writeChunk(0, dvFrame, uint32_t(sys.frameSize), 1);
    if (ok && !w->typeOne) {
        const uint32_t samples = uint32_t(sys.samples[w->frames % 5]);
        ok = w->file.writeChunk(1, w->silence.data(), samples * kPcmBlockAlign, samples);
    }
    if (!ok) {
        w->failed = true;
        w->file.abandon();
        return -1;
    }
    ++w->frames;
    return 0;
}

int AVIWriterDelete(DvAviWriter* w) {
    if (!w) return -1;
    const bool ok = !w->failed && w->file.finish();
    delete w;
    return ok ? 0 : -1;
}

int DVAudioEncoderCreate(DvAudioEncoder** encoder, int frameSize, int sampleRate) {
    if (!encoder) return -1;
    *encoder = nullptr;
    const DvSystem* system = dvSystemForFrameSize(frameSize);
    if (!system || sampleRate != kSampleRate) return -1;
    *encoder = new DvAudioEncoder{system, 0};
    return 0;
}

int DVAudioEncodeSilence(DvAudioEncoder* encoder, const uint8_t* in, uint8_t* out) {
    if (!encoder || !in || !out) return -1;
    const DvSystem& sys = *encoder->system;
    if (in != out) std::memmove(out, in, size_t(sys.frameSize));
    const uint8_t samplesCode = uint8_t(sys.samples[encoder->frameNumber % 5] - sys.minSamples);
    for (int s = 0; s < sys.sequences; ++s) {
        const uint8_t audioMode = s < sys.sequences / 2 ? 0 : 1;   // channel 1, then channel 2
        for (int k = 0; k < kAudioBlocksPerSequence; ++k) {
            uint8_t* block = audioBlock(out, s, k);
            uint8_t* pack = block + 3;
            const uint8_t id = kAauxPackIds[s & 1][k];
            std::memset(pack, 0xFF, 5);
            pack[0] = id;
            if (id == 0x50) {
                pack[1] = uint8_t(0xC0 | samplesCode);                    // locked, AF_SIZE
                pack[2] = audioMode;                                       // one channel per block
                pack[3] = uint8_t(0xC0 | (sys.fiftyFields ? 0x20 : 0));    // 50/60, 2 channels
                pack[4] = 0x80;                                            // no emphasis, 48 kHz, 16 bit
            } else if (id == 0x51) {
                pack[1] = 0x3F;   // copy free, no source/compression information
                pack[2] = 0xCF;   // original recording, start and end
                pack[3] = 0xA0;   // forward, normal speed
                pack[4] = 0xFF;   // no genre
            }
            std::memset(block + 8, 0, kDifBlockBytes - 8);   // 16-bit zero samples
        }
    }
    ++encoder->frameNumber;
    return 0;
}

void DVAudioEncoderDelete(DvAudioEncoder* encoder) {
    delete encoder;
}
