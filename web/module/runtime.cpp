// The C library functions core/ and form/ call, and the compiler's helpers, for a module with no C
// library. Memory: form/ frees every text buffer within the call that made it, so a bump
// allocator that starts over whenever nothing is held is enough, and never fragments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "wide_arithmetic.h"

extern "C" unsigned char __heap_base;  // from the linker: the first byte past the stack and data

namespace {

constexpr std::size_t kPageBytes = 65536;
constexpr std::size_t kAlignment = 16;

std::uintptr_t gHeapTop = 0;
int gLiveBlocks = 0;

bool EnsureMemory(std::uintptr_t end) {
    const std::size_t have = __builtin_wasm_memory_size(0) * kPageBytes;
    if (end <= have) return true;
    const std::size_t pages = (end - have + kPageBytes - 1) / kPageBytes;
    return __builtin_wasm_memory_grow(0, pages) != static_cast<std::size_t>(-1);
}

}  // namespace

extern "C" {

void* calloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    const std::size_t bytes = count * size;
    if (gLiveBlocks == 0) gHeapTop = reinterpret_cast<std::uintptr_t>(&__heap_base);
    const std::uintptr_t start = (gHeapTop + kAlignment - 1) & ~static_cast<std::uintptr_t>(kAlignment - 1);
    if (start + bytes < start || !EnsureMemory(start + bytes)) return nullptr;
    gHeapTop = start + bytes;
    ++gLiveBlocks;
    return memset(reinterpret_cast<void*>(start), 0, bytes);
}

void free(void* pointer) {
    if (pointer != nullptr) --gLiveBlocks;
}

void abort() { __builtin_trap(); }

// Written as plain loops: the compiler would turn a loop it recognises back into a call of itself.
// memset and memcpy are the bulk memory instructions instead.
void* memset(void* destination, int value, std::size_t count) {
    __builtin_memset(destination, value, count);
    return destination;
}

void* memcpy(void* destination, const void* source, std::size_t count) {
    __builtin_memcpy(destination, source, count);
    return destination;
}

void* memmove(void* destination, const void* source, std::size_t count) {
    __builtin_memmove(destination, source, count);
    return destination;
}

int strcmp(const char* a, const char* b) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x != 0 && *x == *y) {
        ++x;
        ++y;
    }
    return *x - *y;
}

std::size_t strlen(const char* text) {
    const char* end = text;
    while (*end != 0) ++end;
    return static_cast<std::size_t>(end - text);
}

}  // extern "C"

// The 128-bit product behind core/'s 64 x 64 multiplications (wide_arithmetic.h): wasm32 has no
// such instruction, and the compiler calls this helper of its runtime library, absent here. The
// product itself is core/'s portable one, which uses no 128-bit type and so cannot call back here.
namespace {

struct Halves {  // a 128-bit integer in memory on this little-endian target
    std::uint64_t low;
    std::uint64_t high;
};

}  // namespace

extern "C" __int128 __multi3(__int128 a, __int128 b) {
    Halves x, y;
    memcpy(&x, &a, sizeof x);
    memcpy(&y, &b, sizeof y);
    const varnitz::detail::Uint128 low = varnitz::detail::Multiply64Portable(x.low, y.low);
    Halves product{low.low, low.high};
    product.high += x.low * y.high + x.high * y.low;  // modulo 2^128, as the C type wraps
    __int128 result;
    memcpy(&result, &product, sizeof result);
    return result;
}
