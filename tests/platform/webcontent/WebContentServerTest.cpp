#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/webpage/WebPageWire.h"
#include "tests/support/WebDescriptions.h"

extern char** environ;

namespace {

// The page process of the build, run as the app runs it: on one end of a socket pair, its requests'
// CPU limits as each request gives them.
class PageProcess {
public:
    PageProcess() {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
        channel_ = pair[0];
        std::vector<std::string> words = {PLUMORA_WEB_CONTENT_PROGRAM, "3", std::to_string(getpid())};
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        // Ended by its limits or by the channel closing, it has no leaks worth reading.
        std::vector<std::string> variables;
        for (char** variable = environ; *variable; ++variable)
            if (std::strncmp(*variable, "ASAN_OPTIONS=", 13) != 0) variables.emplace_back(*variable);
        const char* given = std::getenv("ASAN_OPTIONS");
        variables.push_back(std::string("ASAN_OPTIONS=") + (given ? std::string(given) + ":" : "") + "detect_leaks=0");
        std::vector<char*> envp;
        for (auto& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(pair[1]);
    }
    ~PageProcess() {
        if (channel_ >= 0) close(channel_);
        ended();
    }
    PageProcess(const PageProcess&) = delete;
    PageProcess& operator=(const PageProcess&) = delete;

    bool started() const { return pid_ > 0 && channel_ >= 0; }

    // The answer to the request; nothing once the process has gone.
    std::optional<WebPageAnswer> ask(const WebPageRequest& request) {
        const std::string frame = WebPageWire::frame(request);
        for (size_t written = 0; written < frame.size();) {
            const ssize_t wrote = ::send(channel_, frame.data() + written, frame.size() - written, MSG_NOSIGNAL);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) return std::nullopt;
            written += static_cast<size_t>(wrote);
        }
        char header[WebPageWire::kHeaderBytes];
        if (!readExactly(header, sizeof header)) return std::nullopt;
        std::string message(WebPageWire::frameLength(header), '\0');
        if (!readExactly(message.data(), message.size())) return std::nullopt;
        return WebPageWire::readAnswer(message);
    }

    // The CPU time the process has spent so far, in seconds.
    double cpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // Past the program's name, which ends with the last parenthesis: utime and stime are the 12th
        // and 13th fields after it.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        long ticks = 0;
        for (int i = 1; i <= 13 && fields >> field; ++i)
            if (i >= 12) ticks += std::stol(field);
        return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

    // The signal that ended the process (0 when it ended of itself), once it has.
    int ended() {
        if (pid_ <= 0) return signal_;
        if (channel_ >= 0) shutdown(channel_, SHUT_WR);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = 0;
        signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return signal_;
    }

private:
    bool readExactly(char* into, size_t size) {
        while (size > 0) {
            const ssize_t got = ::recv(channel_, into, size, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            into += got;
            size -= static_cast<size_t>(got);
        }
        return true;
    }

    int channel_ = -1;
    pid_t pid_ = 0;
    int signal_ = 0;
};

WebPageRequest pageRequest(uint64_t page, const std::string& html, double width, double cpuSeconds, double pageCpuSeconds) {
    WebPageRequest request;
    request.page = page;
    request.URL = "http://127.0.0.1/page.html";
    request.html = html;
    request.viewportWidth = width;
    request.viewportHeight = 480;
    request.limits.cpuSeconds = cpuSeconds;
    request.limits.pageCpuSeconds = pageCpuSeconds;
    return request;
}

// A description whose layout takes a few hundredths of a second: each request for it at another
// width lays it out again.
const std::string& description() {
    static const std::string html = WebDescriptions::inLayoutTables("align=\"center\"", 1, WebDescriptions::chineseParagraphs(6 * 1024));
    return html;
}

TEST(WebContentServerTest, ARequestPastItsOwnCpuLimitEndsTheProcess) {
    PageProcess process;
    ASSERT_TRUE(process.started());
    ASSERT_TRUE(process.ask(pageRequest(1, description(), 320, 10, 100)));
    // Every span matched against every way of choosing twelve of the 200 divs around it.
    const std::string neverEnding = "<style>x div div div div div div div div div div div div span { color: red }</style>" +
                                    WebDescriptions::nested("<div>", "</div>", 200, WebDescriptions::repeated("<span>a</span>", 50));
    const double before = process.cpuSeconds();
    EXPECT_FALSE(process.ask(pageRequest(2, neverEnding, 320, 0.5, 100)));
    // (Ending takes the process some time of its own, its memory given back.)
    const double spent = process.cpuSeconds() - before;
    EXPECT_EQ(process.ended(), SIGKILL);
    EXPECT_GE(spent, 0.5);
    EXPECT_LT(spent, 2) << "stopped at the request's limit, well within the page's";
}

TEST(WebContentServerTest, APageSpendsItsRequestsOwnLimitsUpToItsCeilingOverThemAll) {
    // Each request may spend a quarter of a second, the page 1.2 over all of them: asked again and
    // again at one width and another, it is answered well past a quarter of a second spent, and the
    // process ends once the page has spent its 1.2.
    constexpr double kRequest = 0.25, kPage = 1.2;
    PageProcess process;
    ASSERT_TRUE(process.started());
    // What starting up takes (the faces loaded for the first layout among it) is another page's.
    ASSERT_TRUE(process.ask(pageRequest(3, description(), 310, 10, 10)));
    const double started = process.cpuSeconds();
    double spentAnswered = 0;
    bool otherPageAnswered = false;
    int requests = 0;
    for (; requests < 2000; ++requests) {
        const auto answer = process.ask(pageRequest(1, description(), requests % 2 ? 300 : 320, kRequest, kPage));
        if (!answer) break;
        ASSERT_GT(answer->height, 480);
        spentAnswered = process.cpuSeconds() - started;
        // Another page has a ceiling of its own.
        if (!otherPageAnswered && spentAnswered > kPage / 2) {
            ASSERT_TRUE(process.ask(pageRequest(2, description(), 320, kRequest, kPage)));
            otherPageAnswered = true;
        }
    }
    EXPECT_EQ(process.ended(), SIGKILL) << requests << " requests answered";
    EXPECT_TRUE(otherPageAnswered);
    EXPECT_GT(spentAnswered, 2 * kRequest) << "the page's requests share no one request's limit";
    EXPECT_LT(spentAnswered, kPage + kRequest) << "past its ceiling, the page is stopped in the request that passes it";
}

}  // namespace
