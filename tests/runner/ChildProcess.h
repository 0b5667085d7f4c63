#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

// A program of the build run as a person runs it, its standard output and error read back. The
// process is stopped (SIGTERM, then SIGKILL) if it is still running when the object goes.
class ChildProcess {
public:
    // Started in the working directory given, or in the test's own.
    ChildProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
                 const std::string& workingDirectory = {}) {
        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());

        std::map<std::string, std::string> merged;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const size_t equals = text.find('=');
            if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
        }
        for (const auto& [name, value] : environment) {
            if (value.empty()) merged.erase(name);
            else merged[name] = value;
        }
        std::vector<std::string> envText;
        for (const auto& [name, value] : merged) envText.push_back(name + "=" + value);
        std::vector<char*> argv, envp;
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);

        // The program starts with every signal at its default and none blocked, as from a terminal:
        // a test run under nohup or in the background of a script would otherwise hand on its ignored
        // HUP, INT and QUIT, which a shell can then neither trap nor be stopped by.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        // Readable once the process has ended, so that waiting for it is one poll with the pipes.
        if (pid_ > 0) exited_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }

    ~ChildProcess() {
        if (running()) {
            kill(pid_, SIGTERM);
            if (!waitForExit(10)) {
                kill(pid_, SIGKILL);
                waitForExit(10);
            }
        }
        if (out_ >= 0) close(out_);
        if (err_ >= 0) close(err_);
        if (exited_ >= 0) close(exited_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0 && !status_; }

    // The first line of standard output, waiting for it at most that long in real time.
    std::optional<std::string> readLine(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            if (const size_t end = stdout_.find('\n'); end != std::string::npos) {
                std::string line = stdout_.substr(0, end);
                stdout_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !pump(static_cast<int>(left.count()))) return std::nullopt;
        }
    }

    // Waits for the process to end, reading its output meanwhile; its exit status, or nothing when it
    // is still running after that long.
    std::optional<int> waitForExit(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!status_) {
            int raw = 0;
            if (waitpid(pid_, &raw, WNOHANG) == pid_) {
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
                break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            // Reading keeps the child from blocking on a full pipe.
            pump(static_cast<int>(left.count()));
        }
        while ((out_ >= 0 || err_ >= 0) && pump(1000)) {}
        return status_;
    }

    const std::string& standardError() const { return stderr_; }
    const std::string& standardOutput() const { return stdout_; }

private:
    // Reads what comes within the time, returning at the first output or the process's end; whether
    // output came (or a pipe closed).
    bool pump(int milliseconds) {
        pollfd fds[3] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}, {status_ ? -1 : exited_, POLLIN, 0}};
        if (out_ < 0 && err_ < 0 && fds[2].fd < 0) return false;
        if (::poll(fds, 3, milliseconds) <= 0) return false;
        bool moved = false;   // output came, or a pipe closed
        for (auto& fd : fds) {
            if (fd.fd < 0 || fd.fd == exited_ || !(fd.revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t n = read(fd.fd, buffer, sizeof buffer);
            std::string& into = fd.fd == out_ ? stdout_ : stderr_;
            if (n > 0) {
                into.append(buffer, static_cast<size_t>(n));
            } else {
                close(fd.fd);
                (fd.fd == out_ ? out_ : err_) = -1;
            }
            moved = true;
        }
        // When only the process's end woke the poll, the caller goes on to reap it.
        return moved;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string stdout_;
    std::string stderr_;
    int exited_ = -1;
    std::optional<int> status_;
};
