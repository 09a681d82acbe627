#version 120
// The cloud shells: each vertex's world position (for the haze and the sun
// light) and the cloud image's coordinates of colour layer 0. The eye
// coordinates are the clip vertex: the back shell's draw may cut it with a
// clip plane given in them.
uniform mat4 cameraToWorld;
varying vec3 cloudWorldPosition;
varying vec3 cloudWorldNormal;

void main()
{
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    cloudWorldPosition = (cameraToWorld * eye).xyz;
    cloudWorldNormal = mat3(cameraToWorld) * normalize(gl_NormalMatrix * gl_Normal);
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_ClipVertex = eye;
    gl_Position = gl_ProjectionMatrix * eye;
}
