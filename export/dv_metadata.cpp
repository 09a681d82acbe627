// dv_metadata.cpp: everything of a DV frame besides the coded video: header,
// subcode, VAUX and audio blocks and the IDs of every DIF block (IEC 61834).
// The audio blocks carry no samples.
#include "export/dv_encoder.h"

#include <cstring>
#include <ctime>

namespace {

// Process-wide, 12 bits; not reset per frame or per export.
int32_t gSubcodeSyncCounter = 0;

struct ClockFields {
    int32_t second, minute, hour, day, month, year;
};

// Sequence s occupies kDvSequenceBytes and position counts DIF blocks within it, so position 0 is
// the header and the audio and video blocks start at 6.
uint8_t* blockAt(uint8_t* frame, int s, int position) {
    return frame + size_t(s) * kDvSequenceBytes + size_t(position) * kDvBlockBytes;
}

// Fills only bytes 0-2, leaving the payload alone. The largest s is 11, giving 16 * 11 + 7 = 183,
// so the sequence number still fits its high four bits.
void writeId(uint8_t* block, uint8_t type, int s, int index) {
    block[0] = type;
    block[1] = uint8_t(16 * s + 7);
    block[2] = uint8_t(index);
}

// Lays four five-byte packs end to end, 20 bytes in all.
void writeFourVauxPacks(uint8_t* at, bool pal, bool wide, const ClockFields& c) {
    writeDvVauxSourcePack(at, pal);
    writeDvVauxSourceControlPack(at + 5, wide);
    writeDvRecDatePack(at + 10, c.day, c.month, c.year);
    writeDvRecTimePack(at + 15, c.second, c.minute, c.hour);
}

} // namespace

// One decimal digit per nibble: 47 becomes 0x47. Hundreds are dropped, so 124 gives 0x24.
uint8_t toBcd(int32_t value) { return uint8_t(((value / 10) % 10) << 4 | (value % 10)); }

void writeDvTimecodePack(uint8_t* at, int32_t frameNumber, int32_t fps, int32_t second, int32_t minute,
                         int32_t hour) {
    at[0] = 0x13;
    at[1] = toBcd(frameNumber % fps);
    at[2] = toBcd(second);
    at[3] = toBcd(minute);
    at[4] = toBcd(hour);
}

void writeDvVauxSourcePack(uint8_t* at, bool pal) {
    const uint8_t pack[5] = {0x60, 0xFF, 0xFF, uint8_t(pal ? 0x20 : 0x00), 0xFF};
    std::memcpy(at, pack, 5);
}

void writeDvVauxSourceControlPack(uint8_t* at, bool wide) {
    // Low three bits of byte 2: display mode, 0 for 4:3, 7 for 16:9.
    const uint8_t pack[5] = {0x61, 0x33, uint8_t(wide ? 0xCF : 0xC8), 0xFD, 0xFF};
    std::memcpy(at, pack, 5);
}

void writeDvRecDatePack(uint8_t* at, int32_t day, int32_t month, int32_t year) {
    const uint8_t pack[5] = {0x62, 0xFF, toBcd(day), toBcd(month), toBcd(year % 100)};
    std::memcpy(at, pack, 5);
}

void writeDvRecTimePack(uint8_t* at, int32_t second, int32_t minute, int32_t hour) {
    const uint8_t pack[5] = {0x63, 0xFF, toBcd(second), toBcd(minute), toBcd(hour)};
    std::memcpy(at, pack, 5);
}

int32_t dvSubcodeSyncCounter() { return gSubcodeSyncCounter; }

