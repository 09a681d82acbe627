#version 130
// One radix-2 butterfly step of the ocean's inverse FFT along each texel
// row (along x), for the five layers at once (two complex numbers per texel).
// The butterfly table's row for this pass gives, for the output index, the
// two input indices as texture coordinates ((index + 0.5) / fftSize) and the
// complex weight w: out = in[i1] + w in[i2]. Inputs are read by texel index.
uniform sampler2D imgSampler0;
uniform sampler2D imgSampler1;
uniform sampler2D imgSampler2;
uniform sampler2D imgSampler3;
uniform sampler2D imgSampler4;
uniform sampler2D butterflySampler;
uniform float pass;  // (pass + 0.5) / passes

in vec2 uv;

int i1, i2;
vec2 w;

vec4 butterfly(sampler2D img, ivec2 p)
{
    vec4 a = texelFetch(img, ivec2(i1, p.y), 0);
    vec4 b = texelFetch(img, ivec2(i2, p.y), 0);
    return a + vec4(w.x * b.x - w.y * b.y, w.y * b.x + w.x * b.y, w.x * b.z - w.y * b.w, w.y * b.z + w.x * b.w);
}

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 tableSize = textureSize(butterflySampler, 0);
    vec4 entry = texelFetch(butterflySampler, ivec2(p.x, int(pass * float(tableSize.y))), 0);
    i1 = int(entry.x * float(tableSize.x));
    i2 = int(entry.y * float(tableSize.x));
    w = entry.zw;
    gl_FragData[0] = butterfly(imgSampler0, p);
    gl_FragData[1] = butterfly(imgSampler1, p);
    gl_FragData[2] = butterfly(imgSampler2, p);
    gl_FragData[3] = butterfly(imgSampler3, p);
    gl_FragData[4] = butterfly(imgSampler4, p);
}
