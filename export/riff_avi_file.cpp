// riff_avi_file.cpp: a RIFF AVI writer with OpenDML indexes (for the layouts
// FFmpeg's AVI muxer does not write: DV type 1 "iavs" and our own DV and
// uncompressed files).
//
// Layout (all sizes little-endian):
//   RIFF 'AVI ' { LIST 'hdrl' { avih, LIST 'strl' { strh, strf, indx }..., LIST 'odml' { dmlh } },
//                 LIST 'movi' { chunks..., ix## per stream }, idx1 }
//   RIFF 'AVIX' { LIST 'movi' { chunks..., ix## per stream } } ...
// Each part stays below the part limit (1 GB), well inside the 32-bit RIFF sizes.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "export/movie_internal.h"

namespace {
// These sizes must equal the bytes create() writes for each structure, because finish() patches
// fields at fixed offsets inside them.
constexpr uint32_t kAvihSize = 56;
constexpr uint32_t kStrhSize = 56;
constexpr uint32_t kDmlhSize = 248;
constexpr uint32_t kIndxHeader = 24;           // after fourcc and size
constexpr uint32_t kIndexOfIndexes = 0;        // AVI_INDEX_OF_INDEXES
constexpr uint32_t kIndexOfChunks = 1;         // AVI_INDEX_OF_CHUNKS
constexpr uint32_t kAvifHasIndex = 0x10;
constexpr uint32_t kAvifIsInterleaved = 0x100;
constexpr uint32_t kAviifKeyFrame = 0x10;
}  // namespace

RiffBytes& RiffBytes::u8(uint8_t v) {
    bytes.push_back(v);
    return *this;
}
// The low byte goes first whatever the host's byte order, and the wider writers build on this one:
// 0x1234 becomes 34 12.
RiffBytes& RiffBytes::u16(uint16_t v) {
    return u8(uint8_t(v)).u8(uint8_t(v >> 8));
}
RiffBytes& RiffBytes::u32(uint32_t v) {
    return u16(uint16_t(v)).u16(uint16_t(v >> 16));
}
RiffBytes& RiffBytes::u64(uint64_t v) {
    return u32(uint32_t(v)).u32(uint32_t(v >> 32));
}
RiffBytes& RiffBytes::zeros(size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
}

std::vector<uint8_t> bitmapInfoHeader(int32_t width, int32_t height, uint16_t bitCount, uint32_t compression,
                                      uint32_t imageSize) {
    RiffBytes b;
    b.u32(40).u32(uint32_t(width)).u32(uint32_t(height)).u16(1).u16(bitCount).u32(compression).u32(imageSize);
    b.zeros(16);   // pixels per metre x and y, colours used, colours important
    return b.bytes;
}

RiffAviFile::~RiffAviFile() {
    abandon();
}

// Appends at the end of the file and is the one place that advances pos_, so pos_ stays the
// logical file length. A failed write closes and discards the file, after which further calls
// return false.
bool RiffAviFile::put(const void* data, size_t size) {
    if (!file_) return false;
    if (size && std::fwrite(data, 1, size, file_) != size) return fail();
    pos_ += size;
    return true;
}

// Overwrites four bytes already written, then seeks back to pos_; without that seek the next put()
// would write over the patched area. The file must be open.
bool RiffAviFile::patch32(uint64_t pos, uint32_t value) {
    RiffBytes b;
    b.u32(value);
    if (fseeko(file_, off_t(pos), SEEK_SET) != 0) return fail();
    if (std::fwrite(b.bytes.data(), 1, 4, file_) != 4) return fail();
    return fseeko(file_, off_t(pos_), SEEK_SET) == 0 || fail();
}

// Returns false so that callers can end with "return fail()" or "|| fail()".
bool RiffAviFile::fail() {
    abandon();
    return false;
}

// A null file_ marks the writer as closed. That makes a second call harmless, and lets the
// destructor run after a successful finish() without discarding the result.
void RiffAviFile::abandon() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    target_.discard();
}

