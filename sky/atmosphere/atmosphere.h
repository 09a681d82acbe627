// atmosphere.h: the precomputed atmosphere's model record, its three tables
// (sizes, file names, the folding of the four-dimensional inscatter table into
// a 3D texture) and the non-linear coordinate maps between table texels and
// the physical parameters (radius, view and sun zenith cosines, view-sun
// cosine). Pure maths without OpenSceneGraph: shared by the table tool, the
// scene-graph set-up and the tests.
//
// Sections
//   1. The model record
//   2. Tables: shapes, files, reading
//   3. Coordinate maps (as the model's shader text applies them)
//   4. Values the shader texts and the set-up publish
//   5. The sky pass's part of the screen
//
// Units: the record's radii and scale heights are kilometres, its scattering
// coefficients per kilometre; the maps work in whatever unit radii are given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace KST {

// ---- 1. The model record -------------------------------------------------------------

struct AtmosphereParameters {
    float Rg;  // ground radius, km
    float Rt;  // top of the atmosphere, km
    float RL;  // limit of the ray marching, km
    int32_t TRANSMITTANCE_W;
    int32_t TRANSMITTANCE_H;
    int32_t SKY_W;
    int32_t SKY_H;
    int32_t RES_R;
    int32_t RES_MU;
    int32_t RES_MU_S;
    int32_t RES_NU;
    float AVERAGE_GROUND_REFLECTANCE;
    float HR;           // Rayleigh scale height, km
    float betaR[3];     // Rayleigh scattering per km (red, green, blue)
    float HM;           // Mie scale height, km
    float betaMSca[3];  // Mie scattering per km
    float betaMEx[3];   // Mie extinction per km
    float mieG;         // Mie phase asymmetry
};

// Fills every field with the model's defaults; returns the record.
AtmosphereParameters& initAtmosphereParameters(AtmosphereParameters& record);

// ---- 2. Tables --------------------------------------------------------------------------

enum class AtmosphereTableId { Transmittance, Irradiance, Inscatter, Count };

// Texels s x t x r (r = 1 for the 2D tables) of float32 channels, headerless,
// little-endian, row 0 first, texels of a row from coordinate 0 up.
struct AtmosphereTableShape {
    const char* fileName;  // under the graphics folder, e.g. "transmittance.raw"
    int32_t width, height, depth, channels;
};
AtmosphereTableShape atmosphereTableShape(AtmosphereTableId id, const AtmosphereParameters& p);
uint64_t atmosphereTableFloats(const AtmosphereTableShape& shape);
uint64_t atmosphereTableBytes(const AtmosphereTableShape& shape);

enum class AtmosphereTableStatus { Ok, Missing, WrongSize };
struct AtmosphereTableRead {
    AtmosphereTableStatus status = AtmosphereTableStatus::Missing;
    uint64_t foundBytes = 0;  // the file's size (0 when missing)
    std::vector<float> data;  // bytes / 4 floats when Ok, else empty
};
// Reads a table file of exactly `bytes` bytes; any other size reads nothing.
AtmosphereTableRead readAtmosphereTable(const std::string& path, uint64_t bytes);
// Writes floats to a temporary name beside the path, then renames it over the
// path; false (and the old file kept) on any failure.
bool writeAtmosphereTable(const std::string& path, const std::vector<float>& data);

// Inscatter folding: texel s of the 3D texture is view-sun index x RES_MU_S +
// sun-zenith index; t the view-zenith index; r the radius layer (slowest).
inline int inscatterTexelS(const AtmosphereParameters& p, int nuIndex, int muSIndex) {
    return nuIndex * p.RES_MU_S + muSIndex;
}
inline uint64_t inscatterTexelIndex(const AtmosphereParameters& p, int s, int t, int layer) {
    return (uint64_t(layer) * uint64_t(p.RES_MU) + uint64_t(t)) * uint64_t(p.RES_MU_S * p.RES_NU) + uint64_t(s);
}

