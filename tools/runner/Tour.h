#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/runner/TourCommand.h"

// A tour file read into its commands (see TourCommand.h): one command a line; blank lines and lines
// whose first character other than a blank is '#' are skipped. Texts are in double quotes, with \"
// and \\ for a quote and a backslash; numbers are decimal; a shot's name is made of letters, digits,
// '-', '_' and '.', and does not begin with '.', so that it names a file in the folder of shots and
// nothing else.
//
// Before its first command a tour may name the demo flags it needs, words of letters, digits, '-' and
// '_' that the demo service is started with in PLUMORA_DEMO_FLAGS:
//     demo-flags gift
class Tour {
public:
    // The commands, or nothing with error naming the first line that is not a command and why.
    static std::optional<Tour> parse(std::string_view text, std::string& error);
    // The same for a file; error also when it cannot be read.
    static std::optional<Tour> read(const std::string& path, std::string& error);

    const std::vector<TourCommand>& commands() const { return commands_; }
    const std::vector<std::string>& demoFlags() const { return demoFlags_; }

private:
    std::vector<TourCommand> commands_;
    std::vector<std::string> demoFlags_;
};