bool RiffAviFile::create(const std::filesystem::path& target, const std::vector<RiffStreamInfo>& streams,
                         uint32_t microSecPerFrame, int32_t width, int32_t height) {
    abandon();
    // Index chunk names carry the stream number as two decimal digits, hence the limit of 99.
    if (streams.empty() || streams.size() > 99) return false;
    target_.setTarget(target);
    file_ = std::fopen(target_.temp.c_str(), "wb");
    if (!file_) return false;
    ioBuffer_.resize(1 << 20);
    // The buffer has to be set before the first write and must outlive the open file, so it is a
    // member; abandon() above has closed any earlier file before it is resized.
    std::setvbuf(file_, ioBuffer_.data(), _IOFBF, ioBuffer_.size());
    pos_ = 0;
    firstPart_ = true;
    firstPartFrames_ = 0;
    microSecPerFrame_ = microSecPerFrame;
    legacyIndex_.clear();
    streams_.assign(streams.size(), StreamState{});

    // Header list, with the positions of every field filled in at the end.
    RiffBytes h;
    h.u32(fourCC("RIFF")).u32(0).u32(fourCC("AVI "));
    h.u32(fourCC("LIST"));
    const size_t hdrlSizeAt = h.bytes.size();
    h.u32(0).u32(fourCC("hdrl"));
    h.u32(fourCC("avih")).u32(kAvihSize);
    // The header starts at file offset 0, so a position in h is also the position in the file. The
    // saved positions of the other fields rely on this too.
    avihPos_ = h.bytes.size();
    h.u32(microSecPerFrame).u32(0).u32(0).u32(kAvifHasIndex | kAvifIsInterleaved).u32(0).u32(0);
    h.u32(uint32_t(streams.size())).u32(0).u32(uint32_t(width)).u32(uint32_t(height)).zeros(16);
    for (size_t i = 0; i < streams.size(); ++i) {
        StreamState& st = streams_[i];
        st.info = streams[i];
        const RiffStreamInfo& s = st.info;
        const uint32_t strfSize = uint32_t(s.format.size());
        // Room for the full super index is reserved now, so that finish() can fill in its entries
        // without moving the data behind it.
        const uint32_t indxSize = kIndxHeader + 16 * kSuperIndexCapacity;
        // 4 for the 'strl' name and 8 for each chunk head. An odd format gets a padding byte that
        // counts here but not in its own size field: 41 bytes occupy 42 and still say 41.
        const uint32_t strlSize = 4 + 8 + kStrhSize + 8 + strfSize + (strfSize & 1) + 8 + indxSize;
        h.u32(fourCC("LIST")).u32(strlSize).u32(fourCC("strl"));
        h.u32(fourCC("strh")).u32(kStrhSize);
        st.strhPos = h.bytes.size();
        h.u32(s.type).u32(s.handler).u32(0).u16(0).u16(0).u32(0).u32(s.scale).u32(s.rate).u32(0);
        h.u32(0).u32(0).u32(0xFFFFFFFFu).u32(s.sampleSize);
        h.u16(0).u16(0).u16(uint16_t(s.frameWidth)).u16(uint16_t(s.frameHeight));
        h.u32(fourCC("strf")).u32(strfSize);
        st.strfPos = h.bytes.size();
        h.bytes.insert(h.bytes.end(), s.format.begin(), s.format.end());
        if (strfSize & 1) h.u8(0);
        h.u32(fourCC("indx")).u32(indxSize);
        st.indxPos = h.bytes.size();
        h.u16(4).u8(0).u8(kIndexOfIndexes).u32(0).u32(s.chunkId).zeros(12 + 16 * kSuperIndexCapacity);
    }
    h.u32(fourCC("LIST")).u32(4 + 8 + kDmlhSize).u32(fourCC("odml"));
    h.u32(fourCC("dmlh")).u32(kDmlhSize);
    dmlhPos_ = h.bytes.size();
    h.zeros(kDmlhSize);
    const uint32_t hdrlSize = uint32_t(h.bytes.size() - hdrlSizeAt - 4);
    std::memcpy(h.bytes.data() + hdrlSizeAt, &hdrlSize, 4);
    partStart_ = 0;
    if (!put(h.bytes.data(), h.bytes.size())) return false;
    moviStart_ = pos_;
    RiffBytes movi;
    movi.u32(fourCC("LIST")).u32(0).u32(fourCC("movi"));
    return put(movi.bytes.data(), movi.bytes.size());
}

