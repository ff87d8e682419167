#include "track/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/error.h"
#include "core/text.h"

namespace zentrav {

namespace {

constexpr mode_t kFileMode = 0666;  // as any new file, less the user's mask

mode_t userMask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

}  // namespace

SpillFile::~SpillFile() {
    if (fd_ >= 0) close(fd_);
}

void SpillFile::drain(std::string_view bytes) {
    if (fd_ < 0) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zentrav-spill-XXXXXX";
        fd_ = mkstemp(pattern.data());
        if (fd_ < 0)
            throw RuntimeError(fromUtf8("No se puede crear un fichero temporal"), "EXPORT", {ErrorArgument{'C', pattern}});
        unlink(pattern.c_str());  // nameless: gone with the descriptor, whatever happens
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw RuntimeError(fromUtf8("No se puede escribir un fichero temporal"), "EXPORT");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void SpillFile::moveTo(ByteSink& out) {
    if (fd_ < 0) {  // all of it still in memory
        out.put(buffered());
        buffered().clear();
        return;
    }
    flush();
    char buf[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd_, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw RuntimeError(fromUtf8("No se puede leer un fichero temporal"), "EXPORT");
        if (n == 0) break;
        out.put(std::string_view(buf, static_cast<std::size_t>(n)));
        at += n;
    }
    if (ftruncate(fd_, 0) != 0) throw RuntimeError(fromUtf8("No se puede escribir un fichero temporal"), "EXPORT");
    lseek(fd_, 0, SEEK_SET);
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
    if (path == "-") {
        fd_ = STDOUT_FILENO;
        return;
    }
    temp_ = path + ".XXXXXX";
    fd_ = mkstemp(temp_.data());
    if (fd_ < 0) {
        temp_.clear();
        fail("No se puede crear el fichero");
    }
    fchmod(fd_, kFileMode & ~userMask());
}

OutputFile::~OutputFile() {
    if (committed_ || temp_.empty()) return;
    if (fd_ >= 0) close(fd_);
    unlink(temp_.c_str());
}

void OutputFile::fail(const char* what) {
    const char* why = errno == ENOSPC ? "disco lleno"
                      : errno == EACCES || errno == EPERM || errno == EROFS ? "permiso denegado"
                      : errno == ENOENT || errno == ENOTDIR ? "la carpeta no existe"
                      : errno == EISDIR ? "es una carpeta"
                                        : "error del sistema";
    throw RuntimeError(fromUtf8(std::string(what) + ": " + why), "EXPORT", {ErrorArgument{'C', path_}});
}

void OutputFile::drain(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("No se puede escribir el fichero");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void OutputFile::commit() {
    flush();
    if (temp_.empty()) return;  // standard output
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) fail("No se puede escribir el fichero");
    if (rename(temp_.c_str(), path_.c_str()) != 0) fail("No se puede crear el fichero");
    committed_ = true;
}

}  // namespace zentrav
