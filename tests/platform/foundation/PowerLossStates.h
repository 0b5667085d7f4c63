#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/AtomicFile.h"

// What a power loss can leave of a file saved in two steps (AtomicFile.h): the file in place as its
// last flush left it (or emptied or cut short by a rename before its data was flushed), beside the
// side file whole, torn, empty or with its end never written.
struct PowerLossState {
    const char* name;
    std::optional<std::string> file;   // nothing: not there
    std::optional<std::string> side;
    bool newerLoads;                   // the side file's content is the one to go on from
};

inline std::vector<PowerLossState> powerLossStates(const std::string& old, const std::string& newer) {
    std::string unwrittenEnd = newer;
    std::fill(unwrittenEnd.begin() + static_cast<long>(unwrittenEnd.size() / 2), unwrittenEnd.end(), '\0');
    return {
        {"the side file torn", old, newer.substr(0, newer.size() / 2), false},
        {"the side file empty", old, "", false},
        {"the side file's end never written", old, unwrittenEnd, false},
        {"the side file whole", old, newer, true},
        {"the side file whole, no file yet", std::nullopt, newer, true},
        {"the file emptied, the side file whole", "", newer, true},
        {"the file cut short, the side file whole", old.substr(0, old.size() / 2), newer, true},
    };
}

// Puts the files of the state where the target `path` and its side file lie.
inline void leave(const std::string& path, const PowerLossState& state) {
    for (const auto& [file, content] : {std::pair{path, state.file}, std::pair{AtomicFile::sidePath(path), state.side}}) {
        std::filesystem::remove(file);
        if (content) std::ofstream(file, std::ios::binary) << *content;
    }
}
