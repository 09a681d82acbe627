// The atmosphere's model record, table shapes, files and coordinate maps, and
// the tables the build computed (data/gfx/), checked against this test's own
// integrals at texel centres.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sky/atmosphere/atmosphere.h"

using namespace KST;

namespace {

// Every test builds its own record, so a changed field in one test cannot leak into another.
AtmosphereParameters defaults() {
    AtmosphereParameters p;
    initAtmosphereParameters(p);
    return p;
}

// Without KST_BINARY_DIR the tables are looked for under the current directory, so a run by hand
// must start in the build folder or set the variable.
std::filesystem::path buildGfx() {
    const char* bin = std::getenv("KST_BINARY_DIR");
    return std::filesystem::path(bin ? bin : ".") / "data" / "gfx";
}

// A failed read is only an EXPECT here, since gtest's ASSERT macros cannot be used in a function
// that returns a value. The test goes on with whatever data came back, so callers check the size
// before they index.
std::vector<float> readTable(const std::filesystem::path& folder, AtmosphereTableId id) {
    const AtmosphereTableShape shape = atmosphereTableShape(id, defaults());
    AtmosphereTableRead r = readAtmosphereTable((folder / shape.fileName).string(), atmosphereTableBytes(shape));
    EXPECT_EQ(r.status, AtmosphereTableStatus::Ok) << (folder / shape.fileName);
    return r.data;
}

// The process id keeps test processes running side by side apart. Two objects in one process would
// share the folder, and the first destroyed would delete it under the other, so keep one alive at
// a time.
class TempFolder {
public:
    TempFolder() : path_(std::filesystem::temp_directory_path() / ("kst_atmo_" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// ---- The test's own physics: optical depth along a ray by Simpson's rule ----

struct Vec {
    // Kilometres from the planet's centre for points, unit length for directions.
    double x, y, z;
};
Vec add(Vec a, Vec b, double t) { return {a.x + b.x * t, a.y + b.y * t, a.z + b.z * t}; }
double length(Vec a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// Distance from the point along the unit direction to the sphere of radius R (outside it from within), -1 if
// the ray first meets the ground.
double exitDistance(Vec p, Vec d, double R, double Rg) {
    // Points p + t d at distance R from the centre solve t² + 2bt + c - R² = 0, so t = -b ±
    // sqrt(b² - c + R²). This holds only for a unit d.
    const double b = p.x * d.x + p.y * d.y + p.z * d.z, c = p.x * p.x + p.y * p.y + p.z * p.z;
    const double ground = b * b - c + Rg * Rg;
    // The nearer root must be strictly positive. A ray that starts on the ground and looks up has
    // b > 0 and a nearer root of -2b, so it is not stopped by the ground under its own start.
    if (ground >= 0.0 && -b - std::sqrt(ground) > 0.0) return -1.0;
    // From inside the sphere the root exceeds |b|, so the farther solution is the one ahead.
    // Straight up from the ground b = 6360 and b² - c = 0, which gives 6421 - 6360 = 61 km to RL.
    return -b + std::sqrt(b * b - c + R * R);
}

// Integral of exp(-h / H) over the segment.
double opticalDepth(Vec p, Vec d, double length, double H, double Rg, int steps = 2000) {
    // The parameter named length hides the function, hence the :: in front of the call.
    auto f = [&](double t) { return std::exp(-(::length(add(p, d, t)) - Rg) / H); };
    const double h = length / steps;
    double sum = f(0) + f(length);
    // Simpson's weights run 1, 4, 2, 4, 1 for four steps, so steps must be even; an odd count
    // would end on the wrong weight. The ends are already in the sum.
    for (int i = 1; i < steps; ++i) sum += f(i * h) * (i % 2 ? 4.0 : 2.0);
    return sum * h / 3.0;
}

// Transmittance from the point at radius r along the view cosine mu to the top (RL), 0 into the ground.
void ownTransmittance(const AtmosphereParameters& p, double r, double mu, double out[3]) {
    // The zenith is the z axis and the view lies in the xz plane. The air depends on height alone,
    // so the azimuth does not matter. A mu beyond ±1 would make the root NaN.
    const Vec x{0, 0, r}, d{std::sqrt(1 - mu * mu), 0, mu};
    const double L = exitDistance(x, d, p.RL, p.Rg);
    // Zeroed before the early return, so that a ray into the ground leaves zeros and not the
    // caller's uninitialised array.
    for (int c = 0; c < 3; ++c) out[c] = 0.0;
    if (L < 0) return;
    const double dR = opticalDepth(x, d, L, p.HR, p.Rg), dM = opticalDepth(x, d, L, p.HM, p.Rg);
    // Both kinds of particle dim the ray, so their depths add in the exponent. Mie takes the
    // extinction coefficient, not the scattering one, because absorbed light is lost too.
    for (int c = 0; c < 3; ++c) out[c] = std::exp(-(p.betaR[c] * dR + p.betaMEx[c] * dM));
}

}  // namespace

// ---- Record, shapes, files --------------------------------------------------------------

TEST(AtmosphereParameters, DefaultsOfTheRecord) {
    const AtmosphereParameters p = defaults();
    const struct {
        const char* name;
        // The comparison is exact. Fractions carry the f suffix because 0.1f widened to double
        // differs from 0.1, and a plain double literal would fail against a float field.
        double value, expected;
    } floats[] = {{"Rg", p.Rg, 6360}, {"Rt", p.Rt, 6420}, {"RL", p.RL, 6421},
                  {"AVERAGE_GROUND_REFLECTANCE", p.AVERAGE_GROUND_REFLECTANCE, 0.1f}, {"HR", p.HR, 8},
                  {"betaR.r", p.betaR[0], 0.0058f}, {"betaR.g", p.betaR[1], 0.0135f}, {"betaR.b", p.betaR[2], 0.0331f},
                  {"HM", p.HM, 1.2f}, {"betaMSca", p.betaMSca[1], 0.004f}, {"betaMEx", p.betaMEx[2], 0.00444f},
                  {"mieG", p.mieG, 0.8f}};
    for (const auto& f : floats) EXPECT_EQ(f.value, f.expected) << f.name;
    const int32_t ints[] = {p.TRANSMITTANCE_W, p.TRANSMITTANCE_H, p.SKY_W, p.SKY_H,
                            p.RES_R, p.RES_MU, p.RES_MU_S, p.RES_NU};
    const int32_t expectedInts[] = {256, 64, 64, 16, 32, 128, 32, 8};
    for (size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(ints[i], expectedInts[i]) << i;
    // The three radii of 4 bytes each put TRANSMITTANCE_W at 12, and 23 such values before mieG
    // make 92. A field inserted ahead of either, or padding, moves these offsets.
    EXPECT_EQ(offsetof(AtmosphereParameters, TRANSMITTANCE_W), 12u) << "fields in the documented order";
    EXPECT_EQ(offsetof(AtmosphereParameters, mieG), 92u);
}

// Sizes are width × height × depth × channels × 4 bytes: 256 × 64 × 3 × 4 = 196608, 64 × 16 × 3 ×
// 4 = 12288, and (32 × 8) × 128 × 32 × 4 × 4 = 16777216.
TEST(AtmosphereParameters, TableShapesAndBytes) {
    const struct {
        AtmosphereTableId id;
        const char* file;
        uint64_t bytes;
    } cases[] = {{AtmosphereTableId::Transmittance, "transmittance.raw", 196608},
                 {AtmosphereTableId::Irradiance, "irradiance.raw", 12288},
                 {AtmosphereTableId::Inscatter, "inscatter.raw", 16777216}};
    for (const auto& c : cases) {
        const AtmosphereTableShape s = atmosphereTableShape(c.id, defaults());
        EXPECT_STREQ(s.fileName, c.file);
        EXPECT_EQ(atmosphereTableBytes(s), c.bytes) << c.file;
    }
    const AtmosphereParameters p = defaults();
    EXPECT_EQ(inscatterTexelS(p, 3, 5), 3 * 32 + 5) << "view-sun blocks of sun-zenith texels";
    // A row holds RES_MU_S × RES_NU = 256 texels and a layer 128 rows, so this is texel 130 × 256
    // + 7 = 33287. The index counts texels, not floats.
    EXPECT_EQ(inscatterTexelIndex(p, 7, 2, 1), (1u * 128 + 2) * 256 + 7) << "radius layer slowest";
}

TEST(AtmosphereParameters, ReadingChecksTheSizeFirst) {
    TempFolder t;
    const std::string path = (t.path() / "table.raw").string();
    const struct {
        const char* name;
        long bytes;  // -1: no file
        AtmosphereTableStatus status;
    } cases[] = {{"missing", -1, AtmosphereTableStatus::Missing},
                 {"one byte short", 47, AtmosphereTableStatus::WrongSize},
                 {"one byte long", 49, AtmosphereTableStatus::WrongSize},
                 {"empty", 0, AtmosphereTableStatus::WrongSize},
                 {"exact", 48, AtmosphereTableStatus::Ok}};
    for (const auto& c : cases) {
        std::filesystem::remove(path);
        if (c.bytes >= 0) {
            // The stream's scope ends before the read below, which flushes and closes the file;
            // otherwise the size found could be short. With zero bytes the file still exists,
            // which tells "empty" from "missing".
            std::ofstream out(path, std::ios::binary);
            for (long i = 0; i < c.bytes; ++i) out.put(char(i == 0 ? 0 : 0x3f));
        }
        const AtmosphereTableRead r = readAtmosphereTable(path, 48);
        EXPECT_EQ(r.status, c.status) << c.name;
        // A missing file and an empty one both report 0 bytes, so only the status separates them.
        EXPECT_EQ(r.foundBytes, uint64_t(std::max(c.bytes, 0L))) << c.name;
        EXPECT_EQ(r.data.size(), c.status == AtmosphereTableStatus::Ok ? 12u : 0u) << c.name;
    }
    // The last case left 48 bytes at this path. The read below accepts exactly 12, so it also
    // proves that writing replaces the old file and does not merely overwrite its start.
    EXPECT_TRUE(writeAtmosphereTable(path, std::vector<float>(3, 2.5f)));
    const AtmosphereTableRead back = readAtmosphereTable(path, 12);
    ASSERT_EQ(back.status, AtmosphereTableStatus::Ok);
    EXPECT_EQ(back.data[2], 2.5f);
    // The parent folder does not exist: writing must report failure and not create it.
    EXPECT_FALSE(writeAtmosphereTable((t.path() / "no" / "folder.raw").string(), back.data));
}

TEST(AtmosphereParameters, ModelUniformsAndToneMapping) {
    const std::vector<AtmosphereUniformValue> u = atmosphereModelUniforms(defaults());
    // Returns a pointer into u, so u has to outlive every use of the result.
    auto find = [&](const std::string& name) -> const AtmosphereUniformValue* {
        for (const AtmosphereUniformValue& v : u)
            if (name == v.name) return &v;
        return nullptr;
    };
    const struct {
        const char* name;
        AtmosphereUniformType type;
        float value;
    } cases[] = {{"hdrExposure", AtmosphereUniformType::Float, 0.4f},
                 {"fOuterRadius", AtmosphereUniformType::Float, 6537590.5f},
                 {"fOuterRadius2", AtmosphereUniformType::Float, 42740087783424.0f},
                 {"fInnerRadius", AtmosphereUniformType::Float, 6378137.0f},
                 {"RES_MU", AtmosphereUniformType::Int, 128},
                 {"SKY_W", AtmosphereUniformType::Int, 64},
                 {"mieG", AtmosphereUniformType::Float, 0.8f},
                 {"betaR", AtmosphereUniformType::Vec3, 0.0058f}};
    for (const auto& c : cases) {
        const AtmosphereUniformValue* v = find(c.name);
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->type, c.type) << c.name;
        // Only the first component is compared, which for betaR is red. Integer uniforms are held
        // as floats here too.
        EXPECT_EQ(v->value[0], c.value) << c.name;
    }
    EXPECT_EQ(find("Rg"), nullptr) << "the radii are the per-frame uniforms the Earth keeps";
    // The two branches of the sky's tone mapping meet at 1.413.
    EXPECT_NEAR(std::pow(1.413 * 0.38317, 1.0 / 2.2), 0.7566, 5e-5);
    EXPECT_NEAR(1.0 - std::exp(-1.413), 0.7566, 5e-5);
    // One value just below the branch point and one on it. Both curves have a slope of about 0.24
    // there, so the input step of 0.0001 moves the result far less than the tolerance, and a jump
    // between branches would show.
    EXPECT_NEAR(atmosphereHdrChannel(1.4129f), 0.7566f, 1e-4f);
    EXPECT_NEAR(atmosphereHdrChannel(1.413f), 0.7566f, 1e-4f);
}

// ---- Coordinate maps ------------------------------------------------------------------------

TEST(AtmosphereMaps, PrecomputeLayerRadii) {
    // The outer layers are pulled inside the shell by 0.01 km at the ground and 0.001 km at the
    // top. Those between are even in sqrt(r² - Rg²), which crowds them towards the ground: layer
    // 16 of 0 to 31 lies at about 6376.04, only 16 km up.
    const struct {
        int layer;
        double r;
    } cases[] = {{0, 6360.01}, {31, 6420 - 0.001}, {16, std::sqrt(6360.0 * 6360 + (16 / 31.0) * (16 / 31.0) * (6420.0 * 6420 - 6360.0 * 6360))}};
    for (const auto& c : cases) {
        const AtmosphereLayer l = atmosphereLayer(c.layer, 6420, 6360, 32);
        EXPECT_NEAR(l.r, c.r, 1e-9) << c.layer;
        const double rho = std::sqrt(l.r * l.r - 6360.0 * 6360), H = std::sqrt(6420.0 * 6420 - 6360.0 * 6360);
        // In order: the shortest and longest distance to the top, then the shortest and longest to
        // the ground. The longest ones graze the horizon, where rho is the tangent length from r
        // and H the one from the top.
        EXPECT_NEAR(l.dhdH[0], 6420 - l.r, 1e-9);
        EXPECT_NEAR(l.dhdH[1], rho + H, 1e-9);
        EXPECT_NEAR(l.dhdH[2], l.r - 6360, 1e-9);
        EXPECT_NEAR(l.dhdH[3], rho, 1e-9);
    }
}

// Every texel's parameters lead the lookup back to the texel's centre.
TEST(AtmosphereMaps, InscatterTexelsMapBackToTheirCentres) {
    const AtmosphereParameters p = defaults();
    const ScatteringRadii radii = scatteringRadiiOf(p);
    // Rows away from the map's clamps (the horizon margin, the shortest distances near the ground and the top).
    const struct {
        int layer, y;
    } rows[] = {{1, 100}, {1, 126}, {9, 20}, {9, 40}, {9, 100}, {30, 10}, {30, 40}, {30, 70}, {30, 120}};
    for (const auto& row : rows)
        for (int nuIndex : {0, 3, 6})
            for (int muSIndex : {2, 16, 31}) {
                    const int l = row.layer, y = row.y;
                    const AtmosphereLayer layer = atmosphereLayer(l, radii.Rt, radii.Rg, p.RES_R);
                    const int x = inscatterTexelS(p, nuIndex, muSIndex);
                    double mu, muS, nu;
                    // The map takes texel coordinates whose centres lie at half integers, hence
                    // the added 0.5.
                    inscatterMuMuSNu(p, radii, layer, x + 0.5, y + 0.5, mu, muS, nu);
                    const InscatterLookup k = inscatterLookup(p, radii, layer.r, mu, muS, nu);
                    EXPECT_NEAR(k.uR, (l + 0.5) / p.RES_R, 1e-6) << l;
                    EXPECT_NEAR(k.uMu, (y + 0.5) / p.RES_MU, 1e-4) << l << " " << y;
                    EXPECT_NEAR(k.uMuS, (muSIndex + 0.5) / p.RES_MU_S, 1e-6) << muSIndex;
                    // At a centre nu falls exactly on a slice, and rounding may yield that slice
                    // with weight near 0 or the one below with weight near 1. Both are right, so
                    // the index is rounded and the next check accepts either end.
                    EXPECT_EQ(k.nuSlice + (k.nuWeight > 0.5 ? 1 : 0), nuIndex);
                    EXPECT_NEAR(std::min(k.nuWeight, 1 - k.nuWeight), 0.0, 1e-9);
                }
    double r, mu, u, v;
    transmittanceRMu(p, radii, 100.5, 10.5, r, mu);
    transmittanceUV(radii, r, mu, u, v);
    EXPECT_NEAR(u, 100.5 / 256, 1e-9);
    EXPECT_NEAR(v, 10.5 / 64, 1e-9);
}

// ---- The tables of the build -------------------------------------------------------------

TEST(AtmosphereTables, ExactSizesAndTheWatersCopies) {
    for (int id = 0; id < int(AtmosphereTableId::Count); ++id) {
        const AtmosphereTableShape s = atmosphereTableShape(AtmosphereTableId(id), defaults());
        const std::filesystem::path a = buildGfx() / s.fileName, b = buildGfx() / "ocean2" / s.fileName;
        ASSERT_EQ(std::filesystem::file_size(a), atmosphereTableBytes(s)) << a;
        ASSERT_EQ(std::filesystem::file_size(b), atmosphereTableBytes(s)) << b;
        std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
        const std::string ta((std::istreambuf_iterator<char>(fa)), {}), tb((std::istreambuf_iterator<char>(fb)), {});
        // A plain truth test, because EXPECT_EQ would print both contents on a mismatch, up to 16
        // MB each.
        EXPECT_TRUE(ta == tb) << s.fileName;
    }
}

TEST(AtmosphereTables, TransmittanceAgainstOwnIntegrals) {
    const AtmosphereParameters p = defaults();
    // The own integral against the closed form straight up from the ground to the top (60 km).
    {
        // Straight up, height equals distance, so the depth is H (1 - exp(-60 / H)). For blue,
        // 0.0331 × 8 × 0.99945 + 0.00444 × 1.2 = 0.26998, a transmittance of about 0.763.
        const Vec ground{0, 0, p.Rg}, up{0, 0, 1};
        const double dR = opticalDepth(ground, up, p.Rt - p.Rg, p.HR, p.Rg);
        const double dM = opticalDepth(ground, up, p.Rt - p.Rg, p.HM, p.Rg);
        for (int c = 0; c < 3; ++c) {
            const double closed = std::exp(-(p.betaR[c] * p.HR * (1 - std::exp(-60.0 / 8)) +
                                             p.betaMEx[c] * p.HM * (1 - std::exp(-60.0 / 1.2))));
            EXPECT_NEAR(std::exp(-(p.betaR[c] * dR + p.betaMEx[c] * dM)), closed, 1e-9) << c;
        }
    }
    const std::vector<float> t = readTable(buildGfx(), AtmosphereTableId::Transmittance);
    ASSERT_EQ(t.size(), 256u * 64 * 3);
    const ScatteringRadii radii = scatteringRadiiOf(p);
    int compared = 0;
    for (int x = 0; x < 256; ++x) {
        double r, mu, own[3];
        transmittanceRMu(p, radii, x + 0.5, 0.5, r, mu);
        ownTransmittance(p, r, mu, own);
        for (int c = 0; c < 3; ++c) {
            const double table = t[size_t(x) * 3 + c];
            // A relative tolerance shrinks to nothing for dark texels and is exactly 0 for rays
            // into the ground, so those get an absolute one.
            if (own[c] > 1e-3) {
                EXPECT_NEAR(table, own[c], own[c] * 0.005) << "ground row, texel " << x << " channel " << c;
                ++compared;
            } else {
                EXPECT_NEAR(table, own[c], 1e-4) << x;
            }
        }
    }
    // Counts channels, not texels, out of 768 at most. It keeps the test from passing when nearly
    // all rays took the dark branch.
    EXPECT_GT(compared, 150);
    // The top row looking up lets everything through; level rays on the ground pass more red than blue.
    const float* topUp = &t[(63u * 256 + 255) * 3];
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(topUp[c], 1.0f, 1e-3f);
    double r, mu;
    int level = 0;
    for (int x = 0; x < 256; ++x) {
        transmittanceRMu(p, radii, x + 0.5, 0.5, r, mu);
        // Up to about 2.9 degrees above the horizontal, where the long path removes far more blue
        // than red.
        if (mu > 0.0 && mu < 0.05) {
            const float* texel = &t[size_t(x) * 3];
            EXPECT_GT(texel[0], texel[2] * 2) << x;
            ++level;
        }
    }
    EXPECT_GT(level, 0);
}

TEST(AtmosphereTables, IrradianceZeroForASunWellDownRisingWithIt) {
    const std::vector<float> e = readTable(buildGfx(), AtmosphereTableId::Irradiance);
    ASSERT_EQ(e.size(), 64u * 16 * 3);
    const AtmosphereParameters p = defaults();
    const ScatteringRadii radii = scatteringRadiiOf(p);
    // Noon is the last texel of the lowest row, the highest sun, in blue.
    double previous = -1.0, noon = e[63 * 3 + 2];
    for (int x = 0; x < 64; ++x) {
        double r, muS;
        irradianceRMuS(p, radii, x + 0.5, 0.5, r, muS);
        const double blue = e[size_t(x) * 3 + 2];
        if (muS < -0.15) {
            EXPECT_LT(blue, noon * 1e-4) << muS;
        }
        if (muS > 0.0) {
            EXPECT_GT(blue, previous) << muS;
            EXPECT_GT(blue, e[size_t(x) * 3]) << "blue sky light " << muS;
        }
        // Updated below the horizon too, so the first texel with the sun up is compared with the
        // last one with it down.
        previous = blue;
    }
}

// First-order scattering of the tool's --single run against a plain ray march.
TEST(AtmosphereTables, SingleScatteringAgainstARayMarch) {
    TempFolder t;
    const std::string command = std::string(KST_ATMOSPHERE_TOOL) + " --single " + t.path().string() + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<float> s = readTable(t.path(), AtmosphereTableId::Inscatter);
    ASSERT_EQ(s.size(), 16777216u / 4);
    const AtmosphereParameters p = defaults();
    const ScatteringRadii radii = scatteringRadiiOf(p);
    const struct {
        int layer, y, nuIndex, muSIndex;
    } texels[] = {{0, 100, 5, 28}, {0, 110, 6, 28}, {4, 90, 2, 30}, {12, 110, 6, 20}, {0, 80, 4, 22}, {0, 70, 4, 28}};
    for (const auto& c : texels) {
        const AtmosphereLayer layer = atmosphereLayer(c.layer, radii.Rt, radii.Rg, p.RES_R);
        const int x = inscatterTexelS(p, c.nuIndex, c.muSIndex);
        double mu, muS, nu;
        inscatterMuMuSNu(p, radii, layer, x + 0.5, c.y + 0.5, mu, muS, nu);
        const double r = layer.r;
        const Vec x0{0, 0, r}, v{std::sqrt(1 - mu * mu), 0, mu};
        // Solves nu = v · sun = v.x sx + mu muS for sx, which needs a view that is not vertical.
        // With mu = 0.6, muS = 0.8 and nu = 0.9, sx = (0.9 - 0.48) / 0.8 = 0.525, and 0.525² +
        // 0.8² = 0.916 leaves 0.29 for y.
        const double sx = (nu - muS * mu) / v.x;
        ASSERT_LE(sx * sx + muS * muS, 1.0) << "a sun direction exists for the texel";
        const Vec sun{sx, std::sqrt(std::max(0.0, 1 - sx * sx - muS * muS)), muS};
        const double L = exitDistance(x0, v, p.RL, p.Rg);
        ASSERT_GT(L, 0) << "texels looking up";
        const int steps = 400;
        const double h = L / steps;
        double ray[3] = {0, 0, 0}, viewDepthR = 0, viewDepthM = 0;
        for (int i = 0; i <= steps; ++i) {
            const double tt = i * h;
            if (i > 0) {
                // Integrated afresh from the eye at each sample instead of summed up, so errors do
                // not pile up along the ray. At the first sample the depths stay 0.
                viewDepthR = opticalDepth(x0, v, tt, p.HR, p.Rg, 200);
                viewDepthM = opticalDepth(x0, v, tt, p.HM, p.Rg, 200);
            }
            const Vec q = add(x0, v, tt);
            const double sunL = exitDistance(q, sun, p.RL, p.Rg);
            // The planet hides the sun from this point, so it scatters no direct light.
            if (sunL < 0) continue;
            const double sunR = opticalDepth(q, sun, sunL, p.HR, p.Rg, 200);
            const double sunM = opticalDepth(q, sun, sunL, p.HM, p.Rg, 200);
            const double density = std::exp(-(length(q) - p.Rg) / p.HR);
            // Trapezoid rule: the end samples count half.
            const double weight = (i == 0 || i == steps) ? 0.5 : 1.0;
            for (int ch = 0; ch < 3; ++ch)
                ray[ch] += weight * h * density *
                           std::exp(-(p.betaR[ch] * (viewDepthR + sunR) + p.betaMEx[ch] * (viewDepthM + sunM)));
        }
        const float* texel = &s[inscatterTexelIndex(p, x, c.y, c.layer) * 4];
        for (int ch = 0; ch < 3; ++ch) {
            // The scattering coefficient is constant along the ray, so it is applied once here. No
            // phase function enters, as the table is compared without one.
            const double expected = ray[ch] * p.betaR[ch];
            EXPECT_NEAR(texel[ch], expected, expected * 0.02)
                << "layer " << c.layer << " y " << c.y << " x " << x << " channel " << ch;
        }
        EXPECT_GT(texel[3], 0.0f) << "Mie red in alpha";
    }
    const std::vector<float> e = readTable(t.path(), AtmosphereTableId::Irradiance);
    for (float v : e) ASSERT_EQ(v, 0.0f) << "no sky light without the higher orders";
}
