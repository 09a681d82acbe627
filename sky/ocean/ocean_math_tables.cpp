/*
 * Works out the tables an FFT ocean starts from and stores them in a checksummed file.
 * drawOceanSpectra must run before sumSlopeVarianceLayers, which reads the spectra and delta left
 * in the same OceanTableValues. Writer and reader build the first 64 header bytes with the same
 * seaHeader, so a file is taken only for bit-equal parameters and starting state. The state after,
 * delta and the tables cannot be foretold that way, so a checksum covers them.
 */
#include "sky/ocean/ocean_math_tables.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>

namespace KST {

namespace {

constexpr char kMagic[8] = {'K', 'S', 'T', 'O', 'C', 'N', '0', '1'};

// Shifts put the lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03
// 02 01. The vector must already reach at + 4 bytes.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}
void putFloat(std::vector<uint8_t>& out, size_t at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put32(out, at, v);
}

// The header as far as the sea and the generator's starting state decide it
// (bytes 0 .. 63); the caller adds the state after and delta.
std::vector<uint8_t> seaHeader(const OceanWaveParameters& p, uint32_t before) {
    std::vector<uint8_t> h(kOceanTablesHeaderBytes, 0);
    std::memcpy(h.data(), kMagic, sizeof kMagic);
    put32(h, 8, uint32_t(p.fftPasses));
    put32(h, 12, uint32_t(p.fftSize));
    put32(h, 16, uint32_t(p.slopeVarianceSize));
    for (int i = 0; i < 4; ++i) putFloat(h, 20 + 4 * size_t(i), p.gridSizes[i]);
    putFloat(h, 36, p.windSpeed);
    putFloat(h, 40, p.inverseWaveAge);
    put32(h, 44, p.oneWayWaves ? 1u : 0u);
    putFloat(h, 48, p.amplitude);
    putFloat(h, 52, p.minPhaseSpeed);
    putFloat(h, 56, p.capillaryWavenumber);
    put32(h, 60, before);
    return h;
}

// Widened to size_t before multiplying, so a large sea does not overflow int; fftSize 256 gives
// 262144 floats.
size_t spectrumFloats(const OceanWaveParameters& p) { return size_t(4) * size_t(p.fftSize) * size_t(p.fftSize); }
size_t layerFloats(const OceanWaveParameters& p) {
    const size_t n = size_t(p.slopeVarianceSize);
    return 4 * n * n * n;
}

// Takes the running hash, so chained calls give the same result as one call over the joined bytes.
uint64_t fnv1a(uint64_t hash, const void* bytes, size_t count) {
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) hash = (hash ^ b[i]) * 1099511628211ull;
    return hash;
}

// The checksum of the state after, delta and the tables.
uint64_t tablesChecksum(const std::vector<uint8_t>& header, const OceanTableValues& v) {
    // The state after and delta must already be in the header here; the checksum's own bytes, from
    // 72 on, stay out.
    uint64_t hash = fnv1a(14695981039346656037ull, header.data() + 64, 8);
    for (const std::vector<float>* t : {&v.spectrum12, &v.spectrum34, &v.layers})
        hash = fnv1a(hash, t->data(), t->size() * sizeof(float));
    return hash;
}

// Native floats are the file's little-endian ones on every machine we build for.
static_assert(sizeof(float) == 4, "tables files hold 32-bit floats");

}  // namespace

void drawOceanSpectra(const OceanWaveParameters& p, OceanTableValues* values) {
    OceanTableValues& t = *values;
    t.spectrum12.assign(spectrumFloats(p), 0.0f);
    t.spectrum34.assign(spectrumFloats(p), 0.0f);
    generateWaveSpectrum(p, t.spectrum12.data(), t.spectrum34.data());
    t.delta = computeSlopeVarianceDelta(p, t.spectrum12.data(), t.spectrum34.data());
}

