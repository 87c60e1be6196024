/*
 * Does exact arithmetic on limbs in base 10^9, passing carries upward from the lowest limb. Powers
 * of two and five with exponents up to 4000 come from caches shared by threads and go through
 * Multiply; larger ones are applied in steps by MultiplySmall. Between calls the top limb is never
 * zero, a rule Compare and ToDecimal depend on, so operations that may leave zeros on top end in
 * Trim.
 */
#include "reference/natural.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace varnitz {
namespace reference {

namespace {
constexpr std::uint32_t kBase = 1000000000u;
}  // namespace

Natural::Natural(std::uint64_t value) {
    while (value != 0) {
        limbs_.push_back(static_cast<std::uint32_t>(value % kBase));
        value /= kBase;
    }
}

Natural Natural::FromDigits(const std::string& digits) {
    Natural n;
    // Groups of nine digits from the right are the limbs.
    long long end = static_cast<long long>(digits.size());
    while (end > 0) {
        // "1234567890123" gives the limb 567890123, then 1234; the text must hold digits only.
        const long long begin = std::max(0LL, end - 9);
        std::uint32_t limb = 0;
        for (long long i = begin; i < end; ++i) limb = limb * 10 + static_cast<std::uint32_t>(digits[i] - '0');
        n.limbs_.push_back(limb);
        end = begin;
    }
    n.Trim();
    return n;
}

void Natural::Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
}

void Natural::MultiplySmall(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
        // With factor at most 2^31 the carry never exceeds factor, so the sum fits in 64 bits.
        const std::uint64_t p = static_cast<std::uint64_t>(limb) * factor + carry;
        limb = static_cast<std::uint32_t>(p % kBase);
        carry = p / kBase;
    }
    // The carry can exceed one limb: 2147483647 adds 147483647 and then 2.
    while (carry != 0) {
        limbs_.push_back(static_cast<std::uint32_t>(carry % kBase));
        carry /= kBase;
    }
    // A factor of 0 leaves only zero limbs, which must go.
    Trim();
}

void Natural::AddSmall(std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::size_t i = 0; carry != 0; ++i) {
        // Zero has no limb to add to, and a carry may run past the top.
        if (i == limbs_.size()) limbs_.push_back(0);
        const std::uint64_t s = limbs_[i] + carry;
        limbs_[i] = static_cast<std::uint32_t>(s % kBase);
        carry = s / kBase;
    }
}

void Natural::MultiplyPowerOfTen(long long k) {
    if (IsZero()) return;
    // Nine powers of ten are one zero limb at the bottom: k = 20 inserts two and multiplies by
    // 100. k must not be negative.
    limbs_.insert(limbs_.begin(), static_cast<std::size_t>(k / 9), 0u);
    std::uint32_t rest = 1;
    for (long long i = 0; i < k % 9; ++i) rest *= 10;
    MultiplySmall(rest);
}

void Natural::MultiplyPowerOfTwo(long long k) {
    // A negative k also comes here and aborts in CachedPower.
    if (k <= 4000) {
        *this = Multiply(*this, PowerOfTwo(k));
        return;
    }
    // Steps of 31, because 2^31 is the largest factor MultiplySmall takes.
    for (; k >= 31; k -= 31) MultiplySmall(1u << 31);
    MultiplySmall(1u << k);
}

void Natural::MultiplyPowerOfFive(long long k) {
    if (k <= 4000) {
        *this = Multiply(*this, PowerOfFive(k));
        return;
    }
    // 5^13 is the largest power of five below 2^31.
    for (; k >= 13; k -= 13) MultiplySmall(1220703125u);
    std::uint32_t rest = 1;
    for (long long i = 0; i < k; ++i) rest *= 5;
    MultiplySmall(rest);
}

std::string Natural::ToDecimal() const {
    if (limbs_.empty()) return "0";
    // Only the top limb is written without padding; lower ones take nine digits each, so limbs 7
    // and 5 give "5000000007".
    std::string out = std::to_string(limbs_.back());
    std::size_t at = out.size();
    out.resize(at + 9 * (limbs_.size() - 1));
    for (std::size_t i = limbs_.size() - 1; i-- > 0; at += 9) {
        std::uint32_t limb = limbs_[i];
        for (int k = 8; k >= 0; --k) {
            out[at + static_cast<std::size_t>(k)] = static_cast<char>('0' + limb % 10);
            limb /= 10;
        }
    }
    return out;
}

Natural Natural::Multiply(const Natural& a, const Natural& b) {
    Natural product;
    if (a.IsZero() || b.IsZero()) return product;
    product.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0u);
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
            // < (10^9)^2 + 10^9 + 10^9: fits
            const std::uint64_t t =
                static_cast<std::uint64_t>(a.limbs_[i]) * b.limbs_[j] + product.limbs_[i + j] + carry;
            product.limbs_[i + j] = static_cast<std::uint32_t>(t % kBase);
            carry = t / kBase;
        }
        // No earlier row has reached this limb, so it is still zero and takes the carry in one
        // step.
        for (std::size_t k = i + b.limbs_.size(); carry != 0; ++k) {
            const std::uint64_t t = product.limbs_[k] + carry;
            product.limbs_[k] = static_cast<std::uint32_t>(t % kBase);
            carry = t / kBase;
        }
    }
    product.Trim();
    return product;
}

namespace {
// Shared by the threads of a run: grown under the lock, and a deque, so that a power handed out
// stays where it is while another thread adds more.
std::mutex gPowerCacheLock;

const Natural& CachedPower(std::deque<Natural>& cache, std::uint32_t base, long long k) {
    if (k < 0 || k > 4000) std::abort();
    const std::lock_guard<std::mutex> lock(gPowerCacheLock);
    // Entry k is base^k, so the first must be 1.
    if (cache.empty()) cache.push_back(Natural(1));
    while (static_cast<long long>(cache.size()) <= k) {
        Natural next = cache.back();
        next.MultiplySmall(base);
        cache.push_back(std::move(next));
    }
    // The reference stays usable after the lock is released, because entries are never changed
    // once added.
    return cache[static_cast<std::size_t>(k)];
}
}  // namespace

const Natural& Natural::PowerOfTwo(long long k) {
    static std::deque<Natural> cache;
    return CachedPower(cache, 2, k);
}

const Natural& Natural::PowerOfFive(long long k) {
    static std::deque<Natural> cache;
    return CachedPower(cache, 5, k);
}

int Natural::Compare(const Natural& a, const Natural& b) {
    // Without zero limbs on top, more limbs means a larger number.
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
        if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
}

}  // namespace reference
}  // namespace varnitz