// Only a format of the same length can be replaced, since the index space and all later data
// follow it at fixed positions.
bool RiffAviFile::rewriteFormat(size_t stream, const uint8_t* data, size_t size) {
    if (!file_ || stream >= streams_.size() || size != streams_[stream].info.format.size()) return false;
    if (fseeko(file_, off_t(streams_[stream].strfPos), SEEK_SET) != 0) return fail();
    if (std::fwrite(data, 1, size, file_) != size) return fail();
    return fseeko(file_, off_t(pos_), SEEK_SET) == 0 || fail();
}

bool RiffAviFile::startPart(bool first) {
    partStart_ = pos_;
    RiffBytes b;
    if (!first) b.u32(fourCC("RIFF")).u32(0).u32(fourCC("AVIX"));
    // moviStart_ points at the 'LIST' code, so in an AVIX part it lies 12 bytes behind partStart_,
    // after the RIFF head.
    moviStart_ = pos_ + b.bytes.size();
    b.u32(fourCC("LIST")).u32(0).u32(fourCC("movi"));
    return put(b.bytes.data(), b.bytes.size());
}

// Writes the standard index of every stream of the part, closes the movi list,
// adds the legacy index to the first part and closes the RIFF part.
bool RiffAviFile::endPart() {
    for (size_t i = 0; i < streams_.size(); ++i) {
        StreamState& st = streams_[i];
        if (st.partChunks.empty()) continue;
        // The reserved index space is full, so the whole file is given up rather than written with
        // a part that no index reaches.
        if (st.superIndex.size() >= kSuperIndexCapacity) return fail();
        const uint32_t n = uint32_t(st.partChunks.size());
        RiffBytes ix;
        // The digits are added to the third and fourth characters, which sit in bits 16 and 24:
        // stream 12 becomes "ix12".
        ix.u32(fourCC("ix00") + uint32_t((i / 10) << 16) + uint32_t((i % 10) << 24));
        ix.u32(24 + 8 * n).u16(2).u8(0).u8(kIndexOfChunks).u32(n).u32(st.info.chunkId);
        // Entries hold 32-bit offsets from this 64-bit base, which is how chunks far into a large
        // file stay addressable.
        ix.u64(moviStart_).u32(0);
        for (const ChunkRef& c : st.partChunks) ix.u32(uint32_t(c.dataPos - moviStart_)).u32(c.size);
        // Must be recorded before put() moves pos_ past the index chunk.
        st.superIndex.push_back({pos_, uint32_t(ix.bytes.size()), uint32_t(st.partDuration)});
        if (!put(ix.bytes.data(), ix.bytes.size())) return false;
        st.partChunks.clear();
        st.partDuration = 0;
    }
    // The index chunks belong to the movi list, so its size is taken after them. The 8 bytes of
    // code and size field do not count.
    if (!patch32(moviStart_ + 4, uint32_t(pos_ - moviStart_ - 8))) return false;
    // idx1 lies outside the movi list but inside the RIFF part, so it comes between the two size
    // patches.
    if (firstPart_) {
        RiffBytes idx;
        idx.u32(fourCC("idx1")).u32(uint32_t(16 * legacyIndex_.size()));
        for (const LegacyEntry& e : legacyIndex_) idx.u32(e.chunkId).u32(kAviifKeyFrame).u32(e.offset).u32(e.size);
        if (!put(idx.bytes.data(), idx.bytes.size())) return false;
        legacyIndex_.clear();
        legacyIndex_.shrink_to_fit();
    }
    if (!patch32(partStart_ + 4, uint32_t(pos_ - partStart_ - 8))) return false;
    firstPart_ = false;
    return true;
}