void sumSlopeVarianceLayers(const OceanWaveParameters& p, OceanTableValues* values, int workers) {
    OceanTableValues& t = *values;
    const std::vector<FilteredWave> waves = slopeVarianceWaves(p, t.spectrum12.data(), t.spectrum34.data());
    const int n = p.slopeVarianceSize;
    // No more workers than layers, and at least the caller.
    workers = std::max(1, std::min(workers, n));
    t.layers.assign(layerFloats(p), 0.0f);
    auto sumLayers = [&t, &waves, n, workers](int w) {
        // Worker w takes every workers-th layer: with n = 10 and 4 workers, worker 1 sums layers
        // 1, 5 and 9. Each layer has its own block of 4 n * n floats, so no lock is needed.
        for (int c = w; c < n; c += workers)
            slopeVarianceLayer(n, waves, t.delta, c, t.layers.data() + size_t(4) * n * n * c);
    };
    std::vector<std::future<void>> work;
    // With both policies allowed, a share may be deferred and run only inside get() below, on this
    // thread; the layers are complete only after that loop.
    for (int w = 1; w < workers; ++w) work.push_back(std::async(std::launch::async | std::launch::deferred, sumLayers, w));
    sumLayers(0);
    for (auto& f : work) f.get();
}

bool writeOceanTablesFile(const std::string& path, const OceanWaveParameters& p, uint32_t before, uint32_t after,
                          const OceanTableValues& values, std::string* error) {
    const auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    if (values.spectrum12.size() != spectrumFloats(p) || values.spectrum34.size() != spectrumFloats(p) ||
        values.layers.size() != layerFloats(p))
        return fail("the tables are not of this sea's sizes");
    std::vector<uint8_t> header = seaHeader(p, before);
    put32(header, 64, after);
    putFloat(header, 68, values.delta);
    const uint64_t checksum = tablesChecksum(header, values);
    put32(header, 72, uint32_t(checksum));
    put32(header, 76, uint32_t(checksum >> 32));
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return fail("cannot create " + temporary + ": " + std::strerror(errno));
        out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
        for (const std::vector<float>* v : {&values.spectrum12, &values.spectrum34, &values.layers})
            out.write(reinterpret_cast<const char*>(v->data()), std::streamsize(v->size() * sizeof(float)));
        // Closing flushes what is still buffered, so a full disk may show only now; the stream
        // keeps earlier write errors too, and one check covers them all.
        out.close();
        if (out.fail()) {
            std::remove(temporary.c_str());
            return fail("cannot write " + temporary);
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        // Taken before std::remove, which may overwrite errno.
        const std::string why = std::strerror(errno);
        std::remove(temporary.c_str());
        return fail("cannot write " + path + ": " + why);
    }
    return true;
}

bool readOceanTablesFile(const std::string& path, const OceanWaveParameters& p, uint32_t before,
                         OceanTableValues* values, uint32_t* after) {
    // A negative size would turn into a huge size_t in the counts below.
    if (p.fftSize < 1 || p.slopeVarianceSize < 1) return false;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    const size_t floats = 2 * spectrumFloats(p) + layerFloats(p);
    // An exact match turns away cut or overlong files before the tables are allocated: fftSize 256
    // and slopeVarianceSize 10 need 96 + 528288 * 4 = 2113248 bytes.
    if (size != std::streamoff(kOceanTablesHeaderBytes + floats * sizeof(float))) return false;
    in.seekg(0);
    std::vector<uint8_t> header(kOceanTablesHeaderBytes);
    if (!in.read(reinterpret_cast<char*>(header.data()), std::streamsize(header.size()))) return false;
    // Everything the sea and the starting state decide must match to the byte.
    if (std::memcmp(header.data(), seaHeader(p, before).data(), 64) != 0) return false;
    // Filled apart from *values, so a failed read or checksum leaves the caller's tables alone.
    OceanTableValues read;
    read.spectrum12.resize(spectrumFloats(p));
    read.spectrum34.resize(spectrumFloats(p));
    read.layers.resize(layerFloats(p));
    for (std::vector<float>* v : {&read.spectrum12, &read.spectrum34, &read.layers})
        if (!in.read(reinterpret_cast<char*>(v->data()), std::streamsize(v->size() * sizeof(float)))) return false;
    uint64_t stored = 0;
    // From the highest byte down, undoing the writer's two put32 halves, low half first.
    for (int i = 7; i >= 0; --i) stored = (stored << 8) | header[72 + size_t(i)];
    if (stored != tablesChecksum(header, read)) return false;
    // The phase generator itself is not touched here; the caller only receives the state.
    uint32_t state = 0;
    for (int i = 3; i >= 0; --i) state = (state << 8) | header[64 + size_t(i)];
    uint32_t deltaBits = 0;
    for (int i = 3; i >= 0; --i) deltaBits = (deltaBits << 8) | header[68 + size_t(i)];
    std::memcpy(&read.delta, &deltaBits, 4);
    *values = std::move(read);
    *after = state;
    return true;
}

}  // namespace KST
