// SPDX-License-Identifier: GPL-3.0-or-later
// Key and FOR expressions of index tags, evaluated for a record of a table. The language is the
// part of the xBase expressions that index tags use:
//
//   field names (case not significant; a name longer than the 10 stored characters matches by
//   its first 10; an alias prefix "Table1.name" or "Table1->name" is accepted and ignored),
//   "text" and 'text' literals, numbers, .T. and .F., parentheses,
//   a + b (texts joined, numbers added), a - b (numbers),
//   UPPER(c) with the case rules of the table's code page (a table of a code page the program does
//   not know refuses it), DTOS(d), STR(n [, width [, decimals]]) (one argument: width 10, no
//   decimals),
//   LEFT(c, n), SUBSTR(c, start [, count]), DELETED(), .NOT. x (also !x), x .AND. y, x .OR. y.
//
// Fields give their bytes as the table stores them (its code page), so keys are the table's bytes.
// Anything else is a RuntimeError when the expression is parsed, never a wrong answer.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/value.h"

namespace zentrav {

class DbfFile;

// A result of an expression: a value, or NULL (a NULL field, or an expression of one).
struct ExprResult {
    Value value;
    bool null = false;
};

class Expression {
public:
    // Parses the text against the table's fields. Throws RuntimeError (operation: the text) for
    // an unknown field, function or construct.
    static std::unique_ptr<Expression> parse(std::string_view text, const DbfFile& table);
    virtual ~Expression() = default;

    // Evaluated for a record held in memory (deletion byte first).
    virtual ExprResult eval(const DbfFile& table, const std::string& record) const = 0;
    // The field when the whole expression is one field, else -1.
    virtual int soleField() const { return -1; }
};

}  // namespace zentrav
