// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/value.h"

namespace zentrav {

// The switch maps the variant's index to the code, so it follows the order of the alternatives in
// v_: index 0 is monostate ('U'), 1 string, 2 Number, 3 Date, 4 bool. Reordering v_ means changing
// these cases too.
char Value::type() const {
    switch (v_.index()) {
    case 1: return 'C';
    case 2: return 'N';
    case 3: return 'D';
    case 4: return 'L';
    default: return 'U';
    }
}

const std::string& Value::text() const {
    // A reference is returned, so values that are not text need a static empty string that
    // outlives the call.
    static const std::string kEmpty;
    const auto* s = std::get_if<std::string>(&v_);
    return s ? *s : kEmpty;
}

Number Value::number() const {
    const auto* n = std::get_if<Number>(&v_);
    return n ? *n : Number::whole(0);
}

Date Value::date() const {
    const auto* d = std::get_if<Date>(&v_);
    return d ? *d : Date();
}

bool Value::logical() const {
    const auto* b = std::get_if<bool>(&v_);
    return b && *b;
}

// Values of different type codes are never equal, two no-values always are, and numbers compare
// only by value().
bool operator==(const Value& a, const Value& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case 'C': return a.text() == b.text();
    case 'N': return a.number().value() == b.number().value();
    case 'D': return a.date() == b.date();
    case 'L': return a.logical() == b.logical();
    default: return true;
    }
}

std::string valueText(const Value& v) {
    switch (v.type()) {
    case 'C': return v.text();
    case 'N': return STR(v.number());
    case 'D': return DTOC(v.date());
    case 'L': return v.logical() ? ".T." : ".F.";
    default: return "NIL";
    }
}

}  // namespace zentrav
