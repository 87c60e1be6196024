// The fields of an IEEE double, read and written through its 64 bits. Internal to core/.
#pragma once

#include <cstdint>
#include <cstring>

namespace varnitz {
namespace detail {

constexpr std::uint64_t kSignBit = 0x8000000000000000u;
constexpr std::uint64_t kInfinityBits = 0x7FF0000000000000u;  // also the exponent mask
constexpr std::uint64_t kFractionMask = 0x000FFFFFFFFFFFFFu;
constexpr std::uint64_t kQuietBit = 0x0008000000000000u;
constexpr std::uint64_t kHiddenBit = 0x0010000000000000u;
constexpr std::uint64_t kTwoTo53 = 0x0020000000000000u;

inline double FromBits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline std::uint64_t ToBits(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace detail
}  // namespace varnitz
