/*
 * Predicts from a table of rules which texts the form shows after an action and which host calls
 * it makes. Each action ends in Update, which runs the matching rules in table order, reading
 * inputs through Read and storing results through Write. These helpers add to expected_ as they
 * run, so moving a call changes the prediction. Numbers pass between actions only as texts_,
 * rounded as they were written.
 */
#include "reference/form_model.h"

#include "reference/exact_number_text.h"
#include "varnitz/materials.h"

namespace varnitz {
namespace reference {

// Written as one expression each: C++ evaluates left to right, parentheses as placed.
double PlateCapacitancePf(double a, double b, double d, double permittivity) {
    // Sides and thickness are scaled to metres, the result to picofarads: 100, 100, 1 and
    // permittivity 1 give about 88.54.
    return ((b * a / 1000000.0) * (permittivity * 8.854e-12)) / (d / 1000.0) * 1e12;
}

double StoredEnergyJ(double voltage, double capacitance) { return capacitance * 1e-6 * voltage * voltage * 0.5; }

double CapacitiveReactanceOhm(double frequency, double capacitance) {
    // 50 and 1 give about 3184.71; a zero in either divides by zero and gives an infinity.
    return 1.0 / (capacitance * (frequency * 6.28) * 1e-6);
}

namespace {

constexpr int kMaterialNameCapacity = 260;

enum class Quantity { Plate, Energy, Reactance };

// inputs must follow the argument order that Update's switch passes to the formula.
struct ModelRule {
    Quantity quantity;
    std::vector<FieldId> triggers;
    std::vector<FieldId> guards;  // asked in order, up to the first empty one
    std::vector<FieldId> inputs;  // read in order
    FieldId result;
};

const std::vector<ModelRule>& Rules() {
    // Plate is guarded by the material but reads the permittivity, so an empty permittivity reads
    // as 0 and does not stop the rule.
    static const std::vector<ModelRule> rules = {
        {Quantity::Plate,
         {SideAField, SideBField, ThicknessField, MaterialList},
         {SideAField, SideBField, ThicknessField, MaterialList},
         {SideAField, SideBField, ThicknessField, PermittivityField},
         PlateCapacitanceField},
        {Quantity::Energy,
         {VoltageField, CapacitanceField},
         {VoltageField, CapacitanceField},
         {VoltageField, CapacitanceField},
         EnergyField},
        {Quantity::Reactance,
         {FrequencyField, CapacitanceField},
         {FrequencyField, CapacitanceField},
         {FrequencyField, CapacitanceField},
         ReactanceField},
    };
    return rules;
}

}  // namespace

FormModel::FormModel(bool reportsWrites) : reportsWrites_(reportsWrites) {
    for (int i = 0; i < kFieldCount; ++i) {
        const char* start = kFieldTable[i].startText;
        texts_[i] = start ? start : "";
    }
    texts_[MaterialList] = DielectricTable[kDefaultMaterialIndex].name;
}

void FormModel::Expect(HostEvent::Kind kind, FieldId field, const std::string& text, int depth, int capacity) {
    expected_.push_back({kind, field, text, depth, capacity});
}

int FormModel::Length(FieldId field) {
    Expect(HostEvent::Length, field, "", 0, 0);
    return static_cast<int>(texts_[field].size());
}

// The whole text is asked for; a NUL in it ends the number as any other stray character does.
double FormModel::Read(FieldId field) {
    const int length = Length(field);
    Expect(HostEvent::Text, field, "", 0, length + 1);
    return ParseText(texts_[field]);
}

// A host over real controls reports the write as one update of that field, which runs nothing.
void FormModel::Write(FieldId field, double value) {
    const std::string text = FormatText(value);
    Expect(HostEvent::Set, field, text, 0, 0);
    texts_[field] = text;
    // No rule is triggered by a field written here, so no nested Update has to be modelled.
    if (reportsWrites_) Expect(HostEvent::Update, field, "", 1, 0);
}

void FormModel::Update(FieldId field) {
    for (const ModelRule& rule : Rules()) {
        bool triggered = false;
        for (FieldId trigger : rule.triggers) triggered = triggered || trigger == field;
        if (!triggered) continue;
        bool guarded = true;
        for (FieldId guard : rule.guards) {
            // Asking stops at the first empty guard, so later guards leave no Length event; the
            // next rule is still tried.
            if (Length(guard) == 0) {
                guarded = false;
                break;
            }
        }
        if (!guarded) continue;
        std::vector<double> in;
        // Each input adds a Length and a Text event, on top of the guards' Length events.
        for (FieldId input : rule.inputs) in.push_back(Read(input));
        double result = 0.0;
        switch (rule.quantity) {
            case Quantity::Plate: result = PlateCapacitancePf(in[0], in[1], in[2], in[3]); break;
            case Quantity::Energy: result = StoredEnergyJ(in[0], in[1]); break;
            case Quantity::Reactance: result = CapacitiveReactanceOhm(in[0], in[1]); break;
        }
        Write(rule.result, result);
    }
}

void FormModel::RecalculateAll() {
    // One trigger per rule is enough: side A runs Plate, capacitance runs Energy and then
    // Reactance.
    Update(SideAField);
    Update(CapacitanceField);
}

void FormModel::Type(FieldId field, const std::string& text) {
    texts_[field] = text;
    Update(field);
}

void FormModel::Select(const std::string& name) {
    texts_[MaterialList] = name;
    // The name as the 260-byte buffer holds it, compared with every row: at most one matches.
    Expect(HostEvent::Text, MaterialList, "", 0, kMaterialNameCapacity);
    std::string shown = name.substr(0, kMaterialNameCapacity - 1);
    shown = shown.substr(0, shown.find('\0'));
    for (const DielectricMaterial& material : DielectricTable) {
        // Written before Update, so that Plate reads the new permittivity; an unknown name keeps
        // the old one.
        if (shown == material.name) Write(PermittivityField, material.permittivity);
    }
    Update(MaterialList);
}

}  // namespace reference
}  // namespace varnitz
