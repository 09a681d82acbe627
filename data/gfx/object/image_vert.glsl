// Vertex shader of the pictures (after the atmosphere part).
varying vec2 texCoord;

void main()
{
    vec4 eyePosition = gl_ModelViewMatrix * gl_Vertex;
    atmoComputeWorld(eyePosition);
    texCoord = gl_MultiTexCoord0.xy;
    gl_Position = gl_ProjectionMatrix * eyePosition;
}
