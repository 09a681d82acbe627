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

// On: the reference functions in place of the program's; off: the program's again.
inline void usePerPixelHaze(KST::Earth& earth, bool on) {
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
                                          a.atmosphereFunctionsShader, a.atmosphereTransmittanceShader,
                                          kPerPixelHazeFragment, file("earth/vpAtmoFragmentShaderSource.glsl")}),
                    geo::ShaderComp::LOCATION_FRAGMENT_LIGHTING, 1.0f);
}

}  // namespace kst_test
