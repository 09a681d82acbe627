// Vertex shader of the texts (GLSL 1.30, after the atmosphere part).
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
