#version 150 compatibility
// Vertex stage of the blur passes: the quad as it stands, its texture coordinate passed on.
out vec2 blurTexCoord;

void main()
{
    blurTexCoord = gl_MultiTexCoord0.xy;
    gl_Position = ftransform();
}
