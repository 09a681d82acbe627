#version 120
// The back cloud shell: the inner side of the shell behind the globe, seen
// through the gaps of the front; the same rule as the front (main_fs.glsl)
// (lit where the sun shines on the shell), usually hazed ("fog" true). Made
// with CLOUDS_FROM_VIEW for the ring of ring_vs.glsl, the pixel finds its
// point of the shell's far side along its ray (view_ray.glsl).
uniform sampler2D rgb_texture;
uniform sampler2D glareSampler;
uniform bool trans;
uniform float alpha;
uniform bool fog;
uniform float u_groundAtmoStrength;
uniform vec3 worldCameraPos;
uniform vec3 worldSunDir;
uniform vec3 origin;
#ifdef CLOUDS_FROM_VIEW
// The ring of ring_vs.glsl: each pixel finds its point of the shell's far side.
vec3 cloudWorldPosition;
vec3 cloudWorldNormal;
vec4 cloudTexelAlongRay(sampler2D image, bool far, out vec3 worldPosition, out vec3 worldNormal);
#else
varying vec3 cloudWorldPosition;
varying vec3 cloudWorldNormal;
#endif

vec3 inScattering(vec3 camera, vec3 point, vec3 sundir, out vec3 extinction, float shaftWidth);
vec3 hdr(vec3 L);

void main()
{
#ifdef CLOUDS_FROM_VIEW
    vec4 texel = cloudTexelAlongRay(rgb_texture, true, cloudWorldPosition, cloudWorldNormal);
#else
    vec4 texel = texture2D(rgb_texture, gl_TexCoord[0].xy);
#endif
    float cover = trans ? texel.a : max(texel.r, max(texel.g, texel.b));
    vec3 colour = trans ? texel.rgb : vec3(0.92 + 0.08 * cover);
    float sunUp = length(worldSunDir) > 0.5 ? dot(normalize(cloudWorldNormal), worldSunDir) : 1.0;
    colour *= 0.12 + 0.88 * smoothstep(-0.15, 0.35, sunUp);
#ifndef CLOUDS_WITHOUT_GLARE
    colour += texture2D(glareSampler, vec2(0.5)).rgb;
#endif
#ifndef CLOUDS_WITHOUT_HAZE
    if (fog && u_groundAtmoStrength > 0.0) {  // no haze: nothing to mix in
        vec3 extinction;
        vec3 camera = worldCameraPos + origin;
        vec3 inscatter = inScattering(camera, cloudWorldPosition + origin, worldSunDir, extinction, 0.0);
        colour = mix(colour, colour * extinction + hdr(inscatter), clamp(u_groundAtmoStrength, 0.0, 1.0));
    }
#endif
    gl_FragColor = vec4(colour, clamp(cover * alpha, 0.0, 1.0));
}
