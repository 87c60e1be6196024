// The form against the reference's model of it (testing/), on seeded random actions: after each,
// every text and every host call in order. What the model says here is what the tests of the
// shipped program compare the window with.
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "reference/exact_number_text.h"
#include "reference/form_model.h"
#include "reference/string_host.h"
#include "reference/text_generator.h"
#include "varnitz/form.h"
#include "varnitz/formulas.h"
#include "varnitz/materials.h"

namespace varnitz {
namespace {

using reference::FormModel;
using reference::HostEvent;
using reference::StringHost;

const int kRuns = 1000 * reference::kCaseScale;
constexpr int kActions = 40;

void ExpectSame(StringHost& host, FormModel& model, int run, int action) {
    SCOPED_TRACE(testing::Message() << "run " << run << ", action " << action);
    const std::vector<HostEvent>& got = host.Events();
    const std::vector<HostEvent>& expected = model.Expected();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_TRUE(got[i] == expected[i]) << "host call " << i << ": kind " << got[i].kind << " field " << got[i].field
                                           << " \"" << got[i].text << "\", expected kind " << expected[i].kind
                                           << " field " << expected[i].field << " \"" << expected[i].text << "\"";
    }
    for (int f = 0; f < kFieldCount; ++f) {
        const FieldId field = static_cast<FieldId>(f);
        ASSERT_EQ(host.Text(field), model.Text(field)) << "field " << f;
    }
    host.Events().clear();
    model.ClearExpected();
}

TEST(FormModelDifferential, RandomActions) {
    std::mt19937_64 random(reference::TestSeed(0xF03Du, 1));
    reference::TextGenerator texts(reference::TestSeed(0xF03Du, 2), reference::TextGenerator::Mix::kPaths);
    for (int run = 0; run < kRuns; ++run) {
        const bool reportsWrites = run % 4 != 3;
        StringHost host(reportsWrites);
        FormController form(host);
        host.Attach(&form);
        FormModel model(reportsWrites);
        form.RecalculateAll();
        model.RecalculateAll();
        ASSERT_NO_FATAL_FAILURE(ExpectSame(host, model, run, 0));
        for (int action = 1; action <= kActions; ++action) {
            const std::uint64_t kind = random() % 10;
            if (kind < 7) {
                // Any field, results and the list included; now and then emptied.
                const FieldId field = static_cast<FieldId>(random() % kFieldCount);
                const std::string text = random() % 8 == 0 ? "" : texts.Next();
                host.Type(field, text);
                model.Type(field, text);
            } else {
                const std::string name = kind < 9 ? DielectricTable[random() % kDielectricCount].name : texts.Next();
                host.Select(name);
                model.Select(name);
            }
            ASSERT_NO_FATAL_FAILURE(ExpectSame(host, model, run, action));
        }
    }
}

// The model's formulas, each written as one expression, against the program's, bit for bit: texts
// of six digits would hide a difference in the last bits.
TEST(FormModelDifferential, FormulasBitForBit) {
    reference::TextGenerator texts(reference::TestSeed(0xF03Du, 3), reference::TextGenerator::Mix::kPaths);
    auto next = [&] { return reference::ParseText(texts.Next()); };
    for (int i = 0; i < 20000 * reference::kCaseScale; ++i) {
        const double a = next(), b = next(), d = next(), eps = next();
        ASSERT_EQ(reference::Bits(PlateCapacitancePf(a, b, d, eps)),
                  reference::Bits(reference::PlateCapacitancePf(a, b, d, eps)))
            << a << " " << b << " " << d << " " << eps;
        // clang-format off
        ASSERT_EQ(reference::Bits(StoredEnergyJ(a, b)), reference::Bits(reference::StoredEnergyJ(a, b))) << a << " " << b;
        ASSERT_EQ(reference::Bits(CapacitiveReactanceOhm(a, b)), reference::Bits(reference::CapacitiveReactanceOhm(a, b)))
            // clang-format on
            << a << " " << b;
    }
}

}  // namespace
}  // namespace varnitz
