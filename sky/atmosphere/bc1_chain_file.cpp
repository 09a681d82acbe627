/*
 * Stores a compressed mip chain under a header naming its source picture by size and tag, and maps
 * it back without copying the blocks. The writer tags the source, encodes the picture, fills a
 * temporary file and renames it. The reader checks magic, sizes and source in that order before it
 * maps anything. Both sides rely on the same byte helpers and on sourceFileTag, so a change to
 * header positions or hashing has to be made for both.
 */
#include "sky/atmosphere/bc1_chain_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sky/atmosphere/bc1_blocks.h"

namespace KST {

namespace {

// Eight characters without a closing zero, so sizeof gives exactly the 8 bytes that are copied and
// compared.
constexpr char kMagic[8] = {'K', 'S', 'T', 'B', 'C', '1', 'M', '1'};
// Another span gives longer pictures another tag, so chain files already written for them would be
// refused.
constexpr size_t kTagSpan = 64 * 1024;
// Checked on writing and on reading, so both sides fit an int and the size arithmetic stays
// bounded.
constexpr int kLargestSide = 65536;

// Shifts instead of copying memory, so the file is the same on hosts of either byte order: 258 in
// 4 bytes becomes 2, 1, 0, 0.
void putLe(uint8_t* out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = uint8_t(value >> (8 * i));
}

// Starts at the highest byte: 2, 1, 0, 0 gives 0, 0, 1 and then 1 * 256 + 2 = 258.
uint64_t getLe(const uint8_t* in, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | in[i];
    return value;
}

// Takes the hash so far, which lets the caller chain several pieces; the product wraps modulo 2^64
// by design.
uint64_t fnv1a(uint64_t hash, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// Reads `count` bytes at `offset`; false on a short read or an error.
bool readAt(int fd, uint8_t* out, size_t count, off_t offset) {
    // pread may return fewer bytes than asked for, so the loop goes on from where it stopped; 0
    // means the file ended early.
    while (count > 0) {
        const ssize_t n = pread(fd, out, count, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n, count -= size_t(n), offset += n;
    }
    return true;
}

bool writeAll(int fd, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        const ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n, count -= size_t(n);
    }
    return true;
}

}  // namespace

// Writes `size` and `tag` only on success; on failure the caller's values stay as they were.
bool sourceFileTag(const std::string& path, uint64_t* size, uint64_t* tag) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const uint64_t bytes = ok ? uint64_t(st.st_size) : 0;
    uint64_t hash = 14695981039346656037ull;
    uint8_t sizeBytes[8];
    putLe(sizeBytes, bytes, 8);
    hash = fnv1a(hash, sizeBytes, 8);
    std::vector<uint8_t> span(kTagSpan);
    const size_t head = size_t(std::min<uint64_t>(bytes, kTagSpan));
    ok = ok && readAt(fd, span.data(), head, 0);
    if (ok) hash = fnv1a(hash, span.data(), head);
    // A file of 100 KiB has a head of 64 KiB and a tail of the other 36, so no byte is hashed
    // twice; beyond 128 KiB the middle is left out.
    if (ok && bytes > kTagSpan) {
        const size_t tail = size_t(std::min<uint64_t>(bytes - kTagSpan, kTagSpan));
        ok = readAt(fd, span.data(), tail, off_t(bytes - tail));
        if (ok) hash = fnv1a(hash, span.data(), tail);
    }
    close(fd);
    if (!ok) return false;
    *size = bytes;
    *tag = hash;
    return true;
}

std::vector<uint8_t> bc1ChainHeader(int w, int h, uint64_t sourceSize, uint64_t sourceTag) {
    std::vector<uint8_t> header(kBc1ChainHeaderBytes, 0);
    std::memcpy(header.data(), kMagic, sizeof kMagic);
    putLe(&header[8], uint32_t(w), 4);
    putLe(&header[12], uint32_t(h), 4);
    putLe(&header[16], bc1MipChainSize(w, h), 8);
    putLe(&header[24], sourceSize, 8);
    putLe(&header[32], sourceTag, 8);
    return header;
}

bool writeBc1ChainFile(const std::string& path, const uint8_t* rgb, int w, int h, const std::string& sourcePath,
                       std::string* error) {
    const auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    if (w < 1 || h < 1 || w > kLargestSide || h > kLargestSide) return fail("the picture's size is out of range");
    uint64_t sourceSize = 0, sourceTag = 0;
    if (!sourceFileTag(sourcePath, &sourceSize, &sourceTag)) return fail("cannot read " + sourcePath);
    const Bc1MipChain chain = encodeBc1MipChain(rgb, w, h);
    const std::vector<uint8_t> header = bc1ChainHeader(w, h, sourceSize, sourceTag);
    const std::string temporary = path + ".part";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create " + temporary + ": " + std::strerror(errno));
    // A write that returns 0 sets no errno, so a stale value must not end up in the message.
    errno = 0;
    const bool written = writeAll(fd, header.data(), header.size()) &&
                         writeAll(fd, chain.blocks.data(), chain.blocks.size()) && fsync(fd) == 0;
    // Saved at once, since close may overwrite errno.
    const int writeError = errno;
    const bool closed = close(fd) == 0;
    const int closeError = errno;
    const bool renamed = written && closed && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!renamed) {
        // Takes the error of the first step that failed, and before std::remove can change errno.
        const int why = !written ? writeError : !closed ? closeError : errno;
        std::remove(temporary.c_str());
        return fail("cannot write " + path + ": " + (why != 0 ? std::strerror(why) : "the disk took no more bytes"));
    }
    return true;
}

bool mapBc1ChainFile(const std::string& path, const std::string& sourcePath, Bc1ChainMapping* mapping) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    uint8_t header[kBc1ChainHeaderBytes];
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) < kBc1ChainHeaderBytes ||
        !readAt(fd, header, sizeof header, 0) || std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        close(fd);
        return false;
    }
    const uint64_t w = getLe(&header[8], 4), h = getLe(&header[12], 4), chainBytes = getLe(&header[16], 8);
    std::vector<size_t> offsets;
    // The range tests come first: they guard the casts to int. The exact file size ensures that
    // every level's offset lies inside the mapping.
    const bool sized = w >= 1 && h >= 1 && w <= uint64_t(kLargestSide) && h <= uint64_t(kLargestSide) &&
                       chainBytes == bc1MipChainSize(int(w), int(h), &offsets) &&
                       uint64_t(st.st_size) == kBc1ChainHeaderBytes + chainBytes;
    uint64_t sourceSize = 0, sourceTag = 0;
    // Tested last because it reads up to 128 KiB of the picture.
    if (!sized || !sourceFileTag(sourcePath, &sourceSize, &sourceTag) || sourceSize != getLe(&header[24], 8) ||
        sourceTag != getLe(&header[32], 8)) {
        close(fd);
        return false;
    }
    void* pages = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping outlives the descriptor, so it can be closed here whether or not mmap succeeded.
    close(fd);
    if (pages == MAP_FAILED) return false;
    mapping->pages = pages;
    mapping->bytes = size_t(st.st_size);
    mapping->blocks = static_cast<const uint8_t*>(pages) + kBc1ChainHeaderBytes;
    mapping->width = int(w);
    mapping->height = int(h);
    mapping->offsets = std::move(offsets);
    return true;
}

}  // namespace KST
