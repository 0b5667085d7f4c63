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
#include "tests/support/TestPictures.h"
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
        if (!writeAll(WebPageWire::frame(request))) return std::nullopt;
        char header[WebPageWire::kHeaderBytes];
        if (!readExactly(header, sizeof header)) return std::nullopt;
        std::string message(WebPageWire::frameLength(header), '\0');
        if (!readExactly(message.data(), message.size())) return std::nullopt;
        return WebPageWire::readAnswer(message);
    }

    // A picture decoded: the bitmap's head and its pixels; nothing once the process has gone.
    struct Decoded {
        WebPageWire::BitmapHead head;
        std::string pixels;
    };
    std::optional<Decoded> decode(const WebPictureRequest& request) {
        if (!writeAll(WebPageWire::frame(request))) return std::nullopt;
        char header[WebPageWire::kHeaderBytes];
        char head[WebPageWire::kBitmapHeadBytes];
        if (!readExactly(header, sizeof header) || !readExactly(head, sizeof head)) return std::nullopt;
        const uint32_t length = WebPageWire::frameLength(header);
        const auto read = WebPageWire::readBitmapHead(head, length);
        if (!read) return std::nullopt;
        Decoded decoded{*read, std::string(length - sizeof head, '\0')};
        if (!readExactly(decoded.pixels.data(), decoded.pixels.size())) return std::nullopt;
        return decoded;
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
    bool writeAll(const std::string& frame) {
        for (size_t written = 0; written < frame.size();) {
            const ssize_t wrote = ::send(channel_, frame.data() + written, frame.size() - written, MSG_NOSIGNAL);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) return false;
            written += static_cast<size_t>(wrote);
        }
        return true;
    }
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

// A request may spend its own limit, and no more than its page has left of its time (the app counts
// that across the processes the page's requests went to): either way, the kernel stops the process
// there.
TEST(WebContentServerTest, ARequestPastItsOwnCpuLimitOrWhatItsPageHasLeftEndsTheProcess) {
    // Every span matched against every way of choosing twelve of the 200 divs around it.
    const std::string neverEnding = "<style>x div div div div div div div div div div div div span { color: red }</style>" +
                                    WebDescriptions::nested("<div>", "</div>", 200, WebDescriptions::repeated("<span>a</span>", 50));
    struct Limits {
        const char* name;
        double request, pageLeft;
    };
    for (const Limits& limits : {Limits{"its own limit", 0.5, 100}, Limits{"what its page has left", 10, 0.5}}) {
        SCOPED_TRACE(limits.name);
        PageProcess process;
        ASSERT_TRUE(process.started());
        ASSERT_TRUE(process.ask(pageRequest(1, description(), 320, 10, 100)));
        const double before = process.cpuSeconds();
        EXPECT_FALSE(process.ask(pageRequest(2, neverEnding, 320, limits.request, limits.pageLeft)));
        // (Ending takes the process some time of its own, its memory given back.)
        const double spent = process.cpuSeconds() - before;
        EXPECT_EQ(process.ended(), SIGKILL);
        // The kernel's CPU clock is read in ticks, so the time seen may fall a tick or two short.
        EXPECT_GE(spent, 0.45);
        EXPECT_LT(spent, 2) << "stopped at 0.5 s";
    }
}

// A picture is decoded at the size asked for and written back as a bitmap of it, between pages laid
// out; bytes that are no picture are answered with no bitmap, and the process goes on.
TEST(WebContentServerTest, APictureIsDecodedAtTheSizeAskedForAndTheLastPageIsKept) {
    PageProcess process;
    ASSERT_TRUE(process.started());
    ASSERT_TRUE(process.ask(pageRequest(1, description(), 320, 10, 100)));
    const NSData jpeg = TestPictures::picture(TestPictures::Kind::Progressive, 640, 480);
    const auto decoded = process.decode({160, 120, 4096ull * 4096, 10, std::string(jpeg.begin(), jpeg.end())});
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->head, (WebPageWire::BitmapHead{160, 120}));
    EXPECT_EQ(decoded->pixels.size(), 160u * 120 * 4);
    // Opaque: every pixel's alpha (the high byte of each native word) is full.
    for (size_t at = 0; at < decoded->pixels.size(); at += 4) {
        uint32_t pixel = 0;
        std::memcpy(&pixel, decoded->pixels.data() + at, 4);
        ASSERT_EQ(pixel >> 24, 0xFFu) << at;
    }
    const auto none = process.decode({160, 120, 4096ull * 4096, 10, "no picture at all"});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->head, (WebPageWire::BitmapHead{0, 0}));
    // Past the app's limit of pixels, however it is asked for.
    const auto past = process.decode({160, 120, 100'000, 10, std::string(jpeg.begin(), jpeg.end())});
    ASSERT_TRUE(past);
    EXPECT_EQ(past->head, (WebPageWire::BitmapHead{0, 0}));
    // The page made before is still the process's: asked at another width, it is answered.
    const auto again = process.ask(pageRequest(1, description(), 300, 10, 100));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->width, 300);
}

}  // namespace
