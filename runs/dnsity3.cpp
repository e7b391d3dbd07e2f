// Exponential power density with exponent 8 and unit variance, floored at
// tol: f(x) = ck * sig * exp(-(|x * sig|^zexp) * 0.5).
#include <cmath>

#include "ngmle.h"

// Stored constants (their single-precision bits in the comments), with
// external names so that their stored values can be checked.
namespace dns3 {
extern const float zexp, sig, ck, tol;
const float zexp = 8.0f;               // 0x41000000
const float sig = 0.6117f;             // 0x3F1C985F
const float ck = 0.4869f;              // 0x3EF94AF5
const float tol = 1.0e-12f;            // 0x2B8CBCCC
}  // namespace dns3

using dns3::ck;
using dns3::sig;
using dns3::tol;
using dns3::zexp;

float dnsity(float x) {
  float a = ck * sig;
  float t = x * sig;
  t = ::fabsf(t);
  t = ::powf(t, zexp);
  t = t * 0.5f;
  t = -t;
  float e = ::expf(t);
  float f = a * e;
  if (f < tol) f = tol;
  return f;
}
