// The exhaustive run: every text of up to seven characters (short_texts.h) through ParseDecimal and
// FormatSixDigits, each result judged by the exact reference of testing/:
//  - the characters consumed against the reference's reading of the grammar, for every text;
//  - the double against the decimal value read: nearest, bracketed by its midpoints, the smaller
//    magnitude exactly halfway (reference::CheckNearest);
//  - the text written against the reference's six-digit text of that double.
// The two value checks run once for each decimal value a thread meets (a value's results are
// remembered in a table of the thread's; a value pushed out of it is judged again); every later
// text of the same value must give the very same double and text.
//
//   short_texts_run [--max-length N] [--threads N] [--plant x87-extended]
//
// Prints progress on stderr; on stdout the counts, the first mismatches, the shortest text of each
// rule that random cases rarely reach, and the digests (short_texts.h), per length and up to each
// length. Exit status 0 when nothing mismatched. --plant x87-extended leaves the x87 at 64-bit
// precision instead of setting the program's 53 bits, to see the run catch that (x87 builds only).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "reference/exact_number_text.h"
#include "short_texts.h"
#include "varnitz/double_precision.h"

namespace {

using namespace varnitz;
namespace st = varnitz::short_texts;

constexpr std::uint64_t kSignBit = 0x8000000000000000u;
constexpr std::uint64_t kInfinityBits = 0x7FF0000000000000u;
constexpr std::uint64_t kSmallestNormalBits = 0x0010000000000000u;
constexpr int kMismatchesShown = 10;

// The rules that random cases reach rarely: the shortest text of each is reported.
enum Rule { kHalfway, kInfinity, kSubnormal, kUnderflowToZero, kNegativeZero, kFormHalfway, kRuleCount };
constexpr const char* kRuleNames[kRuleCount] = {
    "halfway between two doubles (the smaller taken)",
    "overflow to infinity",
    "subnormal result",
    "nonzero value read as zero",
    "negative zero",
    "double halfway between two 17-digit forms",
};

struct Options {
    int maxLength = st::kMaxLength;
    int threads = 2;
    bool extendedPrecision = false;
};

void SetPrecision(const Options& options) {
    if (!options.extendedPrecision) {
        UseDoublePrecision();
        return;
    }
#if defined(__i386__) || (defined(__x86_64__) && FLT_EVAL_METHOD == 2)
    const unsigned short kExtendedControlWord = 0x037F;  // 64-bit precision, every exception masked
    __asm__ volatile("fldcw %0" : : "m"(kExtendedControlWord));
#endif
}

// A text as C would write it, for messages.
std::string Quoted(const char* text, int length) {
    std::string q = "\"";
    for (int i = 0; i < length; ++i) q += text[i] == '\t' ? std::string("\\t") : std::string(1, text[i]);
    return q + "\"";
}

std::string Hex(std::uint64_t bits) {
    char s[32];
    std::snprintf(s, sizeof s, "0x%016" PRIx64, bits);
    return s;
}

// A decimal value of a few digits as one word: digits, exponent and sign. 0 when it does not fit,
// which no nonzero packing gives (the exponent's bias is never 0).
std::uint64_t PackedValue(const reference::Decimal& d) {
    constexpr long long kExponentBias = 1 << 20;
    if (d.digits.size() > 12 || d.exponent <= -kExponentBias || d.exponent >= kExponentBias) return 0;
    std::uint64_t digits = 0;
    for (char c : d.digits) digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    return (digits << 22) | (static_cast<std::uint64_t>(d.exponent + kExponentBias) << 1) | (d.negative ? 1u : 0u);
}

constexpr int kSlotBits = 22;

// A decimal value's judged results. Each thread keeps a table of them, one value a slot, a newer
// value pushing out an older one of the same slot.
struct Judged {
    std::uint64_t key;  // PackedValue; 0 for an empty slot
    std::uint64_t bits;
    char written[kSixDigitsBufferSize];
};

// Whether a finite magnitude may lie exactly halfway between two 17-digit forms, for which its
// exact expansion needs 18 significant digits ending in 5: it is m * 2^-k with m odd, whose
// expansion is the digits of m * 5^k, and with m < 2^53 those reach 18 digits only for k <= 26
// (5^27 > 10^18). Most doubles are not such and need no exact expansion to tell.
bool MayLieBetweenForms(std::uint64_t magnitude) {
    if (magnitude == 0 || magnitude >= kInfinityBits) return false;
    const int field = static_cast<int>(magnitude >> 52);
    std::uint64_t m = (magnitude & (kSmallestNormalBits - 1)) | (field != 0 ? kSmallestNormalBits : 0);
    int k = 1074 - (field != 0 ? field - 1 : 0);  // magnitude = m * 2^-k
    const int zeros = __builtin_ctzll(m);
    m >>= zeros;
    k -= zeros;
    return k >= 1 && k <= 26;
}

std::size_t Slot(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits));
}

