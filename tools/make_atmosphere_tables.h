// The precomputation of the atmosphere's scattering tables (Bruneton and
// Neyret 2008): transmittance, single scattering, then the multiple
// scattering orders with the ground's irradiance. Table layouts and
// coordinate maps are those of sky/atmosphere/atmosphere.h.
#pragma once

#include <vector>

#include "sky/atmosphere/atmosphere.h"

namespace KST {

struct AtmosphereTables {
    std::vector<float> transmittance;  // RGB
    std::vector<float> irradiance;     // RGB, the sky's light on the ground (orders 2 and up)
    std::vector<float> inscatter;      // Rayleigh and multiple RGB, Mie red in A
};

struct AtmosphereTableOptions {
    int lastOrder = 4;  // 1 writes single scattering only
    int threads = 0;    // 0: every core
};

// Computes the three tables for the record (radii in kilometres).
AtmosphereTables computeAtmosphereTables(const AtmosphereParameters& p, const AtmosphereTableOptions& options);

}  // namespace KST
