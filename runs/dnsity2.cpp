// Laplace (double exponential) density with unit variance:
// f(x) = (1/sqrt(2)) * exp(-(sqrt(2) * |x|)).
#include <cmath>

#include "ngmle.h"

float dnsity(float x) {
  float a = 1.0f / ::sqrtf(2.0f);
  float b = ::sqrtf(2.0f);
  float t = b * ::fabsf(x);
  t = -t;
  float e = ::expf(t);
  return a * e;
}
