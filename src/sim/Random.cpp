/*
 * Turns 32 random bits into a standard normal deviate through a table of the inverse normal
 * distribution. The table is built once, on first use, from InverseNormal at 4097 evenly spaced
 * probabilities. StandardNormalFromBits uses the top bits to pick a cell and the rest to
 * interpolate linearly inside it, so each call costs one lookup and one multiply-add.
 */
#include "Random.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace velmont::sim {
namespace {

// The top 12 of the 32 input bits choose one of 4096 cells; the other 20 bits place the value
// inside it, hence the 2^-20 scale below.
constexpr int TableBits = 12;
constexpr int TableSize = 1 << TableBits;

// Inverse of the standard normal distribution function: Acklam's rational approximation refined by
// one Halley step on erfc, accurate to double precision.
double InverseNormal(double p) {
  static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                                 1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
  static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                 6.680131188771972e+01, -1.328068155288572e+01};
  static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                 -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
  static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                 3.754408661907416e+00};
  double x;
  if (p < 0.02425) {
    const double q = std::sqrt(-2 * std::log(p));
    x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
        ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  } else if (p > 1 - 0.02425) {
    const double q = std::sqrt(-2 * std::log(1 - p));
    x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
        ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  } else {
    const double q = p - 0.5;
    const double r = q * q;
    x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
        (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
  }
  // One Halley step: e is the error in probability, and multiplying by sqrt(2 pi) exp(x^2/2)
  // divides it by the normal density at x, turning it into a step in x that the last line damps by
  // 1 + x u / 2.
  const double e = 0.5 * std::erfc(-x / std::sqrt(2.0)) - p;
  const double u = e * std::sqrt(2 * std::numbers::pi) * std::exp(x * x / 2);
  return x - u / (1 + x * u / 2);
}

// Point k of the table sits at probability (k + 0.5) / (TableSize + 1), so both ends stay finite.
const std::array<double, TableSize + 1>& Table() {
  // A function-local static is initialized once, even when several threads make the first call
  // together.
  static const auto table = [] {
    std::array<double, TableSize + 1> t{};
    for (std::size_t k = 0; k < t.size(); ++k)
      t[k] = InverseNormal((static_cast<double>(k) + 0.5) / (TableSize + 1));
    return t;
  }();
  return table;
}

}  // namespace

double StandardNormalFromBits(std::uint32_t bits) {
  const auto& t = Table();
  // The table holds one more point than there are cells, so k + 1 is at most 4096. Example: bits
  // 0x80000000 give k 2048 and fraction 0, so the result is t[2048], the point at 2048.5 / 4097 =
  // 0.5, which is 0.
  const std::uint32_t k = bits >> (32 - TableBits);
  const double frac = static_cast<double>(bits & ((1u << (32 - TableBits)) - 1)) * 0x1.0p-20;
  return t[k] + (t[k + 1] - t[k]) * frac;
}

}  // namespace velmont::sim
