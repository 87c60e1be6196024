// Random cases for the page's differential run, with the texts the three results must show, worked
// out with the test-side exact reference only (tests/core/exact_reference.h), not with core/:
// reading by the exact grammar, the nearest double found by glibc's strtod and confirmed (ties to
// the smaller magnitude) by the reference, the formulas step by step, and the six-digit text from
// the exact decimal expansion.
//
//   web_cases <count> [seed]   ->  JSON on stdout: [[U, C, f, a, b, d, eps, energy, reactance, plate], ...]
//
// Input texts are UTF-8 as a user types them; the page converts them to Windows-1251, which for
// these texts (ASCII, Cyrillic, characters Windows-1251 lacks) the reference is given directly.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "exact_reference.h"

namespace {

using varnitz::testref::Bits;

// ---- Reading ----------------------------------------------------------------------------------

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "web_cases: %s\n", message.c_str());
    std::exit(1);
}

double Read(const std::string& cp1251) {
    const varnitz::testref::Reading reading = varnitz::testref::ReadNumber(cp1251.data(), cp1251.size());
    const varnitz::testref::Decimal& value = reading.value;
    if (value.digits.empty()) return value.negative ? -0.0 : 0.0;
    const double glibc = std::strtod(varnitz::testref::ToScientific(value).c_str(), nullptr);  // ties to even
    if (varnitz::testref::CheckNearest(value, glibc).empty()) return glibc;
    const double smaller = std::nextafter(glibc, 0.0);
    const std::string why = varnitz::testref::CheckNearest(value, smaller);
    if (!why.empty()) Fail("no nearest double for \"" + cp1251 + "\": " + why);
    return smaller;
}

// ---- Formulas, in their order of steps --------------------------------------------------------

double Plate(double a, double b, double d, double eps) {
    const double t1 = b * a;
    const double t2 = t1 / 1000000.0;
    const double t3 = eps * 8.854e-12;
    const double t4 = t2 * t3;
    const double t5 = d / 1000.0;
    const double t6 = t4 / t5;
    return t6 * 1e12;
}

double Energy(double u, double c) {
    const double t1 = c * 1e-6;
    const double t2 = t1 * u;
    const double t3 = t2 * u;
    return t3 * 0.5;
}

double Reactance(double f, double c) {
    const double t1 = f * 6.28;
    const double t2 = c * t1;
    const double t3 = t2 * 1e-6;
    return 1.0 / t3;
}

// ---- Six-digit text ---------------------------------------------------------------------------

// "" + carry: the decimal string plus one in its last place.
std::string Increment(std::string digits) {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0) return "1" + digits;
    ++digits[i];
    return digits;
}

std::string SixDigits(double x) {
    const std::uint64_t bits = Bits(x);
    const bool negative = (bits >> 63) != 0;
    const std::uint64_t fraction = bits & 0x000FFFFFFFFFFFFFu;
    const int exponentField = static_cast<int>((bits >> 52) & 0x7FF);
    const std::string sign = negative ? "-" : "";
    if (exponentField == 0x7FF) {
        if (fraction == 0) return sign + "1.#INF";
        if (negative && fraction == 0x0008000000000000u) return "-1.#IND";
        return sign + ((fraction & 0x0008000000000000u) ? "1.#QNAN" : "1.#SNAN");
    }
    // The 17-digit form from the exact expansion; exactly halfway it keeps the smaller one.
    std::string digits = "0";
    long long point = 0;
    if (exponentField != 0 || fraction != 0) {
        const std::uint64_t m = exponentField == 0 ? fraction : (fraction | 0x0010000000000000u);
        const long long e = exponentField == 0 ? -1074 : exponentField - 1075;
        const varnitz::testref::Decimal exact = varnitz::testref::DyadicToDecimal(m, e);
        digits = exact.digits;
        point = exact.exponent + static_cast<long long>(digits.size());
        if (digits.size() > 17) {
            const std::string rest = digits.substr(17);
            digits.resize(17);
            if (rest[0] > '5' || (rest[0] == '5' && rest.size() > 1)) {
                digits = Increment(digits);
                if (digits.size() > 17) {
                    digits.resize(17);
                    ++point;
                }
            }
        }
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    }
    // Six digits, the form chosen before rounding, rounding on the seventh digit alone.
    const bool fixed = point >= 0 && point <= 6;
    const long long decimals = 6 - point;
    std::string s = (digits + "000000").substr(0, 6);
    if (digits.size() >= 7 && digits[6] >= '5') {
        s = Increment(s);
        if (s.size() > 6) ++point;
    }
    std::string text;
    if (fixed) {
        text = point == 0 ? "0" : s.substr(0, static_cast<std::size_t>(point));
        if (decimals > 0) text += "." + s.substr(point == 0 ? 0 : static_cast<std::size_t>(point), static_cast<std::size_t>(decimals));
        if (text.find('.') != std::string::npos) {
            while (text.back() == '0') text.pop_back();
        }
    } else {
        std::string mantissa = s.substr(0, 1) + "." + s.substr(1, 5);
        while (mantissa.back() == '0') mantissa.pop_back();
        char exponent[32];
        std::snprintf(exponent, sizeof exponent, "e%c%03lld", point - 1 < 0 ? '-' : '+', std::llabs(point - 1));
        text = mantissa + exponent;
    }
    if (text.back() == '.') text.pop_back();
    return sign + text;
}

// ---- Random texts -----------------------------------------------------------------------------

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
            case 0: t.utf8 += "\xD0\xBC\xD0\xBA\xD0\xA4"; t.cp1251 += "\xEC\xEA\xD4"; break;  // "мкФ"
            case 1: t.utf8 += "\xE2\x9C\x93"; t.cp1251 += "?"; break;  // a check mark: not in Windows-1251
            case 2: t.Add(Below(2) ? "x" : ",5"); break;
            case 3: t.utf8 += "\xF0\x9F\x98\x80"; t.cp1251 += "?"; break;  // outside 16 bits: one character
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
        const double cv = Read(c.cp1251);
        const std::string energy = SixDigits(Energy(Read(u.cp1251), cv));
        const std::string reactance = SixDigits(Reactance(Read(f.cp1251), cv));
        const std::string plate = SixDigits(Plate(Read(a.cp1251), Read(b.cp1251), Read(d.cp1251), Read(eps.cp1251)));
        std::printf("[%s,%s,%s,%s,%s,%s,%s,%s,%s,%s]%s\n", Json(u.utf8).c_str(), Json(c.utf8).c_str(),
                    Json(f.utf8).c_str(), Json(a.utf8).c_str(), Json(b.utf8).c_str(), Json(d.utf8).c_str(),
                    Json(eps.utf8).c_str(), Json(energy).c_str(), Json(reactance).c_str(), Json(plate).c_str(),
                    i + 1 < count ? "," : "");
    }
    std::printf("]\n");
    return 0;
}
