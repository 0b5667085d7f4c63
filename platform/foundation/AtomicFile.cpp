#include "platform/foundation/AtomicFile.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/FileDates.h"

namespace {

constexpr std::string_view kTemporaryMarker = ".tmp-";

void fail(std::error_code* error, int code) {
    if (error) *error = std::error_code(code, std::generic_category());
}

bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string folderOf(const std::string& path) {
    std::filesystem::path target(path);
    return target.parent_path().empty() ? "." : target.parent_path().string();
}

// A rename is only durable once the folder's entry is on disk.
void flushFolder(const std::string& folder) {
    int dirfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd >= 0) {
        fsync(dirfd);
        close(dirfd);
    }
}

bool writeBytes(const std::string& path, const uint8_t* data, size_t size, unsigned mode, std::error_code* error,
                bool flush) {
    std::string folder = folderOf(path);
    std::string name = std::filesystem::path(path).filename().string();
    if (name.empty()) {
        fail(error, EISDIR);
        return false;
    }
    std::string temporary = folder + "/." + name + std::string(kTemporaryMarker) + "XXXXXX";

    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        fail(error, errno);
        return false;
    }
    auto abandon = [&](int code) {
        close(fd);
        unlink(temporary.c_str());
        fail(error, code);
        return false;
    };
    // fchmod is not filtered by the umask, so a private file is private from its first byte on.
    if (fchmod(fd, mode) != 0) return abandon(errno);
    if (!writeAll(fd, data, size)) return abandon(errno);
    FileDates::stampNewFile(fd);
    if (flush && fsync(fd) != 0) return abandon(errno);
    if (close(fd) != 0) {
        unlink(temporary.c_str());
        fail(error, errno);
        return false;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        int code = errno;
        unlink(temporary.c_str());
        fail(error, code);
        return false;
    }
    if (flush) flushFolder(folder);
    return true;
}

}  // namespace

bool AtomicFile::write(const std::string& path, const std::vector<uint8_t>& bytes, unsigned mode,
                       std::error_code* error) {
    return writeBytes(path, bytes.data(), bytes.size(), mode, error, true);
}

bool AtomicFile::write(const std::string& path, const std::string& text, unsigned mode, std::error_code* error) {
    return writeBytes(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(), mode, error, true);
}

bool AtomicFile::writeUnflushed(const std::string& path, const std::string& text, unsigned mode, std::error_code* error) {
    return writeBytes(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(), mode, error, false);
}

bool AtomicFile::flushToDisk(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool flushed = fsync(fd) == 0;
    close(fd);
    flushFolder(folderOf(path));
    return flushed;
}

std::optional<std::vector<uint8_t>> AtomicFile::read(const std::string& path, std::error_code* error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(error, errno);
        return std::nullopt;
    }
    struct stat st{};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        int code = S_ISDIR(st.st_mode) ? EISDIR : errno;
        close(fd);
        fail(error, code);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(st.st_size));
    uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int code = errno;
            close(fd);
            fail(error, code);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    close(fd);
    return bytes;
}

bool AtomicFile::isTemporaryName(const std::string& fileName) {
    auto marker = fileName.rfind(kTemporaryMarker);
    return !fileName.empty() && fileName[0] == '.' && marker != std::string::npos &&
           fileName.size() == marker + kTemporaryMarker.size() + 6;
}

void AtomicFile::removeLeftovers(const std::string& path) {
    std::filesystem::path target(path);
    std::string folder = target.parent_path().empty() ? "." : target.parent_path().string();
    std::string prefix = "." + target.filename().string() + std::string(kTemporaryMarker);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            unlinkat(dirfd(dir), name.c_str(), 0);
    }
    closedir(dir);
}
