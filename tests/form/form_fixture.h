// A form over a string host, started as the window starts it, with the questions the form tests
// ask of the host's record.
#pragma once

#include <vector>

#include "reference/string_host.h"
#include "varnitz/form.h"

namespace varnitz {

using reference::HostEvent;
using reference::StringHost;

struct Form {
    explicit Form(bool reportsWrites = true) : host(reportsWrites), form(host) {
        host.Attach(&form);
        form.RecalculateAll();
        host.Events().clear();
    }
    std::string& operator[](FieldId field) { return host.Text(field); }

    // The fields written outside nested updates, in order.
    std::vector<FieldId> Written() {
        std::vector<FieldId> fields;
        for (const HostEvent& e : host.Events()) {
            if (e.kind == HostEvent::Set && e.depth == 0) fields.push_back(e.field);
        }
        return fields;
    }
    // Writes into one field, nested ones included.
    int Writes(FieldId field) {
        int n = 0;
        for (const HostEvent& e : host.Events()) n += e.kind == HostEvent::Set && e.field == field;
        return n;
    }
    std::vector<FieldId> Asked(HostEvent::Kind kind) {
        std::vector<FieldId> fields;
        for (const HostEvent& e : host.Events()) {
            if (e.kind == kind) fields.push_back(e.field);
        }
        return fields;
    }

    StringHost host;
    FormController form;
};

}  // namespace varnitz
