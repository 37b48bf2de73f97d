#pragma once
// Arithmetic on numbers that came from disk: every sum, product and shift of them either
// gives the exact result or says it cannot, so a hostile field never wraps or traps.

#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

namespace dorvane {

// a + b, or none when it does not fit T.
template <typename T>
[[nodiscard]] std::optional<T> CheckedAdd(T a, T b) {
    T r{};
    if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
    return r;
}

template <typename T>
[[nodiscard]] std::optional<T> CheckedMul(T a, T b) {
    T r{};
    if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
    return r;
}

template <typename T>
[[nodiscard]] std::optional<T> CheckedSub(T a, T b) {
    T r{};
    if (__builtin_sub_overflow(a, b, &r)) return std::nullopt;
    return r;
}

// value << bits, or none when bits is out of range or the result loses bits or the sign.
template <typename T>
[[nodiscard]] std::optional<T> CheckedShiftLeft(T value, unsigned bits) {
    static_assert(std::is_integral_v<T>);
    if (bits >= std::numeric_limits<T>::digits) return value == 0 ? std::optional<T>(0) : std::nullopt;
    if (value < 0) return std::nullopt;
    using U = std::make_unsigned_t<T>;
    const U u = static_cast<U>(value);
    if (u > (static_cast<U>(std::numeric_limits<T>::max()) >> bits)) return std::nullopt;
    return static_cast<T>(u << bits);
}

// Products of fields callers may have set to anything: the nearest representable value.
[[nodiscard]] inline std::int64_t SaturatingMul(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (!__builtin_mul_overflow(a, b, &r)) return r;
    return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min()
                              : std::numeric_limits<std::int64_t>::max();
}

[[nodiscard]] inline std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return b < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

// An unsigned disk value as a non-negative int64, or none when it does not fit.
[[nodiscard]] inline std::optional<std::int64_t> ToInt64(std::uint64_t v) {
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(v);
}

} // namespace dorvane
