#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/Value.h"

// Files and folders, with the phone's rules: creating a folder with intermediates succeeds when it
// already exists; a move or copy never replaces an existing item; removing takes a folder with
// everything in it. Writes are stamped on the app's clock (see FileDates.h), so a file's
// modification and creation dates agree with NSDate::date(). Listings are sorted by name.
// Every operation may be called from any thread; errors, when asked for, are errno codes.
class NSFileManager {
public:
    struct Attributes {
        uint64_t size = 0;
        NSDate modificationDate;
        NSDate creationDate;
        bool isDirectory = false;
        unsigned permissions = 0;   // the mode's permission bits, e.g. 0600
    };

    static NSFileManager& defaultManager();

    bool fileExistsAtPath(const std::string& path) const;
    bool fileExistsAtPath(const std::string& path, bool& isDirectory) const;

    bool createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                               std::error_code* error = nullptr) const;
    // Writes the whole file atomically, replacing what was there (a new file: new creation date).
    bool createFileAtPath(const std::string& path, const NSData& contents, std::error_code* error = nullptr) const;
    // NSData's writeToFile:atomically:. Without atomically the file is rewritten in place and keeps
    // its creation date; a crash may then leave it partly written.
    bool writeData(const NSData& data, const std::string& path, bool atomically,
                   std::error_code* error = nullptr) const;
    std::optional<NSData> contentsAtPath(const std::string& path) const;

    bool removeItemAtPath(const std::string& path, std::error_code* error = nullptr) const;
    bool moveItemAtPath(const std::string& from, const std::string& to, std::error_code* error = nullptr) const;
    // The copy is a new item: created and modified now.
    bool copyItemAtPath(const std::string& from, const std::string& to, std::error_code* error = nullptr) const;

    std::optional<std::vector<std::string>> contentsOfDirectoryAtPath(const std::string& path,
                                                                      std::error_code* error = nullptr) const;
    std::optional<Attributes> attributesOfItemAtPath(const std::string& path, std::error_code* error = nullptr) const;
    bool setModificationDate(NSDate date, const std::string& path, std::error_code* error = nullptr) const;
};
