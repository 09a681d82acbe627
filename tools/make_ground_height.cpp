// make_ground_height: writes the ground plane's default height image, a 256 x 256
// grey SGI RGB file of fractal heights (diamond-square, fixed seed: the same
// bytes on every build).
//
//   make_ground_height <output.rgb>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Must stay a power of two, because fractalHeights halves its step from this value down to 2 and
// needs a whole midpoint each time.
constexpr int kSize = 256;
constexpr int kGrid = kSize + 1;  // diamond-square needs 2^n + 1 points

struct Random {
    uint32_t state = 20240611u;
    // Uses the top 24 bits of the state, as the low bits of such a generator repeat quickly; 1
    // itself is never reached.
    double next() {  // -1 .. 1
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1 << 24) * 2.0 - 1.0;
    }
};

// Each pass fills square centres, then edge midpoints, from points already set, and the four
// corners stay 0. Draws follow loop order, so reordering the loops changes the image.
std::vector<double> fractalHeights() {
    std::vector<double> h(size_t(kGrid) * kGrid, 0.0);
    auto at = [&h](int x, int y) -> double& { return h[size_t(y) * kGrid + x]; };
    Random rnd;
    double spread = 0.5;
    for (int step = kGrid - 1; step > 1; step /= 2, spread *= 0.55) {
        const int half = step / 2;
        for (int y = half; y < kGrid; y += step)
            for (int x = half; x < kGrid; x += step)
                at(x, y) = (at(x - half, y - half) + at(x + half, y - half) + at(x - half, y + half) +
                            at(x + half, y + half)) / 4 + rnd.next() * spread;
        // Rows alternate their start: with step 256 and half 128, row 0 sets x = 128, row 128 sets
        // x = 0 and 256.
        for (int y = 0; y < kGrid; y += half)
            for (int x = (y / half % 2 == 0) ? half : 0; x < kGrid; x += step) {
                double sum = 0;
                int n = 0;
                const int dx[] = {-half, half, 0, 0}, dy[] = {0, 0, -half, half};
                for (int k = 0; k < 4; ++k) {
                    const int nx = x + dx[k], ny = y + dy[k];
                    // Border points have only three neighbours inside the grid, so the mean
                    // divides by n.
                    if (nx >= 0 && nx < kGrid && ny >= 0 && ny < kGrid) sum += at(nx, ny), ++n;
                }
                at(x, y) = sum / n + rnd.next() * spread;
            }
    }
    return h;
}

// High byte first: 474 is stored as 1, 218.
void put16(std::vector<uint8_t>& b, size_t at, unsigned v) { b[at] = uint8_t(v >> 8), b[at + 1] = uint8_t(v); }
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_ground_height <output.rgb>\n");
        return 2;
    }
    std::vector<double> h = fractalHeights();
    double lo = h[0], hi = h[0];
    // The range includes the last grid row and column, which the image drops, so its bytes may not
    // span 0 to 255.
    for (double v : h) lo = v < lo ? v : lo, hi = v > hi ? v : hi;
    // SGI image header: big-endian, uncompressed, one byte a channel, one channel.
    std::vector<uint8_t> file(512 + size_t(kSize) * kSize, 0);
    put16(file, 0, 474);
    file[2] = 0, file[3] = 1;
    // Two dimensions, width, height, one channel.
    put16(file, 4, 2), put16(file, 6, kSize), put16(file, 8, kSize), put16(file, 10, 1);
    put32(file, 12, 0), put32(file, 16, 255);
    std::snprintf(reinterpret_cast<char*>(&file[24]), 80, "ground heights");
    // Scan lines bottom to top.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            file[512 + size_t(y) * kSize + x] = uint8_t((h[size_t(y) * kGrid + x] - lo) / (hi - lo) * 255.0 + 0.5);
    FILE* f = std::fopen(argv[1], "wb");
    // Closing flushes buffered bytes, so its result counts too.
    if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "make_ground_height: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
