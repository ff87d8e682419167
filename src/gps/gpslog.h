// Position and marker logging: the receiver's fixes to "gps.dbf" and its markers to "marker.dbf",
// dBase III tables in the program folder, found whatever the case of their names, created when
// missing (never re-created) and kept open under the aliases "GPS" and "MARKER" for the rest of
// the run. Each record goes to the file whole and is counted once it is on the device.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "table/dbf.h"

namespace zentrav {

class TGps;

// The two tables' structures, in field order, as the program creates them (a "gps.dbf" whose SAT
// is one digit wide, made before SAT had two, is extended as it is).
const std::vector<FieldSpec>& gpsLogFields();
const std::vector<FieldSpec>& markerLogFields();

// Appends a position record to "gps.dbf" when the receiver has a date (an RMC sentence was
// decoded); creates and opens the table in any case. RuntimeError when the file cannot be
// created or opened, or exists with another structure (it is then left untouched).
void LOGDBF(TGps& gps);

// The same for a marker in "marker.dbf", with three texts of the caller's.
void logMarker(TGps& gps, std::string_view text1, std::string_view text2, std::string_view text3);

}  // namespace zentrav
