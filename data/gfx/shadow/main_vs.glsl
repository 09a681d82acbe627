#version 120
// A receiver of the shadow maps: the eye-space position that
// "shadow_transform" and "clouds_shadow_transform" take into the maps, the
// base texture coordinates and the lit colour.
varying vec4 shadowEyePosition;
varying vec3 shadowEyeNormal;

void main()
{
    shadowEyePosition = gl_ModelViewMatrix * gl_Vertex;
    shadowEyeNormal = normalize(gl_NormalMatrix * gl_Normal);
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
    gl_Position = ftransform();
}
