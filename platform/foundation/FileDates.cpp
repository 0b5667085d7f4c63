/*
 * Keeps a creation date as decimal text in an extended attribute and a modification date in the
 * file's ordinary timestamp. Stamping reads the clock once, so both dates come from one instant,
 * and is best effort: no failure is reported. Reading gives nothing when the path cannot be
 * examined. encodeDate and decodeDate must agree on the text, since stamped files carry it.
 */
#include "platform/foundation/FileDates.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr const char* kCreationAttribute = "user.plumora.creation-date";

timespec toTimespec(NSDate date) {
    // Rounding down, not toward zero, keeps the nanoseconds non-negative before 1970: -1.25
    // becomes -2 s plus 750000000 ns.
    double whole = std::floor(date.timeIntervalSince1970);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(whole);
    ts.tv_nsec = static_cast<long>((date.timeIntervalSince1970 - whole) * 1e9);
    // A tiny negative time such as -1e-20 leaves a fraction of exactly 1.0, and a full 1000000000
    // ns would be rejected as invalid.
    if (ts.tv_nsec >= 1000000000L) ts.tv_nsec = 999999999L;
    return ts;
}

NSDate fromTimespec(const timespec& ts) {
    return NSDate{static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9};
}

std::string encodeDate(NSDate date) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", date.timeIntervalSince1970);
    return text;
}

std::optional<NSDate> decodeDate(const char* text, ssize_t length) {
    // A negative length is getxattr's failure, a missing record included.
    if (length <= 0 || length >= 63) return std::nullopt;
    std::string s(text, static_cast<size_t>(length));
    char* end = nullptr;
    double seconds = std::strtod(s.c_str(), &end);
    // Trailing characters, "inf" and "nan" count as no record.
    if (end != s.c_str() + s.size() || !std::isfinite(seconds)) return std::nullopt;
    return NSDate{seconds};
}

}  // namespace

void FileDates::stampNewFile(int fd) {
    NSDate now = NSDate::date();
    std::string text = encodeDate(now);
    // A file system without user attributes simply has no record; the reader falls back.
    fsetxattr(fd, kCreationAttribute, text.data(), text.size(), 0);
    timespec times[2] = {toTimespec(now), toTimespec(now)};
    futimens(fd, times);
}

void FileDates::stampModified(int fd) {
    NSDate now = NSDate::date();
    timespec times[2] = {toTimespec(now), toTimespec(now)};
    futimens(fd, times);
}

void FileDates::stampNewPath(const std::string& path) {
    // O_NOFOLLOW makes a symbolic link fail to open, so its target is never stamped.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    stampNewFile(fd);
    close(fd);
}

std::optional<NSDate> FileDates::creationDate(const std::string& path) {
    char text[64];
    ssize_t length = getxattr(path.c_str(), kCreationAttribute, text, sizeof text);
    if (auto recorded = decodeDate(text, length)) return recorded;

    struct statx sx{};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0) return std::nullopt;
    // The mask tells which fields the file system really filled in.
    if (sx.stx_mask & STATX_BTIME)
        return NSDate{static_cast<double>(sx.stx_btime.tv_sec) + sx.stx_btime.tv_nsec / 1e9};
    return NSDate{static_cast<double>(sx.stx_mtime.tv_sec) + sx.stx_mtime.tv_nsec / 1e9};
}

std::optional<NSDate> FileDates::modificationDate(const std::string& path) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return fromTimespec(st.st_mtim);
}

bool FileDates::setModificationDate(const std::string& path, NSDate date) {
    // The first entry is the access time, left as it is.
    timespec times[2] = {{0, UTIME_OMIT}, toTimespec(date)};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}
