#version 120
// The back cloud shell seen from outside, drawn as a ring of quads between
// the outline of the ground (a little inside it) and the outline of the
// shell in place of the shell's faces: inside the ground's outline the
// ground hides the shell's far side. The fragments find their point of the
// shell along their ray (view_ray.glsl). The vertices are (cos, sin) of the
// ring's corners and 0 (the inner side) or 1 (the outer), times 100 km,
// about the ellipsoid's centre. The shell's model frame is the tile's, whose origin
// lies at "cloudShellCentre" from the ellipsoid's centre; scaled by the
// inverse of the radii it holds the shell as the unit sphere and the ground
// as the sphere of the inverse of the shell's scale, whose outlines from the
// eye are circles.
uniform vec3 cloudShellCentre;
uniform vec2 cloudShellRadii;  // equatorial, polar (m)
varying vec3 cloudRay;

// The inner corners' share of the ground's radius: a pixel or more inside its outline.
const float kGroundShare = 0.995;

void main()
{
    vec3 eye = gl_ModelViewMatrixInverse[3].xyz;
    vec3 corner = (gl_Vertex.xyz + cloudShellCentre) * 1.0e-5;
    vec3 toUnit = vec3(1.0 / cloudShellRadii.x, 1.0 / cloudShellRadii.x, 1.0 / cloudShellRadii.y);
    vec3 fromCentre = (eye + cloudShellCentre) * toUnit;
    float distance = length(fromCentre);
    vec3 axis = fromCentre / distance;
    vec3 side = normalize(cross(axis, abs(axis.z) < 0.9 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0)));
    vec3 up = cross(axis, side);
    float radius = corner.z > 0.5 ? 1.0 : kGroundShare / length(gl_ModelViewMatrix[0].xyz);
    float across = radius / distance;
    vec3 onOutline = radius * (across * axis + sqrt(1.0 - across * across) * (corner.x * side + corner.y * up));
    vec3 local = onOutline / toUnit - cloudShellCentre;
    cloudRay = local - eye;
    gl_Position = gl_ModelViewProjectionMatrix * vec4(local, 1.0);
}
