#version 150 compatibility
// Resolve of a multisampled main image: the mean of its samples.
uniform sampler2DMS colorTex;
uniform int sampleCount;

void main()
{
    ivec2 texel = ivec2(gl_FragCoord.xy);
    int n = max(sampleCount, 1);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < n; ++i)
        sum += texelFetch(colorTex, texel, i);
    gl_FragColor = sum / float(n);
}