bool RiffAviFile::writeChunk(size_t stream, const uint8_t* data, uint32_t size, uint32_t duration) {
    if (!file_ || stream >= streams_.size() || (size && !data)) return false;
    const uint64_t chunkBytes = 8 + uint64_t(size) + (size & 1);
    bool partHasChunks = false;
    for (const StreamState& st : streams_) partHasChunks |= !st.partChunks.empty();
    // A part that holds no chunk yet accepts one of any size; otherwise a chunk above the limit
    // would open one empty part after another.
    if (partHasChunks && pos_ + chunkBytes - partStart_ > partLimit_) {
        if (!endPart() || !startPart(false)) return false;
    }
    StreamState& st = streams_[stream];
    RiffBytes head;
    head.u32(st.info.chunkId).u32(size);
    const uint64_t dataPos = pos_ + 8;
    if (!put(head.bytes.data(), 8) || !put(data, size)) return false;
    if ((size & 1) && !put("", 1)) return false;
    st.partChunks.push_back({dataPos, size});
    if (firstPart_) {
        // Offsets count from the 'movi' code at moviStart_ + 8, so the first chunk of the file
        // gets 4.
        legacyIndex_.push_back({st.info.chunkId, uint32_t(dataPos - 8 - (moviStart_ + 8)), size});
        if (stream == 0) ++firstPartFrames_;
    }
    st.partDuration += duration;
    st.totalDuration += duration;
    ++st.chunks;
    if (size > st.maxChunk) st.maxChunk = size;
    return true;
}

bool RiffAviFile::finish() {
    if (!file_) return false;
    if (!endPart()) return false;
    uint32_t maxChunk = 0;
    uint64_t bytesPerSecond = 0;
    for (const StreamState& st : streams_) {
        maxChunk = std::max(maxChunk, st.maxChunk);
        // A peak estimate, as if every chunk were as large as the largest: 144000 bytes at rate
        // 25, scale 1 give 3600000 per second. A scale of 0 is left out to avoid dividing by it.
        if (st.info.scale) bytesPerSecond += uint64_t(st.maxChunk) * st.info.rate / st.info.scale;
    }
    // With a sample size one chunk can hold many samples, so durations are summed; without one
    // each chunk counts as a frame.
    const uint32_t totalFrames = uint32_t(streams_[0].info.sampleSize ? streams_[0].totalDuration : streams_[0].chunks);
    // The main header gets the frames of the first part alone, while dmlh gets the total over all
    // parts.
    bool ok = patch32(avihPos_ + 4, uint32_t(std::min<uint64_t>(bytesPerSecond, UINT32_MAX))) &&
              patch32(avihPos_ + 16, firstPartFrames_) && patch32(avihPos_ + 28, maxChunk) &&
              patch32(dmlhPos_, totalFrames);
    for (size_t i = 0; ok && i < streams_.size(); ++i) {
        const StreamState& st = streams_[i];
        ok = patch32(st.strhPos + 32, uint32_t(st.totalDuration)) && patch32(st.strhPos + 36, st.maxChunk) &&
             patch32(st.indxPos + 4, uint32_t(st.superIndex.size()));
        for (size_t k = 0; ok && k < st.superIndex.size(); ++k) {
            const uint64_t at = st.indxPos + kIndxHeader + 16 * k;
            ok = patch32(at, uint32_t(st.superIndex[k].offset)) &&
                 patch32(at + 4, uint32_t(st.superIndex[k].offset >> 32)) &&
                 patch32(at + 8, st.superIndex[k].size) && patch32(at + 12, st.superIndex[k].duration);
        }
    }
    // The failed patch32() has already closed and discarded the file.
    if (!ok) return false;
    // The stream's buffer must reach the system before fsync can force it to disk, and both come
    // before the commit so that an incomplete file does not become the target.
    if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) return fail();
    const int closed = std::fclose(file_);
    // Cleared before the result is tested, because the handle may not be used again even when
    // fclose fails.
    file_ = nullptr;
    if (closed != 0) {
        target_.discard();
        return false;
    }
    return target_.commit();
}
