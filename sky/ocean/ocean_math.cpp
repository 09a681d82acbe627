// ocean_math.cpp: wave spectrum, slope variance, butterfly table, screen grid
// and fallback clock of the FFT ocean.
#include "sky/ocean/ocean_math.h"

#include <algorithm>
#include <cmath>

namespace KST {
namespace {

constexpr double kTwoPi = 6.2831853;   // as the passes and the spectrum use it
constexpr double kPi = 3.14159265;
constexpr double kGravity = 9.81;
constexpr double kFullyFiltered = 40.0;  // exp(-40) = 4e-18, below half a double's step at 1
constexpr double kNegligibleShare = 1e-20;
constexpr float kGridMargin = 1.25f;   // the grid reaches 0.25 beyond each screen edge
constexpr float kPixelsPerCell = 8.0f;

// One sequence serves the whole program: each wave sampleSpectrum keeps draws its phase from it.
// Setting the same state before generateWaveSpectrum, with the same parameters, gives the same sea
// again.
uint32_t gOceanRandomState = kOceanRandomSeed;
double gOceanClock = 0.0;

double sqr(double x) { return x * x; }

}  // namespace

uint32_t oceanRandomState() { return gOceanRandomState; }

void setOceanRandomState(uint32_t state) { gOceanRandomState = state; }

float nextOceanRandom() {
    // The unsigned product may wrap; the mask keeps only the low 31 bits, so the wrap does no
    // harm.
    gOceanRandomState = (gOceanRandomState * 1103515245u + 12345u) & 0x7fffffffu;
    // The shift leaves 24 bits, which a float holds exactly, and the divisor is 2^24, so the
    // result lies in 0 <= r < 1.
    return float(gOceanRandomState >> 7) / 16777216.0f;
}

float waveFrequency(const OceanWaveParameters& p, float k) {
    return float(std::sqrt(kGravity * k * (1.0 + sqr(k / double(p.capillaryWavenumber)))));
}

// The wave vector must not be zero, since k divides below. sampleSpectrum leaves out the origin
// and theoreticalSlopeVariance starts above 0.
float waveSpectrum(const OceanWaveParameters& p, float kx, float ky, bool omnidirectional) {
    const double U = p.windSpeed, omega = p.inverseWaveAge;
    const double km = p.capillaryWavenumber, cm = p.minPhaseSpeed;
    const double k = std::sqrt(double(kx) * kx + double(ky) * ky);
    const double c = waveFrequency(p, float(k)) / k;

    // The spectral peak.
    const double kp = kGravity * sqr(omega / U);
    const double cp = waveFrequency(p, float(kp)) / kp;

    // Friction velocity.
    const double z0 = 3.7e-5 * U * U / kGravity * std::pow(U / cp, 0.9);
    const double uStar = 0.41 * U / std::log(10.0 / z0);

    // Long waves.
    const double lpm = std::exp(-1.25 * sqr(kp / k));
    // Both branches give 1.7 at omega = 1, so the peak's height does not jump there.
    const double gamma = omega < 1.0 ? 1.7 : 1.7 + 6.0 * std::log(omega);
    const double sigma = 0.08 * (1.0 + 4.0 / (omega * omega * omega));
    const double peak = std::exp(-1.0 / (2.0 * sigma * sigma) * sqr(std::sqrt(k / kp) - 1.0));
    // At k = kp the exponent is 1 and the peak is raised by the full gamma; far from it the
    // exponent nears 0 and the factor nears 1.
    const double jp = std::pow(gamma, peak);
    const double fp = lpm * jp * std::exp(-omega / std::sqrt(10.0) * (std::sqrt(k / kp) - 1.0));
    const double alphaP = 0.006 * std::sqrt(omega);
    double bl = 0.5 * alphaP * cp / c * fp;

    // Short waves.
    const double alphaM = uStar < cm ? 0.01 * (1.0 + std::log(uStar / cm))
                                     : 0.01 * (1.0 + 3.0 * std::log(uStar / cm));
    const double fm = std::exp(-0.25 * sqr(k / km - 1.0));
    double bh = 0.5 * alphaM * cm / c * fm * lpm;

    // The form below summed over a circle of radius k: its cos(2 phi) term cancels, and 2 pi k
    // times 1 / (2 pi k^4) leaves 1 / k^3. Only k matters here, so callers may pass ky = 0.
    if (omnidirectional) return float(p.amplitude * (bl + bh) / (k * k * k));

    const double a0 = std::log(2.0) / 4.0, ap = 4.0, am = 0.13 * uStar / cm;
    // tanh keeps delta within -1 and 1, so 1 + delta cos(2 phi) below does not go negative.
    const double delta = std::tanh(a0 + ap * std::pow(c / cp, 2.5) + am * std::pow(cm / c, 2.5));
    const double phi = std::atan2(double(ky), double(kx));
    // Opposite directions carry equal energy, so dropping the half with kx < 0 and doubling the
    // other keeps the total that the omnidirectional form returns.
    if (p.oneWayWaves) {
        if (kx < 0.0f) return 0.0f;
        bl *= 2.0;
        bh *= 2.0;
    }
    return float(p.amplitude * (bl + bh) * (1.0 + delta * std::cos(2.0 * phi)) / (kTwoPi * sqr(k * k)));
}

void sampleSpectrum(const OceanWaveParameters& p, int i, int j, float patchLength, float kMin,
                    float out[2]) {
    const double dk = kTwoPi / patchLength;
    const double kx = i * dk, ky = j * dk;
    // Both components must be below kMin, so a square is left out, not a cross. This also keeps k
    // = 0 away from waveSpectrum. Returning before the random draw means that a change of kMin or
    // patch size shifts the phases of the waves sampled afterwards.
    if (std::fabs(kx) < kMin && std::fabs(ky) < kMin) {
        out[0] = out[1] = 0.0f;
        return;
    }
    const double s = waveSpectrum(p, float(kx), float(ky), false);
    // Half the spectrum's density over one dk by dk cell, as an amplitude; the sums over the
    // patches below multiply by 2 to undo the halving.
    const double h = std::sqrt(s / 2.0) * dk;
    const double phi = nextOceanRandom() * 2.0 * kPi;
    out[0] = float(h * std::cos(phi));
    out[1] = float(h * std::sin(phi));
}

void generateWaveSpectrum(const OceanWaveParameters& p, float* spectrum12, float* spectrum34) {
    const int n = p.fftSize;
    // kMin[0] is half a step of patch 0, so only its zero vector is dropped. kMin[1] is n / 2
    // steps of patch 0's spacing 2 pi / g[0], where that patch's range ends, and so on down the
    // patches.
    const float* g = p.gridSizes;
    // Each patch's kMin square excludes the wave vectors its larger neighbour holds.
    const float kMin[4] = {float(kPi / g[0]), float(kPi * n / g[0]), float(kPi * n / g[1]),
                           float(kPi * n / g[2])};
    for (int y = 0; y < n; ++y) {
        const int j = spectrumIndex(y, n);
        for (int x = 0; x < n; ++x) {
            const int i = spectrumIndex(x, n);
            const int offset = 4 * (x + y * n);
            // The order of these four calls is the order of the random draws, so changing it
            // changes the sea for a given state. Each buffer holds 4 n n floats, two patches to a
            // texel as (re, im) pairs.
            sampleSpectrum(p, i, j, g[0], kMin[0], spectrum12 + offset);
            sampleSpectrum(p, i, j, g[1], kMin[1], spectrum12 + offset + 2);
            sampleSpectrum(p, i, j, g[2], kMin[2], spectrum34 + offset);
            sampleSpectrum(p, i, j, g[3], kMin[3], spectrum34 + offset + 2);
        }
    }
}

// Sums k^2 S(k) dk from 0.005 to 1000 in steps that grow by 0.1%, about 12,200 of them, so long
// and short waves are resolved equally well.
float theoreticalSlopeVariance(const OceanWaveParameters& p) {
    double variance = 0.0;
    float k = 5e-3f;
    while (k < 1e3f) {
        const float next = k * 1.001f;
        variance += double(k) * k * waveSpectrum(p, k, 0.0f, true) * (next - k);
        k = next;
    }
    return float(variance);
}

// The slope variance that the four patches do not hold: the whole spectrum's, less the sum of k^2
// times 2 |h|^2 over their sampled waves. Both spectra must have been made with the same
// parameters.
float computeSlopeVarianceDelta(const OceanWaveParameters& p, const float* spectrum12,
                                const float* spectrum34) {
    const int n = p.fftSize;
    double held = 0.0;
    for (int y = 0; y < n; ++y) {
        const double b = kTwoPi * spectrumIndex(y, n);
        for (int x = 0; x < n; ++x) {
            const double a = kTwoPi * spectrumIndex(x, n);
            const float* pairs[4] = {spectrum12 + 4 * (x + y * n), spectrum12 + 4 * (x + y * n) + 2,
                                     spectrum34 + 4 * (x + y * n), spectrum34 + 4 * (x + y * n) + 2};
            for (int patch = 0; patch < 4; ++patch) {
                const double g = p.gridSizes[patch];
                const double re = pairs[patch][0], im = pairs[patch][1];
                held += 2.0 * (sqr(a / g) + sqr(b / g)) * (re * re + im * im);
            }
        }
    }
    return float(theoreticalSlopeVariance(p) - held);
}

std::vector<FilteredWave> slopeVarianceWaves(const OceanWaveParameters& p, const float* spectrum12,
                                             const float* spectrum34) {
    const int n = p.fftSize;
    std::vector<FilteredWave> waves;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            for (int patch = 0; patch < 4; ++patch) {
                const float* h = (patch < 2 ? spectrum12 : spectrum34) + 4 * (x + y * n) + 2 * (patch % 2);
                const double height = 2.0 * (double(h[0]) * h[0] + double(h[1]) * h[1]);
                // Vectors that sampleSpectrum zeroed add nothing, and slopeVarianceLayer walks
                // this whole list for every row of its table.
                if (height == 0.0) continue;
                const double kx = kTwoPi * spectrumIndex(x, n) / p.gridSizes[patch];
                const double ky = kTwoPi * spectrumIndex(y, n) / p.gridSizes[patch];
                waves.push_back({kx * kx, 2.0 * kx * ky, ky * ky, height * kx * kx, height * ky * ky});
            }
    return waves;
}

namespace {

// 1 - exp(-q) along a row of the table, q(b) = q0 + b dq for b = 0 .. n - 1:
// exp(-q) as a geometric run started at the row's smallest q, so each step
// multiplies by at most 1 and nothing overflows. Below 1e-20 it is 0: next to
// 1 in a double it vanished already (as beyond kFullyFiltered), and the run
// never reaches the slow subnormal numbers.
void filteredShares(double q0, double dq, int n, double* w) {
    const bool rising = dq >= 0.0;
    // The run starts at whichever end has the smallest q. With q0 = 3, dq = -1 and n = 4, q is 3,
    // 2, 1, 0, so the loop fills w from index 3 back to 0.
    const double qMin = rising ? q0 : q0 + dq * (n - 1);
    if (qMin > kFullyFiltered) {
        std::fill(w, w + n, 1.0);
        return;
    }
    const double step = std::exp(-std::fabs(dq));
    double e = std::exp(-qMin);
    for (int i = 0; i < n; ++i) {
        w[rising ? i : n - 1 - i] = 1.0 - e;
        e = e > kNegligibleShare ? e * step : 0.0;
    }
}

}  // namespace

// Fills one layer of n by n texels, 4 n n floats in out. n must be at least 2, because n - 1
// divides.
void slopeVarianceLayer(int n, const std::vector<FilteredWave>& waves, float delta, int c, float* out) {
    constexpr double kScale = 10.0;
    const double last = n - 1;
    // The fourth power crowds the entries towards 0: halfway along the axis the value is 10 / 16 =
    // 0.625, not 5.
    const double C = std::pow(c / last, 4.0) * kScale;
    const size_t row = size_t(n);
    std::vector<double> w(row), vx(row), vy(row);
    for (int a = 0; a < n; ++a) {
        const double A = std::pow(a / last, 4.0) * kScale;
        // B = (2 b / last - 1) sqrt(A C) makes the form linear in b along the row.
        const double root = std::sqrt(A * C);
        // The variance that no patch holds goes half to each axis and is not filtered, so it is in
        // every texel.
        std::fill(vx.begin(), vx.end(), 0.5 * delta);
        std::fill(vy.begin(), vy.end(), 0.5 * delta);
        for (const FilteredWave& k : waves) {
            // This is q at b = 0, where B = -root; a step of b adds root kxy2 / last. As |B| never
            // exceeds sqrt(A C), the form is not negative beyond rounding, and the shares stay
            // within 0 and 1.
            const double q0 = 0.5 * (A * k.kxx - root * k.kxy2 + C * k.kyy);
            filteredShares(q0, root * k.kxy2 / last, n, w.data());
            for (int b = 0; b < n; ++b) {
                // The share scales a wave's amplitude, so its variance takes the share squared.
                vx[b] += w[b] * w[b] * k.weightX;
                vy[b] += w[b] * w[b] * k.weightY;
            }
        }
        for (int b = 0; b < n; ++b) {
            float* texel = out + 4 * (a + n * b);
            texel[0] = texel[1] = float(vx[b]);
            texel[2] = texel[3] = float(vy[b]);
        }
    }
}

// n must be a power of two. The bits are read from the top while the weight grows from 1: for n =
// 8, i = 6 (110) gives 1 + 2 = 3 (011).
int bitReverse(int i, int n) {
    int result = 0, weight = 1;
    for (int m = n / 2; m != 0; m /= 2) {
        if ((i & m) > m - 1) result += weight;
        weight *= 2;
    }
    return result;
}

// Needs n = 2^passes. For n = 8, passes = 3, pass = 1 and i = 3: k = 1, the inputs are 1 and 3,
// the angle is a quarter turn, and the negated weight is (0, -1).
ButterflyEntry butterflyEntry(int i, int pass, int n, int passes) {
    const int blocks = int(std::pow(2.0, passes - 1 - pass));
    const int inputs = int(std::pow(2.0, pass));
    const int b = i / (2 * inputs), k = i % inputs;
    const int i1 = 2 * inputs * b + k, i2 = i1 + inputs;
    // Only the first pass reads in bit-reversed order, which lets the last one leave its results
    // in natural order.
    const int j1 = pass == 0 ? bitReverse(i1, n) : i1;
    const int j2 = pass == 0 ? bitReverse(i2, n) : i2;
    const double angle = kTwoPi * (double(k) * blocks) / n;
    const double sign = i == i1 ? 1.0 : -1.0;  // the second of a pair takes the negated weight
    // The half puts each coordinate at a texel's centre, so a lookup does not fall between two
    // inputs.
    return {(j1 + 0.5) / n, (j2 + 0.5) / n, sign * std::cos(angle), sign * std::sin(angle)};
}

std::vector<float> makeButterflyTable(int n, int passes) {
    std::vector<float> table(size_t(4) * n * passes);
    for (int p = 0; p < passes; ++p) {
        for (int i = 0; i < n; ++i) {
            const ButterflyEntry e = butterflyEntry(i, p, n, passes);
            // One row of n texels for each pass.
            float* texel = &table[size_t(4) * (i + p * n)];
            texel[0] = float(e.input1);
            texel[1] = float(e.input2);
            texel[2] = float(e.weightRe);
            texel[3] = float(e.weightIm);
        }
    }
    return table;
}

namespace {
// Cells of the grid each way, computed in floats; below 2 is unusable.
void screenGridCells(int width, int height, int& nx, int& ny) {
    // Truncated: 1920 by 1080 gives 300 by 168. A width of 12 pixels gives 1 and is refused, 13
    // gives 2.
    nx = int(kGridMargin * float(width) / kPixelsPerCell);
    ny = int(kGridMargin * float(height) / kPixelsPerCell);
}
}  // namespace

bool buildScreenGrid(int width, int height, ScreenGridMesh& mesh) {
    int nx = 0, ny = 0;
    screenGridCells(width, height, nx, ny);
    // Refused before the mesh is touched, so a caller's old mesh survives. It also keeps nx - 1
    // and ny - 1 from being 0 in the divisions below.
    if (nx < 2 || ny < 2) return false;
    mesh.nx = nx;
    mesh.ny = ny;
    mesh.vertices.clear();
    mesh.vertices.reserve(size_t(3) * nx * ny);
    const float f = kGridMargin;
    for (int row = 0; row < ny; ++row) {
        for (int col = 0; col < nx; ++col) {
            // nx counts points, so the last column lands exactly on +1.25 and there are nx - 1
            // cells across.
            mesh.vertices.push_back(2.0f * f * float(col) / float(nx - 1) - f);
            mesh.vertices.push_back(2.0f * f * float(row) / float(ny - 1) - f);
            mesh.vertices.push_back(0.0f);
        }
    }
    mesh.indices.clear();
    mesh.indices.reserve(size_t(6) * (nx - 1) * (ny - 1));
    appendScreenGridCells(nx, ny, mesh.indices);
    return true;
}

void appendScreenGridCell(int nx, int col, int row, std::vector<uint32_t>& indices) {
    const uint32_t v = uint32_t(col + nx * row), w = uint32_t(nx);
    // Both triangles share the diagonal from v + 1 to v + w and wind the same way. col and row
    // must stop one short of the last point, or the indices run into the next row or past the end.
    const uint32_t cell[6] = {v, v + 1, v + w, v + w, v + 1, v + w + 1};
    indices.insert(indices.end(), cell, cell + 6);
}

void appendScreenGridCells(int nx, int ny, std::vector<uint32_t>& indices) {
    for (int row = 0; row + 1 < ny; ++row)
        for (int col = 0; col + 1 < nx; ++col) appendScreenGridCell(nx, col, row, indices);
}

// The size of a cell as a share of the screen, 8 / 1920 = 0.0042 for a width of 1920. It refuses
// the same sizes as buildScreenGrid and then leaves out unwritten.
bool screenGridSize(int width, int height, float out[2]) {
    int nx = 0, ny = 0;
    screenGridCells(width, height, nx, ny);
    if (nx < 2 || ny < 2) return false;
    out[0] = kPixelsPerCell / float(width);
    out[1] = kPixelsPerCell / float(height);
    return true;
}

void screenGridOnPixelBlocks(const float* vertices, size_t count, const float cell[2], std::vector<float>& out) {
    // Copies z along with x and y; only x and y are snapped below. The vertices must not lie
    // inside out itself.
    out.assign(vertices, vertices + 3 * count);
    // In single precision, step for step as ocean_vs.glsl's onPixelBlocks.
    for (size_t v = 0; v < count; ++v)
        for (int axis = 0; axis < 2; ++axis) {
            float& s = out[3 * v + size_t(axis)];
            const float pixels = (s * 0.5f + 0.5f) * (kPixelsPerCell / cell[axis]);
            // Snaps to the nearest multiple of 4 pixels. With cell = 0.01 (800 pixels), s = 0.013
            // is pixel 405.2, which goes to 404 and back to s = 0.01.
            s = 4.0f * std::floor(pixels / 4.0f + 0.5f) * cell[axis] / 4.0f - 1.0f;
        }
}

double advanceOceanClock() {
    // Time here counts calls, not real time: fifty calls add 1, so a second caller within a frame
    // would make the waves run faster.
    gOceanClock += 0.02;
    return gOceanClock;
}

}  // namespace KST
