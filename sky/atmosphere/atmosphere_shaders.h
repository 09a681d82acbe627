// atmosphere_shaders.h: the precomputed atmosphere's shader texts and the
// split of one program text into its vertex and fragment shaders.
//
// Programs that prepend the shared texts do so in the order head, model,
// scattering. Each text starts with a newline and carries no version line.
#pragma once

#include <string>

namespace KST {

// SUN_INTENSITY, PLANET_RADIUS, camera position, sun direction, exposure, hdr(), ellipsoid height.
extern const char* const atmosphereHeadSource;
// The model in metres: radii uniforms, constants, table samplers, table coordinates and transmittance.
extern const char* const atmosphereModelSource;
// Phase functions and the public sunRadiance, skyIrradiance, skyRadiance and inScattering.
extern const char* const atmosphereScatteringSource;
// The terrain's entry points after the three texts: skyShaderVertex (vertex stage) and
// skyShaderFragment (fragment stage, ground haze by "u_groundAtmoStrength").
extern const char* const atmosphereVertexSource;
extern const char* const atmosphereFragmentSource;
// The sky pass: _VERTEX_ and _FRAGMENT_ sections of one full-screen triangle on the far plane.
extern const char* const skyPassSource;
// The sky pass's whole program text: the three shared texts and skyPassSource.
std::string skyPassProgramSource();

struct ShaderTexts {
    std::string vertex, fragment;
};
// prefix + header + "#define _VERTEX_\n" + source, and the same for _FRAGMENT_; the
// header is "#version 330" and a comment line, empty with noHeader.
ShaderTexts buildShaderTexts(const std::string& source, bool noHeader, const std::string& prefix);

}  // namespace KST
