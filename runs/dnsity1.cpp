// Student t density with 4 degrees of freedom, scaled to unit variance:
// f(x) = 3 * (x*x + 2)^(-2.5).
#include <cmath>

#include "ngmle.h"

float dnsity(float x) {
  float t = x * x;
  t = t + 2.0f;
  float p = ::powf(t, -2.5f);
  return p * 3.0f;
}
