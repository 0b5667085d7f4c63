#pragma once

#include <dirent.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NSRunLoop.h"

// Records the flushes and renames that saves of one file make (AtomicFile.h), in the order they are
// made, each named by what it touches: "rename temporary to side", "flush side",
// "rename side to file", "flush folder". A step made on the main thread ends in " on main". The side
// file's rename into place reads "rename side to file while open" when the flushed side file is still
// open as it is renamed: closed, its inode number may go to a newer side file, not yet flushed,
// which would pass for it.
class SaveSteps {
public:
    explicit SaveSteps(std::string path) : path_(std::move(path)) {
        AtomicFile::setStepObserver([this](AtomicFile::Step step, const std::string& path, const std::string& newPath) {
            std::string taken = step == AtomicFile::Step::flush ? "flush " + name(path)
                                                                : "rename " + name(path) + " to " + name(newPath);
            if (taken.find('?') != std::string::npos) return;   // another file's save
            if (step == AtomicFile::Step::rename && path == AtomicFile::sidePath(path_) && isOpen(path))
                taken += " while open";
            if (NSRunLoop::isMainThread()) taken += " on main";
            std::lock_guard lock(mutex_);
            steps_.push_back(std::move(taken));
        });
    }
    ~SaveSteps() { AtomicFile::setStepObserver(nullptr); }
    SaveSteps(const SaveSteps&) = delete;
    SaveSteps& operator=(const SaveSteps&) = delete;

    // The steps since the last call.
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex_);
        return std::exchange(steps_, {});
    }

private:
    std::string name(const std::string& path) const {
        const std::filesystem::path target(path_);
        if (path == path_) return "file";
        if (path == AtomicFile::sidePath(path_)) return "side";
        if (path == target.parent_path().string()) return "folder";
        const std::filesystem::path named(path);
        if (named.parent_path() == target.parent_path() && AtomicFile::isTemporaryName(named.filename().string()) &&
            named.filename().string().starts_with("." + target.filename().string()))
            return "temporary";
        return "?";
    }

    // Whether a descriptor of this process is open on the file.
    static bool isOpen(const std::string& path) {
        const std::string wanted = std::filesystem::weakly_canonical(path).string();
        bool open = false;
        DIR* descriptors = opendir("/proc/self/fd");
        while (dirent* entry = descriptors ? readdir(descriptors) : nullptr) {
            char target[4096];
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            const ssize_t length = readlink(link.c_str(), target, sizeof target);
            if (length > 0 && std::string(target, static_cast<size_t>(length)) == wanted) open = true;
        }
        if (descriptors) closedir(descriptors);
        return open;
    }

    const std::string path_;
    std::mutex mutex_;
    std::vector<std::string> steps_;
};
