#pragma once

#include <map>
#include <string>
#include <vector>

// This program run again as a child process with other arguments (a cold process for each launch),
// its environment inherited. The child reports on its standard output, one "name=value" a line; what
// it writes to its standard error goes to ours.
struct ChildRun {
    bool ok = false;
    std::string error;                           // why the child failed, when it did
    std::map<std::string, std::string> values;   // its report

    double number(const std::string& name) const;
    static ChildRun run(const std::vector<std::string>& arguments);
};
