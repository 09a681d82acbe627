// Vertex shader of the route-line objects (model styles: arrows, balls,
// pins ...). Follows the "#version 130", the "#define ATMO" prefix and the
// atmosphere part when the globe has an atmosphere.
//
// Each instance places one copy of the model at its curve point. Its record
// is row `instance` of "u_matrixBuffer" (5 texels: side, tangent and up with
// the colour in the fourth column, the offset from the instance transform's
// origin, then the texture coordinate and three flags, unused here). The
// instance number comes from the instance id, or from the fog coordinate where
// the driver draws no instances (the style builder then renames the instance
// id). The model after "u_baseMatrix" has x across the line, y along it and z
// up, and is scaled by "u_radius".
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
    vec4 side = routeTexel(row, 0), tangent = routeTexel(row, 1), up = routeTexel(row, 2);
    vec4 offset = routeTexel(row, 3);

    vec4 piece = u_baseMatrix * gl_Vertex;
    vec3 pieceNormal = u_baseNormalMatrix * gl_Normal;
    vec3 position = offset.xyz + (piece.x * side.xyz + piece.y * tangent.xyz + piece.z * up.xyz) * u_radius;
    vec3 normal = pieceNormal.x * side.xyz + pieceNormal.y * tangent.xyz + pieceNormal.z * up.xyz;

    routeColour = vec4(side.w, tangent.w, up.w, offset.w) * gl_Color;
    routeTexCoord = gl_MultiTexCoord0.xy * u_uvScale;

    vec4 eyePosition = gl_ModelViewMatrix * vec4(position, 1.0);
    routeEyePosition = eyePosition.xyz;
    routeEyeNormal = mat3(gl_ModelViewMatrix) * normal;
    routeEyeTangent = mat3(gl_ModelViewMatrix) * tangent.xyz;
#ifdef ATMO
    atmoComputeWorld(eyePosition);
    routeEyeLight = mat3(gl_ModelViewMatrix) * worldSunDir;
#else
    routeEyeLight = vec3(0.0, 0.0, 1.0);
#endif
    gl_Position = gl_ProjectionMatrix * eyePosition;
}
