// The ground's haze worked out for every pixel whatever its strength, as a
// reference: the ground point between the vertices from the interpolated
// world position and height, the hazed colour mixed in by the strength. It
// stands in for the program's two atmosphere functions of the terrain (on
// the terrain engine's program, below the map node's) to draw the picture
// the program's haze is held to, and the frame it is timed against.
#pragma once

#include <string>

#include "geo/geo.h"
#include "globe/earth.h"
#include "globe/earth_internal.h"

namespace kst_test {

inline const char* const kPerPixelHazeVertex = R"GLSL(
uniform mat4 cameraToWorld;
out vec3 atmoGroundWorldPos;
out float atmoGroundHeight;
void skyShaderVertex(inout vec4 vertex) {
    atmoGroundWorldPos = (cameraToWorld * vertex).xyz;
    atmoGroundHeight = getHeightFromXYZ(atmoGroundWorldPos);
}
)GLSL";

inline const char* const kPerPixelHazeFragment = R"GLSL(
uniform float u_groundAtmoStrength;
uniform bool lighting;
uniform vec3 origin;
in vec3 atmoGroundWorldPos;
in float atmoGroundHeight;
void skyShaderFragment(inout vec4 color) {
    vec3 camera = getWorldCameraPos() + origin;
    vec3 point = normalize(atmoGroundWorldPos) * (6370000.0 + atmoGroundHeight);
    vec3 sun = lighting ? getWorldSunDir() : normalize(point);
    vec3 extinction;
    vec3 inscatter = inScattering(camera, point, sun, extinction, 0.0);
    vec3 ground = pow(max(color.rgb, vec3(0.0)), vec3(2.2));
    vec3 hazed = pow(ground * extinction + inscatter * (M_PI / SUN_INTENSITY), vec3(1.0 / 2.2));
    color.rgb = mix(color.rgb, hazed, clamp(u_groundAtmoStrength, 0.0, 1.0));
}
)GLSL";

// The aerial perspective as first written, each side of its branches reading
// the tables itself (the extinction's two ways, the rays about the horizon
// and the ray itself): the picture the program's reads, shared by both
// sides, are held to.
inline const char* const kBranchingInScattering = R"GLSL(
// Aerial perspective: the light scattered into the ray between the camera and a point, and its extinction.
vec3 inScattering(vec3 camera, vec3 point, vec3 sundir, out vec3 extinction, float shaftWidth) {
    vec3 result = vec3(0.0);
    extinction = vec3(1.0);
    if (length(camera) < 0.9 * Rg) {
        camera.z += Rg;
        point.z += Rg;
    }
    vec3 viewdir = point - camera;
    float d = length(viewdir);
    if (d <= 0.0) return result;
    viewdir = viewdir / d;
    float r = length(camera);
    float rMu = dot(camera, viewdir);
    float mu = rMu / r;
    point -= viewdir * clamp(shaftWidth, 0.0, d);
    float deltaSq = SQRT(max(rMu * rMu - r * r + Rt * Rt, 0.0), 0.000001);
    float din = max(-rMu - deltaSq, 0.0);
    if (din > 0.0 && din < d) {
        camera += din * viewdir;
        rMu += din;
        mu = rMu / Rt;
        r = Rt;
        d -= din;
    }
    if (r > Rt) return result;
    float nu = dot(viewdir, sundir);
    float muS = dot(camera, sundir) / r;
    if (r < Rg + 600.0) {
        // Near the ground the table's precision runs out: lift the ray a little.
        float f = (Rg + 600.0) / r;
        r = r * f;
        rMu = rMu * f;
        point = point * f;
    }
    float r1 = length(point);
    float rMu1 = dot(point, viewdir);
    float mu1 = rMu1 / r1;
    float muS1 = dot(point, sundir) / r1;
#ifdef ATMO_FULL
    if (mu > 0.0) extinction = min(transmittance(r, mu) / transmittance(r1, mu1), 1.0);
    else extinction = min(transmittance(r1, -mu1) / transmittance(r, -mu), 1.0);
#else
    extinction = analyticTransmittance(r, mu, d);
#endif
    vec4 inScatter;
#ifdef HORIZON_HACK
    const float EPS = 0.004;
    float lim = -sqrt(1.0 - (Rg / r) * (Rg / r));
    if (abs(mu - lim) < EPS) {
        float a = ((mu - lim) + EPS) / (2.0 * EPS);
        mu = lim - EPS;
        r1 = sqrt(r * r + d * d + 2.0 * r * d * mu);
        mu1 = (r * mu + d) / r1;
        vec4 inScatter0 = texture4D(inscatterSampler, r, mu, muS, nu);
        vec4 inScatter1 = texture4D(inscatterSampler, r1, mu1, muS1, nu);
        vec4 inScatterA = max(inScatter0 - inScatter1 * extinction.rgbr, 0.0);
        mu = lim + EPS;
        r1 = sqrt(r * r + d * d + 2.0 * r * d * mu);
        mu1 = (r * mu + d) / r1;
        inScatter0 = texture4D(inscatterSampler, r, mu, muS, nu);
        inScatter1 = texture4D(inscatterSampler, r1, mu1, muS1, nu);
        vec4 inScatterB = max(inScatter0 - inScatter1 * extinction.rgbr, 0.0);
        inScatter = mix(inScatterA, inScatterB, a);
    } else
#endif
    {
        vec4 inScatter0 = texture4D(inscatterSampler, r, mu, muS, nu);
        vec4 inScatter1 = texture4D(inscatterSampler, r1, mu1, muS1, nu);
        inScatter = max(inScatter0 - inScatter1 * extinction.rgbr, 0.0);
    }
    // The Mie part is unreliable with the sun below the horizon.
    inScatter.w *= smoothstep(0.00, 0.02, muS);
    vec3 inScatterM = getMie(inScatter);
    result = inScatter.rgb * phaseFunctionR(nu) + inScatterM * phaseFunctionM(nu);
    return result * SUN_INTENSITY;
}
)GLSL";

