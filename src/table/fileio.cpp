#include "table/fileio.h"

#include <unistd.h>

#include <cerrno>

namespace zentrav {

bool readAll(int fd, void* buf, std::size_t n, off_t offset) {
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        const ssize_t r = pread(fd, p, n, offset);
        if (r < 0 && errno == EINTR) continue;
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
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
        offset += w;
    }
    return true;
}

}  // namespace zentrav
