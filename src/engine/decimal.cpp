/*
 * Writes a float as the shortest fixed decimal that reads back unchanged, never with an exponent.
 */
#include "engine/decimal.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sky {

std::string plainDecimalBySearch(float value) {
    // Below 1e15 a sign, 15 digits, the point and 45 decimals still fit the buffer.
    if (std::isfinite(value) && std::fabs(value) < 1e15f) {
        char buffer[64];
        for (int digits = 0; digits <= 45; ++digits) {
            std::snprintf(buffer, sizeof buffer, "%.*f", digits, static_cast<double>(value));
            // For 0.45f, "0" and "0.4" read back differently; "0.45" matches and is returned.
            if (std::strtof(buffer, nullptr) == value) return buffer;
        }
    }
    return std::to_string(value);
}

std::string plainDecimal(float value) {
#if defined(__cpp_lib_to_chars)
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec == std::errc()) return std::string(buffer, end);
    return std::to_string(value);
#else
    return plainDecimalBySearch(value);
#endif
}

}  // namespace sky
