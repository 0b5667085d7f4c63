#include "platform/foundation/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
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

struct Observing {
    std::mutex mutex;
    std::shared_ptr<const AtomicFile::StepObserver> observer;
};

Observing& observing() {
    // Never destroyed: flushes on background queues may still settle files while the process exits.
    static Observing& state = *new Observing;
    return state;
}

void observe(AtomicFile::Step step, const std::string& path, const std::string& newPath = {}) {
    std::shared_ptr<const AtomicFile::StepObserver> observer;
    {
        std::lock_guard lock(observing().mutex);
        observer = observing().observer;
    }
    if (observer) (*observer)(step, path, newPath);
}

int flushFile(int fd, const std::string& path) {
    observe(AtomicFile::Step::flush, path);
    return fsync(fd);
}

int renameFile(const std::string& from, const std::string& to) {
    observe(AtomicFile::Step::rename, from, to);
    return rename(from.c_str(), to.c_str());
}

std::string folderOf(const std::string& path) {
    std::filesystem::path target(path);
    return target.parent_path().empty() ? "." : target.parent_path().string();
}

// A rename is only durable once the folder's entry is on disk. 0, or the errno of the failure; a
// file system that cannot flush a folder at all (EINVAL) keeps its entries as well as it can.
int flushFolder(const std::string& folder) {
    int dirfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) return errno;
    const int code = flushFile(dirfd, folder) == 0 || errno == EINVAL ? 0 : errno;
    close(dirfd);
    return code;
}

// A side file is renamed into place only while it is the one that was flushed: the check and the
// rename must not let another write of the side file in between.
std::mutex& sideRenames() {
    // Never destroyed: flushes on background queues may still settle files while the process exits.
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

// Written whole under a temporary name of the target's and renamed to `destination` (the target or
// its side file); flushed first when `flush`.
bool writeBytes(const std::string& path, const std::string& destination, const uint8_t* data, size_t size,
                unsigned mode, std::error_code* error, bool flush) {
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
    if (flush && flushFile(fd, temporary) != 0) return abandon(errno);
    if (close(fd) != 0) {
        unlink(temporary.c_str());
        fail(error, errno);
        return false;
    }
    std::unique_lock renaming(sideRenames(), std::defer_lock);
    if (destination != path) renaming.lock();
    if (renameFile(temporary, destination) != 0) {
        int code = errno;
        unlink(temporary.c_str());
        fail(error, code);
        return false;
    }
    if (renaming.owns_lock()) renaming.unlock();
    if (flush) {
        if (int code = flushFolder(folder); code != 0) {
            fail(error, code);
            return false;
        }
    }
    return true;
}

// The targets whose last save failed and was logged. A save that keeps failing is tried again every
// second: logged once, it floods no log, and a save that has gone through since is news again.
struct Failing {
    std::mutex mutex;
    std::set<std::string> targets;
};

Failing& failing() {
    static Failing& state = *new Failing;   // never destroyed, as sideRenames()
    return state;
}

bool saveFailed(const std::string& path, const char* step, int code) {
    bool first = false;
    {
        std::lock_guard lock(failing().mutex);
        first = failing().targets.insert(path).second;
    }
    if (first) std::fprintf(stderr, "%s could not be saved to disk (%s): %s\n", path.c_str(), step, std::strerror(code));
    return false;
}

void saveWentThrough(const std::string& path) {
    std::lock_guard lock(failing().mutex);
    failing().targets.erase(path);
}

// Closes the descriptor as it goes out of scope.
struct OpenFile {
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    ~OpenFile() {
        if (fd >= 0) close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    const int fd;
};

}  // namespace

bool AtomicFile::write(const std::string& path, const std::vector<uint8_t>& bytes, unsigned mode,
                       std::error_code* error) {
    return writeBytes(path, path, bytes.data(), bytes.size(), mode, error, true);
}

bool AtomicFile::write(const std::string& path, const std::string& text, unsigned mode, std::error_code* error) {
    return writeBytes(path, path, reinterpret_cast<const uint8_t*>(text.data()), text.size(), mode, error, true);
}

std::string AtomicFile::sidePath(const std::string& path) {
    std::filesystem::path target(path);
    return (target.parent_path() / ("." + target.filename().string() + ".aside")).string();
}

bool AtomicFile::writeAside(const std::string& path, const std::string& text, unsigned mode, std::error_code* error) {
    std::error_code failure;
    if (writeBytes(path, sidePath(path), reinterpret_cast<const uint8_t*>(text.data()), text.size(), mode, &failure,
                   false))
        return true;
    if (error) *error = failure;
    return saveFailed(path, "write", failure.value());
}

bool AtomicFile::settle(const std::string& path) {
    const std::string side = sidePath(path);
    // Open until the rename is done: while the flushed file is open its inode cannot be freed, so no
    // newer side file, unflushed, can be given the same number and pass the check below for it.
    const OpenFile flushing(open(side.c_str(), O_RDONLY | O_CLOEXEC));
    if (flushing.fd < 0) return errno == ENOENT || saveFailed(path, "open", errno);
    struct stat flushed{};
    if (fstat(flushing.fd, &flushed) != 0 || flushFile(flushing.fd, side) != 0) return saveFailed(path, "flush", errno);
    {
        std::lock_guard renaming(sideRenames());
        struct stat now{};
        if (stat(side.c_str(), &now) != 0) return errno == ENOENT || saveFailed(path, "stat", errno);
        // A newer side file took this one's place during the flush; its own settle() moves it.
        if (now.st_ino != flushed.st_ino || now.st_dev != flushed.st_dev) return true;
        if (renameFile(side, path) != 0) return errno == ENOENT || saveFailed(path, "rename", errno);
    }
    if (int failed = flushFolder(folderOf(path)); failed != 0) return saveFailed(path, "folder flush", failed);
    saveWentThrough(path);
    return true;
}

AtomicFile::Found AtomicFile::readNewest(const std::string& path,
                                         const std::function<bool(const std::vector<uint8_t>&)>& complete) {
    if (auto side = read(sidePath(path)); side && complete(*side)) return Found::Side;
    if (auto target = read(path); target && complete(*target)) return Found::Target;
    return Found::Nothing;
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

void AtomicFile::setStepObserver(StepObserver observer) {
    auto kept = observer ? std::make_shared<const StepObserver>(std::move(observer)) : nullptr;
    std::lock_guard lock(observing().mutex);
    observing().observer = std::move(kept);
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
