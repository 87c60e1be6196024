// A model of the form over texts, written from its rules and not from the controller: the eleven
// texts the window shows after each action and, for a string host, the host calls each action must
// cause, in order. Numbers are read and written with the exact references and the formulas are
// the reference's own; from form/ it takes only its tables (field ids, start texts, materials).
//
//   FormModel model;           // the start texts and the default material,
//   model.RecalculateAll();    // then the results, as the window starts
//   model.Type(CapacitanceField, "4.7");
//   model.Text(EnergyField);   // "11.374"
//
// A rule whose guard field is empty leaves its result's text as it was.
#pragma once

#include <string>
#include <vector>

#include "reference/string_host.h"
#include "varnitz/form.h"

namespace varnitz {
namespace reference {

// The formulas in the units the form shows, in the one order that defines them.
double PlateCapacitancePf(double a, double b, double d, double permittivity);
double StoredEnergyJ(double voltage, double capacitance);
double CapacitiveReactanceOhm(double frequency, double capacitance);

class FormModel {
public:
    // reportsWrites: the host reports its own writes as a nested update (a window's controls do).
    explicit FormModel(bool reportsWrites = true);

    void RecalculateAll();
    // The user replaces a field's text.
    void Type(FieldId field, const std::string& text);
    // The list reports `name` as the selected entry ("" for none); a name of the table selects
    // that material.
    void Select(const std::string& name);

    const std::string& Text(FieldId field) const { return texts_[field]; }
    // The host calls expected since the last Clear, for a StringHost that records them.
    const std::vector<HostEvent>& Expected() const { return expected_; }
    void ClearExpected() { expected_.clear(); }

private:
    void Expect(HostEvent::Kind kind, FieldId field, const std::string& text, int depth, int capacity);
    int Length(FieldId field);
    double Read(FieldId field);
    void Write(FieldId field, double value);
    void Update(FieldId field);

    bool reportsWrites_;
    std::string texts_[kFieldCount];
    std::vector<HostEvent> expected_;
};

}  // namespace reference
}  // namespace varnitz
