#version 150 compatibility
// Resolve of a multisampled main image: the mean of its samples. The program
// defines RESOLVE_SAMPLES as the main target's sample count when it reads
// this text, so the loop runs over a constant and is unrolled: over a count
// given as a uniform the software renderer kept it a loop, a quarter dearer.
#ifndef RESOLVE_SAMPLES
#define RESOLVE_SAMPLES 4
#endif
uniform sampler2DMS colorTex;

void main()
{
    ivec2 texel = ivec2(gl_FragCoord.xy);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < RESOLVE_SAMPLES; ++i)
        sum += texelFetch(colorTex, texel, i);
    gl_FragColor = sum / float(RESOLVE_SAMPLES);
}
