#include "track/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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
