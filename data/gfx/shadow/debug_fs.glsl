#version 120
// The debug display: a depth map on unit 0 (read with its comparison off) as grey.
uniform sampler2D depthMap;

void main()
{
    float depth = texture2D(depthMap, gl_TexCoord[0].xy).r;
    gl_FragColor = vec4(depth, depth, depth, 1.0);
}