// The caller keeps *clock between frames. It advances on frame numbers divisible by fps, before it
// is read, so frame 0 already shows one second more than was passed in, and writing such a frame
// twice advances it twice.
void writeDvFrameMetadata(uint8_t* frame, int32_t frameNumber, bool pal, bool wide, int64_t* clock) {
    const int32_t fps = pal ? 25 : 30;
    const int sequences = pal ? 12 : 10;
    if (frameNumber % fps == 0) ++*clock;
    const std::time_t t = std::time_t(*clock);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_mon counts from 0, hence the + 1. tm_year counts from 1900: 2024 arrives as 124, and the
    // date pack's % 100 turns it into 24.
    const ClockFields c{local.tm_sec, local.tm_min, local.tm_hour, local.tm_mday, local.tm_mon + 1, local.tm_year};
    const uint8_t sequenceTag = uint8_t((frameNumber + 11) % 12);

    for (int s = 0; s < sequences; ++s) {
        // Header.
        uint8_t* header = blockAt(frame, s, 0);
        std::memset(header, 0xFF, kDvBlockBytes);
        writeId(header, 0x1F, s, 0);
        header[3] = uint8_t(0x3F | (pal ? 0x80 : 0x00));   // 625/50 flag
        header[4] = 0x68;
        header[5] = header[6] = header[7] = 0x78;

        // Subcode: sync block IDs, and in the second half the time packs.
        for (int b = 0; b < 2; ++b) {
            uint8_t* sub = blockAt(frame, s, 1 + b);
            std::memset(sub, 0xFF, kDvBlockBytes);
            writeId(sub, 0x3F, s, b);
            sub[3] = uint8_t(gSubcodeSyncCounter / 256 + (s >= 6 ? 0x80 : 0x00));
            // The counter is a multiple of 32, so its low byte is at most 224 and adding 6 never
            // carries; both blocks can share the high part in byte 3.
            sub[4] = uint8_t(b == 0 ? gSubcodeSyncCounter % 256 : (gSubcodeSyncCounter + 6) % 256);
            if (s >= 6) {
                for (int half = 0; half < 2; ++half) {
                    // Packs start 8 bytes apart but fill 5, leaving three 0xFF bytes between them.
                    // The last one ends at byte 51 of the block.
                    uint8_t* at = sub + 6 + 24 * half;
                    writeDvTimecodePack(at, frameNumber, fps, c.second, c.minute, c.hour);
                    writeDvRecDatePack(at + 8, c.day, c.month, c.year);
                    writeDvRecTimePack(at + 16, c.second, c.minute, c.hour);
                }
            }
        }
        // Advances once per sequence, after both subcode blocks have used the same value: 320 per
        // NTSC frame, 384 per PAL frame.
        gSubcodeSyncCounter = (gSubcodeSyncCounter + 32) % 4096;

        // VAUX.
        for (int b = 0; b < 3; ++b) {
            uint8_t* vaux = blockAt(frame, s, 3 + b);
            std::memset(vaux, 0xFF, kDvBlockBytes);
            writeId(vaux, 0x5F, s, b);
            if (b == 0 && s == 0) {
                const uint8_t packs[15] = {0x70, 0xC5, 0x41, 0x20, 0xFF, 0x71, 0xFF, 0x7F,
                                           0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0x38, 0x81};
                std::memcpy(vaux + 3, packs, sizeof packs);
            } else if (b == 0 && s % 2 == 1) {
                writeFourVauxPacks(vaux + 3, pal, wide, c);
            } else if (b == 2) {
                // Byte 48 is the tenth pack slot, 3 + 9 * 5, and the four packs end at byte 68.
                writeFourVauxPacks(vaux + 48, pal, wide, c);
            }
        }

        // Video block IDs, then the audio blocks in front of every 15 video blocks.
        for (int v = 0; v < 135; ++v)
            writeId(blockAt(frame, s, 6 + 16 * (v / 15) + 1 + v % 15), uint8_t(0x90 + sequenceTag), s, v);
        // Audio block a precedes video blocks 15a to 15a + 14: block 22 is audio 1 and block 23 is
        // video 15. Unlike the video blocks, these are wiped whole, so DVAudioEncodeSilence has to
        // run afterwards; it fills bytes 3-79 and keeps the IDs written here.
        for (int a = 0; a < 9; ++a) {
            uint8_t* audio = blockAt(frame, s, 6 + 16 * a);
            std::memset(audio, 0xFF, kDvBlockBytes);
            writeId(audio, uint8_t(0x70 + sequenceTag), s, a);
        }
    }
}
