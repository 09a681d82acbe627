// Vertex shader of the 3D models (after the atmosphere part).
varying vec2 texCoord;
varying vec3 eyeNormal;
varying vec4 vertexColour;

void main()
{
    vec4 eyePosition = gl_ModelViewMatrix * gl_Vertex;
    atmoComputeWorld(eyePosition);
    texCoord = gl_MultiTexCoord0.xy;
    eyeNormal = gl_NormalMatrix * gl_Normal;
    vertexColour = gl_Color;
    gl_Position = gl_ProjectionMatrix * eyePosition;
}
