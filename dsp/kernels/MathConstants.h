#pragma once

/** π, 2π and π/2 as constants of type T: the long double value rounded once to T, which for float
    and double is the nearest value (3.1415927f, 3.141592653589793). Doubling and halving are exact
    in binary, so twoPi<T> == 2 * pi<T> and halfPi<T> == pi<T> / 2 for every T. */
template <typename T>
inline constexpr T pi = static_cast<T> (3.141592653589793238462643383279502884L);

template <typename T>
inline constexpr T twoPi = static_cast<T> (6.283185307179586476925286766559005768L);

template <typename T>
inline constexpr T halfPi = static_cast<T> (1.570796326794896619231321691639751442L);
