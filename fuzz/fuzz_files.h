// SPDX-License-Identifier: GPL-3.0-or-later
// What the file fuzz targets share: the input cut into the files of one table, written into a
// folder of the target's own under the temporary directory (removed when the target ends), and
// the check that reading a table changed none of its files.
//
// An input is a sequence of parts, each a 4-byte little-endian length and that many bytes (a
// shorter rest is the last part): tools/run-fuzz builds the seeds that way from the tables and
// indexes of other programs.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zentrav::fuzz {

inline std::vector<std::string> splitParts(const std::uint8_t* data, std::size_t size, std::size_t count) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (parts.size() < count) {
        if (size - at < 4) {
            parts.emplace_back();
            continue;
        }
        const std::uint32_t length = data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) |
                                     (static_cast<std::uint32_t>(data[at + 3]) << 24);
        at += 4;
        const std::size_t take = std::min<std::size_t>(length, size - at);
        parts.emplace_back(reinterpret_cast<const char*>(data) + at, take);
        at += take;
    }
    return parts;
}

// The target's own folder, made at the first call and removed with everything in it at the end.
class Folder {
public:
    static const std::string& path() {
        static Folder folder;
        return folder.path_;
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

private:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zentrav-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern + "/";
    }
    std::string path_;
};

inline void writeBytes(const std::string& path, std::string_view bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
}

inline std::string readBytes(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
        std::fclose(f);
    }
    return bytes;
}

// Writes the files of a table (empty parts give no file) after removing those of the last input.
inline void writeTable(const std::string& dbf, const std::string& cdx, const std::string& memo) {
    const std::string& folder = Folder::path();
    for (const char* name : {"t.dbf", "t.cdx", "t.fpt", "t.dbt"}) std::remove((folder + name).c_str());
    writeBytes(folder + "t.dbf", dbf);
    if (!cdx.empty()) writeBytes(folder + "t.cdx", cdx);
    // dBase III and IV tables keep their memos in .dbt, FoxPro tables in .fpt.
    const bool dbaseMemo = !dbf.empty() && (static_cast<unsigned char>(dbf[0]) == 0x83 ||
                                            static_cast<unsigned char>(dbf[0]) == 0x8B);
    if (!memo.empty()) writeBytes(folder + (dbaseMemo ? "t.dbt" : "t.fpt"), memo);
}

// A file that reading changed is a finding: the process aborts, so libFuzzer keeps the input.
inline void requireUnchanged(const std::string& path, const std::string& bytes) {
    if (readBytes(path) != bytes) {
        std::fprintf(stderr, "reading changed %s\n", path.c_str());
        std::abort();
    }
}

}  // namespace zentrav::fuzz
