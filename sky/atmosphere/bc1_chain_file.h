// bc1_chain_file.h: a BC1 mip chain (bc1_blocks.h) kept in a file beside the
// picture it was made from, so a program start maps the blocks instead of
// decoding and compressing the picture again. POSIX files only: no OpenGL,
// no OpenSceneGraph.
//
// Layout (little-endian), 64 bytes of header, then the chain's blocks as
// encodeBc1MipChain gives them (level 0 first, each level right after the one
// above):
//   0  8  "KSTBC1M1"
//   8  4  width        12  4  height     (1 .. 65536 each)
//  16  8  chain bytes  (bc1MipChainSize of width x height)
//  24  8  source size  (bytes of the picture file the chain was made from)
//  32  8  source tag   (sourceFileTag of that file)
//  40 24  zero
// A chain file counts only while its picture is the one it was made from
// (same size and tag), and only when it holds the whole chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace KST {

constexpr size_t kBc1ChainHeaderBytes = 64;

// FNV-1a (64 bit) over the file's size and its first and last 64 KiB: tells a
// changed picture from the one a chain was made from without reading it all.
// False when the file cannot be read.
bool sourceFileTag(const std::string& path, uint64_t* size, uint64_t* tag);

// The header of a chain of a w x h picture made from a file of this size and tag.
std::vector<uint8_t> bc1ChainHeader(int w, int h, uint64_t sourceSize, uint64_t sourceTag);

// Encodes `rgb` (w x h, rows packed) into a chain file at `path` for the
// picture file `sourcePath`, written to a temporary file beside it and
// renamed over `path` only once complete. False (and `error` set) on failure;
// `path` is then left as it was.
bool writeBc1ChainFile(const std::string& path, const uint8_t* rgb, int w, int h, const std::string& sourcePath,
                       std::string* error);

// A chain file mapped read-only: `pages` of `bytes` (unmapped by its owner
// with munmap), the blocks `kBc1ChainHeaderBytes` into them.
struct Bc1ChainMapping {
    void* pages = nullptr;
    size_t bytes = 0;
    const uint8_t* blocks = nullptr;
    int width = 0, height = 0;
    std::vector<size_t> offsets;   // the start of each level after the first, as bc1MipChainSize gives them
};

// Maps the chain file at `path` when it is whole and was made from the
// picture file at `sourcePath` as it is now; false otherwise (nothing mapped).
bool mapBc1ChainFile(const std::string& path, const std::string& sourcePath, Bc1ChainMapping* mapping);

}  // namespace KST
