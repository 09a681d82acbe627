#version 120
#extension GL_ARB_shader_texture_lod : require
// A cloud shell's pixel found along its ray ("cloudRay", from the eye, in
// the shell's model frame: see ring_vs.glsl) in place of the shell's faces:
// the point where the ray meets the shell's ellipsoid (the far one, seen
// from inside, for the back shell), the image read at its longitude and
// latitude (the tile's coordinates) and the ellipsoid's normal there, both
// in the frame the faces' varyings give them, and the point's depth. A ray
// past the ellipsoid takes its point nearest it. The level of detail comes
// from whichever of two longitudes, cut at 180 and at 0 degrees, is
// continuous at the pixel.
uniform mat4 cameraToWorld;
uniform vec3 cloudShellCentre;
uniform vec2 cloudShellRadii;  // equatorial, polar (m)
varying vec3 cloudRay;

vec4 cloudTexelAlongRay(sampler2D image, bool far, out vec3 worldPosition, out vec3 worldNormal)
{
    const float pi = 3.14159265;
    vec3 eye = gl_ModelViewMatrixInverse[3].xyz;
    vec3 toUnit = vec3(1.0 / cloudShellRadii.x, 1.0 / cloudShellRadii.x, 1.0 / cloudShellRadii.y);
    vec3 o = (eye + cloudShellCentre) * toUnit;
    vec3 d = cloudRay * toUnit;
    float a = dot(d, d), b = dot(o, d);
    float root = sqrt(max(b * b - a * (dot(o, o) - 1.0), 0.0));
    vec3 local = eye + cloudRay * ((-b + (far ? root : -root)) / a);
    vec3 point = local + cloudShellCentre;
    float flattening2 = toUnit.z * toUnit.z / (toUnit.x * toUnit.x);
    vec2 uv = vec2(atan(point.y, point.x) * (0.5 / pi) + 0.5,
                   atan(point.z * flattening2, length(point.xy)) / pi + 0.5);
    float cut = fract(uv.x + 0.5);
    vec2 dx = vec2(dFdx(uv.x), dFdx(uv.y)), dy = vec2(dFdy(uv.x), dFdy(uv.y));
    vec2 cutD = vec2(dFdx(cut), dFdy(cut));
    if (abs(cutD.x) + abs(cutD.y) < abs(dx.x) + abs(dy.x)) {
        dx.x = cutD.x;
        dy.x = cutD.y;
    }
    vec4 eyePoint = gl_ModelViewMatrix * vec4(local, 1.0);
    worldPosition = (cameraToWorld * eyePoint).xyz;
    worldNormal = mat3(cameraToWorld) * (gl_NormalMatrix * (point * toUnit * toUnit));
    vec4 clip = gl_ProjectionMatrix * eyePoint;
    gl_FragDepth = 0.5 * (gl_DepthRange.diff * clip.z / clip.w + gl_DepthRange.near + gl_DepthRange.far);
    return texture2DGradARB(image, uv, dx, dy);
}
