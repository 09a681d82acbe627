// bc1_blocks.h: BC1 (S3TC DXT1, opaque) block compression of 8-bit RGB
// pictures, so a large sky panorama sits in the GL driver at half a byte per
// pixel instead of four. Pure logic: no OpenGL, no OpenSceneGraph.
//
// A block is 8 bytes for 4 x 4 pixels: two RGB565 end colours (little-endian,
// the first greater than the second, so the four-colour mode; a block of one
// colour has both equal and every index 0) and 16 two-bit
// indices, pixel (x, y) of the block at bit 2 (4y + x) of the last 4 bytes.
// Index 0 is the first colour, 1 the second, 2 and 3 lie a third and two
// thirds of the way from the first to the second. Rows run as in the source
// picture; a picture whose sides are no multiples of 4 repeats its last
// column and row into the edge blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace KST {

// Bytes of the blocks of a w x h picture.
size_t bc1Size(int w, int h);
// Compresses `rgb` (w x h, rows packed) into `out` (bc1Size bytes).
void encodeBc1(const uint8_t* rgb, int w, int h, uint8_t* out);
// Expands blocks back to w x h packed RGB (the colours a GL driver shows).
void decodeBc1(const uint8_t* blocks, int w, int h, uint8_t* rgb);
// A picture halved by 2 x 2 box filtering (a side of 1 stays 1): max(w/2,1) x max(h/2,1).
std::vector<uint8_t> halveRgb(const uint8_t* rgb, int w, int h);

// Every mip level down to 1 x 1, each halved from the level above before
// compression, the blocks of all levels one after another.
struct Bc1MipChain {
    std::vector<uint8_t> blocks;
    std::vector<size_t> offsets;   // the start of each level after the first (level 0 at 0)
};
Bc1MipChain encodeBc1MipChain(const uint8_t* rgb, int w, int h);
// The same chain into buffers of the caller's: `out` of bc1MipChainSize
// bytes (the offsets as encodeBc1MipChain gives them), the halved levels
// made in `scratch` of bc1MipChainScratch bytes.
size_t bc1MipChainSize(int w, int h, std::vector<size_t>* offsets = nullptr);
size_t bc1MipChainScratch(int w, int h);
void encodeBc1MipChainInto(const uint8_t* rgb, int w, int h, uint8_t* out, uint8_t* scratch);

}  // namespace KST
