// ocean_math_tables.h: the tables a sea's FFT ocean starts from (its two
// spectrum images and its slope-variance table), worked out on the processor
// or read from a file the build wrote for the first sea after a start.
// Without OpenSceneGraph.
//
// Tables file (little-endian), 96 bytes of header, then the spectra and the
// table as 32-bit floats:
//   0  8  "KSTOCN01"
//   8 52  the sea: fftPasses, fftSize, slopeVarianceSize (int32), gridSizes[4],
//         windSpeed, inverseWaveAge (float32), oneWayWaves (int32 0 or 1),
//         amplitude, minPhaseSpeed, capillaryWavenumber (float32)
//  60  4  the phase generator's state before the spectra were drawn
//  64  4  its state after
//  68  4  delta (computeSlopeVarianceDelta)
//  72  8  FNV-1a (64 bit) of bytes 64 .. 71 and of everything after the header
//  80 16  zero
//  96     spectrum12, spectrum34 (4 fftSize^2 floats each), the table's
//         layers (4 slopeVarianceSize^3 floats)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sky/ocean/ocean_math.h"

namespace KST {

struct OceanTableValues {
    std::vector<float> spectrum12, spectrum34, layers;
    float delta = 0.0f;
};

// The spectra and delta, drawn with the process's phase generator (advancing it).
void drawOceanSpectra(const OceanWaveParameters& p, OceanTableValues* values);
// The table's layers summed from the spectra on `workers` threads (the caller's among them).
void sumSlopeVarianceLayers(const OceanWaveParameters& p, OceanTableValues* values, int workers);

constexpr size_t kOceanTablesHeaderBytes = 96;

// Writes the tables of sea `p` whose spectra were drawn from generator state
// `before` (leaving it at `after`) to a temporary file beside `path`, renamed
// over it once whole. False (and `error` set) on failure, `path` left as it was.
bool writeOceanTablesFile(const std::string& path, const OceanWaveParameters& p, uint32_t before, uint32_t after,
                          const OceanTableValues& values, std::string* error);

// Reads the file's tables when they are of sea `p` drawn from generator state
// `before` and the file is whole and unchanged (its checksum); `after` gets
// the generator's state they leave. False otherwise, with nothing changed.
bool readOceanTablesFile(const std::string& path, const OceanWaveParameters& p, uint32_t before,
                         OceanTableValues* values, uint32_t* after);

}  // namespace KST
