// core/'s 17-digit form in the reference's terms, so that the two can be compared.
#pragma once

#include <cstring>
#include <string>

#include "reference/exact_number_text.h"
#include "varnitz/number_text.h"

namespace varnitz {

// A form whose length disagrees with its NUL-terminated digits gets digits that no exact form has.
inline reference::DigitForm AsReferenceForm(const SeventeenDigitForm& form) {
    const std::size_t n = strnlen(form.digits, sizeof form.digits);
    if (n == sizeof form.digits || static_cast<int>(n) != form.length) {
        return {form.negative, "length " + std::to_string(form.length) + " of an unterminated or other string",
                form.point};
    }
    return {form.negative, std::string(form.digits, n), form.point};
}

}  // namespace varnitz
