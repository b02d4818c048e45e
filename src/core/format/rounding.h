#pragma once

#include <cmath>

// Conversions of a fraction to a whole number round halves to the even neighbour (2.5 -> 2,
// 3.5 -> 4), so that halves do not all drift upwards. std::nearbyint does exactly that in the
// default floating-point environment. The result stays a double so that callers can check the
// range before they narrow it.
inline double roundHalfEven(double value)
{
    return std::nearbyint(value);
}
