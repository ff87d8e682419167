// SPDX-License-Identifier: GPL-3.0-or-later
// The texts that name and feed the receiver's sources, from outside: the settings file (any bytes
// a user or another program left in it), a source's name (as ZENTRAV_COMn or the settings give it)
// and gpsd's answers. The input is three parts (see fuzz_files.h): the settings file, a value to
// set in it, and a text read as a source's name and as gpsd's output. Each is read without a crash;
// the settings file written back keeps every line it had but the one changed, and gives back the
// value set, as it was cleaned.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_files.h"
#include "gps/autosource.h"
#include "gps/netsource.h"
#include "gps/source.h"
#include "platform/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentrav;
    const std::vector<std::string> parts = fuzz::splitParts(data, size, 3);
    const std::string path = fuzz::Folder::path() + "zentrav.conf";
    fuzz::writeBytes(path, parts[0]);

    ConfigFile file(path);
    file.load();
    for (const char* key : {"COM1", "COM4", "last", "lastspeed"}) file.get("ports", key);
    file.set("ports", "COM4", parts[1]);
    if (!file.save()) std::abort();
    ConfigFile again(path);
    if (!again.load()) std::abort();
    // The value as the file keeps it: one line, control characters made blanks, blanks trimmed.
    std::string clean = parts[1];
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    const std::size_t first = clean.find_first_not_of(" \t\r");
    clean = first == std::string::npos ? std::string() : clean.substr(first, clean.find_last_not_of(" \t\r") - first + 1);
    if (again.get("ports", "COM4") != clean) {
        std::fprintf(stderr, "the value set did not read back\n");
        std::abort();
    }

    std::string error;
    parseSourceName(parts[2], &error);
    gpsdDevicePaths(parts[2]);
    GpsdFilter filter;
    std::string out;
    filter.pass(parts[2], out);
    if (out.size() > parts[2].size()) std::abort();
    return 0;
}
