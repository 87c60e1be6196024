// The exhaustive run of short texts (tests/core/exhaustive/short_texts.h) in the page's WebAssembly
// build: core/ compiled as for the page, walked in the same order with the same digests, so that
// the native run's digest vouches for this build text by text. Driven from Node by
// tests/web/short_texts_run.mjs; not part of the page.
#include <cstdint>

#include "short_texts.h"

#define VARNITZ_EXPORT(name) __attribute__((export_name(name)))

namespace st = varnitz::short_texts;

extern "C" {

VARNITZ_EXPORT("max_length") int MaxLength() { return st::kMaxLength; }
VARNITZ_EXPORT("chunk_count") int ChunkCount(int length) { return st::ChunkCount(length); }
VARNITZ_EXPORT("text_count") std::uint64_t TextCount(int length) { return st::TextCount(length); }
VARNITZ_EXPORT("fnv_offset") std::uint64_t FnvOffset() { return st::kFnvOffset; }
VARNITZ_EXPORT("fold") std::uint64_t Fold(std::uint64_t folded, std::uint64_t next) { return st::Fold(folded, next); }

// The digest of one chunk of the texts of `length`.
VARNITZ_EXPORT("walk_chunk") std::uint64_t WalkChunk(int length, int chunk) {
    return st::WalkChunk(length, chunk, [](const char*, int, const st::Result&, std::uint64_t) {});
}

}  // extern "C"
