// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/folder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace zentrav {

namespace {

// Finds the program folder, from ZENTRAV_DIR or the executable's own path, always ending in a
// slash, and erases or tests files by path.
std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

std::string programFolder() {
    if (const char* dir = std::getenv("ZENTRAV_DIR"); dir && *dir) return withSlash(dir);
    std::vector<char> buf(4096);
    // readlink adds no terminating NUL; the returned length n bounds the string.
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return "./";
    const std::string exe(buf.data(), static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "./" : exe.substr(0, slash + 1);
}

// errno is read only after unlink fails; ENOENT counts as done, since the file is gone.
bool eraseFile(const std::string& path) { return unlink(path.c_str()) == 0 || errno == ENOENT; }

bool fileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

}  // namespace zentrav
