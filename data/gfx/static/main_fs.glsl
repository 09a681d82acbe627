#version 120
// Drop shadow of screen-fixed objects: the shifted copies drawn by the
// overlay camera, softened over 3 x 3 texels. "mult" keeps (1) or blackens
// (0) their colour; "alpha" is the shadow's opacity.
uniform sampler2D baseTexture;
uniform float alpha;
uniform float mult;
uniform float step_w;
uniform float step_h;

void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    float coverage = 0.0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            coverage += texture2D(baseTexture, uv + vec2(float(dx) * step_w, float(dy) * step_h)).a;
    coverage /= 9.0;
    vec4 centre = texture2D(baseTexture, uv);
    gl_FragColor = vec4(centre.rgb * mult, coverage * alpha);
}
