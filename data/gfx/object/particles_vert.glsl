// Vertex shader of the particle systems of the 3D models (after the
// atmosphere part): the particle's texture coordinates and colour.
varying vec2 texCoord;
varying vec4 vertexColour;

void main()
{
    vec4 eyePosition = gl_ModelViewMatrix * gl_Vertex;
    atmoComputeWorld(eyePosition);
    texCoord = gl_MultiTexCoord0.xy;
    vertexColour = gl_Color;
    gl_Position = gl_ProjectionMatrix * eyePosition;
}
