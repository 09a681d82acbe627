// Vertex shader of the control-point markers. Follows the "#define ATMO"
// prefix and the atmosphere part when the globe has an atmosphere.
varying vec2 markerTexCoord;
varying vec3 markerEyeNormal;

void main()
{
    vec4 eyePosition = gl_ModelViewMatrix * gl_Vertex;
#ifdef ATMO
    atmoComputeWorld(eyePosition);
#endif
    markerTexCoord = gl_MultiTexCoord0.xy;
    markerEyeNormal = gl_NormalMatrix * gl_Normal;
    gl_Position = gl_ProjectionMatrix * eyePosition;
}
