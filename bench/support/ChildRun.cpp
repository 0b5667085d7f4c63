/*
 * Starts this same executable again with other arguments, collects what it prints through a pipe
 * and turns it into named values. A run goes in a fixed order: spawn, read to the end, reap,
 * parse, then judge by the exit status. The accessors read the parsed report, with -1 for a name
 * that is missing.
 */
#include "bench/support/ChildRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

extern char** environ;

double ChildRun::number(const std::string& name) const {
    const auto it = values.find(name);
    return it == values.end() ? -1 : std::strtod(it->second.c_str(), nullptr);
}

double ChildRun::millisecondsFromStart(const std::string& name) const {
    const auto it = values.find(name + "_ns");
    if (it == values.end()) return -1;
    // The subtraction is done in whole nanoseconds before the division, so no precision is lost on
    // large clock values. A start at 1000000000 and a report of 1250000000 give 250.
    return static_cast<double>(std::strtoll(it->second.c_str(), nullptr, 10) - startedAt) / 1e6;
}

long long ChildRun::now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ChildRun ChildRun::run(const std::vector<std::string>& arguments) {
    ChildRun result;
    int ends[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes as its
    // standard output stays open.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        result.error = "no pipe";
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    std::vector<std::string> words = {"/proc/self/exe"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    result.startedAt = now();
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading, or the read below would never see the
    // end of the output.
    close(ends[1]);
    if (spawned != 0) {
        close(ends[0]);
        result.error = "the child could not be started";
        return result;
    }
    std::string out;
    char chunk[4096];
    // Reading to the end comes before waitpid: a child with more output than the pipe holds would
    // otherwise block while the parent waits for it.
    for (ssize_t got; (got = read(ends[0], chunk, sizeof chunk)) > 0;) out.append(chunk, static_cast<size_t>(got));
    close(ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);

    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // The first equals sign splits the line, so a=b=c gives a the value b=c. Lines without one
        // are ignored, and a repeated name keeps its last value.
        const auto equals = line.find('=');
        if (equals != std::string::npos) result.values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!result.ok) {
        const auto why = result.values.find("error");
        result.error = why != result.values.end() ? why->second : "the child failed (status " + std::to_string(status) + ")";
    }
    return result;
}
