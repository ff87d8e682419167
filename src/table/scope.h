// SPDX-License-Identifier: GPL-3.0-or-later
// Navigation within a key scope: go to the first or last record, or skip, among the records whose
// key in the table's controlling order begins with a value (texts; an empty value takes every
// key) or equals it (numbers, dates). Given to a list bound to the table they make it show the
// records of the scope only. Each acts on the named table and leaves the selected work area as
// it is; a table without a controlling order is a RuntimeError.
#pragma once

#include "core/value.h"
#include "table/workarea.h"

namespace zentrav {

// The pointer on the first record in index order whose key is not lower than the value, or at
// end-of-table when there is none (a soft seek).
void TOPFIL(const AreaRef& area, const Value& scope);

// A soft seek of ULTIMA(value), then one record back: the last record of the scope; when no key
// begins with the value, the record before the place where it would stand (begin-of-table when
// that place is the first record); after a seek that ended at end-of-table, the last record.
// In a descending order the same places in that order (Table::seekLast).
void BOTFIL(const AreaRef& area, const Value& scope);

// Moves up to `count` records within the scope and returns how many it moved, with the sign of
// the count. 0 (without moving) for a count of 0, an empty table, or a current record outside
// the scope. Forward it steps one record past the target to learn that it exists and is in the
// scope, then back; backward it stops at begin-of-table or at the scope's first record.
long SKIPFIL(const AreaRef& area, const Value& scope, long count = 1);

// The successor of a value: a text with its last character's code one higher (255 wraps to 0;
// the empty text gives the character of code 1), a number plus one, the next day (after the empty
// date, the first day of the calendar); any other value unchanged.
Value ULTIMA(const Value& value);

// Whether the current record's key (the controlling key expression evaluated) is in the scope; a
// NULL key is in none.
bool inKeyScope(const Table& table, const Value& scope);

}  // namespace zentrav
