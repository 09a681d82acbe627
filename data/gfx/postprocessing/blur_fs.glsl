#version 150 compatibility
// Depth-of-field blur along blurDir; an exact copy while dofOn is 0.
uniform sampler2D depthTex;


uniform sampler2D colorTex;
uniform vec2 nearfar;       // near and far plane of the main camera, metres
uniform float focalLength;  // distance in focus, metres
uniform float depthOfField; // strength, 0.25 at the middle setting
uniform float dofOn;        // 0: exact copy
uniform vec2 screenSize;    // pixels
uniform vec2 blurDir;       // (0, 1) vertical pass, (1, 0) horizontal pass

const float kMaxRadius = 8.0;  // pixels

float eyeDistance(float d)
{
    float n = nearfar.x, f = nearfar.y;
    return n * f / max(f - d * (f - n), 1e-6);
}

// Blur radius in pixels: grows with the relative distance from the focus.
float blurRadius(float d)
{
    float z = eyeDistance(d);
    float focus = max(focalLength, 1.0);
    return clamp(depthOfField * 16.0 * abs(z - focus) / focus, 0.0, kMaxRadius);
}

vec4 blurAlong(vec2 uv, float radius)
{
    const float weights[5] = float[5](0.2270270, 0.1945946, 0.1216216, 0.0540540, 0.0162162);
    vec2 stepUv = blurDir * (radius / 4.0) / screenSize;
    vec4 sum = texture2D(colorTex, uv) * weights[0];
    for (int i = 1; i < 5; ++i) {
        sum += texture2D(colorTex, uv + stepUv * float(i)) * weights[i];
        sum += texture2D(colorTex, uv - stepUv * float(i)) * weights[i];
    }
    return sum;
}

void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    if (dofOn < 0.5) {
        gl_FragColor = texture2D(colorTex, uv);
        return;
    }
    float depth = texture2D(depthTex, uv).r;
    gl_FragColor = blurAlong(uv, blurRadius(depth));
}
