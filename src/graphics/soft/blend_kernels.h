// Vector blend kernels over an instruction-set traits class V. Included by
// one translation unit per instruction set, inside an unnamed namespace, so
// each copy is compiled for its own target.
//
// Pixels are widened to 16-bit lanes. Every intermediate of the rules fits an
// unsigned 16-bit lane except the signed products (s - d) * x, which are
// shifted exactly as 32-bit products through mulhi/mullo.

template <class V>
struct CKernels {
    using R = typename V::Reg;

    // (a * b) >> 8 as a 32-bit signed product, for results that fit 16 bits.
    static R MulShr8Signed(R a, R b) { return V::Or(V::Slli16(V::MulHi16(a, b), 8), V::Srli16(V::MulLo16(a, b), 8)); }
    static R MulShr8(R a, R b) { return V::Srli16(V::MulLo16(a, b), 8); }

    template <int Mode, bool WithAlpha, bool Full>
    static R Half(R s, R d, R sa, R A) {
        const R k255 = V::Set16(255);
        if constexpr (Mode == 0) {
            if constexpr (WithAlpha) {
                if constexpr (Full)
                    return V::Srli16(V::Add16(V::MulLo16(d, V::Sub16(V::Set16(256), sa)), V::MulLo16(s, sa)), 8);
                else
                    return V::Add16(d, MulShr8Signed(MulShr8Signed(V::Sub16(s, d), A), sa));
            } else {
                return V::Add16(d, MulShr8Signed(V::Sub16(s, d), A));
            }
        } else if constexpr (Mode == 1) {
            if constexpr (WithAlpha) {
                if constexpr (Full)
                    return V::Add16(d, MulShr8(s, sa));
                else
                    return V::Add16(d, MulShr8(MulShr8(A, s), sa));
            } else {
                return V::Add16(d, MulShr8(A, s));  // opacity below 255 only
            }
        } else if constexpr (Mode == 2) {
            R x;
            if constexpr (WithAlpha) {
                if constexpr (Full)
                    x = V::Xor(MulShr8(V::Sub16(k255, s), sa), k255);
                else
                    x = V::Xor(MulShr8(MulShr8(A, V::Sub16(k255, s)), sa), k255);
            } else {
                if constexpr (Full)
                    x = s;
                else
                    x = V::Xor(MulShr8(A, V::Sub16(k255, s)), k255);
            }
            return MulShr8(d, x);
        } else if constexpr (Mode == 3) {
            return V::Add16(d, MulShr8Signed(V::Sub16(s, d), A));  // opacity below 255 only
        } else {
            R t;
            if constexpr (WithAlpha) {
                if constexpr (Full)
                    t = MulShr8(s, sa);
                else
                    t = MulShr8(MulShr8(A, s), sa);
            } else {
                if constexpr (Full)
                    t = s;
                else
                    t = MulShr8(A, s);
            }
            return V::Sub16(V::Add16(d, t), MulShr8(t, d));
        }
    }

    template <int Mode, bool WithAlpha, bool Full>
    static void Row(uint8_t* dst, const uint8_t* src, int n, int opacity, uint32_t key) {
        if constexpr (Mode == 0 && !WithAlpha && Full) {
            std::memcpy(dst, src, size_t(n) * 4);
            return;
        } else {
            const R zero = V::Zero();
            const R A = V::Set16(int16_t(opacity));
            const R colourMask = V::Set32(0x00FFFFFF);
            const R alphaMask = V::Set32(int32_t(0xFF000000u));
            const R keyReg = V::Set32(int32_t(key & 0xFFFFFF));
            int i = 0;
            for (; i + V::kPixels <= n; i += V::kPixels) {
                const R s = V::Load(src + i * 4);
                R skip = zero;
                if constexpr (WithAlpha && Mode != 3) {
                    // Transparent source pixels leave the target alone.
                    skip = V::CmpEq32(V::And(s, alphaMask), zero);
                    if (V::AllSet(skip)) continue;
                }
                const R d = V::Load(dst + i * 4);
                R r;
                if constexpr (Mode == 1 && !WithAlpha && Full) {
                    r = V::AddsU8(d, s);
                } else if constexpr (Mode == 3 && Full) {
                    r = s;
                } else {
                    const R sl = V::UnpackLo8(s, zero), sh = V::UnpackHi8(s, zero);
                    const R dl = V::UnpackLo8(d, zero), dh = V::UnpackHi8(d, zero);
                    R al = zero, ah = zero;
                    if constexpr (WithAlpha) {
                        al = V::BroadcastAlpha16(sl);
                        ah = V::BroadcastAlpha16(sh);
                    }
                    r = V::PackUs16(Half<Mode, WithAlpha, Full>(sl, dl, al, A),
                                    Half<Mode, WithAlpha, Full>(sh, dh, ah, A));
                }
                // The destination keeps its alpha byte.
                r = V::Or(V::And(r, colourMask), V::And(d, alphaMask));
                if constexpr (Mode == 3) {
                    const R keyed = V::CmpEq32(V::And(s, colourMask), keyReg);
                    r = V::Select(keyed, d, r);
                } else if constexpr (WithAlpha && Mode == 2) {
                    // The other modes give d back by themselves when the
                    // source alpha is 0; multiply would darken.
                    r = V::Select(skip, d, r);
                }
                V::Store(dst + i * 4, r);
            }
            velmora::blend::Row<Mode, WithAlpha, Full>(dst + i * 4, src + i * 4, n - i, opacity, key);
        }
    }
};