// What one chunk gave: its digest, its first mismatches, the first text of each rule in it.
struct ChunkOutcome {
    std::uint64_t digest = 0;
    std::uint64_t mismatches = 0;
    std::vector<std::string> shown;
    bool ruleFound[kRuleCount] = {};
    std::string ruleText[kRuleCount];
};

class Judge {
public:
    Judge() : table_(std::size_t{1} << kSlotBits) {}

    void Run(int length, int chunk, ChunkOutcome* outcome) {
        outcome_ = outcome;
        outcome->digest = st::WalkChunk(
            length, chunk,
            [this](const char* text, int n, const st::Result& r, std::uint64_t bits) { Visit(text, n, r, bits); });
    }

    // The distinct doubles this thread met (once the run is over: sorted, each once).
    std::vector<std::uint64_t>& Doubles() {
        Compact();
        return doubles_;
    }

private:
    void Mismatch(const char* text, int length, const std::string& what) {
        if (outcome_->mismatches++ < kMismatchesShown) outcome_->shown.push_back(Quoted(text, length) + ": " + what);
    }

    void Found(Rule rule, const char* text, int length) {
        if (outcome_->ruleFound[rule]) return;
        outcome_->ruleFound[rule] = true;
        outcome_->ruleText[rule] = Quoted(text, length);
    }

    void Visit(const char* text, int length, const st::Result& r, std::uint64_t bits) {
        const reference::Reading want = reference::ReadNumber(text, static_cast<std::size_t>(length));
        if (want.length != r.parsed.consumed) {
            Mismatch(
                text, length,
                "consumed " + std::to_string(r.parsed.consumed) + ", the grammar reads " + std::to_string(want.length));
            return;
        }
        const std::uint64_t key = PackedValue(want.value);
        Judged* slot = key != 0 ? &table_[Slot(key)] : nullptr;
        if (slot != nullptr && slot->key == key) {
            if (slot->bits != bits || std::strcmp(slot->written, r.written) != 0) {
                Mismatch(text, length,
                         "gave " + Hex(bits) + " \"" + r.written + "\" where the same value gave " + Hex(slot->bits) +
                             " \"" + slot->written + "\"");
            }
            return;
        }
        // A value not met lately: judged by the reference.
        bool halfway = false;
        std::string problem = reference::CheckNearest(want.value, r.parsed.value, &halfway);
        if (problem.empty()) {
            const std::string expected = reference::FormatText(r.parsed.value);
            if (expected != r.written)
                problem = "wrote \"" + std::string(r.written) + "\", the reference \"" + expected + "\"";
        } else {
            problem = "read " + Hex(bits) + ", " + problem;
        }
        if (!problem.empty()) {
            Mismatch(text, length, problem);
            return;
        }
        const std::uint64_t magnitude = bits & ~kSignBit;
        if (halfway) Found(kHalfway, text, length);
        if (magnitude == kInfinityBits) Found(kInfinity, text, length);
        if (magnitude != 0 && magnitude < kSmallestNormalBits) Found(kSubnormal, text, length);
        if (magnitude == 0 && !want.value.digits.empty()) Found(kUnderflowToZero, text, length);
        if (bits == kSignBit) Found(kNegativeZero, text, length);
        if (MayLieBetweenForms(magnitude) && reference::SeventeenDigitForms(r.parsed.value).size() == 2) {
            Found(kFormHalfway, text, length);
        }
        doubles_.push_back(bits);
        if (doubles_.size() >= compactAt_) {
            Compact();
            compactAt_ = std::max(compactAt_, 2 * doubles_.size());
        }
        if (slot != nullptr) {
            slot->key = key;
            slot->bits = bits;
            std::memcpy(slot->written, r.written, sizeof slot->written);
        }
    }

    void Compact() {
        std::sort(doubles_.begin(), doubles_.end());
        doubles_.erase(std::unique(doubles_.begin(), doubles_.end()), doubles_.end());
    }

    std::vector<Judged> table_;
    std::vector<std::uint64_t> doubles_;
    std::size_t compactAt_ = std::size_t{1} << 20;
    ChunkOutcome* outcome_ = nullptr;
};

