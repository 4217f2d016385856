#pragma once
// Float to integer conversion that never invokes undefined behaviour: values beyond the target's
// range give its minimum or maximum, NaN gives `nan_value`. The fraction is dropped (towards zero).
#include <cmath>
#include <limits>
#include <type_traits>

namespace nuvra {

template <class Int, class F>
Int saturate_cast(F value, Int nan_value = 0) {
  static_assert(std::is_integral_v<Int> && std::is_floating_point_v<F>);
  if (std::isnan(value)) return nan_value;
  // The bounds as floats: max() + 1 is a power of two and exact in every float type.
  constexpr long double lo = static_cast<long double>(std::numeric_limits<Int>::min());
  constexpr long double hi_excl = static_cast<long double>(std::numeric_limits<Int>::max()) + 1.0L;
  const long double v = static_cast<long double>(value);
  if (v <= lo) return std::numeric_limits<Int>::min();
  if (v >= hi_excl) return std::numeric_limits<Int>::max();
  return static_cast<Int>(v);
}

}  // namespace nuvra
