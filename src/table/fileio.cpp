// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/fileio.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/text.h"

namespace zentrav {

namespace {

constexpr mode_t kNewFileMode = 0666;  // as any new file, less the user's mask (the kernel applies it)
// The temporary name: "." + the final name (cut when long) + "." + random letters and digits.
constexpr std::size_t kTempNameChars = 200;
constexpr std::size_t kTempSuffixChars = 8;
constexpr int kTempNameAttempts = 100;

std::string randomSuffix() {
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kTempSuffixChars] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // No randomness at hand: the process and a counter are unique enough with O_EXCL's retry.
        static unsigned counter = 0;
        const unsigned long long seed = (static_cast<unsigned long long>(getpid()) << 20) ^ ++counter;
        for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
    }
    std::string s;
    for (const unsigned char b : bytes) s += kChars[b % (sizeof kChars - 1)];
    return s;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool readAll(int fd, void* buf, std::size_t n, off_t offset) {
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        const ssize_t r = pread(fd, p, n, offset);
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) errno = 0;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
        offset += r;
    }
    return true;
}

bool writeAll(int fd, const void* buf, std::size_t n, off_t offset) {
    const auto* p = static_cast<const char*>(buf);
    while (n > 0) {
        const ssize_t w = pwrite(fd, p, n, offset);
        if (w < 0 && errno == EINTR) continue;
        if (w == 0) errno = 0;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
        offset += w;
    }
    return true;
}

std::string systemReason(int err) {
    switch (err) {
    case 0: return "el dispositivo no aceptó los datos";
    case ENOSPC: return "disco lleno";
    case EDQUOT: return "cuota de disco agotada";
    case EIO: return "error de entrada/salida del dispositivo";
    case EROFS: return "sistema de ficheros de solo lectura";
    case EACCES:
    case EPERM: return "permiso denegado";
    case ENOENT: return "no existe";
    case ENOTDIR: return "una parte de la ruta no es una carpeta";
    case EISDIR: return "es una carpeta";
    case EFBIG: return "fichero demasiado grande";
    case ENAMETOOLONG: return "nombre demasiado largo";
    case ELOOP: return "demasiados enlaces simbólicos";
    case EMFILE:
    case ENFILE: return "demasiados ficheros abiertos";
    case ENOMEM: return "memoria agotada";
    case EBUSY:
    case ETXTBSY: return "el fichero está ocupado";
    case EWOULDBLOCK: return "en uso por otro programa";
    case ENXIO:
    case ENODEV: return "el dispositivo no está disponible";
    case ESTALE: return "el fichero de red ya no está disponible";
    case EOPNOTSUPP: return "el sistema de ficheros no lo admite";
    default: {
        const char* name = strerrorname_np(err);
        return std::string("error del sistema ") + (name ? name : std::to_string(err));
    }
    }
}

bool syncFolderOf(const std::string& path) {
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // A file system that cannot flush a folder (EINVAL) keeps its entries by its own rules.
    const bool ok = fsync(fd) == 0 || errno == EINVAL;
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

NewFile::NewFile(const std::string& path, const char* operation) : path_(path), operation_(operation) {
    struct stat st {};
    const std::string name = nameOf(path);
    if (name.empty() || name == "." || name == ".." || (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        fail("No se puede crear el fichero", EISDIR);
    // Hidden, and named so that no search for the final name (whatever its case) meets it; made
    // with O_EXCL, so that it is this writer's own.
    for (int attempt = 0; attempt < kTempNameAttempts && fd_ < 0; ++attempt) {
        temp_ = folderOf(path) + "/." + name.substr(0, kTempNameChars) + "." + randomSuffix();
        fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        const int err = errno;
        temp_.clear();
        fail("No se puede crear el fichero", err);
    }
}

NewFile::~NewFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!published_ && !temp_.empty()) unlink(temp_.c_str());
}

void NewFile::fail(const char* what, int err) const {
    // Creating a file in a folder that is not there is ENOENT: the folder is what is missing.
    const std::string why = err == ENOENT && std::string(what).find("crear") != std::string::npos
                                ? std::string("la carpeta no existe")
                                : systemReason(err);
    throw RuntimeError(fromUtf8(std::string(what) + ": " + why), operation_, fileArgument(path_));
}

void NewFile::write(const void* bytes, std::size_t n) {
    if (!writeAll(fd_, bytes, n, size_)) fail("No se puede escribir el fichero", errno);
    size_ += static_cast<off_t>(n);
}

bool NewFile::publish(ExistingFile existing) {
    if (fsync(fd_) != 0) fail("No se puede escribir el fichero", errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail("No se puede escribir el fichero", errno);
    int r = 0;
    if (existing == ExistingFile::Replace) {
        r = rename(temp_.c_str(), path_.c_str());
    } else {
        r = renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE);
        if (r != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
            // A file system without that kind of rename (NFS, some FUSE ones): a hard link is taken
            // just as exclusively, and the temporary name then goes.
            r = link(temp_.c_str(), path_.c_str());
            if (r == 0) unlink(temp_.c_str());
        }
        if (r != 0 && errno == EEXIST) return false;  // the destructor removes the new file
    }
    if (r != 0) fail("No se puede crear el fichero", errno);
    published_ = true;
    if (!syncFolderOf(path_)) fail("No se puede crear el fichero", errno);
    return true;
}

}  // namespace zentrav
