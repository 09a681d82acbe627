// The atmosphere's model record, its table shapes and files, and the
// coordinate maps of the published precomputed-scattering method (Bruneton
// and Neyret 2008) with the non-linear parameterisations switched on.
#include "sky/atmosphere/atmosphere.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace KST {

namespace {

// Fills in the model's default parameters, derives the size of each precomputed table from them,
// moves tables to and from raw float files, and converts between table positions and physical
// values. The maps run in two directions: one set turns a pixel position into altitude radius r
// and the cosines mu, muS and nu, the other turns such values into lookup coordinates. The
// scattering maps of both directions must change together, or lookups land on the wrong samples.
// No state is shared between calls apart from constants, so a table's size and its maps agree only
// if they get the same parameters and radii.
static_assert(sizeof(float) == 4, "tables are float32");
// A field added to or removed from the record stops the build here.
static_assert(sizeof(AtmosphereParameters) == 4 * 24, "the record's fields, packed");

// At the top of the sun map the angle is (1 + 0.26) * 1.1, exactly this value, so dividing by its
// tangent makes the last sample muS = 1.
constexpr double kMuSRange = 1.26 * 1.1;  // the "better formula" of the sun-zenith map
constexpr double kTransmittanceMuTan = 1.5;
constexpr double kIrradianceMuSMin = -0.2;

}  // namespace

// ---- 1. The model record ----------------------------------------------------------------

AtmosphereParameters& initAtmosphereParameters(AtmosphereParameters& p) {
    p.Rg = 6360.0f;
    p.Rt = 6420.0f;
    p.RL = 6421.0f;
    p.TRANSMITTANCE_W = 256;
    p.TRANSMITTANCE_H = 64;
    p.SKY_W = 64;
    p.SKY_H = 16;
    p.RES_R = 32;
    p.RES_MU = 128;
    p.RES_MU_S = 32;
    p.RES_NU = 8;
    p.AVERAGE_GROUND_REFLECTANCE = 0.1f;
    p.HR = 8.0f;
    p.betaR[0] = 5.8e-3f, p.betaR[1] = 1.35e-2f, p.betaR[2] = 3.31e-2f;
    p.HM = 1.2f;
    for (int i = 0; i < 3; ++i) {
        p.betaMSca[i] = 4e-3f;
        // Extinction exceeds scattering: 4e-3 / 4.44e-3 is about 0.9, so roughly a tenth of the
        // intercepted light is absorbed.
        p.betaMEx[i] = 4.44e-3f;
    }
    p.mieG = 0.8f;
    return p;
}

// ---- 2. Tables ----------------------------------------------------------------------------

AtmosphereTableShape atmosphereTableShape(AtmosphereTableId id, const AtmosphereParameters& p) {
    switch (id) {
    case AtmosphereTableId::Transmittance: return {"transmittance.raw", p.TRANSMITTANCE_W, p.TRANSMITTANCE_H, 1, 3};
    case AtmosphereTableId::Irradiance: return {"irradiance.raw", p.SKY_W, p.SKY_H, 1, 3};
    case AtmosphereTableId::Inscatter:
    case AtmosphereTableId::Count: break;
    }
    // The fourth dimension, nu, is laid side by side along the width. The defaults give 256 x 128
    // x 32 with 4 channels, which is 4194304 floats or 16 MiB.
    return {"inscatter.raw", p.RES_MU_S * p.RES_NU, p.RES_MU, p.RES_R, 4};
}

uint64_t atmosphereTableFloats(const AtmosphereTableShape& s) {
    // Each factor is widened first so the product is formed in 64 bits.
    return uint64_t(s.width) * uint64_t(s.height) * uint64_t(s.depth) * uint64_t(s.channels);
}

uint64_t atmosphereTableBytes(const AtmosphereTableShape& s) { return atmosphereTableFloats(s) * sizeof(float); }

AtmosphereTableRead readAtmosphereTable(const std::string& path, uint64_t bytes) {
    AtmosphereTableRead result;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return result;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return result;
    result.foundBytes = size;
    // Set ahead of the checks so that a size mismatch and a short read both return it, with
    // foundBytes already filled in and data left empty.
    result.status = AtmosphereTableStatus::WrongSize;
    if (size != bytes || bytes % sizeof(float) != 0) return result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.status = AtmosphereTableStatus::Missing;
        return result;
    }
    std::vector<float> data(size_t(bytes / sizeof(float)));
    in.read(reinterpret_cast<char*>(data.data()), std::streamsize(bytes));
    if (uint64_t(in.gcount()) != bytes) return result;  // shrank while reading
    result.data = std::move(data);
    result.status = AtmosphereTableStatus::Ok;
    return result;
}

