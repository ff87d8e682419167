// SPDX-License-Identifier: GPL-3.0-or-later
// Byte-level helpers shared by the table files, their index files and the exports: little- and
// big-endian numbers in a buffer, whole reads and writes at an offset, the error argument naming a
// file, the Spanish reason of a system error, and new files that appear under their name whole.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"

namespace zentrav {

inline std::uint16_t get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t get32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint32_t get32be(const unsigned char* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
inline void put16(char* p, unsigned v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void put32be(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// The whole of n bytes at the offset, retrying interrupted and short transfers; false on an error
// or at the end of the file. errno then holds the reason, 0 when the file ended (readAll) or the
// device took no byte without saying why (writeAll).
bool readAll(int fd, void* buf, std::size_t n, off_t offset);
bool writeAll(int fd, const void* buf, std::size_t n, off_t offset);

// The argument of a run-time error about a file: its path, as text.
inline std::vector<ErrorArgument> fileArgument(const std::string& path) { return {ErrorArgument{'C', path}}; }

// What a system error means for the user, in Spanish (UTF-8), for the end of a message:
// "disco lleno", "permiso denegado", "es una carpeta"... An errno of 0 is a transfer that stopped
// short without a reason; an errno without a text of its own is named ("error del sistema EXDEV").
std::string systemReason(int err);

// What becomes of a file already under the name when a new one is published over it.
enum class ExistingFile {
    Keep,     // the file there stays and is used: another process made it meanwhile
    Replace,  // it is replaced on purpose, in one step
};

// A new file written under a unique temporary name beside its final one and given that name by
// publish() once it is whole and on the device, followed by the folder's entry: no reader ever
// meets half of it, two writers never share a temporary file, and after a crash or a power cut the
// name holds the whole file or what it held before. A file never published is removed.
// RuntimeError "No se puede crear el fichero: <reason>" (or "No se puede escribir...") with the
// operation given and the final path.
class NewFile {
public:
    NewFile(const std::string& path, const char* operation);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    int descriptor() const { return fd_; }
    const std::string& path() const { return path_; }
    // Appends bytes at the end of what was written.
    void write(const void* bytes, std::size_t n);
    // Puts the file on the device and gives it its name, then puts the folder on the device. With
    // Keep, a file that appeared under the name meanwhile wins: the new one is removed and the
    // result is false.
    bool publish(ExistingFile existing);
    [[noreturn]] void fail(const char* what, int err) const;

private:
    std::string path_;
    std::string temp_;
    const char* operation_;
    int fd_ = -1;
    off_t size_ = 0;
    bool published_ = false;
};

// Puts a folder's entries (a file created, renamed or removed in it) on the device; errno on failure.
bool syncFolderOf(const std::string& path);

}  // namespace zentrav
