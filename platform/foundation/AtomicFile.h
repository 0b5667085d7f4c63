#pragma once

#include <cstdint>
#include <functional>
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
//
// Saving in two steps, for callers that must not wait for the disk on their thread: writeAside()
// puts the new content in the side file (sidePath()) at once, unflushed, so a process killed right
// after loses nothing; settle() later flushes the side file and only then renames it over the
// target. The target therefore only ever holds content that was on disk before it got the name: a
// power loss may tear or empty the side file, never the target. A side file exists only while it
// is newer than the target, so readNewest() takes it whenever it is complete.
//
// A save that fails, in writeAside() or settle(), is logged once: its callers may try again every
// second, and the log says so again only once a settle() of the file has gone through.
class AtomicFile {
public:
    static bool write(const std::string& path, const std::vector<uint8_t>& bytes, unsigned mode = 0644,
                      std::error_code* error = nullptr);
    static bool write(const std::string& path, const std::string& text, unsigned mode = 0644,
                      std::error_code* error = nullptr);

    // Nothing when the file is missing or cannot be read.
    static std::optional<std::vector<uint8_t>> read(const std::string& path, std::error_code* error = nullptr);

    static std::string sidePath(const std::string& path);   // ".<name>.aside" beside the target
    // A failure is logged.
    static bool writeAside(const std::string& path, const std::string& text, unsigned mode = 0644,
                           std::error_code* error = nullptr);
    // Off the thread that must not wait: true when the target holds what the side file held, or
    // when there is no side file of its own to move (none, or a newer one whose settle() follows).
    // A failure is logged; the side file then stays, and the target as it was.
    static bool settle(const std::string& path);
    enum class Found { Nothing, Target, Side };
    // Hands the side file's content to `complete`, then the target's, and says which it accepted:
    // `complete` is the format's own check that a file is whole.
    static Found readNewest(const std::string& path, const std::function<bool(const std::vector<uint8_t>&)>& complete);

    // Deletes temporary files of interrupted writes of this target.
    static void removeLeftovers(const std::string& path);

    static bool isTemporaryName(const std::string& fileName);

    // Each flush and rename that write(), writeAside() and settle() make, told just before it is made,
    // on the thread that makes it: the file or folder flushed, or the file renamed and its new name.
    // For tests that pin their order; none by default, and none again once set empty.
    enum class Step { flush, rename };
    using StepObserver = std::function<void(Step step, const std::string& path, const std::string& newPath)>;
    static void setStepObserver(StepObserver observer);
};
