/*
 * Carries out file and folder operations with POSIX calls and std::filesystem, and keeps the dates
 * of what it writes in step through FileDates. Whole-file reads and atomic writes go to
 * AtomicFile, while in-place writes, new folders and copies are stamped here. Failures pass
 * through fail(), which fills the optional error and returns false. The object holds no state of
 * its own, so the methods share nothing but the file system.
 */
#include "platform/foundation/NSFileManager.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileDates.h"

namespace fs = std::filesystem;

namespace {

// Returns false so that a caller can report and leave in one statement; a null error pointer means
// the caller does not want the code.
bool fail(std::error_code* error, std::error_code code) {
    if (error) *error = code;
    return false;
}

bool fail(std::error_code* error, int code) { return fail(error, std::error_code(code, std::generic_category())); }

// Uses lstat, so a symbolic link counts as existing even when its target is gone. The public
// fileExistsAtPath uses stat and follows the link.
bool exists(const std::string& path) {
    struct stat st{};
    return lstat(path.c_str(), &st) == 0;
}

// Stamps the root first and then what lies beneath it. Errors during the walk are ignored, so they
// do not turn a finished copy into a failure.
void stampTree(const fs::path& root) {
    FileDates::stampNewPath(root.string());
    std::error_code ignored;
    if (!fs::is_directory(root, ignored)) return;
    for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
        FileDates::stampNewPath(it->path().string());
}

}  // namespace

NSFileManager& NSFileManager::defaultManager() {
    // Never destroyed: jobs on background queues may still use it while the process exits.
    static NSFileManager& manager = *new NSFileManager;
    return manager;
}

bool NSFileManager::fileExistsAtPath(const std::string& path) const {
    struct stat st{};
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool NSFileManager::fileExistsAtPath(const std::string& path, bool& isDirectory) const {
    struct stat st{};
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        isDirectory = false;
        return false;
    }
    isDirectory = S_ISDIR(st.st_mode);
    return true;
}

bool NSFileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                                          std::error_code* error) const {
    if (path.empty()) return fail(error, ENOENT);
    fs::path target = fs::path(path).lexically_normal();
    // A trailing slash leaves an empty last component: "a/b/" becomes "a/b", so that the folder is
    // not listed twice below.
    if (!target.has_filename() && target.has_parent_path()) target = target.parent_path();

    // Made outermost first, so each new folder gets its own creation record.
    std::vector<fs::path> missing;
    // Collects the missing folders from the innermost outwards. If only /data exists, /data/x/y
    // gives /data/x/y and then /data/x, and the reversed loop below creates x before y. A relative
    // path ends at the empty parent, an absolute one at the root, which is its own parent.
    for (fs::path p = target; !p.empty() && !exists(p.string()); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    if (missing.empty()) {
        bool isDirectory = false;
        // This check follows links, so a link to a folder counts as a folder and a dangling link
        // gives ENOTDIR.
        fileExistsAtPath(target.string(), isDirectory);
        if (!isDirectory) return fail(error, ENOTDIR);
        return withIntermediateDirectories ? true : fail(error, EEXIST);
    }
    // More than one missing entry means that the parent is missing too.
    if (!withIntermediateDirectories && missing.size() > 1) return fail(error, ENOENT);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is accepted because another thread may have made the folder since the search
        // above. Folders created before a failure are left in place.
        if (mkdir(it->c_str(), 0755) != 0 && errno != EEXIST) return fail(error, errno);
        FileDates::stampNewPath(it->string());
    }
    return true;
}

bool NSFileManager::createFileAtPath(const std::string& path, const NSData& contents, std::error_code* error) const {
    return AtomicFile::write(path, contents, 0644, error);
}

bool NSFileManager::writeData(const NSData& data, const std::string& path, bool atomically,
                              std::error_code* error) const {
    if (atomically) return AtomicFile::write(path, data, 0644, error);

    // Has to be asked before open, which creates the file and would make the answer always true.
    bool existed = exists(path);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(error, errno);
    size_t done = 0;
    // write may take only part of the data, so the loop continues from what is done; a call
    // interrupted by a signal is repeated.
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first because close may overwrite errno.
            int code = errno;
            close(fd);
            return fail(error, code);
        }
        done += static_cast<size_t>(n);
    }
    // Stamped after the last write, which would otherwise set the modification time from the
    // system clock, and before close, while the descriptor is still valid.
    if (existed) FileDates::stampModified(fd);
    else FileDates::stampNewFile(fd);
    // Some file systems report a failed write only at close, so its result counts.
    if (close(fd) != 0) return fail(error, errno);
    return true;
}

std::optional<NSData> NSFileManager::contentsAtPath(const std::string& path) const {
    return AtomicFile::read(path);
}

bool NSFileManager::removeItemAtPath(const std::string& path, std::error_code* error) const {
    // A missing item is an error here, whereas remove_all alone would report success for it.
    if (path.empty() || !exists(path)) return fail(error, ENOENT);
    std::error_code code;
    fs::remove_all(path, code);
    if (code) return fail(error, code);
    return true;
}

bool NSFileManager::moveItemAtPath(const std::string& from, const std::string& to, std::error_code* error) const {
    if (from.empty() || !exists(from)) return fail(error, ENOENT);
    // rename would silently replace an existing file, so the destination is checked first.
    if (to.empty() || exists(to)) return fail(error, EEXIST);
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    if (errno != EXDEV) return fail(error, errno);
    // Across file systems a move is a copy and a removal.
    if (!copyItemAtPath(from, to, error)) return false;
    // The source is removed only after a complete copy. If the removal fails, the result is false
    // although the copy is in place.
    return removeItemAtPath(from, error);
}

bool NSFileManager::copyItemAtPath(const std::string& from, const std::string& to, std::error_code* error) const {
    if (from.empty() || !exists(from)) return fail(error, ENOENT);
    if (to.empty() || exists(to)) return fail(error, EEXIST);
    std::error_code code;
    // Symbolic links are copied as links, not as the files they point to.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, code);
    if (code) return fail(error, code);
    stampTree(to);
    return true;
}

std::optional<std::vector<std::string>> NSFileManager::contentsOfDirectoryAtPath(const std::string& path,
                                                                                 std::error_code* error) const {
    std::error_code code;
    fs::directory_iterator it(path, code);
    if (code) {
        fail(error, code);
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(code)) names.push_back(it->path().filename().string());
    // A failed increment also ends the loop, so the code is checked afterwards to avoid returning
    // a partial list as complete.
    if (code) {
        fail(error, code);
        return std::nullopt;
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<NSFileManager::Attributes> NSFileManager::attributesOfItemAtPath(const std::string& path,
                                                                               std::error_code* error) const {
    struct stat st{};
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        // With an empty path stat was never called, so errno would hold an unrelated value.
        fail(error, path.empty() ? ENOENT : errno);
        return std::nullopt;
    }
    Attributes attributes;
    attributes.size = static_cast<uint64_t>(st.st_size);
    // Joins whole seconds and nanoseconds: 10 s and 500000000 ns give 10.5.
    attributes.modificationDate =
        NSDate{static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9};
    // An item without a recorded creation date reports its modification date instead.
    attributes.creationDate = FileDates::creationDate(path).value_or(attributes.modificationDate);
    attributes.isDirectory = S_ISDIR(st.st_mode);
    // The mask drops the file type bits: 0100644 becomes 0644.
    attributes.permissions = st.st_mode & 07777;
    return attributes;
}

bool NSFileManager::setModificationDate(NSDate date, const std::string& path, std::error_code* error) const {
    if (!FileDates::setModificationDate(path, date)) return fail(error, errno);
    return true;
}
