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
    // When the child was started, on the steady clock (which children share with their parent), in
    // nanoseconds: a child that reports a moment as "NAME_ns" has it measured from its start by
    // millisecondsFromStart(NAME).
    long long startedAt = 0;

    double number(const std::string& name) const;
    double millisecondsFromStart(const std::string& name) const;
    // The steady clock's now in nanoseconds, for a child's report.
    static long long now();
    static ChildRun run(const std::vector<std::string>& arguments);
};
