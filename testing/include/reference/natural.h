// A big natural number in base 10^9 for the exact references: it only multiplies, adds small
// numbers and compares (core/ works in base 2^32 and divides), so that it shares no method with the
// code it judges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varnitz {
namespace reference {

// Little-endian limbs below 10^9, no leading zero limb; zero has none.
class Natural {
public:
    Natural() = default;
    explicit Natural(std::uint64_t value);
    static Natural FromDigits(const std::string& digits);  // decimal digits, leading zeros allowed

    void MultiplySmall(std::uint32_t factor);  // factor <= 2^31
    void MultiplyPowerOfTen(long long k);
    void MultiplyPowerOfTwo(long long k);
    void MultiplyPowerOfFive(long long k);
    void AddSmall(std::uint32_t addend);

    bool IsZero() const { return limbs_.empty(); }
    std::string ToDecimal() const;  // "0" for zero

    static int Compare(const Natural& a, const Natural& b);       // -1, 0 or 1
    static Natural Multiply(const Natural& a, const Natural& b);  // schoolbook

    // 2^k and 5^k, kept once computed (0 <= k <= 4000); any thread may ask.
    static const Natural& PowerOfTwo(long long k);
    static const Natural& PowerOfFive(long long k);

private:
    void Trim();
    std::vector<std::uint32_t> limbs_;
};

}  // namespace reference
}  // namespace varnitz
