#pragma once

#include <optional>
#include <string>

#include "platform/foundation/NSDate.h"

// The dates of the app's files, on the app's clock.
//
// Every file and folder the app makes or writes through the file layer is stamped with the time of
// Clock::current(): its modification time is set to "now", and a new one also records its creation
// time in the extended attribute "user.plumora.creation-date". With a manual clock installed, a
// file written at the start of a test is therefore as old as the clock says, and a cache's expiry
// and "made today" checks follow the clock rather than the machine's wall time.
//
// The creation record travels with the file (renames keep it, a delete removes it) and an atomic
// replacement is a new file with a new creation date, as on the phone. Where a file has no record
// (made by someone else, or on a file system without user extended attributes), the creation date
// is the file system's birth time (statx) when it keeps one, else the modification time.
class FileDates {
public:
    // Stamps an open file made just now: created and modified at the clock's now.
    static void stampNewFile(int fd);
    // Stamps an open file written just now: modified at the clock's now.
    static void stampModified(int fd);
    static void stampNewPath(const std::string& path);

    static std::optional<NSDate> creationDate(const std::string& path);
    static std::optional<NSDate> modificationDate(const std::string& path);
    static bool setModificationDate(const std::string& path, NSDate date);
};
