#version 330 compatibility
// Terrain fragment, output stage, in the water's reflection only: the sea's
// ground, which the lighting stage drew clear ("mirrorPass"), lies in the
// mirror's own plane. It keeps what lies far behind it (the sky pass on the
// far plane, the far side of the globe) out of the water, but must not hide
// the ground mirrored just below it: its depth is taken kst_mirrorDepthM
// farther along the ray. The ground keeps its own depth. The tiles' skirts,
// which would show below the sea's surface as walls of land, are left out
// (every fragment of a skirt's triangles but its top edge).
in vec3 kst_mirrorEye;
in float kst_mirrorSkirt;
const float kst_mirrorDepthM = 100000.0;
void mirror_apply(inout vec4 color)
{
    if (kst_mirrorSkirt > 0.0)
        discard;
    vec3 beyond = kst_mirrorEye * (1.0 + kst_mirrorDepthM / max(length(kst_mirrorEye), 1.0));
    vec4 clip = gl_ProjectionMatrix * vec4(beyond, 1.0);
    float depth = 0.5 * (gl_DepthRange.diff * clip.z / clip.w + gl_DepthRange.near + gl_DepthRange.far);
    // Short of the far plane, where the sky pass draws.
    depth = clamp(depth, gl_FragCoord.z, 0.99999);
    gl_FragDepth = color.a > 0.0 ? gl_FragCoord.z : depth;
}
