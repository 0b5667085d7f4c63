#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

// Whole-file reads and crash-safe whole-file writes.
//
// write() puts the bytes in a temporary file beside the target (".<name>.tmp-XXXXXX"), gives it
// the requested mode whatever the umask, flushes it to disk, renames it over the target and
// flushes the folder. A crash at any point leaves either the old content or the new one under the
// target's name, never a mix; at worst a temporary file is left behind, which readers never look
// at and removeLeftovers() clears.
class AtomicFile {
public:
    static bool write(const std::string& path, const std::vector<uint8_t>& bytes, unsigned mode = 0644,
                      std::error_code* error = nullptr);
    static bool write(const std::string& path, const std::string& text, unsigned mode = 0644,
                      std::error_code* error = nullptr);

    // As write(), without waiting for the disk: the new content is in place once this returns, so a
    // process killed right after loses nothing, but only flushToDisk() makes it outlast a crash of
    // the machine. For callers that must not wait for a disk flush on their thread.
    static bool writeUnflushed(const std::string& path, const std::string& text, unsigned mode = 0644,
                               std::error_code* error = nullptr);
    // Flushes the file under this name and its folder's entry to disk; false when it is missing.
    static bool flushToDisk(const std::string& path);

    // Nothing when the file is missing or cannot be read.
    static std::optional<std::vector<uint8_t>> read(const std::string& path, std::error_code* error = nullptr);

    // Deletes temporary files of interrupted writes of this target.
    static void removeLeftovers(const std::string& path);

    static bool isTemporaryName(const std::string& fileName);
};
