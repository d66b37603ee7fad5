#include "media/yuv_to_rgb.h"

#include <algorithm>

namespace lf::media {
namespace {

constexpr int kShift = 14;  // fixed point: products stay well inside 32 bits

struct Coefficients {
  int yOffset, y, rv, gu, gv, bu;
};

constexpr int Fixed(double c) { return static_cast<int>(c * (1 << kShift) + (c < 0 ? -0.5 : 0.5)); }

// R = Y' + 2(1-Kr) V', G = Y' - (2 Kb (1-Kb) U' + 2 Kr (1-Kr) V') / Kg, B = Y' + 2(1-Kb) U', where
// limited range first stretches luma by 255/219 and chroma by 255/224.
constexpr Coefficients Make(double kr, double kb, bool limited) {
  const double kg = 1 - kr - kb;
  const double ys = limited ? 255.0 / 219 : 1;
  const double cs = limited ? 255.0 / 224 : 1;
  return {limited ? 16 : 0,
          Fixed(ys),
          Fixed(2 * (1 - kr) * cs),
          Fixed(2 * kb * (1 - kb) / kg * cs),
          Fixed(2 * kr * (1 - kr) / kg * cs),
          Fixed(2 * (1 - kb) * cs)};
}

constexpr Coefficients kBt601Limited = Make(0.299, 0.114, true);
constexpr Coefficients kBt601Full = Make(0.299, 0.114, false);
constexpr Coefficients kBt709Limited = Make(0.2126, 0.0722, true);
constexpr Coefficients kBt709Full = Make(0.2126, 0.0722, false);

inline uint32_t Pixel(int luma, int r, int g, int b) {
  const int round = 1 << (kShift - 1);
  const uint32_t red = std::clamp((luma + r + round) >> kShift, 0, 255);
  const uint32_t green = std::clamp((luma - g + round) >> kShift, 0, 255);
  const uint32_t blue = std::clamp((luma + b + round) >> kShift, 0, 255);
  return 0xff000000u | red << 16 | green << 8 | blue;
}

// One row: each chroma sample serves two pixels. The step is a template argument so that the
// planar case compiles to contiguous loads the compiler can vectorise.
template <int Step>
inline void Row(const uint8_t* __restrict y, const uint8_t* __restrict u, const uint8_t* __restrict v, int width,
                const Coefficients& k, uint32_t* __restrict out) {
  const int pairs = width / 2;
  for (int i = 0; i < pairs; ++i) {
    const int cu = u[i * Step] - 128;
    const int cv = v[i * Step] - 128;
    const int r = k.rv * cv;
    const int g = k.gu * cu + k.gv * cv;
    const int b = k.bu * cu;
    out[2 * i] = Pixel((y[2 * i] - k.yOffset) * k.y, r, g, b);
    out[2 * i + 1] = Pixel((y[2 * i + 1] - k.yOffset) * k.y, r, g, b);
  }
  if (width % 2) {
    const int cu = u[pairs * Step] - 128;
    const int cv = v[pairs * Step] - 128;
    out[width - 1] = Pixel((y[width - 1] - k.yOffset) * k.y, k.rv * cv, k.gu * cu + k.gv * cv, k.bu * cu);
  }
}

template <int Step>
inline void Picture(const Yuv420Picture& in, const Coefficients& k, uint32_t* out, int outStride) {
  for (int row = 0; row < in.height; ++row) {
    const int chroma = (row / 2) * in.chromaStride;
    Row<Step>(in.y + row * in.yStride, in.u + chroma, in.v + chroma, in.width, k,
              reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + row * outStride));
  }
}

}  // namespace

// Built for AVX2 as well where the processor has it: eight pixels at a time instead of four.
__attribute__((target_clones("avx2", "default"))) void YuvToRgb32(const Yuv420Picture& in, YuvMatrix matrix,
                                                                  YuvRange range, uint32_t* out, int outStride) {
  const bool full = range == YuvRange::Full;
  const Coefficients& k =
      matrix == YuvMatrix::Bt709 ? (full ? kBt709Full : kBt709Limited) : (full ? kBt601Full : kBt601Limited);
  if (in.chromaStep == 2) {
    Picture<2>(in, k, out, outStride);
  } else {
    Picture<1>(in, k, out, outStride);
  }
}

}  // namespace lf::media
