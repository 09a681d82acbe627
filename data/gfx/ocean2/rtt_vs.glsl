#version 130
// Full-screen pass of the ocean's render-to-texture steps: the quad's corners
// are already in clip space; uv runs 0..1 over the target.
out vec2 uv;

void main()
{
    uv = gl_MultiTexCoord0.xy;
    gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0);
}
