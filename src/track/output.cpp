// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/error.h"
#include "core/text.h"
#include "table/fileio.h"

namespace zentrav {

SpillFile::~SpillFile() {
    if (fd_ >= 0) close(fd_);
}

void SpillFile::drain(std::string_view bytes) {
    // No temporary file is made until the first drain, so a list that stays small never touches
    // the disk; TMPDIR, when set and not empty, picks its directory, otherwise /tmp.
    if (fd_ < 0) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zentrav-spill-XXXXXX";
        fd_ = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0)
            throw RuntimeError(fromUtf8("No se puede crear un fichero temporal: " + systemReason(errno)), "EXPORT",
                               {ErrorArgument{'C', pattern}});
        // Unlinked at once, the file has no name left and disappears when the descriptor closes,
        // even if the export throws.
        unlink(pattern.c_str());  // nameless: gone with the descriptor, whatever happens
    }
    while (!bytes.empty()) {
        // Writes may be partial: the loop retries on EINTR and drops what was written, and a
        // return of 0 is treated as a failure.
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw RuntimeError(fromUtf8("No se puede escribir un fichero temporal: " + systemReason(n == 0 ? 0 : errno)),
                               "EXPORT");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void SpillFile::moveTo(ByteSink& out) {
    // With no file yet, everything is still in memory and goes out directly.
    if (fd_ < 0) {  // all of it still in memory
        out.put(buffered());
        buffered().clear();
        return;
    }
    // The flush sends the buffered tail to the file before it is read back. pread reads from
    // offset 0 in 64 KiB chunks without moving the write position.
    flush();
    char buf[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd_, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw RuntimeError(fromUtf8("No se puede leer un fichero temporal: " + systemReason(errno)), "EXPORT");
        if (n == 0) break;
        out.put(std::string_view(buf, static_cast<std::size_t>(n)));
        at += n;
    }
    // Truncating and seeking back to 0 empties the file, so it can collect the next segment's list
    // (KmlLists calls moveTo once per gx:Track).
    if (ftruncate(fd_, 0) != 0)
        throw RuntimeError(fromUtf8("No se puede escribir un fichero temporal: " + systemReason(errno)), "EXPORT");
    lseek(fd_, 0, SEEK_SET);
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
    // A path of "-" leaves file_ null, and output then goes to standard output.
    if (path != "-") file_ = std::make_unique<NewFile>(path, "EXPORT");
}

OutputFile::~OutputFile() = default;  // a file never committed goes with its NewFile

void OutputFile::drain(std::string_view bytes) {
    if (file_) {
        file_->write(bytes.data(), bytes.size());
        return;
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw RuntimeError(fromUtf8("No se puede escribir en la salida estándar: " + systemReason(n == 0 ? 0 : errno)),
                               "EXPORT");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void OutputFile::commit() {
    // The flush comes before publish so that no buffered bytes are missing from the published
    // file.
    flush();
    // An earlier file of the name is replaced on purpose, in one step: two exports to one name
    // leave one of them whole, never a mix.
    if (file_) file_->publish(ExistingFile::Replace);
}

}  // namespace zentrav
