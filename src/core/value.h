// SPDX-License-Identifier: GPL-3.0-or-later
// A value of any of the program's types: text, number, date, logical, or no value at all. Field
// values of a table, key values of an index and the arguments of the navigation helpers are of
// this type; the one-letter type codes are those of the error report (C, N, D, L, U).
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/date.h"
#include "core/number.h"

namespace zentrav {

class Value {
public:
    Value() = default;  // no value ("U"); also a field that holds NULL
    Value(std::string text) : v_(std::move(text)) {}
    Value(std::string_view text) : v_(std::string(text)) {}
    Value(const char* text) : v_(std::string(text)) {}
    Value(const Number& n) : v_(n) {}
    Value(int n) : v_(Number::whole(n)) {}
    Value(double n) : v_(Number::computed(n)) {}
    Value(const Date& d) : v_(d) {}
    Value(bool b) : v_(b) {}

    // 'C' text, 'N' number, 'D' date, 'L' logical, 'U' no value.
    char type() const;
    bool isNil() const { return std::holds_alternative<std::monostate>(v_); }

    // The held value; a value of another type gives the empty text, 0, the empty date or false.
    const std::string& text() const;
    Number number() const;
    Date date() const;
    bool logical() const;

    friend bool operator==(const Value& a, const Value& b);

private:
    std::variant<std::monostate, std::string, Number, Date, bool> v_;
};

// The value as the error report shows it: text as is, numbers by STR, dates by DTOC, .T./.F., NIL.
std::string valueText(const Value& v);

}  // namespace zentrav