// The program's scattering text with its aerial perspective replaced by the
// branching one (the text ends with it).
inline std::string branchingScatteringText() {
    std::string text = KST::earthServices.atmosphereTransmittanceShader;
    const size_t at = text.find("// Aerial perspective");
    if (at == std::string::npos) return text;
    return text.substr(0, at) + kBranchingInScattering;
}

// On: the reference functions in place of the program's, with the branching
// aerial perspective when asked; off: the program's again.
inline void usePerPixelHaze(KST::Earth& earth, bool on, bool branching = false) {
    geo::VirtualProgram* vp = geo::VirtualProgram::getOrCreate(earth.mapNode->getTerrainEngine()->getOrCreateStateSet());
    if (!on) {
        vp->removeShader("atmo_setup");
        vp->removeShader("atmo_apply");
        return;
    }
    const auto file = [](const char* name) { return KST::readShaderSource(KST::getGfxFolder() + name); };
    const KST::EarthServices& a = KST::earthServices;
    vp->setFunction("atmo_setup",
                    KST::joinShaderTexts({a.atmosphereHeaderShader, a.atmosphereFunctionsShader,
                                          a.atmosphereTransmittanceShader, kPerPixelHazeVertex,
                                          file("earth/vpAtmoVertexShaderSource.glsl")}),
                    geo::ShaderComp::LOCATION_VERTEX_VIEW, 1.0f);
    vp->setFunction("atmo_apply",
                    KST::joinShaderTexts({a.atmosphereHeaderShader, file("earth/vpShadowFragmentShaderSource.glsl"),
                                          a.atmosphereFunctionsShader,
                                          branching ? branchingScatteringText() : a.atmosphereTransmittanceShader,
                                          kPerPixelHazeFragment, file("earth/vpAtmoFragmentShaderSource.glsl")}),
                    geo::ShaderComp::LOCATION_FRAGMENT_LIGHTING, 1.0f);
}

}  // namespace kst_test
