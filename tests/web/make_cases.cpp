// Random cases for the page's differential run, with the texts the three results must show, worked
// out by the independent reference (testing/), not by core/: the exact reading, the formulas in
// their order of steps and the six-digit text from the exact decimal expansion.
//
//   web_cases <count> [seed]   ->  JSON on stdout: [[U, C, f, a, b, d, eps, energy, reactance, plate], ...]
//
// Input texts are UTF-8 as a user types them; the page converts them to Windows-1251, which for
// these texts (ASCII, Cyrillic, characters Windows-1251 lacks) the reference is given directly.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "reference/exact_number_text.h"
#include "reference/form_model.h"

namespace {

namespace reference = varnitz::reference;

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "web_cases: %s\n", message.c_str());
    std::exit(1);
}

// Each text in both encodings: UTF-8 for the page, Windows-1251 for the reference.
struct Text {
    std::string utf8;
    std::string cp1251;
    void Add(const std::string& ascii) {
        utf8 += ascii;
        cp1251 += ascii;
    }
};

class Texts {
public:
    explicit Texts(std::uint64_t seed) : random_(seed) {}

    // What can be typed into a digits-only field, and now and then something pasted.
    Text Digits() {
        if (Below(10) == 0) return Any();
        Text t;
        const int length = Below(8) == 0 ? 1 + Below(40) : 1 + Below(7);
        for (int i = 0; i < length; ++i) t.Add(std::string(1, static_cast<char>('0' + Below(10))));
        return t;
    }

    // The number grammar with its blanks, signs and exponent letters, and what may follow it.
    Text Any() {
        Text t;
        if (Below(8) == 0) t.Add(Below(2) ? " " : "\t");
        if (Below(4) == 0) t.Add(Below(3) ? "-" : "+");
        const int before = Below(6) == 0 ? 0 : 1 + Below(Below(6) == 0 ? 25 : 5);
        for (int i = 0; i < before; ++i) t.Add(std::string(1, static_cast<char>('0' + Below(10))));
        if (before == 0 || Below(2) == 0) {
            t.Add(".");
            const int after = Below(8);
            for (int i = 0; i < after; ++i) t.Add(std::string(1, static_cast<char>('0' + Below(10))));
        }
        if (Below(3) == 0) {
            t.Add(std::string(1, "eEdD"[Below(4)]));
            if (Below(2) == 0) t.Add(Below(2) ? "-" : "+");
            const int range = Below(4) == 0 ? 340 : 30;
            if (Below(20) != 0) t.Add(std::to_string(Below(range)));
        }
        switch (Below(12)) {
            case 0:
                t.utf8 += "\xD0\xBC\xD0\xBA\xD0\xA4";
                t.cp1251 += "\xEC\xEA\xD4";
                break;  // "мкФ"
            case 1:
                t.utf8 += "\xE2\x9C\x93";
                t.cp1251 += "?";
                break;  // a check mark: not in Windows-1251
            case 2: t.Add(Below(2) ? "x" : ",5"); break;
            case 3:
                t.utf8 += "\xF0\x9F\x98\x80";
                t.cp1251 += "?";
                break;  // outside 16 bits: one character
            default: break;
        }
        if (t.utf8.empty()) t.Add("0");  // the guards are another test's business: never empty here
        return t;
    }

private:
    int Below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
    std::mt19937_64 random_;
};

std::string Json(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) Fail("usage: web_cases <count> [seed]");
    const long count = std::strtol(argv[1], nullptr, 10);
    Texts texts(argc > 2 ? std::strtoull(argv[2], nullptr, 0) : 0x5EEDC0DE2024ull);
    std::printf("[\n");
    for (long i = 0; i < count; ++i) {
        const Text u = texts.Digits(), c = texts.Any(), f = texts.Digits();
        const Text a = texts.Digits(), b = texts.Digits(), d = texts.Any(), eps = texts.Any();
        const double cv = reference::ParseText(c.cp1251);
        const std::string energy = reference::FormatText(reference::StoredEnergyJ(reference::ParseText(u.cp1251), cv));
        const std::string reactance =
            reference::FormatText(reference::CapacitiveReactanceOhm(reference::ParseText(f.cp1251), cv));
        const std::string plate = reference::FormatText(
            reference::PlateCapacitancePf(reference::ParseText(a.cp1251), reference::ParseText(b.cp1251),
                                          reference::ParseText(d.cp1251), reference::ParseText(eps.cp1251)));
        std::printf("[%s,%s,%s,%s,%s,%s,%s,%s,%s,%s]%s\n", Json(u.utf8).c_str(), Json(c.utf8).c_str(),
                    Json(f.utf8).c_str(), Json(a.utf8).c_str(), Json(b.utf8).c_str(), Json(d.utf8).c_str(),
                    Json(eps.utf8).c_str(), Json(energy).c_str(), Json(reactance).c_str(), Json(plate).c_str(),
                    i + 1 < count ? "," : "");
    }
    std::printf("]\n");
    return 0;
}
