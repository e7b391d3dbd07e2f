// Covariance of the estimates, information elements, trimmed mean and
// standard deviation.
#include <cmath>

#include "internal.h"

namespace est {

// -------------------------------------------------- information elements ----

// ------------------------------------------------------------ covariance ----

// ------------------------------------------- trimmed mean and deviation ----

}  // namespace est
