// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/scope.h"

#include "core/error.h"
#include "core/text.h"

namespace zentrav {

Value ULTIMA(const Value& value) {
    switch (value.type()) {
    case 'C': {
        std::string text = value.text();
        if (text.empty()) return std::string(1, '\x01');
        text.back() = static_cast<char>((static_cast<unsigned char>(text.back()) + 1) & 0xFF);
        return text;
    }
    case 'N': return Value(value.number() + Number::whole(1));
    // The empty date comes before every day in a date key; the day after it is the first day of
    // the calendar (1 January of year 1), so that BOTFIL of the empty date ends on the last
    // record whose date is empty.
    case 'D': return value.date().empty() ? Value(Date::fromYmd(1, 1, 1)) : Value(value.date().addDays(1));
    default: return value;
    }
}

// The non-exact comparison of the key with the scope value: a text key begins with the value
// (its trailing blanks count); numbers and dates are equal. A NULL key is in no scope.
bool inKeyScope(const Table& table, const Value& scope) {
    const Value key = table.keyValue();
    if (key.isNil()) return false;  // a NULL key lies outside every scope
    if (key.type() != scope.type())
        throw RuntimeError(fromUtf8("Error de argumento: el ámbito no es del tipo de la clave"), "=",
                           {ErrorArgument{key.type(), valueText(key)}, ErrorArgument{scope.type(), valueText(scope)}});
    switch (scope.type()) {
    case 'C': return key.text().compare(0, scope.text().size(), scope.text()) == 0 && key.text().size() >= scope.text().size();
    case 'N': return key.number().value() == scope.number().value();
    case 'D': return key.date() == scope.date();
    default: return key == scope;
    }
}

void TOPFIL(const AreaRef& area, const Value& scope) { table(area).seek(scope, true); }

void BOTFIL(const AreaRef& area, const Value& scope) {
    Table& t = table(area);
    // In a descending order the successor of the value stands before the scope, not after it:
    // the scope's last record is found from the value itself.
    if (t.descending()) {
        t.seekLast(scope);
        return;
    }
    t.seek(ULTIMA(scope), true);
    t.skip(-1);
}

long SKIPFIL(const AreaRef& area, const Value& scope, long count) {
    Table& t = table(area);
    if (count == 0 || t.recordCount() == 0 || !inKeyScope(t, scope)) {
        t.skip(0);
        return 0;
    }
    long moved = 0;
    if (count > 0) {
        if (t.eof()) return 0;
        while (moved <= count && !t.eof() && inKeyScope(t, scope)) {
            t.skip(1);
            ++moved;
        }
        t.skip(-1);
        return moved - 1;
    }
    while (moved >= count && !t.bof() && inKeyScope(t, scope)) {
        t.skip(-1);
        --moved;
    }
    if (!t.bof()) t.skip(1);
    return moved + 1;
}

}  // namespace zentrav
