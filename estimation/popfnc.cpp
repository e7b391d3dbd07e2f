// Library entry, objective, factor polynomials, series inverse and residual
// filter.
#include <cmath>

#include "internal.h"

namespace est {

// ---------------------------------------------------- factor polynomials ----

// -------------------------------------------------------- series inverse ----

// ------------------------------------------------------- residual filter ----

// ------------------------------------------------------------- objective ----

}  // namespace est

// ---------------------------------------------------------- library entry ----