// ---- 3. Coordinate maps -----------------------------------------------------------------
// Texel arguments are window coordinates of texel centres (index + 0.5), as a
// fragment shader sees them; texture coordinates are 0..1 over the table.

struct ScatteringRadii {
    double Rg, Rt, RL;
};
ScatteringRadii scatteringRadiiOf(const AtmosphereParameters& p);  // the record's, km

// Transmittance: r = Rg + v^2 (Rt - Rg), mu = -0.15 + tan(1.5 u) / tan(1.5) x 1.15.
void transmittanceRMu(const AtmosphereParameters& p, const ScatteringRadii& radii, double x, double y, double& r,
                      double& mu);
void transmittanceUV(const ScatteringRadii& radii, double r, double mu, double& u, double& v);

// Irradiance: linear in r and in the sun-zenith cosine over -0.2 .. 1.
void irradianceRMuS(const AtmosphereParameters& p, const ScatteringRadii& radii, double x, double y, double& r,
                    double& muS);
void irradianceUV(const ScatteringRadii& radii, double r, double muS, double& u, double& v);

// One radius layer of the inscatter table: r = sqrt(Rg^2 + (layer / (RES_R - 1))^2 (Rt^2 - Rg^2)),
// nudged by +0.01 at layer 0 and -0.001 at the last layer, and the
// distances dhdH = (Rt - r, rho + H, r - Rg, rho), rho = sqrt(r^2 - Rg^2),
// H = sqrt(Rt^2 - Rg^2).
struct AtmosphereLayer {
    double r;
    double dhdH[4];
};
AtmosphereLayer atmosphereLayer(int layer, double Rt, double Rg, int resR);

// The view-zenith, sun-zenith and view-sun cosines of an inscatter texel of a
// layer (x over the folded s axis, y over t), non-linear in mu and muS.
void inscatterMuMuSNu(const AtmosphereParameters& p, const ScatteringRadii& radii, const AtmosphereLayer& layer,
                      double x, double y, double& mu, double& muS, double& nu);

// Where the four-dimensional lookup reads: r, mu and muS as texture
// coordinates within one view-sun slice (uMuS in 0..1 of the slice), the
// lower slice and the weight of the one above it.
struct InscatterLookup {
    double uR, uMu, uMuS;
    int nuSlice;
    double nuWeight;
};
// Just the sun-zenith coordinate of a lookup (the "better" non-linear map).
double inscatterUMuS(const AtmosphereParameters& p, double muS);
InscatterLookup inscatterLookup(const AtmosphereParameters& p, const ScatteringRadii& radii, double r, double mu,
                                double muS, double nu);

// ---- 4. Published values ---------------------------------------------------------------

// The sky's tone mapping of one channel after exposure: (c x 0.38317)^(1/2.2)
// below 1.413, else 1 - exp(-c).
float atmosphereHdrChannel(float c);

// The model uniforms every set-up adds (besides the per-frame ones): names,
// GLSL types and values, in the order added.
enum class AtmosphereUniformType { Int, Float, Vec3 };
struct AtmosphereUniformValue {
    const char* name;
    AtmosphereUniformType type;
    float value[3];  // Int: value[0] holds the integer exactly
};
std::vector<AtmosphereUniformValue> atmosphereModelUniforms(const AtmosphereParameters& p);

// ---- 5. The sky pass's part of the screen ---------------------------------------------

// The box {x0, x1, y0, y1} in normalised device coordinates, clipped to the
// screen, that holds every pixel whose ray meets a sphere: its centre in eye
// coordinates (x right, y up, looking along -z), and a perspective frustum
// without shear, a point's screen x = f[0] x / depth + f[1] and y = f[2] y /
// depth + f[3]. False when the eye lies inside the sphere or the sphere
// reaches near or behind the eye's plane (any pixel may then see it).
bool skySphereScreenBox(const double centre[3], double radius, const double frustum[4], double box[4]);

}  // namespace KST
