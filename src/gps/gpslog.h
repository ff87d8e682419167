// SPDX-License-Identifier: GPL-3.0-or-later
// Position and marker logging: the receiver's fixes to "gps.dbf" and its markers to "marker.dbf",
// dBase III tables in the program folder (or a folder of the caller's), found whatever the case of
// their names, created when missing (never re-created) and opened under the aliases "GPS" and
// "MARKER" while they are in use. Each record goes to the file whole and is counted once it is on
// the device.
//
// A log that cannot be written (a folder without write permission, a file that another program
// holds or that is no log, a full disk, any other error of the device) never ends the program:
// the logger closes the table again, appends nothing and says why; what the table held before is
// left as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gps/fix.h"
#include "table/dbf.h"

namespace zentrav {

// The two tables' structures, in field order, as the program creates them (a "gps.dbf" whose SAT
// is one digit wide, made before SAT had two, is extended as it is).
const std::vector<FieldSpec>& gpsLogFields();
const std::vector<FieldSpec>& markerLogFields();

// Appends a position record to "gps.dbf" in `folder` (empty: the program folder) when the fix has
// a date (an RMC sentence was decoded); creates and opens the table in any case. RuntimeError
// when the file cannot be created, opened or written, or exists with another structure (it is
// then left untouched and closed again).
void LOGDBF(const GpsFix& fix, const std::string& folder);

// The same for a marker in "marker.dbf", with three texts of the caller's.
void logMarker(const GpsFix& fix, const std::string& folder, std::string_view text1, std::string_view text2,
               std::string_view text3);

// Why a log could not be written, in the program's words (single-byte text).
struct LogFailure {
    bool marker = false;   // the marker log ("marker.dbf"); else the position log
    std::string path;      // the file
    std::string reason;    // "El fichero está en uso por otro programa", "Disco lleno"...
};

// The text of the box that tells a user a log stopped: what, why, and the file.
std::string logFailureText(const LogFailure& failure);

// The logs of one receiver: each call opens what it needs, and a failure closes the table again
// instead of ending the program.
class GpsLogger {
public:
    explicit GpsLogger(std::string folder) : folder_(std::move(folder)) {}
    // True when the record was appended, or when there was nothing to append (no date yet).
    bool logPosition(const GpsFix& fix, LogFailure& failure);
    bool logMarker(const GpsFix& fix, std::string_view text1, std::string_view text2, std::string_view text3,
                   LogFailure& failure);
    // Closes the position log or the marker log when it is open: another program (an export, a
    // reader) may open it again.
    void closePositions();
    void closeMarkers();
    // The folder as given (empty: the program folder).
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};

}  // namespace zentrav