struct Job {
    int length;
    int chunk;
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The processor time of the whole process, all threads, user and system.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool ParseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--max-length" && hasValue) {
            options->maxLength = std::atoi(argv[++i]);
        } else if (arg == "--threads" && hasValue) {
            options->threads = std::atoi(argv[++i]);
        } else if (arg == "--plant" && hasValue && std::string(argv[i + 1]) == "x87-extended") {
            options->extendedPrecision = true;
            ++i;
        } else {
            return false;
        }
    }
    return options->maxLength >= 0 && options->maxLength <= st::kMaxLength && options->threads >= 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: %s [--max-length 0..%d] [--threads N] [--plant x87-extended]\n", argv[0],
                     st::kMaxLength);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<Job> jobs;
    for (int length = 0; length <= options.maxLength; ++length) {
        for (int chunk = 0; chunk < st::ChunkCount(length); ++chunk) jobs.push_back({length, chunk});
    }
    std::vector<ChunkOutcome> outcomes(jobs.size());
    const std::uint64_t total = st::TextCountUpTo(options.maxLength);
    std::atomic<std::size_t> nextJob{0};
    std::atomic<std::uint64_t> textsDone{0};
    std::atomic<int> running{options.threads};
    std::vector<Judge> judges(static_cast<std::size_t>(options.threads));
    std::vector<std::thread> threads;
    for (Judge& judge : judges) {
        threads.emplace_back([&, judgePointer = &judge] {
            SetPrecision(options);  // the x87's state is each thread's own
            for (std::size_t j; (j = nextJob++) < jobs.size();) {
                judgePointer->Run(jobs[j].length, jobs[j].chunk, &outcomes[j]);
                textsDone += st::ChunkSize(jobs[j].length);
            }
            --running;
        });
    }
    for (double lastReport = 0; running > 0;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double elapsed = Seconds(start);
        if (elapsed - lastReport < 10 || running == 0) continue;
        lastReport = elapsed;
        const double done = static_cast<double>(textsDone.load());
        const double rate = done / elapsed;
        std::fprintf(stderr, "%.0f of %" PRIu64 " texts (%.1f%%), %.0f a second, about %.0f s left\n", done, total,
                     100 * done / static_cast<double>(total), rate,
                     rate > 0 ? (static_cast<double>(total) - done) / rate : 0.0);
    }
    for (std::thread& t : threads) t.join();

    std::vector<std::uint64_t> doubles;
    for (Judge& judge : judges) {
        std::vector<std::uint64_t>& some = judge.Doubles();
        doubles.insert(doubles.end(), some.begin(), some.end());
        std::vector<std::uint64_t>().swap(some);
    }
    std::sort(doubles.begin(), doubles.end());
    const std::size_t distinct =
        static_cast<std::size_t>(std::unique(doubles.begin(), doubles.end()) - doubles.begin());

    std::uint64_t mismatches = 0;
    std::vector<std::string> shown;
    std::string ruleText[kRuleCount];
    bool ruleFound[kRuleCount] = {};
    std::vector<std::uint64_t> lengthDigest(static_cast<std::size_t>(options.maxLength + 1), st::kFnvOffset);
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        const ChunkOutcome& o = outcomes[j];
        mismatches += o.mismatches;
        for (const std::string& s : o.shown) {
            if (shown.size() < kMismatchesShown) shown.push_back(s);
        }
        for (int rule = 0; rule < kRuleCount; ++rule) {
            if (!ruleFound[rule] && o.ruleFound[rule]) {
                ruleFound[rule] = true;
                ruleText[rule] = o.ruleText[rule];
            }
        }
        std::uint64_t& d = lengthDigest[static_cast<std::size_t>(jobs[j].length)];
        d = st::Fold(d, o.digest);
    }
    const double wall = Seconds(start);

    std::printf("texts: %" PRIu64 " (lengths 0 to %d, %d symbols)\n", total, options.maxLength, st::kSymbols);
    std::printf("distinct doubles: %zu\n", distinct);
    std::printf("mismatches: %" PRIu64 "\n", mismatches);
    for (const std::string& s : shown) std::printf("  %s\n", s.c_str());
    std::printf("shortest text of each rare rule:\n");
    for (int rule = 0; rule < kRuleCount; ++rule) {
        std::printf("  %-48s %s\n", kRuleNames[rule], ruleFound[rule] ? ruleText[rule].c_str() : "none");
    }
    std::uint64_t upTo = st::kFnvOffset;
    for (int length = 0; length <= options.maxLength; ++length) {
        upTo = st::Fold(upTo, lengthDigest[static_cast<std::size_t>(length)]);
        std::printf("digest of length %d: %s\n", length, Hex(lengthDigest[static_cast<std::size_t>(length)]).c_str());
        std::printf("digest up to length %d: %s\n", length, Hex(upTo).c_str());
    }
    std::printf("time: %.1f s wall, %.1f s processor, %d threads\n", wall, CpuSeconds(), options.threads);
    return mismatches == 0 ? 0 : 1;
}
