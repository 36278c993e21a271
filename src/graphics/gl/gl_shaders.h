// The one program every layer draw uses. It reproduces the software
// compositor's integer arithmetic (sampling weights, blend formulas, 8-bit
// truncation), reading the target pixel itself instead of relying on the
// fixed-function blender, so both renderers give the same picture.
#pragma once

namespace velmora::gl_shaders {

// Makes a rectangle from the vertex number alone, with no vertex buffer. Numbers 0 to 3 give the
// corners (0,0), (1,0), (0,1) and (1,1), the order a four-vertex triangle strip needs. Target
// pixels are then scaled to the range -1 to 1: on a target 200 wide, x = 50 becomes 50 / 200 * 2 -
// 1 = -0.5. Since y is not flipped, target row 0 lands on framebuffer row 0, and gl_FragCoord in
// the fragment shader is directly the target pixel. Parts of the rectangle outside the target are
// clipped away.
inline constexpr const char* kVertex = R"(#version 330 core
uniform vec4 uRect;    // left, top, right, bottom in target pixels (right, bottom exclusive)
uniform vec2 uTarget;  // target size
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vec2 p = mix(uRect.xy, uRect.zw, corner);
    // Row 0 of every texture is the top of its picture.
    gl_Position = vec4(p / uTarget * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Steps to a 16.16 source position, samples there and blends with the target pixel; a discard
// leaves that pixel untouched. Sampling weights carry a + 1 so that whole positions stay exact:
// with fx = fy = 0 they are 256, 1, 1 and 1, and 200 stays 200. Pixels without a right or lower
// neighbour in the window are read singly. Blending truncates: source 200 over target 100 at
// opacity 128 adds (128 * 100) >> 8 = 50, giving 150. The order of the shifts affects the result,
// so merging them would change pixels. Target alpha is kept except in an opaque copy.
inline constexpr const char* kFragment = R"(#version 330 core
uniform sampler2D uSource;
uniform sampler2D uMask;
uniform sampler2D uDest;
uniform ivec2 uOrigin;   // target pixel where the source stepping starts
uniform ivec2 uStart;    // 16.16 source position at uOrigin
uniform ivec4 uStep;     // 16.16 source step per column (x, y), per row (z, w)
uniform ivec4 uWindow;   // source pixels that may be read: left, top, right, bottom
uniform int uBilinear;
uniform int uSourceKind; // 1 opaque colour, 2 colour with alpha
uniform int uMaskKind;   // 0 none, 1 grey mask
uniform int uMode;
uniform int uOpacity;
uniform int uKey;
out vec4 outColor;

ivec4 Fetch(sampler2D t, ivec2 p) {
    return ivec4(floor(texelFetch(t, p, 0) * 255.0 + 0.5));
}

// A masked opaque source takes its alpha as 255 before sampling.
ivec4 Source(ivec2 p) {
    ivec4 s = Fetch(uSource, p);
    if (uSourceKind == 1 && uMaskKind != 0) s.a = 255;
    return s;
}

int MaskAt(ivec2 p) { return Fetch(uMask, p).r; }

void main() {
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    ivec2 k = pixel - uOrigin;
    int sx = uStart.x + k.x * uStep.x + k.y * uStep.z;
    int sy = uStart.y + k.x * uStep.y + k.y * uStep.w;
    // Up to half a pixel before the window still shows its edge.
    int left = uWindow.x << 16, top = uWindow.y << 16;
    if (sx < left && sx >= left - 0x8000) sx = left;
    if (sy < top && sy >= top - 0x8000) sy = top;
    ivec2 i = ivec2(sx >> 16, sy >> 16);
    if (i.x < uWindow.x || i.y < uWindow.y || i.x > uWindow.z || i.y > uWindow.w) discard;

    ivec4 s;
    int m = 255;
    if (uBilinear != 0 && i.x + 1 <= uWindow.z && i.y + 1 <= uWindow.w) {
        int fx = (sx >> 8) & 255;
        int fy = (sy >> 8) & 255;
        int w00 = (((255 - fx) * (256 - fy)) >> 8) + 1;
        int w10 = ((fx * (256 - fy)) >> 8) + 1;
        int w01 = (((255 - fx) * (fy + 1)) >> 8) + 1;
        int w11 = ((fx * (fy + 1)) >> 8) + 1;
        ivec2 r = i + ivec2(1, 0), b = i + ivec2(0, 1), rb = i + ivec2(1, 1);
        s = (((Source(i) * w00) >> 8) + ((Source(r) * w10) >> 8) + ((Source(b) * w01) >> 8) +
             ((Source(rb) * w11) >> 8)) & 255;
        if (uMaskKind != 0)
            m = (((MaskAt(i) * w00) >> 8) + ((MaskAt(r) * w10) >> 8) + ((MaskAt(b) * w01) >> 8) +
                 ((MaskAt(rb) * w11) >> 8)) & 255;
    } else {
        s = Source(i);
        if (uMaskKind != 0) m = MaskAt(i);
    }

    int A = uOpacity;
    bool withAlpha = uMaskKind != 0 || uSourceKind == 2;
    // An opaque copy needs nothing of the target.
    if (uMode == 0 && !withAlpha && A == 255) {
        outColor = vec4(s) / 255.0;
        return;
    }
    ivec4 d = Fetch(uDest, pixel);
    int sa = s.a;
    if (uMaskKind != 0) sa = (sa * (m + 1)) >> 8;
    int outA = d.a;
    ivec3 c;

    if (uMode == 3) {
        if (((s.r << 16) | (s.g << 8) | s.b) == uKey) discard;
        ivec3 e = s.rgb - d.rgb;
        if (A < 255) e = (A * e) >> 8;
        c = d.rgb + e;
    } else {
        if (withAlpha && sa == 0) discard;
        if (uMode == 1 || uMode == 4) {
            ivec3 t = s.rgb;
            if (A < 255) t = (A * t) >> 8;
            if (withAlpha) t = (t * sa) >> 8;
            c = uMode == 1 ? min(d.rgb + t, 255) : min(d.rgb + t - ((t * d.rgb) >> 8), 255);
        } else if (uMode == 2) {
            ivec3 v = 255 - s.rgb;
            if (A < 255) v = (A * v) >> 8;
            if (withAlpha) v = (v * sa) >> 8;
            c = (d.rgb * (v ^ 255)) >> 8;
        } else {
            ivec3 e = s.rgb - d.rgb;
            if (A < 255) e = (A * e) >> 8;
            if (withAlpha) e = (e * sa) >> 8;
            c = d.rgb + e;
        }
    }
    outColor = vec4(vec3(c), float(outA)) / 255.0;
}
)";

}  // namespace velmora::gl_shaders
