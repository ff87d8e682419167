// SPDX-License-Identifier: GPL-3.0-or-later
// The user's settings file: what the program remembers between runs (the sources of the ports,
// the receiver found last, the locators of the distance screen, the home locator...). It is
// $XDG_CONFIG_HOME/zentrav/zentrav.conf (~/.config/zentrav/zentrav.conf when XDG_CONFIG_HOME is
// unset or not an absolute path), an INI file in UTF-8:
//
//   # the sources of the ports, as ZENTRAV_COMn takes them
//   [ports]
//   COM1=/dev/ttyUSB0@9600
//   COM2=gpsd://localhost:2947
//
// Sections and keys are found whatever their case; blanks around "=" and at the ends of a line are
// dropped; lines beginning with "#" or ";" are comments. When the program changes a value it keeps
// every other line of the file as the user wrote it. A file that cannot be read is the same as no
// file: the program goes on with its defaults.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrav {

// Where the settings file is; the empty text when neither XDG_CONFIG_HOME nor HOME is usable.
std::string configPath();

class ConfigFile {
public:
    explicit ConfigFile(std::string path = configPath());

    // Reads the file. A missing file is an empty configuration (true); false, with the reason in
    // `error`, when it exists and cannot be read (then the configuration is empty).
    bool load(std::string* error = nullptr);
    // The value of a key, with blanks trimmed; nothing when the key is absent.
    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    // Sets a key (added at the end of its section, the section at the end of the file when new).
    // Line ends and other control characters in the value are replaced by blanks: a value is one
    // line.
    void set(std::string_view section, std::string_view key, std::string_view value);
    void remove(std::string_view section, std::string_view key);
    // Writes the whole file: its folder made when missing (mode 0700), a temporary file of a name
    // of its own beside it, flushed, renamed over the file, and the folder flushed, so that a
    // crash leaves the old file or the new one, never a mixture. False with the reason.
    bool save(std::string* error = nullptr) const;

    const std::string& path() const { return path_; }

private:
    // The line of `key` in `section`, or -1; `sectionEnd` receives the index after the section's
    // last line (-1 when the section is absent).
    int find(std::string_view section, std::string_view key, int* sectionEnd = nullptr) const;

    std::string path_;
    std::vector<std::string> lines_;
};

// One value, read fresh from the settings file.
std::optional<std::string> readSetting(std::string_view section, std::string_view key);

// Sets one value in the settings file, read and written again under a lock, so that two copies of
// the program setting different keys at once keep both. False with the reason.
bool writeSetting(std::string_view section, std::string_view key, std::string_view value, std::string* error = nullptr);

}  // namespace zentrav
