// ocean_math.h: the numbers behind the FFT ocean, without OpenSceneGraph.
//
// Sections
//   1. OceanWaveParameters: the wave parameters of the ocean object
//   2. The process-wide phase generator
//   3. Wave spectrum: dispersion, spectrum, one sample, both spectrum images
//   4. Slope variance: the theoretical figure and the correction for the table
//   5. Butterfly table of the FFT's passes
//   6. The projected screen grid
//   7. The fallback clock of the waves
//
// Wave vectors are in rad/m, lengths in metres. The spectrum is the unified
// directional spectrum of Elfouhaily et al. (1997); the FFT is a radix-2
// decimation-in-time inverse transform in log2(N) butterfly passes
// (ocean_math_waves.h runs them on the processor).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace KST {

// ---- 1. OceanWaveParameters --------------------------------------------------
// The wave parameters of `KST::Ocean`, with the values its constructor sets.
struct OceanWaveParameters {
    int32_t fftPasses = 8;            // butterfly passes per direction, log2 of fftSize
    int32_t fftSize = 256;            // FFT grid size in texels, each direction
    int32_t slopeVarianceSize = 10;   // edge of the cubic slope-variance table
    float gridSizes[4] = {5488.0f, 392.0f, 28.0f, 2.0f};  // patch side lengths, m
    float windSpeed = 5.0f;           // wind speed at 10 m, m/s
    float inverseWaveAge = 0.84f;     // sea state
    bool oneWayWaves = true;          // waves travel only with the wind
    float amplitude = 1.0f;           // overall spectrum factor
    float minPhaseSpeed = 0.23f;      // phase speed at the capillary peak, m/s
    float capillaryWavenumber = 370.0f;  // wavenumber of the capillary peak, rad/m
};

// ---- 2. Phase generator ------------------------------------------------------
// One 32-bit state for the whole process, starting at 1234 and never reset,
// so the first sea after every start is the same.
constexpr uint32_t kOceanRandomSeed = 1234;
uint32_t oceanRandomState();          // the current state
void setOceanRandomState(uint32_t state);   // where tables read from a file leave it
float nextOceanRandom();              // advances the state; a float in [0, 1)

// ---- 3. Wave spectrum --------------------------------------------------------
// Dispersion of gravity-capillary waves: omega(k) = sqrt(9.81 k (1 + (k/km)^2)).
float waveFrequency(const OceanWaveParameters& p, float k);
// Spectrum at wave vector (kx, ky): the omnidirectional form, or the
// directional one (zero against the wind when oneWayWaves is set).
float waveSpectrum(const OceanWaveParameters& p, float kx, float ky, bool omnidirectional);
// Complex amplitude of wave-vector index (i, j) of a patch of side L; (0, 0)
// without drawing a phase inside the kMin square.
void sampleSpectrum(const OceanWaveParameters& p, int i, int j, float patchLength, float kMin,
                    float out[2]);
// Fills both images (fftSize x fftSize texels of 4 floats each): patches 1-2
// into spectrum12, patches 3-4 into spectrum34, in the fixed drawing order.
void generateWaveSpectrum(const OceanWaveParameters& p, float* spectrum12, float* spectrum34);
// Texel column or row x of an image of size n as a wave-vector index.
inline int spectrumIndex(int x, int n) { return x < n / 2 ? x : x - n; }

// ---- 4. Slope variance -------------------------------------------------------
// Integral of k^2 S(k) over k from 0.005 to 1000 rad/m (geometric steps).
float theoreticalSlopeVariance(const OceanWaveParameters& p);
// The variance the table must add: theoretical minus what the patches hold.
float computeSlopeVarianceDelta(const OceanWaveParameters& p, const float* spectrum12,
                                const float* spectrum34);
// The waves of the four patches as the table's sums need them: for each
// wave vector k = 2 pi (i, j) / G with a non-zero amplitude h, the terms
// kx^2, 2 kx ky, ky^2 of the footprint's form and 2 |h|^2 (kx^2, ky^2).
struct FilteredWave {
    double kxx, kxy2, kyy, weightX, weightY;
};
std::vector<FilteredWave> slopeVarianceWaves(const OceanWaveParameters& p, const float* spectrum12,
                                             const float* spectrum34);
// Layer c of the n^3 slope-variance table (n = slopeVarianceSize), n x n
// texels of four floats (var x, var x, var y, var y) written to out. Texel
// (a, b): A = (a / (n - 1))^4 10, C = (c / (n - 1))^4 10,
// B = (2 b / (n - 1) - 1) sqrt(A C); its variances are delta / 2 each way
// plus, over the waves, 2 |h|^2 (kx^2, ky^2) w^2 with
// w = 1 - exp(-(A kx^2 + 2 B kx ky + C ky^2) / 2): the share of the patches'
// slopes a footprint of that form filters out.
void slopeVarianceLayer(int n, const std::vector<FilteredWave>& waves, float delta, int c, float* out);

// ---- 5. Butterfly table ------------------------------------------------------
// Index i with its log2(n) bits reversed.
int bitReverse(int i, int n);
// One entry: input coordinates ((index + 0.5) / n) and the complex weight.
struct ButterflyEntry {
    double input1, input2, weightRe, weightIm;
};
ButterflyEntry butterflyEntry(int i, int pass, int n, int passes);
// The whole table: n x passes texels of 4 floats, row p for pass p.
std::vector<float> makeButterflyTable(int n, int passes);

// ---- 6. Screen grid ----------------------------------------------------------
// Vertices cover -1.25 to 1.25 in normalised screen coordinates, 8 pixels a cell.
struct ScreenGridMesh {
    int nx = 0, ny = 0;
    std::vector<float> vertices;      // 3 floats a vertex, rows outer
    std::vector<uint32_t> indices;    // triangles
};
// False for a viewport too small for two cells each way (e.g. a minimised
// window); the mesh is then left as it was.
bool buildScreenGrid(int width, int height, ScreenGridMesh& mesh);
// Appends the two triangles of the cell at (col, row) of a grid nx vertices
// wide, in the order buildScreenGrid lays them.
void appendScreenGridCell(int nx, int col, int row, std::vector<uint32_t>& indices);
// Appends every cell of a grid nx by ny vertices, row by row.
void appendScreenGridCells(int nx, int ny, std::vector<uint32_t>& indices);
// "gridSize" = (8 / width, 8 / height); false (and out unchanged) for a
// viewport buildScreenGrid refuses.
bool screenGridSize(int width, int height, float out[2]);
// The grid's `count` vertices (3 floats each) moved as the water's vertex
// program moves them, onto the nearest corner of the software renderer's
// blocks of 4 x 4 pixels of a viewport whose "gridSize" is `cell`; into `out`.
void screenGridOnPixelBlocks(const float* vertices, size_t count, const float cell[2], std::vector<float>& out);

// ---- 7. Fallback clock -------------------------------------------------------
// Adds 0.02 to a process-wide clock that starts at 0 and returns the new value;
// the ocean's time while no animation time is set.
double advanceOceanClock();

}  // namespace KST
