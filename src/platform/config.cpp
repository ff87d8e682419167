// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/config.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

namespace zentrav {

namespace {

constexpr const char* kConfigFolder = "zentrav";
constexpr const char* kConfigFile = "zentrav.conf";
// The mode given to every mkdir in makeFolders, parents included, as narrowed by the umask.
constexpr mode_t kFolderMode = 0700;  // the user's settings are the user's alone
// The temporary file is created with this mode and then renamed over the settings file, so the
// saved file has it.
constexpr mode_t kFileMode = 0600;
constexpr std::size_t kLargestFile = 1 << 20;  // far beyond any settings file; a larger one is not read

// Removes spaces, tabs and carriage returns, so lines ending in CRLF read like plain ones. An
// all-blank line gives an empty view.
std::string_view trim(std::string_view s) {
    const std::size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const std::size_t last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Folds only ASCII A–Z, so names with other bytes, such as UTF-8 letters, must match exactly.
bool sameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// "[name]" gives name; anything else nothing.
std::optional<std::string_view> sectionOf(std::string_view line) {
    line = trim(line);
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
    return trim(line.substr(1, line.size() - 2));
}

// Blank lines count as comments. # and ; mark a comment only at the start of a line, so in "key=a
// # b" the value is "a # b".
bool comment(std::string_view line) {
    line = trim(line);
    return line.empty() || line.front() == '#' || line.front() == ';';
}

// "/a/b" gives "/a", "/a" gives "/", and "a" gives ".".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string reason(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

// Makes the folder and its parents (the parents with the usual mode, the last one the user's own).
bool makeFolders(const std::string& folder, std::string* error) {
    struct stat st {};
    // Anything already at that path, even a file, counts as done.
    if (stat(folder.c_str(), &st) == 0) return true;
    const std::string parent = folderOf(folder);
    // folderOf returns "/" and "." unchanged, which ends the climb there.
    if (parent != folder && !makeFolders(parent, error)) return false;
    // EEXIST covers a folder made by someone else between the stat and the mkdir.
    if (mkdir(folder.c_str(), kFolderMode) == 0 || errno == EEXIST) return true;
    if (error) *error = reason("No se puede crear la carpeta", folder, errno);
    return false;
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so the loop continues from where it stopped. A
        // return of 0 counts as failure so the loop cannot spin.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Holds an exclusive lock on the settings folder while a value is read and written again.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder) {
        // The lock is taken on the folder, not the file, because save() replaces the file by
        // rename, and a lock on the old file would not cover the new one. If the open fails, no
        // lock is held.
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0) {
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderLock() {
        // Closing the descriptor releases the flock.
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace

std::string configPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // The XDG rules: a relative XDG_CONFIG_HOME is invalid and ignored.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        // With no usable base the path is empty. load() then reads nothing and save() fails.
        if (!home || home[0] != '/') return {};
        base = std::string(home) + "/.config";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/" + kConfigFolder + "/" + kConfigFile;
}

ConfigFile::ConfigFile(std::string path) : path_(std::move(path)) {}

bool ConfigFile::load(std::string* error) {
    // Cleared first, so a failed or empty load leaves no lines from before.
    lines_.clear();
    if (path_.empty()) return true;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer. The S_ISREG check then
    // refuses it.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing file, or a path through something that is not a folder, is read as an empty
        // file.
        if (errno == ENOENT || errno == ENOTDIR) return true;
        if (error) *error = reason("No se puede leer", path_, errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > kLargestFile) {
        ::close(fd);
        if (error) *error = "No se puede leer " + path_ + ": no es un fichero de ajustes";
        return false;
    }
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            if (error) *error = reason("No se puede leer", path_, e);
            return false;
        }
        // A file that grows past kLargestFile after the fstat is kept only up to the last whole
        // chunk that fits.
        if (n == 0 || text.size() + static_cast<std::size_t>(n) > kLargestFile) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    std::size_t at = 0;
    // A final newline adds no empty line. "a\n\nb" gives "a", "", "b".
    while (at < text.size()) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        lines_.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return true;
}

// Every section with that name is searched, and the last matching key line is returned. sectionEnd
// is one past the last non-comment line inside such a section, so a new key goes before trailing
// comments and blank lines.
int ConfigFile::find(std::string_view section, std::string_view key, int* sectionEnd) const {
    bool inside = false;
    int found = -1;
    if (sectionEnd) *sectionEnd = -1;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string_view line = lines_[i];
        if (const auto name = sectionOf(line)) {
            inside = sameWord(*name, section);
            continue;
        }
        if (!inside || comment(line)) continue;
        if (sectionEnd) *sectionEnd = static_cast<int>(i) + 1;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // The last of repeated keys wins, as in most readers of such files.
        if (sameWord(trim(line.substr(0, eq)), key)) found = static_cast<int>(i);
    }
    if (sectionEnd && *sectionEnd < 0) {
        // A section without keys ends right after its heading.
        for (std::size_t i = 0; i < lines_.size(); ++i)
            if (const auto name = sectionOf(lines_[i]); name && sameWord(*name, section)) *sectionEnd = static_cast<int>(i) + 1;
    }
    return found;
}

std::optional<std::string> ConfigFile::get(std::string_view section, std::string_view key) const {
    const int line = find(section, key);
    if (line < 0) return std::nullopt;
    const std::string_view text = lines_[static_cast<std::size_t>(line)];
    // The value starts after the first '=', so "k = a=b" gives "a=b".
    return std::string(trim(text.substr(text.find('=') + 1)));
}

void ConfigFile::set(std::string_view section, std::string_view key, std::string_view value) {
    // Control characters, newlines included, become spaces, so a value cannot become a second
    // line. "a\nb" is stored as "a b".
    std::string clean(trim(value));
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    const std::string line = std::string(key) + "=" + clean;
    int sectionEnd = -1;
    const int at = find(section, key, &sectionEnd);
    if (at >= 0) {
        lines_[static_cast<std::size_t>(at)] = line;
    } else if (sectionEnd >= 0) {
        lines_.insert(lines_.begin() + sectionEnd, line);
    } else {
        // A blank line is added before a new section unless the file ends in one.
        if (!lines_.empty() && !trim(lines_.back()).empty()) lines_.emplace_back();
        lines_.push_back("[" + std::string(section) + "]");
        lines_.push_back(line);
    }
}

void ConfigFile::remove(std::string_view section, std::string_view key) {
    // find() returns the last duplicate each time, so the loop erases every line with that key,
    // rescanning after each one.
    for (int at = find(section, key); at >= 0; at = find(section, key)) lines_.erase(lines_.begin() + at);
}

bool ConfigFile::save(std::string* error) const {
    if (path_.empty()) {
        if (error) *error = "No hay carpeta de ajustes (ni XDG_CONFIG_HOME ni HOME)";
        return false;
    }
    const std::string folder = folderOf(path_);
    if (!makeFolders(folder, error)) return false;
    std::string text;
    for (const std::string& line : lines_) text += line + "\n";
    std::random_device random;
    // The pid and a random number keep concurrent saves apart. O_EXCL fails instead of opening an
    // existing file.
    const std::string temporary = path_ + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(random());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (fd < 0) {
        if (error) *error = reason("No se puede escribir en", folder, errno);
        return false;
    }
    // The data reaches the disk before the rename makes it the settings file.
    const bool written = writeAll(fd, text) && fsync(fd) == 0;
    // errno is kept before close() can change it.
    const int writeError = errno;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path_.c_str()) != 0) {
        // When the writing succeeded, errno is the rename's.
        const int e = written ? errno : writeError;
        ::unlink(temporary.c_str());
        if (error) *error = reason("No se puede escribir", path_, e);
        return false;
    }
    // The new name is on the disk only once the folder is.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        // A failure here is ignored, because the new file is already in place.
        fsync(dir);
        ::close(dir);
    }
    return true;
}

std::optional<std::string> readSetting(std::string_view section, std::string_view key) {
    ConfigFile file;
    // A failed load is not reported. An unreadable file gives nullopt, like a missing key.
    file.load();
    return file.get(section, key);
}

bool writeSetting(std::string_view section, std::string_view key, std::string_view value, std::string* error) {
    ConfigFile file;
    // An empty path fails before any folder is made.
    if (file.path().empty()) {
        if (error) *error = "No hay carpeta de ajustes (ni XDG_CONFIG_HOME ni HOME)";
        return false;
    }
    const std::string folder = folderOf(file.path());
    if (!makeFolders(folder, error)) return false;
    // The lock is held from the load until save returns, so two writers cannot each load, change
    // one key and overwrite the other's change.
    FolderLock lock(folder);
    // A file that cannot be read is not overwritten: what the user wrote there would be lost.
    if (!file.load(error)) return false;
    // An equal value returns without writing. A missing key is nullopt, which never equals the
    // string, so it is written.
    if (file.get(section, key) == std::string(value)) return true;
    file.set(section, key, value);
    return file.save(error);
}

}  // namespace zentrav
