#version 120
// The front cloud shell: the cloud image on unit 0 ("rgb_texture"), its cover
// from its own alpha when "trans", else from its brightness; lit by the sun
// ("worldSunDir"; without one, as at noon), scaled by "alpha"; with "fog" the
// air between the eye and the cloud hazes it (inScattering of the atmosphere
// texts, tone-mapped with "hdrExposure"). main_back_fs.glsl is the same rule
// for the inner side. A shell that is never hazed ("fog" false for good) is
// made with CLOUDS_WITHOUT_HAZE defined, which leaves the haze out of the
// program: a software rasterizer would work it out for every pixel, whatever
// "fog" says. The clouds' shadow pass draws the shell with CLOUDS_COVER_ONLY
// defined: the map's receivers read its cover (alpha) alone, so that program
// works out neither the light nor the glare. A shell whose glare unit holds
// its own black texture is made with CLOUDS_WITHOUT_GLARE defined, which
// leaves out the read that would add nothing.
uniform sampler2D rgb_texture;
uniform sampler2D glareSampler;
uniform bool trans;
uniform float alpha;
uniform bool fog;
uniform float u_groundAtmoStrength;
uniform vec3 worldCameraPos;
uniform vec3 worldSunDir;
uniform vec3 origin;
varying vec3 cloudWorldPosition;
varying vec3 cloudWorldNormal;

vec3 inScattering(vec3 camera, vec3 point, vec3 sundir, out vec3 extinction, float shaftWidth);
vec3 hdr(vec3 L);

void main()
{
    vec4 texel = texture2D(rgb_texture, gl_TexCoord[0].xy);
    float cover = trans ? texel.a : max(texel.r, max(texel.g, texel.b));
#ifdef CLOUDS_COVER_ONLY
    gl_FragColor = vec4(0.0, 0.0, 0.0, clamp(cover * alpha, 0.0, 1.0));
#else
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
#endif
}
