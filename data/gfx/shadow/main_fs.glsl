#version 120
// A receiver of the shadow maps: the casters' depth map filtered over 3 x 3
// texels ("step_w", "step_h"), the cloud map's cover from its colour alpha,
// both scaled by the ambient bias. Points outside a map's square are lit;
// points beyond its far plane compare as the far plane.
uniform sampler2D osgShadow_baseTexture0;
uniform sampler2DShadow osgShadow_shadowTextureD;
uniform sampler2D cloudsShadowTextureC;
uniform mat4 shadow_transform;
uniform mat4 clouds_shadow_transform;
uniform vec2 osgShadow_ambientBias;
uniform float step_w;
uniform float step_h;
uniform int shadow_pass;
varying vec4 shadowEyePosition;
varying vec3 shadowEyeNormal;

bool insideMap(vec3 p)
{
    return all(greaterThanEqual(p.xy, vec2(0.0))) && all(lessThanEqual(p.xy, vec2(1.0)));
}

float castersLight(vec4 eye)
{
    vec4 m = shadow_transform * eye;
    vec3 p = m.xyz / m.w;
    if (!insideMap(p)) return 1.0;
    float sum = 0.0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            sum += shadow2D(osgShadow_shadowTextureD, vec3(p.xy + vec2(float(dx) * step_w, float(dy) * step_h), min(p.z, 1.0))).r;
    return sum / 9.0;
}

float cloudsLight(vec4 eye)
{
    vec4 m = clouds_shadow_transform * eye;
    vec3 p = m.xyz / m.w;
    if (!insideMap(p)) return 1.0;
    return 1.0 - texture2D(cloudsShadowTextureC, p.xy).a;
}

void main()
{
    vec4 base = gl_Color * texture2D(osgShadow_baseTexture0, gl_TexCoord[0].xy);
    if (shadow_pass < 0) {
        gl_FragColor = base;
        return;
    }
    float light = castersLight(shadowEyePosition) * cloudsLight(shadowEyePosition);
    float shade = osgShadow_ambientBias.x + osgShadow_ambientBias.y * light;
    gl_FragColor = vec4(base.rgb * clamp(shade, 0.0, 1.0), base.a);
}
