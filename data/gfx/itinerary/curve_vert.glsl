// Vertex shader of the continuous route line (shape styles). Follows the
// "#version 130", the "#define ATMO" prefix and the atmosphere part when the
// globe has an atmosphere.
//
// Each instance is the piece between its curve point and the next one. Its
// record is row `instance` of "u_matrixBuffer" (5 texels: side, tangent and up
// with the colour in the fourth column, the offset from the instance
// transform's origin, then texture coordinate, start, end and continue flags);
// the next point's record is the next row. The instance number comes from the
// instance id, or from the fog coordinate where the driver draws no instances
// (the style builder then renames the instance id).
//
// The piece after "u_baseMatrix" lies along y from -1 (this point) to +1 (the
// next point), x across the line and z up; x and z are scaled by "u_radius".
// Without the continue flag the piece is not drawn; the cap at this point only
// with the start flag, the cap at the next point only with the end flag.
uniform sampler2DRect u_matrixBuffer;
uniform mat4 u_baseMatrix;
uniform mat3 u_baseNormalMatrix;
uniform float u_radius;
uniform vec2 u_uvScale;

varying vec2 routeTexCoord;
varying vec4 routeColour;
varying vec3 routeEyeNormal;
varying vec3 routeEyeTangent;
varying vec3 routeEyePosition;
varying vec3 routeEyeLight;

vec4 routeTexel(int row, int column)
{
    return texture2DRect(u_matrixBuffer, vec2(float(column) + 0.5, float(row) + 0.5));
}

void main()
{
    int row = int(float(gl_InstanceID) + 0.5);
    vec4 side0 = routeTexel(row, 0), tangent0 = routeTexel(row, 1), up0 = routeTexel(row, 2);
    vec4 offset0 = routeTexel(row, 3), extra0 = routeTexel(row, 4);
    vec4 side1 = routeTexel(row + 1, 0), tangent1 = routeTexel(row + 1, 1), up1 = routeTexel(row + 1, 2);
    vec4 offset1 = routeTexel(row + 1, 3), extra1 = routeTexel(row + 1, 4);

    vec4 piece = u_baseMatrix * gl_Vertex;
    vec3 pieceNormal = normalize(u_baseNormalMatrix * gl_Normal);
    bool cap = abs(pieceNormal.y) > 0.5;
    bool hidden = extra0.w < 0.5 || (cap && piece.y < 0.0 && extra0.y < 0.5) || (cap && piece.y > 0.0 && extra0.z < 0.5);
    if (hidden) {
        // Every vertex of a hidden part lands on one point outside the view.
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        routeColour = vec4(0.0);
        routeTexCoord = vec2(0.0);
        routeEyeNormal = vec3(0.0, 0.0, 1.0);
        routeEyeTangent = vec3(1.0, 0.0, 0.0);
        routeEyePosition = vec3(0.0);
        routeEyeLight = vec3(0.0, 0.0, 1.0);
        return;
    }

    float along = clamp(piece.y * 0.5 + 0.5, 0.0, 1.0);
    vec3 side = mix(side0.xyz, side1.xyz, along);
    vec3 tangent = mix(tangent0.xyz, tangent1.xyz, along);
    vec3 up = mix(up0.xyz, up1.xyz, along);
    vec3 offset = mix(offset0.xyz, offset1.xyz, along);
    vec3 position = offset + (piece.x * side + piece.z * up) * u_radius;
    vec3 normal = pieceNormal.x * side + pieceNormal.y * tangent + pieceNormal.z * up;

    routeColour = mix(vec4(side0.w, tangent0.w, up0.w, offset0.w), vec4(side1.w, tangent1.w, up1.w, offset1.w), along);
    // Along the line the distance coordinate of the points, across it 0..1
    // over the piece's width.
    float across = 0.5 + 0.5 * piece.x / max(length(u_baseMatrix[0].xyz), 1e-6);
    routeTexCoord = vec2(mix(extra0.x, extra1.x, along), across) * u_uvScale;

    vec4 eyePosition = gl_ModelViewMatrix * vec4(position, 1.0);
    routeEyePosition = eyePosition.xyz;
    routeEyeNormal = mat3(gl_ModelViewMatrix) * normal;
    routeEyeTangent = mat3(gl_ModelViewMatrix) * tangent;
#ifdef ATMO
    atmoComputeWorld(eyePosition);
    routeEyeLight = mat3(gl_ModelViewMatrix) * worldSunDir;
#else
    routeEyeLight = vec3(0.0, 0.0, 1.0);
#endif
    gl_Position = gl_ProjectionMatrix * eyePosition;
}