bool writeAtmosphereTable(const std::string& path, const std::vector<float>& data) {
    // The data goes to a temporary name beside the target and is then renamed over it, so a reader
    // opening the path meets the old file or the new one, not a half-written one. The process id
    // keeps two processes from sharing a temporary.
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size() * sizeof(float)));
        // Pushes buffered bytes out now, so a full disk shows in the stream's state before the
        // rename.
        out.flush();
        if (!out) {
            out.close();
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// ---- 3. Coordinate maps ---------------------------------------------------------------------

ScatteringRadii scatteringRadiiOf(const AtmosphereParameters& p) { return {p.Rg, p.Rt, p.RL}; }

void transmittanceRMu(const AtmosphereParameters& p, const ScatteringRadii& radii, double x, double y, double& r,
                      double& mu) {
    const double v = y / p.TRANSMITTANCE_H, u = x / p.TRANSMITTANCE_W;
    // Squaring v crowds samples near the ground: y = 32 of 64 gives v = 0.5 and r = 6360 + 0.25 *
    // 60 = 6375.
    r = radii.Rg + v * v * (radii.Rt - radii.Rg);
    // The tangent spends more samples near the horizon; u = 0 gives mu = -0.15 and u = 1 gives mu
    // = 1.
    mu = -0.15 + std::tan(kTransmittanceMuTan * u) / std::tan(kTransmittanceMuTan) * 1.15;
}

void transmittanceUV(const ScatteringRadii& radii, double r, double mu, double& u, double& v) {
    // The clamp keeps a radius rounded slightly below Rg from giving a NaN.
    v = std::sqrt(std::max(0.0, (r - radii.Rg) / (radii.Rt - radii.Rg)));
    u = std::atan((mu + 0.15) / 1.15 * std::tan(kTransmittanceMuTan)) / kTransmittanceMuTan;
}

void irradianceRMuS(const AtmosphereParameters& p, const ScatteringRadii& radii, double x, double y, double& r,
                    double& muS) {
    // Pixel centres run from 0.5 to SKY_H - 0.5, so the first row lies on Rg and the last on Rt.
    // Both sizes must exceed 1.
    r = radii.Rg + (y - 0.5) / (p.SKY_H - 1.0) * (radii.Rt - radii.Rg);
    muS = kIrradianceMuSMin + (x - 0.5) / (p.SKY_W - 1.0) * (1.0 - kIrradianceMuSMin);
}

void irradianceUV(const ScatteringRadii& radii, double r, double muS, double& u, double& v) {
    v = (r - radii.Rg) / (radii.Rt - radii.Rg);
    // Linear and unclamped: muS = 0.4 gives 0.6 / 1.2 = 0.5, and values below -0.2 give a negative
    // u.
    u = (muS - kIrradianceMuSMin) / (1.0 - kIrradianceMuSMin);
}

AtmosphereLayer atmosphereLayer(int layer, double Rt, double Rg, int resR) {
    const double f = resR > 1 ? double(layer) / (resR - 1.0) : 0.0;
    // Layers are evenly spaced in the distance to the horizon, sqrt(r² - Rg²), not in height.
    double r = std::sqrt(Rg * Rg + f * f * (Rt * Rt - Rg * Rg));
    // The end layers are moved slightly inside the shell; exactly on a boundary the shortest
    // distance would be zero, and the mu formulas divide by it.
    if (layer == 0)
        r += 0.01;
    else if (layer == resR - 1)
        r -= 0.001;
    AtmosphereLayer l;
    l.r = r;
    const double rho = std::sqrt(std::max(0.0, r * r - Rg * Rg)), H = std::sqrt(Rt * Rt - Rg * Rg);
    // Distances to the top straight up and past the horizon, then to the ground straight down and
    // at the horizon.
    l.dhdH[0] = Rt - r;
    l.dhdH[1] = rho + H;
    l.dhdH[2] = r - Rg;
    l.dhdH[3] = rho;
    return l;
}

void inscatterMuMuSNu(const AtmosphereParameters& p, const ScatteringRadii& radii, const AtmosphereLayer& layer,
                      double x, double y, double& mu, double& muS, double& nu) {
    const double r = layer.r, Rg = radii.Rg, Rt = radii.Rt;
    const double* dhdH = layer.dhdH;
    x -= 0.5;
    y -= 0.5;
    const double half = p.RES_MU / 2.0;
    // Row 0 is the horizon and the last row of this half looks straight down; in the other half
    // the first row looks straight up and the last is near the horizon.
    if (y < half) {
        // Rays that reach the ground: distance from the ground's nearest point to the horizon's.
        double d = 1.0 - y / (half - 1.0);
        d = std::min(std::max(dhdH[2], d * dhdH[3]), dhdH[3] * 0.999);
        // The law of cosines solved for mu, given a ray of length d from radius r to Rg.
        mu = (Rg * Rg - r * r - d * d) / (2.0 * r * d);
        // Keeps the ray at least 0.001 below the horizon, so that it does hit the ground.
        mu = std::min(mu, -std::sqrt(1.0 - (Rg / r) * (Rg / r)) - 0.001);
    } else {
        double d = (y - half) / (half - 1.0);
        d = std::min(std::max(dhdH[0], d * dhdH[1]), dhdH[1] * 0.999);
        mu = (Rt * Rt - r * r - d * d) / (2.0 * r * d);
    }
    // The remainder is the sun index and the quotient the nu slice: x = 40 with 32 sun samples is
    // index 8 of slice 1, so nu = -1 + 2/7.
    const double s = std::fmod(x, double(p.RES_MU_S)) / (p.RES_MU_S - 1.0);
    muS = std::tan((2.0 * s - 1.0 + 0.26) * 1.1) / std::tan(kMuSRange);
    nu = -1.0 + std::floor(x / p.RES_MU_S) / (p.RES_NU - 1.0) * 2.0;
}

double inscatterUMuS(const AtmosphereParameters& p, double muS) {
    static const double kTanRange = std::tan(kMuSRange);
    // Inverts the tangent map, then insets by half a texel. The lower clamp keeps the bracket just
    // above zero; muS = 1 gives 1 - 0.5/32 = 0.984375.
    return 0.5 / p.RES_MU_S + (std::atan(std::max(muS, -0.1975) * kTanRange) / 1.1 + 0.74) * 0.5 * (1.0 - 1.0 / p.RES_MU_S);
}

InscatterLookup inscatterLookup(const AtmosphereParameters& p, const ScatteringRadii& radii, double r, double mu,
                                double muS, double nu) {
    const double Rg = radii.Rg, Rt = radii.Rt;
    const double H = std::sqrt(Rt * Rt - Rg * Rg);
    const double rho = std::sqrt(std::max(0.0, r * r - Rg * Rg));
    const double rmu = r * mu;
    // Positive when the ray's line crosses the ground sphere; the ray itself hits only if it also
    // points down.
    const double delta = rmu * rmu - r * r + Rg * Rg;
    const bool ground = rmu < 0.0 && delta > 0.0;
    const double cx = ground ? 1.0 : -1.0, cy = ground ? 0.0 : H * H, cz = ground ? 0.0 : H;
    // Ratio runs from 0 to -1 for ground rays and from 0 to 1 for sky rays, so each half stays on
    // its own texel centres and linear filtering never blends across the horizon.
    const double cw = ground ? 0.5 - 0.5 / p.RES_MU : 0.5 + 0.5 / p.RES_MU;
    InscatterLookup l;
    l.uR = 0.5 / p.RES_R + rho / H * (1.0 - 1.0 / p.RES_R);
    // On the ground itself (rho 0) a downward ray ends at once: the nearest row of the ground half.
    const double ratio = rho + cz > 0.0 ? (rmu * cx + std::sqrt(std::max(0.0, delta + cy))) / (rho + cz) : 0.0;
    l.uMu = cw + ratio * (0.5 - 1.0 / p.RES_MU);
    l.uMuS = inscatterUMuS(p, muS);
    // For nu = 0 and 8 slices this is 3.5: slice 3, weight 0.5. At nu = 1 it is slice 7 with
    // weight 0, so the slice after it contributes nothing.
    double lerp = (nu + 1.0) / 2.0 * (p.RES_NU - 1.0);
    const double slice = std::floor(lerp);
    l.nuSlice = int(slice);
    l.nuWeight = lerp - slice;
    return l;
}

// ---- 4. Published values ----------------------------------------------------------------------

float atmosphereHdrChannel(float c) {
    // The two branches meet at the threshold, both near 0.757, so there is no visible step.
    return c < 1.413f ? std::pow(c * 0.38317f, 1.0f / 2.2f) : 1.0f - std::exp(-c);
}

std::vector<AtmosphereUniformValue> atmosphereModelUniforms(const AtmosphereParameters& p) {
    using T = AtmosphereUniformType;
    // The radii sent to the shader are fixed here in metres; changing Rg or Rt in the record does
    // not alter them.
    const float outer = 6537590.5f;
    // Integers travel in the float array, which is exact up to 2^24.
    auto i = [](const char* name, int32_t v) { return AtmosphereUniformValue{name, T::Int, {float(v), 0, 0}}; };
    auto f = [](const char* name, float v) { return AtmosphereUniformValue{name, T::Float, {v, 0, 0}}; };
    auto v3 = [](const char* name, const float* v) { return AtmosphereUniformValue{name, T::Vec3, {v[0], v[1], v[2]}}; };
    return {
        f("hdrExposure", 0.4f),
        i("TRANSMITTANCE_W", p.TRANSMITTANCE_W), i("TRANSMITTANCE_H", p.TRANSMITTANCE_H),
        i("SKY_W", p.SKY_W), i("SKY_H", p.SKY_H), i("RES_R", p.RES_R), i("RES_MU", p.RES_MU),
        i("RES_MU_S", p.RES_MU_S), i("RES_NU", p.RES_NU),
        f("AVERAGE_GROUND_REFLECTANCE", p.AVERAGE_GROUND_REFLECTANCE), f("HR", p.HR), f("HM", p.HM),
        f("mieG", p.mieG),
        v3("betaR", p.betaR), v3("betaMSca", p.betaMSca), v3("betaMEx", p.betaMEx),
        f("fOuterRadius", outer), f("fOuterRadius2", outer * outer), f("fInnerRadius", 6378137.0f),
    };
}

}  // namespace KST
