// A web page from its load until it has settled with its first two screens drawn, as the web view
// shows it: loaded over HTTP from a server on 127.0.0.1 (the service stand-in, in a process of its
// own so that its threads and copies count in none of the app's figures), read, styled and laid out
// in the page process (WebContentProcess), its pictures loaded, sized, decoded and drawn, its answer
// drawn into tiles in the app. The URL cache is the app's, installed as the app installs it (20 MiB
// in memory, 50 MiB on disk, in a home of the bench's own), and so is the allocator's setting. The
// bench drives the app's main thread itself, one turn of the run loop at a time, and the app's own
// window (tools/window, on an X server of the bench's own) draws a frame as the loop is about to wait
// whenever what it shows has changed, as it does for a person; each turn and each frame is timed by
// the thread's own CPU time (which, on a virtual machine whose host reports no stolen time, also counts
// the host's absences; scripts/turn-gaps finds them). A page scrolled through to its end, and a page
// timed as a person waits for it, is shown in a fresh process of this program, as the app shows one
// after its launch, so that what a cold process takes (and the URL cache's copies) counts in its rise.
//
// For each page: the longest single turn of the main thread (target 50 ms; 16 ms for a page a shop
// writes while the machine is quiet), the main thread's CPU time in all, how far the app's memory
// rose (its peak over the warm app before the page, VmHWM; target 64 MB) and the most the web views'
// budget held, the requests made of the page process and that process's CPU time and peak memory,
// the server's requests for the page's pictures (for each picture on average, and for the one asked
// the most), and for a page a shop writes whether it was cut and whether every tile of its first two
// screens was whole once the page settled (no tile left under way, no picture its drawing went
// without); for one whose pictures are counted, also that the server answered every one of them
// whole. PLUMORA_BENCH_VERBOSE=1 tells more of each run, and what the app's memory held at its peak.
//
// The pages: goods descriptions as shops write them (Chinese text in tables without a width, one
// inside the other, up to 90 KB in three, words deep in inline elements, pictures, tables and sheets
// of specifics, old templates of them in tables as wide as the page, and all of them together, each
// also written indented, a block tag a line), which are to be shown whole, ten times each; those
// with pictures served as a shop's server serves them, arriving 30-100 ms apart: 30-90 KB of text
// with 40-200 pictures sized and unsized, pictures beside their specifics, a grid of 60
// thumbnails, eight phone photos a screen wide, and scrolled to their end and back: 200 unsized
// pictures, twenty phone photos, twenty whose second requests are answered 503, thirty photos of
// 1 MB and forty of 555 KB (each within what the URL cache keeps in memory); thirty 1 MB photos whose
// requests are all closed unanswered for 10 s from their page's, then answered (scrolled once the
// network is back: every picture must be drawn); six 1-px pictures of a host that accepts and never
// answers before ten 1 MB photos of the page's own (target: the photos all served within 2 s of the
// page); pages timed as a person waits for them: thirty pictures of a host whose answers all start
// 6 s after their request (the first screen drawn within 60 s, no picture asked more than twice),
// thirty phone photos in 100-point boxes (each screen drawn within 15 s of coming, left still), six
// pictures a host trickles a byte a second beside ten of its own it serves at once (drawn within
// 10 s), and six photos loaded in a 20 s outage that leaves every other first request unanswered for
// good (the first screen drawn within 15 s of the heal); loads beside each other, each timed against
// its target (the rows Show/loads_), some beside a control run before them in the same run (the same
// road with a next page of no picture): a left page's six photos with the next page of twelve read a
// minute (left still, or scrolled) then back (its first screen within 1.25 times the control's and
// 10 s), 40 s on it and 5 s on the next then back (its photos served within 1.25 times the control's
// and 5 s, their bytes sent 1.25 times at most), two such pages on two tabs switched every 20 s (both
// whole within 1.25 times the line's time for all their bytes and 10 s, each photo asked three times a
// leave at most), bodies paused 25 s half-way (four and six 3.6 MB photos in a budget short of two
// bodies each: served within 40 s, asked three times and sent twice at most), sixty unsized pictures
// whose first twelve are held across a 10 s outage and one picture alone on its host across outages of
// 10 s, 40 s and 2 min (the first screen within 15 s of the heal), and sixty 400-pixel thumbnails a
// quarter wide scrolled a tile at a time (each tile within 2 s of its scroll); a goods page of six
// 3.6 MB photos on a 2.4 Mbit/s host pushed
// over at 2 s (pushed in a navigation stack, taken out of the window, and its loads paused for room in a 16 MB budget) by
// the next goods page of twelve pictures of the same host (those drawn within 10 s), a photo whose
// body stops half-way for 20 s beside pictures whose first requests fail (all drawn within 30 s, none
// asked more than twice), outages of 10 s and 30 s that take every request and never answer it (18
// photos: the first screen drawn within 15 s of the heal), twelve pictures a host never answers, and
// twelve it trickles, before ten good ones of the same host (drawn within 15 s), and hosts answering
// every picture after 6 s (60 pictures) and after 30 s (20): every one drawn within twice the least
// the host's twelve connections allow, none asked more than twice; hostile pages (tables nested or
// spanning without end, a quarter of a million words, thousands of inline elements, line breaks, fonts, floats,
// ::before words and sibling-walking pseudo-classes, selectors that take a layout engine without
// end, stacked rounded translucent boxes, text that never breaks, lines of large glyphs no two alike
// scrolled through to their end, pictures stretched far past their size, pictures whose decoders take
// memory of their own: a 12 MP progressive 4:4:4 photo, two 4096-pixel-square progressive CMYK ones,
// a 4096-pixel-square interlaced PNG, and thirty pictures of 4 MB); and every page of the
// web-page fuzz corpus. Then five photo descriptions alive at once, as five goods screens pushed one
// over another, in a fresh process (target: the app 128 MB above where it started). The engine rows
// time the page process's own work on a page, in this process.
//
//   scripts/bench    (a release build; or: cmake --build build/rel --target WebPageBench plumora-web-content)
//   build/rel/bench/WebPageBench --benchmark_filter=Show
//   build/rel/bench/WebPageBench --benchmark_filter=Show/loads_      the loads beside each other alone
//   PLUMORA_BENCH_LOAD=1 build/rel/bench/WebPageBench     beside twice the cores of busy processes,
//                                                          which the bench starts and ends itself
//   PLUMORA_BENCH_LONG_TURN_MS=16 build/rel/bench/WebPageBench    prints each turn longer than that, with
//                                                          its moments and counts, for scripts/turn-gaps
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <httplib.h>

#include "bench/support/ChildRun.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURLCache.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/SystemAllocator.h"
#include "platform/graphics/BitmapPool.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/WebContentProcess.h"
#include "platform/uikit/WebPageLayout.h"
#include "platform/uikit/WebPageView.h"
#include "platform/uikit/WebViewBudget.h"
#include "platform/webcontent/WebPageEngine.h"
#include "tests/support/TestPictures.h"
#include "tests/support/WebDescriptions.h"
#include "tools/service_stand_in/ServiceStandIn.h"
#include "tools/window/PhoneWindow.h"

namespace {

using Descriptions = WebDescriptions;
const std::string kNoWidth = "align=\"center\"";
const std::string kFullWidth = "width=\"100%\"";

constexpr double kLongestTurnTargetMs = 50;
constexpr double kQuietLongestTurnTargetMs = 16;   // a page a shop writes, the machine quiet
constexpr double kMemoryTargetMB = 64;
constexpr double kFivePagesTargetMB = 128;
// The photos beside a stalled host come at once: within this many seconds of their page's request.
constexpr double kStalledPhotosTargetSeconds = 2;
// The app's URL cache (AppDelegate).
constexpr NSUInteger kURLCacheMemoryCapacity = 20 * 1024 * 1024;
constexpr NSUInteger kURLCacheDiskCapacity = 50 * 1024 * 1024;
// Real seconds a fresh process may take for its row before it is told as hung.
constexpr unsigned kFreshProcessSeconds = 900;
constexpr int kRealRuns = 10;
constexpr int kPhotoPages = 5;
constexpr CGFloat kScreenWidth = 320;
constexpr CGFloat kScreenHeight = 568;
constexpr CGFloat kTileHeight = 256;   // a band of a page as the web view draws it
// Real seconds a page may take to load, and to settle after each step.
constexpr double kLoadSeconds = 60;
constexpr double kSettleSeconds = 60;

// Whether the rows run beside the bench's own load (PLUMORA_BENCH_LOAD=1).
bool underLoad() {
    const char* load = std::getenv("PLUMORA_BENCH_LOAD");
    return load && *load && std::string(load) != "0";
}

double threadMillis() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double realMillis() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string fixed(double value, int decimals = 1) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A line of /proc/PID/status in megabytes (VmHWM, VmRSS); -1 where it cannot be read.
double statusMB(pid_t pid, const char* key) {
    std::ifstream status("/proc/" + (pid ? std::to_string(pid) : std::string("self")) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key) + 1)) / 1024;
    }
    return -1;
}

// The peak resident memory starts again from what is resident now.
void resetPeak(pid_t pid) {
    std::ofstream clear("/proc/" + (pid ? std::to_string(pid) : std::string("self")) + "/clear_refs");
    clear << "5";
}

// The CPU time a process has run, in milliseconds (its user and system time).
double processMillis(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::stod(field);
        if (i == 15) break;
    }
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The page processes alive now: this process's children that run plumora-web-content (its others
// are the server and the load).
std::vector<pid_t> pageProcesses() {
    std::vector<pid_t> pids;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream children(task.path() / "children");
        for (long pid = 0; children >> pid;) {
            std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
            std::string program;
            std::getline(cmdline, program, '\0');
            if (std::filesystem::path(program).filename() == "plumora-web-content") pids.push_back(static_cast<pid_t>(pid));
        }
    }
    return pids;
}

// The CPU time of every page process so far: those alive, and those ended and taken back (the
// server and the load are taken back only at the end).
double pageProcessesMillis() {
    double millis = 0;
    for (const pid_t pid : pageProcesses()) millis += processMillis(pid);
    rusage ended{};
    getrusage(RUSAGE_CHILDREN, &ended);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return millis + ms(ended.ru_utime) + ms(ended.ru_stime);
}

// Pictures ---------------------------------------------------------------------------------------

// A picture as a camera or a shop's designer makes one: light falling across it, shapes, and grain
// (which is what makes a photo's JPEG as large as a phone's), `grain` its strength.
cairo_surface_t* picturePixels(int width, int height, uint32_t seed, int grain) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    cairo_pattern_t* light = cairo_pattern_create_linear(0, 0, width * unit(random), height);
    cairo_pattern_add_color_stop_rgb(light, 0, unit(random), unit(random), unit(random));
    cairo_pattern_add_color_stop_rgb(light, 1, unit(random), unit(random), unit(random));
    cairo_set_source(cr, light);
    cairo_paint(cr);
    cairo_pattern_destroy(light);
    for (int i = 0; i < 24; ++i) {
        cairo_set_source_rgba(cr, unit(random), unit(random), unit(random), 0.3 + 0.5 * unit(random));
        cairo_arc(cr, width * unit(random), height * unit(random), std::min(width, height) * (0.05 + 0.25 * unit(random)), 0, 2 * M_PI);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height && grain > 0; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int delta = static_cast<int>(state >> 24) % (2 * grain + 1) - grain;
            uint32_t pixel = row[x];
            for (int shift = 0; shift < 24; shift += 8) {
                const int channel = std::clamp(static_cast<int>(pixel >> shift & 0xFF) + delta, 0, 255);
                pixel = (pixel & ~(0xFFu << shift)) | static_cast<uint32_t>(channel) << shift;
            }
            row[x] = pixel;
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

std::string jpegPicture(int width, int height, uint32_t seed, int grain, int quality) {
    cairo_surface_t* surface = picturePixels(width, height, seed, grain);
    const NSData bytes = ImageCodec::encodeJPEG(surface, quality);
    cairo_surface_destroy(surface);
    return std::string(bytes.begin(), bytes.end());
}

std::string pngPicture(int width, int height, uint32_t seed) {
    cairo_surface_t* surface = picturePixels(width, height, seed, 0);
    const NSData bytes = ImageCodec::encodePNG(surface);
    cairo_surface_destroy(surface);
    return std::string(bytes.begin(), bytes.end());
}

// The pictures the pages name, by kind (the first part of their address, "photo/3.jpg"); a page's
// n-th picture of a kind is its n-th variant, round and round.
std::map<std::string, std::vector<std::string>> makePictures() {
    std::map<std::string, std::vector<std::string>> pictures;
    for (uint32_t i = 0; i < 8; ++i) pictures["desc"].push_back(jpegPicture(750, 500, 100 + i, 6, 85));   // a description's
    for (uint32_t i = 0; i < 4; ++i) pictures["product"].push_back(jpegPicture(1600, 1600, 200 + i, 6, 90));
    for (uint32_t i = 0; i < 8; ++i) pictures["thumb"].push_back(jpegPicture(400, 400, 300 + i, 6, 85));
    for (uint32_t i = 0; i < 8; ++i) pictures["photo"].push_back(jpegPicture(3000, 4000, 400 + i, 10, 92));   // a phone's
    // Photos as a shop's server shrinks them, each within the most the app's URL cache keeps in memory.
    for (uint32_t i = 0; i < 8; ++i) pictures["photo1m"].push_back(jpegPicture(1500, 2000, 420 + i, 10, 92));
    for (uint32_t i = 0; i < 8; ++i) pictures["photo555k"].push_back(jpegPicture(1125, 1500, 440 + i, 10, 92));
    for (uint32_t i = 0; i < 4; ++i) pictures["photo180k"].push_back(jpegPicture(640, 480, 460 + i, 10, 92));
    pictures["square"].push_back(pngPicture(1000, 1000, 500));
    pictures["wide"].push_back(pngPicture(16384, 1024, 501));
    pictures["large"].push_back(pngPicture(2000, 2000, 502));
    // Pictures whose decoders take memory of their own well past what they make: a phone photo
    // exported progressive without chroma subsampling (12 million pixels), the largest pictures a
    // page may hold in inks, progressive, and interlaced.
    const auto bytes = [](const NSData& data) { return std::string(data.begin(), data.end()); };
    using TestPictures::Kind;
    pictures["prog444"].push_back(bytes(TestPictures::picture(Kind::ProgressiveFullColour, 4032, 3024, 600, 92)));
    for (uint32_t i = 0; i < 2; ++i) pictures["cmyk"].push_back(bytes(TestPictures::picture(Kind::ProgressiveInks, 4096, 4096, 610 + i, 90)));
    pictures["ipng"].push_back(bytes(TestPictures::picture(Kind::InterlacedPNG, 4096, 4096, 620, 0, false)));
    // Pictures of about 4 MB: grain all over, as a PNG of a photo is.
    for (uint32_t i = 0; i < 4; ++i) {
        cairo_surface_t* surface = picturePixels(1160, 1160, 700 + i, 80);
        pictures["big"].push_back(bytes(ImageCodec::encodePNG(surface)));
        cairo_surface_destroy(surface);
    }
    return pictures;
}

// The server ------------------------------------------------------------------------------------

// What the server serves: each row's page, at /ROW/RUN/page.html (a new address each run, so that no
// cache answers it), and the pictures it names relative to it, at /ROW/RUN/KIND/N.EXT. The pictures
// of a row that spaces them arrive 30-100 ms apart, in the order they are asked for, from the first
// one asked for in the run; those of a slow row, each that many seconds after it is asked for. The
// kind "flaky" serves the photos, each address's second request answered 503, as a phone's network
// drops one request now and then. A row with an outage has every request for its pictures closed
// unanswered for that many seconds of real time from its page's request, as a phone in a lift meets
// it, then answered; where the outage holds requests, the first request of every other picture is
// instead left unanswered for good, as one in flight when the network went is on a phone.
//
// A page's "{stalled}" is the address, for its run, of a second host that accepts every request and
// never answers; "{slow}" that of a third, which answers its pictures as the first does, but trickles
// those of the kind "trickle" a byte a second, for good; sends half of each photo of the kind "pause",
// then nothing for 20 s, then the rest (of "pausedlong", a phone photo, 25 s); and sends those of a kind
// "throttled_KIND" (pictures of KIND) through a line of 2.4 Mbit/s that all of a row's runs share, in
// the order their pieces come to it. It counts the bytes it sends of each such picture.
//
// On the first host, a picture of the kind "hang" is taken and never answered; the first request of
// one of the kind "dropfirst" (thumbnails) is left unanswered for 8 s then closed for an even number,
// closed at once for an odd one, and its later ones answered; the first of "hangrefuse" is never
// answered and every later one closed unanswered; each request of "lateN" (a 180 KB photo) is answered
// N seconds after it; "tick" pictures (thumbnails) are answered a second apart, in the order asked;
// "fast" ones (thumbnails) at once, even in a slow row. A row's outage may instead take every
// request of it and never answer them (a network that swallows what is sent: no refusal to retry on).
// A row with a page left before its own serves that one at /ROW/RUN/left.html.
//
// The server counts every request for a run's pictures (on any host), by address, and tells the
// counts at /asked/ROW/RUN.
struct Serving {
    bool spaced = false;
    double slow = 0;             // seconds before each answer
    double outage = 0;           // seconds
    bool holdsInOutage = false;
    bool hangsInOutage = false;  // every request of the outage taken and never answered
    bool halvesInOutage = false; // what is asked as the outage begins sends its head and half its body, then nothing
};

// A picture of the kind "pause" stops half-way through its body for this long, every time it is sent,
// and one of the kind "pausedlong" (a phone photo) for the longer.
constexpr double kPausedBodySeconds = 20;
constexpr double kPausedLongBodySeconds = 25;
// The first request of a picture of the kind "dropfirst" is left this long unanswered, then closed.
constexpr double kUnansweredSeconds = 8;
// A thin line to a shop's host: 2.4 Mbit/s for all of its connections at once.
constexpr double kThinLineBytesPerSecond = 2.4e6 / 8;

struct Content {
    std::vector<std::string> pages;
    std::vector<std::string> leftPages;   // a page left before the row's own, or nothing
    std::vector<Serving> serving;
    std::map<std::string, std::vector<std::string>> pictures;
};

// What the server tells of a run's pictures.
struct Asked {
    uint64_t pictures = 0;    // asked for at least once
    uint64_t most = 0;        // the most any one picture was asked for
    uint64_t total = 0;       // requests for all of them
    uint64_t served = 0;      // pictures answered whole at least once
    double lastServed = 0;    // seconds from the page's request to the last of them first answered whole
    // Of the pictures sent through the thin line or paused: their bytes sent in all, the most of one's
    // sent over its own size (1: sent once), and their sizes in all.
    uint64_t bytesSent = 0;
    double mostTimesSent = 0;
    uint64_t sizes = 0;
    // Their bytes sent in all over their sizes in all (1: each sent once).
    double timesSent() const { return sizes > 0 ? static_cast<double>(bytesSent) / static_cast<double>(sizes) : 0; }
};

int& pagesPort() {
    static int port = 0;
    return port;
}

std::string pageAddress(size_t row, uint64_t run) {
    return "http://127.0.0.1:" + std::to_string(pagesPort()) + "/" + std::to_string(row) + "/" + std::to_string(run) + "/page.html";
}

class PageServer {
public:
    // Forks the server's process (before this process has any threads of its own) and waits until it
    // listens.
    explicit PageServer(const Content& content) {
        int channel[2];
        if (pipe(channel) != 0) std::abort();
        pid_ = fork();
        if (pid_ < 0) std::abort();
        if (pid_ == 0) {
            close(channel[0]);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            serve(content, channel[1]);
        }
        close(channel[1]);
        if (read(channel[0], &port_, sizeof port_) != sizeof port_) port_ = 0;
        close(channel[0]);
    }
    ~PageServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }

private:
    struct Arrivals {
        double next = 0;   // the last one's time, on the steady clock, in seconds
        std::mt19937 gaps;
    };
    struct Picture {
        uint64_t asked = 0;
        std::optional<double> served;   // first answered whole, on the steady clock
        uint64_t sent = 0;              // its body's bytes sent, thin line or paused
        uint64_t size = 0;
    };

    [[noreturn]] static void serve(const Content& content, int channel) {
        ServiceStandIn standIn;
        ServiceStandIn stalled;
        standIn.setKeepsRequests(false);
        stalled.setKeepsRequests(false);
        std::mutex mutex;
        std::map<std::string, Arrivals> arrivals;   // by row and run
        std::map<std::string, double> ticks;        // by row and run: when its last "tick" picture is answered
        std::map<std::string, double> pageAsked;    // by "/ROW/RUN/"
        std::map<std::string, Picture> pictures;    // by address
        const auto now = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
        // "/ROW/RUN/" of a request's path, or nothing for one of no row.
        const auto runOf = [&](const std::vector<std::string>& parts) -> std::optional<std::string> {
            if (parts.size() < 3 || std::strtoul(parts[0].c_str(), nullptr, 10) >= content.pages.size()) return std::nullopt;
            return "/" + parts[0] + "/" + parts[1] + "/";
        };
        const auto split = [](const std::string& path) {
            std::vector<std::string> parts;
            std::stringstream in(path);
            for (std::string part; std::getline(in, part, '/');)
                if (!part.empty()) parts.push_back(part);
            return parts;
        };
        const auto told = [&](const std::string& run) {
            Asked asked;
            const std::lock_guard lock(mutex);
            const auto page = pageAsked.find(run);
            for (auto it = pictures.lower_bound(run); it != pictures.end() && it->first.starts_with(run); ++it) {
                ++asked.pictures;
                asked.most = std::max(asked.most, it->second.asked);
                asked.total += it->second.asked;
                asked.bytesSent += it->second.sent;
                asked.sizes += it->second.size;
                if (it->second.size > 0)
                    asked.mostTimesSent = std::max(asked.mostTimesSent, static_cast<double>(it->second.sent) / static_cast<double>(it->second.size));
                if (!it->second.served) continue;
                ++asked.served;
                if (page != pageAsked.end()) asked.lastServed = std::max(asked.lastServed, *it->second.served - page->second);
            }
            return std::to_string(asked.pictures) + " " + std::to_string(asked.most) + " " + std::to_string(asked.total) + " " +
                   std::to_string(asked.served) + " " + fixed(asked.lastServed, 3) + " " + std::to_string(asked.bytesSent) + " " +
                   fixed(asked.mostTimesSent, 3) + " " + std::to_string(asked.sizes);
        };
        // The host that trickles, for good: a byte a second of each of its pictures of that kind, its
        // others answered at once.
        httplib::Server slow;
        // Its connections held, trickled, paused and throttled each keep a thread.
        slow.new_task_queue = [] { return new httplib::ThreadPool(256); };
        struct Line {
            std::mutex mutex;
            std::chrono::steady_clock::time_point next{};   // when the line is free again
        };
        std::map<std::string, std::shared_ptr<Line>> lines;   // by row
        slow.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
            const std::vector<std::string> parts = split(request.path);
            const std::string kindName = parts.size() == 4 ? parts[2] : "";
            const bool trickled = kindName == "trickle";
            const bool pausedLong = kindName == "pausedlong";
            const bool paused = kindName == "pause" || pausedLong;
            const bool throttled = kindName.starts_with("throttled_");
            const std::string served = trickled ? "thumb" : pausedLong ? "photo" : paused ? "photo1m" : throttled ? kindName.substr(10) : kindName;
            const auto kind = parts.size() == 4 ? content.pictures.find(served) : content.pictures.end();
            if (!runOf(parts) || kind == content.pictures.end()) {
                response.status = 404;
                return;
            }
            const std::string& body = kind->second[std::strtoul(parts[3].c_str(), nullptr, 10) % kind->second.size()];
            const bool atOnce = !trickled && !paused && !throttled;
            {
                const std::lock_guard lock(mutex);
                Picture& picture = pictures[request.path];
                ++picture.asked;
                if (!atOnce) picture.size = body.size();
                if (atOnce && !picture.served) picture.served = now();
            }
            if (atOnce) return response.set_content(body, "image/jpeg");
            const auto sending = [&, path = request.path](size_t n) {
                const std::lock_guard lock(mutex);
                pictures[path].sent += n;
            };
            // Paused and throttled pictures count as served once their last byte is sent.
            const auto sentWhole = [&, path = request.path] {
                const std::lock_guard lock(mutex);
                Picture& picture = pictures[path];
                if (!picture.served) picture.served = now();
            };
            if (paused) {
                const double pause = pausedLong ? kPausedLongBodySeconds : kPausedBodySeconds;
                const auto resume = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                                           std::chrono::duration<double>(pause));
                return response.set_content_provider(body.size(), "image/jpeg",
                                                     [&body, resume, sentWhole, sending](size_t offset, size_t length, httplib::DataSink& sink) {
                                                         const size_t half = body.size() / 2;
                                                         if (offset >= half) std::this_thread::sleep_until(resume);
                                                         const size_t n = offset < half ? std::min(length, half - offset) : length;
                                                         if (!sink.write(body.data() + offset, n)) return false;
                                                         sending(n);
                                                         if (offset + n == body.size()) sentWhole();
                                                         return true;
                                                     });
            }
            if (throttled) {
                std::shared_ptr<Line> line;
                {
                    const std::lock_guard lock(mutex);
                    std::shared_ptr<Line>& found = lines[parts[0]];
                    if (!found) found = std::make_shared<Line>();
                    line = found;
                }
                return response.set_content_provider(
                    body.size(), "image/jpeg", [&body, line, sentWhole, sending](size_t offset, size_t length, httplib::DataSink& sink) {
                        // A piece at a time, each taking its share of the line's time: a client that
                        // stops reading stops taking any.
                        const size_t n = std::min<size_t>(length, 16 * 1024);
                        std::chrono::steady_clock::time_point at;
                        {
                            const std::lock_guard lock(line->mutex);
                            line->next = std::max(line->next, std::chrono::steady_clock::now()) +
                                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(static_cast<double>(n) / kThinLineBytesPerSecond));
                            at = line->next;
                        }
                        std::this_thread::sleep_until(at);
                        if (!sink.write(body.data() + offset, n)) return false;
                        sending(n);
                        if (offset + n == body.size()) sentWhole();
                        return true;
                    });
            }
            response.set_content_provider(body.size(), "image/jpeg",
                                          [&body, next = std::chrono::steady_clock::now()](size_t offset, size_t, httplib::DataSink& sink) mutable {
                                              // Each wait ends at its byte's second.
                                              next += std::chrono::seconds(1);
                                              std::this_thread::sleep_until(next);
                                              return sink.write(body.data() + offset, 1);
                                          });
        });
        const int slowPort = slow.bind_to_any_port("127.0.0.1");
        std::thread([&slow] { slow.listen_after_bind(); }).detach();
        stalled.setFallback([&](const StandInRequest& request) -> StandInReply {
            if (runOf(split(request.path))) {
                const std::lock_guard lock(mutex);
                ++pictures[request.path].asked;
            }
            return StandInReply::status(200).delayedRealTime(24 * 3600);
        });
        standIn.setFallback([&](const StandInRequest& request) -> StandInReply {
            const std::vector<std::string> parts = split(request.path);
            if (parts.size() == 3 && parts[0] == "asked") return StandInReply::text(told("/" + parts[1] + "/" + parts[2] + "/"));
            const std::optional<std::string> run = runOf(parts);
            if (!run) return StandInReply::status(404);
            const size_t row = std::strtoul(parts[0].c_str(), nullptr, 10);
            const Serving& serving = content.serving[row];
            if (parts.size() == 3 && (parts[2] == "page.html" || parts[2] == "left.html")) {
                {
                    const std::lock_guard lock(mutex);
                    pageAsked.try_emplace(*run, now());
                }
                std::string page = parts[2] == "left.html" ? content.leftPages[row] : content.pages[row];
                const std::string stalledRun = stalled.baseURL() + *run;
                const std::string slowRun = "http://127.0.0.1:" + std::to_string(slowPort) + *run;
                for (size_t at; (at = page.find("{stalled}/")) != std::string::npos;) page.replace(at, 10, stalledRun);
                for (size_t at; (at = page.find("{slow}/")) != std::string::npos;) page.replace(at, 7, slowRun);
                return StandInReply::text(page, "text/html; charset=utf-8");
            }
            uint64_t asked = 0;
            {
                const std::lock_guard lock(mutex);
                asked = ++pictures[request.path].asked;
                const auto page = pageAsked.find(*run);
                if (serving.outage > 0 && page != pageAsked.end() && now() < page->second + serving.outage) {
                    if (serving.hangsInOutage) return StandInReply::status(200).delayedRealTime(24 * 3600);
                    if (serving.halvesInOutage) {
                        const auto halved = content.pictures.find(parts.size() == 4 ? parts[2] : "");
                        if (halved == content.pictures.end()) return StandInReply::status(200).delayedRealTime(24 * 3600);
                        const std::string& body = halved->second[std::strtoul(parts[3].c_str(), nullptr, 10) % halved->second.size()];
                        // Under way as the network goes: its head and half its body came, then nothing more.
                        if (now() < page->second + 1) return StandInReply::bytes(body, "image/jpeg").pausedMidwayOnClock(body.size() / 2, 24 * 3600);
                        return StandInReply::status(200).delayedRealTime(24 * 3600);
                    }
                    const bool held = serving.holdsInOutage && asked == 1 && parts.size() == 4 && std::strtoul(parts[3].c_str(), nullptr, 10) % 2 == 0;
                    return held ? StandInReply::status(200).delayedRealTime(24 * 3600) : StandInReply::closeConnection();
                }
            }
            if (parts.size() == 4 && parts[2] == "hang") return StandInReply::status(200).delayedRealTime(24 * 3600);
            if (parts.size() == 4 && parts[2] == "hangrefuse")
                return asked == 1 ? StandInReply::status(200).delayedRealTime(24 * 3600) : StandInReply::closeConnection();
            if (parts.size() == 4 && parts[2].starts_with("late")) {
                const auto& photos = content.pictures.at("photo180k");
                const double after = std::strtod(parts[2].c_str() + 4, nullptr);
                return StandInReply::bytes(photos[std::strtoul(parts[3].c_str(), nullptr, 10) % photos.size()], "image/jpeg").delayedRealTime(after);
            }
            if (parts.size() == 4 && (parts[2] == "tick" || parts[2] == "fast")) {
                const auto& thumbs = content.pictures.at("thumb");
                StandInReply reply = StandInReply::bytes(thumbs[std::strtoul(parts[3].c_str(), nullptr, 10) % thumbs.size()], "image/jpeg");
                if (parts[2] == "fast") return reply;
                double delay = 0;
                {
                    const std::lock_guard lock(mutex);
                    double& last = ticks[*run];
                    last = std::max(last + 1, now());
                    delay = last - now();
                }
                return delay > 0 ? reply.delayedRealTime(delay) : reply;
            }
            const bool dropsFirst = parts[2] == "dropfirst";
            if (dropsFirst && asked == 1 && parts.size() == 4)
                return std::strtoul(parts[3].c_str(), nullptr, 10) % 2 == 0 ? StandInReply::closeConnection().delayedRealTime(kUnansweredSeconds)
                                                                              : StandInReply::closeConnection();
            const bool flaky = parts[2] == "flaky";
            const auto kind = content.pictures.find(flaky ? "photo" : dropsFirst ? "thumb" : parts[2]);
            if (parts.size() != 4 || kind == content.pictures.end()) return StandInReply::status(404);
            if (flaky) {
                const std::lock_guard lock(mutex);
                if (pictures[request.path].asked == 2) return StandInReply::status(503);
            }
            const size_t index = std::strtoul(parts[3].c_str(), nullptr, 10) % kind->second.size();
            const bool png = parts[3].find(".png") != std::string::npos;
            StandInReply reply = StandInReply::bytes(kind->second[index], png ? "image/png" : "image/jpeg");
            double delay = serving.slow;
            {
                const std::lock_guard lock(mutex);
                if (serving.spaced) {
                    auto [found, first] = arrivals.try_emplace(*run);
                    Arrivals& spacing = found->second;
                    if (first) {
                        spacing.next = now();
                        spacing.gaps.seed(static_cast<uint32_t>(std::hash<std::string>()(parts[0] + "/" + parts[1])));
                    }
                    spacing.next += std::uniform_real_distribution<double>(0.03, 0.1)(spacing.gaps);
                    delay = std::max(0.0, spacing.next - now());
                }
                Picture& picture = pictures[request.path];
                if (!picture.served) picture.served = now() + delay;
            }
            return delay > 0 ? reply.delayedRealTime(delay) : reply;
        });
        standIn.start();
        stalled.start();
        const int port = standIn.port();
        if (write(channel, &port, sizeof port) != sizeof port) std::_Exit(1);
        close(channel);
        for (;;) pause();
    }

    pid_t pid_ = 0;
    int port_ = 0;
};

// The server's counts of the run's pictures, asked over a plain socket of the bench's own, so that
// neither the app's loading nor its URL cache sees the exchange.
Asked askedOf(size_t row, uint64_t run) {
    Asked asked;
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return asked;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(pagesPort()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET /asked/" + std::to_string(row) + "/" + std::to_string(run) +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (write(socket, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char chunk[4096];
            for (ssize_t got; (got = read(socket, chunk, sizeof chunk)) > 0;) answer.append(chunk, static_cast<size_t>(got));
        }
    }
    close(socket);
    const size_t body = answer.find("\r\n\r\n");
    if (body == std::string::npos) return asked;
    std::istringstream(answer.substr(body + 4)) >> asked.pictures >> asked.most >> asked.total >> asked.served >> asked.lastServed >>
        asked.bytesSent >> asked.mostTimesSent >> asked.sizes;
    return asked;
}

// Twice the cores of busy processes, for as long as the bench runs.
class Load {
public:
    explicit Load(size_t processes) {
        for (size_t i = 0; i < processes; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                volatile uint64_t spin = 0;
                for (;;) spin = spin + 1;
            }
            if (pid > 0) busy_.push_back(pid);
        }
    }
    ~Load() {
        for (const pid_t pid : busy_) kill(pid, SIGKILL);
        for (const pid_t pid : busy_) waitpid(pid, nullptr, 0);
    }
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;
    size_t size() const { return busy_.size(); }

private:
    std::vector<pid_t> busy_;
};

// The app's window ---------------------------------------------------------------------------------

// An X server of the bench's own (Xvfb), for the app's window: the bench's rows draw the same frames
// on any machine, a person's desktop untouched. Forked before the bench has threads, and ended with
// it, however it ends.
class Display {
public:
    Display() {
        int channel[2];
        if (pipe2(channel, O_CLOEXEC) != 0) {
            error_ = "no pipe for the display's number";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The server writes the number of the display it took on descriptor 3, once it accepts.
            if (dup2(channel[1], 3) != 3) std::_Exit(1);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "720x1280x24", "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        close(channel[1]);
        if (pid_ < 0) {
            close(channel[0]);
            error_ = "the display's process could not be started";
            return;
        }
        std::string number;
        pollfd ready{channel[0], POLLIN, 0};
        char chunk[16];
        for (ssize_t got; (number.empty() || number.back() != '\n') && poll(&ready, 1, 20'000) > 0 &&
                          (got = read(channel[0], chunk, sizeof chunk)) > 0;)
            number.append(chunk, static_cast<size_t>(got));
        close(channel[0]);
        if (number.empty() || number.back() != '\n') {
            error_ = "Xvfb did not start (scripts/bootstrap installs it)";
            return;
        }
        number.pop_back();
        name_ = ":" + number;
    }
    ~Display() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // ":N", empty when the server did not start (and why).
    const std::string& name() const { return name_; }
    const std::string& error() const { return error_; }

private:
    pid_t pid_ = -1;
    std::string name_;
    std::string error_;
};

// The phone's screen in a desktop window, as the app opens one at its launch (tools/window): a frame
// drawn as the loop is about to wait whenever what the screen shows has changed, the screen rendered
// and laid into the window's shared image, so that a frame costs here what it costs a person, in time
// and in memory. Opened once in a process, on the display $DISPLAY names (the
// bench's own). The bench's own observers on either side of the window's time its frames.
class AppWindow {
public:
    static AppWindow& shared() {
        static auto* shown = new AppWindow;   // never destroyed: the process ends with its window
        return *shown;
    }
    bool isOpen() const { return window_ != nullptr; }
    const std::string& error() const { return error_; }
    uint64_t frames() const { return window_ ? window_->framesDrawn() : 0; }
    // The thread's CPU time of the frame drawn since the last call, if one was.
    std::optional<double> takeFrame() { return std::exchange(frame_, std::nullopt); }

private:
    AppWindow() {
        NSRunLoop& loop = NSRunLoop::mainRunLoop();
        loop.addBeforeWaitingObserver([this] {
            started_ = threadMillis();
            before_ = frames();
        });
        window_ = PhoneWindow::open(2, error_);
        loop.addBeforeWaitingObserver([this] {
            if (frames() != before_) frame_ = threadMillis() - started_;
        });
    }

    std::unique_ptr<PhoneWindow> window_;
    std::string error_;
    double started_ = 0;
    uint64_t before_ = 0;
    std::optional<double> frame_;
};

// What the app's memory held at the most it rose, sampled after every turn where the bench says
// more (PLUMORA_BENCH_VERBOSE): the budget's shares by use, what the drawing pool and the allocator's
// heap keep for reuse, and the heap's blocks in use; the rest of the rise lies beside them all (the
// frame being drawn, faces and glyphs, what a turn held between two samples).
class MemoryParts {
public:
    static MemoryParts& shared() {
        static MemoryParts parts;
        return parts;
    }
    static bool wanted() {
        static const bool verbose = std::getenv("PLUMORA_BENCH_VERBOSE") != nullptr;
        return verbose;
    }
    void reset() {
        base_ = take();
        peak_ = base_;
    }
    void sample() {
        if (!wanted()) return;
        const Parts now = take();
        if (now.rss > peak_.rss) peak_ = now;
    }
    // The parts at the peak, over the base where they were there before.
    std::string said() const {
        const auto mb = [](double bytes) { return fixed(bytes / (1 << 20)); };
        return "at the peak sampled, " + fixed(peak_.rss - base_.rss) + " MB over the base: the budget's bodies " + mb(peak_.held[0]) +
               ", bytes " + mb(peak_.held[1]) + ", bitmaps " + mb(peak_.held[2]) + ", tiles " + mb(peak_.held[3]) + "; the pool's idle " +
               mb(peak_.pool) + " (" + mb(base_.pool) + " at the base), the heap's free " + mb(peak_.heapFree) + " (" + mb(base_.heapFree) +
               "), its blocks in use " + mb(peak_.heapInUse) + " (" + mb(base_.heapInUse) + ")";
    }

private:
    struct Parts {
        double rss = 0;   // MB
        double held[4] = {};
        double pool = 0;
        double heapFree = 0;
        double heapInUse = 0;
    };
    static Parts take() {
        Parts parts;
        parts.rss = statusMB(0, "VmRSS:");
        const auto& budget = WebViewBudget::shared();
        for (size_t use = 0; use < 4; ++use) parts.held[use] = static_cast<double>(budget.bytesHeld(static_cast<WebViewBudget::Use>(use)));
        parts.pool = static_cast<double>(BitmapPool::bytesKept());
        const struct mallinfo2 heap = mallinfo2();
        parts.heapFree = static_cast<double>(heap.fordblks);
        parts.heapInUse = static_cast<double>(heap.uordblks + heap.hblkhd);
        return parts;
    }
    Parts base_;
    Parts peak_;
};

// The app's main thread -----------------------------------------------------------------------------

// Drives the app's main thread as the app's own loop does, a turn of the run loop at a time, the app's
// window drawing its frames (a frame is timed as a turn of its own). Each turn is timed by the thread's
// CPU time, so that a busy machine's waits for a core are not counted.
class MainThread {
public:
    MainThread() : framesBefore_(AppWindow::shared().frames()) {}

    // One turn, waiting up to `wait` real seconds for something to come; the window draws a frame if
    // one is due before the loop waits.
    bool turn(double wait = 0.01) {
        getrusage(RUSAGE_THREAD, &usageStart_);
        const double start = threadMillis();
        const double realStart = monotonicSeconds();
        AppWindow::shared().takeFrame();
        const bool ran = NSRunLoop::mainRunLoop().runOnce(wait);
        const double millis = threadMillis() - start;
        const std::optional<double> frame = AppWindow::shared().takeFrame();
        note(millis - frame.value_or(0), "turn", realStart);
        if (frame) note(*frame, "frame", realStart);
        MemoryParts::shared().sample();
        return ran;
    }
    // What the app does on a turn of its own (a load asked for, a scroll): timed as one.
    void call(const std::function<void()>& work, const char* what) {
        getrusage(RUSAGE_THREAD, &usageStart_);
        const double start = threadMillis();
        const double realStart = monotonicSeconds();
        work();
        note(threadMillis() - start, what, realStart);
    }
    // Turns until `done` holds, or `seconds` of real time have passed: whether it held.
    bool until(const std::function<bool()>& done, double seconds) {
        const double deadline = realMillis() + seconds * 1000;
        while (!done()) {
            if (realMillis() > deadline) return false;
            turn();
        }
        return true;
    }
    // Turns until a turn finds nothing to do and `quiet` holds (a turn that finds nothing to do has
    // drawn the frame that was due).
    bool settle(const std::function<bool()>& quiet, double seconds) {
        const double deadline = realMillis() + seconds * 1000;
        for (;;) {
            const bool ran = turn();
            if (!ran && quiet()) return true;
            if (realMillis() > deadline) return false;
        }
    }

    double longest() const { return longest_; }
    const std::string& longestWhat() const { return longestWhat_; }
    double busy() const { return busy_; }
    size_t turns() const { return turns_; }
    uint64_t frames() const { return AppWindow::shared().frames() - framesBefore_; }
    // The turns past a length, for a sense of how often the longest comes.
    size_t turnsOver(double millis) const {
        return static_cast<size_t>(std::count_if(all_.begin(), all_.end(), [&](double turn) { return turn > millis; }));
    }

private:
    void note(double millis, const char* what, double realStart) {
        // For finding what a long turn did: its moments on the monotonic clock, which a profiler's
        // samples can be matched against (perf record -k CLOCK_MONOTONIC).
        static const double longTurn = [] {
            const char* set = std::getenv("PLUMORA_BENCH_LONG_TURN_MS");
            return set ? std::atof(set) : 0.0;
        }();
        // With what the system counted for the thread meanwhile: a long turn spent in the kernel, with
        // no faults, waited in a system call.
        if (longTurn > 0 && millis > longTurn) {
            rusage now{};
            getrusage(RUSAGE_THREAD, &now);
            const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
            std::fprintf(stderr, "long %s: %.2f ms, thread %d, monotonic %.6f to %.6f; user %.2f ms, system %.2f ms, faults %ld\n",
                         what, millis, static_cast<int>(gettid()), realStart, monotonicSeconds(),
                         ms(now.ru_utime) - ms(usageStart_.ru_utime), ms(now.ru_stime) - ms(usageStart_.ru_stime),
                         (now.ru_minflt - usageStart_.ru_minflt) + (now.ru_majflt - usageStart_.ru_majflt));
        }
        ++turns_;
        busy_ += millis;
        all_.push_back(millis);
        if (millis > longest_) {
            longest_ = millis;
            longestWhat_ = what;
        }
    }

    rusage usageStart_{};   // as the turn being timed began
    uint64_t framesBefore_ = 0;
    double longest_ = 0;
    std::string longestWhat_;
    double busy_ = 0;
    size_t turns_ = 0;
    std::vector<double> all_;
};

const std::shared_ptr<UIWindow>& window() {
    static const std::shared_ptr<UIWindow> shared = [] {
        auto made = make<UIWindow>(&UIWindow::initWithFrame, CGRectMake(0, 0, kScreenWidth, kScreenHeight));
        made->makeKeyAndVisible();
        return made;
    }();
    return shared;
}

WebPageView* shownPage(UIView& view) {
    if (auto* page = dynamic_cast<WebPageView*>(&view)) return page;
    for (const auto& subview : view.subviews())
        if (auto* page = shownPage(*subview)) return page;
    return nullptr;
}

// Nothing of the page is under way: not its load, its requests of the page process, its pictures'
// loads and decodes (but for `stalled` loads that never end), nor tiles drawn on between frames.
bool pageQuiet(UIWebView& webView, size_t stalled = 0) {
    if (webView.isLoading()) return false;
    const WebPageView* view = shownPage(webView);
    const WebPageLayout* layout = view ? view->layout() : nullptr;
    if (layout && (layout->isAsking() || layout->resourceLoadsPending() > stalled)) return false;
    return DispatchQueue::backgroundWorkCount() == 0;
}

// Whether the screen `webView` shows is whole, its `stalled` pictures apart: a frame drawn since
// `framesBefore`, no tile under way and no picture its tiles went without. `asItWillBe` also waits for
// every picture of no given size the page awaits: until they come such photos show only their captions
// and the tiles miss nothing, but they have no place yet either, so that each counts wherever the screen
// is. That suits a page gone back to (its photos are what the person comes back to), not a first screen
// among pictures that keep coming. Judged from what the page holds, without drawing anything of its own:
// a drawing made here would claim room in the budget the page's own pictures need.
bool screenWhole(UIWebView& webView, uint64_t frames, uint64_t framesBefore, size_t stalled, bool asItWillBe) {
    const WebPageView* view = shownPage(webView);
    const WebPageLayout* layout = view ? view->layout() : nullptr;
    if (frames <= framesBefore || !view || !layout || view->tilesUnderWay() != 0 || layout->picturesMissing() > stalled) return false;
    if (!asItWillBe) return true;
    const CGSize size = webView.bounds().size;
    const CGPoint offset = webView.scrollView()->contentOffset();
    const CGFloat zoom = webView.scrollView()->zoomScale();
    return layout->picturesAwaitedIn(CGRectMake(offset.x / zoom, offset.y / zoom, size.width / zoom, size.height / zoom)) == 0;
}

// The page process is under way before a page comes, as it is once the app has shown a page.
void warmUp() {
    if (WebContentProcess::shared().processesAlive() > 0) return;
    auto warm = make<UIWebView>(&UIWebView::initWithFrame, CGRectMake(0, 0, kScreenWidth, kScreenHeight));
    warm->loadHTMLString("<p>Goods 商品 <b>Goods 商品</b></p>", std::nullopt);
    NSRunLoop::mainRunLoop().runUntil([&] { return !warm->isLoading(); }, kLoadSeconds);
    warm->renderedImage();
}

// Each run's page has an address of its own; a fresh process goes on from the number it is given.
uint64_t& lastRun() {
    static uint64_t run = 0;
    return run;
}
uint64_t nextRun() { return ++lastRun(); }

// One page shown -----------------------------------------------------------------------------------

// How long a person waits for a screen to be drawn whole, every picture on it: from the page's load
// for its first screen, from the heal of the network for the first screen of a page loaded in an
// outage, and from each scroll for every screen of a page scrolled a screen at a time and left still.
// A page of thumbnails scrolled a tile (256 points) at a time, each tile timed from its scroll.
enum class Wait { None, FirstScreen, FirstScreenAfterHeal, EveryScreenStill, EveryTileScrolled };

// What a row beside a control (the same road with another page) is measured by, against the control's:
// the left page's first screen from going back to it, or its pictures all served from its load.
enum class Relative { None, BackFirstScreen, LeftServed };

struct Row {
    bool whole;          // a page a shop writes: shown whole, ten times
    std::string name;
    std::string page;
    bool spaced = false;     // its pictures arrive 30-100 ms apart
    bool scrolled = false;   // scrolled through to its end, every screen of it drawn, in a fresh process
    size_t pictures = 0;     // the pictures of its own host, every one of which must come (0: not counted)
    double outage = 0;       // seconds from its page's request during which its pictures are refused
    size_t stalled = 0;      // its first pictures, from a host that never answers or trickles for good
    // Rows timed as a person waits, each in a fresh process: how, the target in seconds, and the most
    // requests a picture may take (0: none).
    Wait wait = Wait::None;
    double waitTarget = 0;
    uint64_t askedTarget = 0;
    Serving serving() const { return {spaced, slow, outage, holdsInOutage, hangsInOutage, halvesInOutage}; }
    double slow = 0;             // seconds before each of its pictures is answered
    bool holdsInOutage = false;  // its outage leaves requests unanswered
    bool hangsInOutage = false;  // its outage takes every request and never answers one
    bool halvesInOutage = false; // what its outage meets under way stops half-way through its body, for good
    // A goods page shown first and pushed over by the row's own after `pushAt` seconds (in a navigation stack, or
    // taken out of the window), its loads going on beside the row's page's; the web views' budget
    // lowered to `budgetMB` for the row (0: as the app has it).
    std::string leftPage = {};
    double pushAt = 0;
    bool removesLeft = false;
    size_t budgetMB = 0;
    // Once its own page is timed: scrolled down a screen and back, over and over, for `scrollFor`
    // seconds, or loaded again every `namesEvery` seconds for a minute with one picture more each time;
    // then, with `back`, popped, and the left page timed until its pictures have all come (its targets:
    // `backTarget` seconds, and at most `leftAskedTarget` requests for one of its pictures).
    double scrollFor = 0;
    double readFor = 0;      // left still on the next page this long (before scrolling, if it does)
    double namesEvery = 0;
    double lasts = 0;   // a timed row is shown at least this long from its load
    double settleSeconds = kSettleSeconds;   // a page whose pictures take the line longer settles later
    double servedTarget = 0;                 // seconds from its load by which its pictures are all served (0: none)
    bool back = false;
    double backTarget = 0;
    uint64_t leftAskedTarget = 0;
    // Beside its control (a row run before it in the same run: the same road, another next page): its
    // measure within `relativeFactor` times the control's and `relativePlus` seconds; the left page's
    // bytes sent within `leftBytesFactor` times its pictures' (0: not held).
    std::string control = {};
    Relative relative = Relative::None;
    double relativeFactor = 1.25;
    double relativePlus = 0;
    double leftBytesFactor = 0;
    // The left page and one more like it on two tabs, switched every `tabsEvery` seconds until both
    // are whole: both within 1.25 times the line's time for all their bytes and 10 s, each picture
    // asked at most `leftAskedTarget` times each time its page left.
    double tabsEvery = 0;
    // The most of any one picture's bytes sent over its size (0: not held).
    double timesSentTarget = 0;
    int runs() const { return whole && wait == Wait::None ? kRealRuns : 1; }
    bool freshProcess() const { return scrolled || wait != Wait::None; }
};

// How long a timed row's screen is waited for before it is told as not drawn.
double waitCap(const Row& row) { return std::max(2 * row.waitTarget, 45.0); }

struct Shown {
    double longestMs = 0;        // the longest single turn of the main thread
    std::string longestWhat;     // a turn of the loop, a frame, the load's call, a scroll
    double mainMs = 0;           // the main thread's CPU time in all, load to settled
    size_t turns = 0;
    double appRiseMB = 0;
    double processMs = 0;        // the page processes' CPU time meanwhile
    double processPeakMB = 0;
    uint64_t requests = 0;       // made of the page process
    double settledMs = 0;        // real time, load to settled
    double height = 0;
    size_t pictures = 0;         // loads the page started (pictures, style sheets)
    bool failed = false;         // the load failed, or never finished
    bool cut = false;
    bool unsettled = false;      // still under way when its time ran out
    size_t notWhole = 0;         // tiles still under way and pictures the drawing went without, once settled
    double budgetMostMB = 0;     // the most the web views' budget held meanwhile
    size_t missing = 0;          // the most pictures missing at once once settled, with those never served
    uint64_t askedMost = 0;      // the server's requests for the page's pictures: the most for one
    uint64_t askedTotal = 0;     // and for all
    double servedS = 0;          // real seconds from the page's request to its last picture first served
    uint64_t askedPictures = 0;  // the page's pictures the server was asked for
    double waitedS = 0;          // the longest a screen took to be drawn whole (a timed row), or its cap
    uint64_t leftAskedMost = 0;  // a left page's pictures: the most requests for one, and for all
    uint64_t leftAskedTotal = 0;
    double backS = 0;            // real seconds from going back to the left page to its pictures all come
    double backFirstS = 0;       // and to its first screen whole
    double leftServedS = 0;      // from the left page's load to its pictures all served
    double leftTimesSent = 0;    // the left page's pictures' bytes sent over their sizes
    double tabsWholeS = 0;       // two tabs: from their loads to both pages whole
    double tabsLineS = 0;        // and the line's time for all their bytes
    uint64_t tabsLeaves = 0;     // the most times one of them left
    double timesSent = 0;        // the shown page's pictures: the most of one's bytes sent over its size
    std::string error;           // why its fresh process failed, if it did
};

// A run's figures as a fresh process tells them (one "PREFIXname=value" a line), and read back.
template <typename Shown_, typename Visit>
void fieldsOf(Shown_& shown, Visit visit) {
    visit("longest_ms", shown.longestMs);
    visit("longest_what", shown.longestWhat);
    visit("main_ms", shown.mainMs);
    visit("turns", shown.turns);
    visit("rise_mb", shown.appRiseMB);
    visit("process_ms", shown.processMs);
    visit("process_peak_mb", shown.processPeakMB);
    visit("requests", shown.requests);
    visit("settled_ms", shown.settledMs);
    visit("height", shown.height);
    visit("loads", shown.pictures);
    visit("failed", shown.failed);
    visit("cut", shown.cut);
    visit("unsettled", shown.unsettled);
    visit("not_whole", shown.notWhole);
    visit("budget_most_mb", shown.budgetMostMB);
    visit("missing", shown.missing);
    visit("asked_most", shown.askedMost);
    visit("asked_total", shown.askedTotal);
    visit("served_s", shown.servedS);
    visit("asked_pictures", shown.askedPictures);
    visit("waited_s", shown.waitedS);
    visit("left_asked_most", shown.leftAskedMost);
    visit("left_asked_total", shown.leftAskedTotal);
    visit("back_s", shown.backS);
    visit("back_first_s", shown.backFirstS);
    visit("left_served_s", shown.leftServedS);
    visit("left_times_sent", shown.leftTimesSent);
    visit("tabs_whole_s", shown.tabsWholeS);
    visit("tabs_line_s", shown.tabsLineS);
    visit("tabs_leaves", shown.tabsLeaves);
    visit("times_sent", shown.timesSent);
}

void tell(const Shown& shown, const std::string& prefix = "") {
    fieldsOf(shown, [&](const char* name, const auto& value) {
        std::ostringstream line;
        line.precision(17);
        line << prefix << name << "=" << value << "\n";
        std::fputs(line.str().c_str(), stdout);
    });
}

Shown toldShown(const ChildRun& child, const std::string& prefix = "") {
    Shown shown;
    fieldsOf(shown, [&](const char* name, auto& value) {
        using T = std::decay_t<decltype(value)>;
        const auto found = child.values.find(prefix + name);
        if (found == child.values.end()) return;
        if constexpr (std::is_same_v<T, std::string>) value = found->second;
        else if constexpr (std::is_floating_point_v<T>) value = std::strtod(found->second.c_str(), nullptr);
        else value = static_cast<T>(std::strtoull(found->second.c_str(), nullptr, 10));
    });
    if (!child.ok) {
        shown.failed = true;
        shown.error = "a fresh process failed: " + child.error;
    }
    return shown;
}

// Shows the row's page in a fresh web view in the window, and turns until it has settled with its
// first screen drawn, then its second; then a person scrolls back up and down again, and each time
// every tile that shows must be whole. With `everyScreen`, the page is scrolled through to its end
// a screen at a time instead (every picture of it drawn).
//
// A row with an outage is scrolled once it is over: every picture must be drawn after the heal. A
// row's stalled pictures are never drawn, and are not counted missing.
//
// A timed row is shown as a person waits for it instead (Wait), each screen it waits for timed up to
// twice its target, then left to settle.
//
// `timed` is called once a timed row's screens have been timed, before the page is left to settle.
Shown show(size_t index, const Row& row, MainThread& main, std::shared_ptr<UIWebView>& webView, bool everyScreen = false,
           const std::function<void()>& timed = {}) {
    auto& process = WebContentProcess::shared();
    Shown shown;
    for (const pid_t pid : pageProcesses()) resetPeak(pid);
    resetPeak(0);
    WebViewBudget::shared().resetMostBytesHeld();
    const double appBefore = statusMB(0, "VmRSS:");
    if (MemoryParts::wanted()) MemoryParts::shared().reset();
    const double processBefore = pageProcessesMillis();
    const uint64_t requestsBefore = process.requestsSent();
    const double realStart = realMillis();
    double processPeak = 0;
    const auto notePeaks = [&] {
        for (const pid_t pid : pageProcesses()) processPeak = std::max(processPeak, statusMB(pid, "VmHWM:"));
    };

    const uint64_t run = nextRun();
    const std::string address = pageAddress(index, run);
    main.call([&] { webView->loadRequest(NSURLRequest(NSURL::URLWithString(address))); }, "load");
    if (!main.until([&] { return !webView->isLoading(); }, kLoadSeconds)) shown.unsettled = true;
    // The page has come: its request, from which an outage runs, was before now.
    const double loaded = realMillis();
    WebPageView* view = shownPage(*webView);
    const WebPageLayout* layout = view ? view->layout() : nullptr;
    shown.failed = !layout || !layout->isReady();
    notePeaks();
    const auto scrollTo = [&](CGFloat y) {
        main.call([&] { webView->scrollView()->setContentOffset(CGPointMake(0, y)); }, "scroll");
    };
    const auto settle = [&] {
        const bool settled = main.settle([&] { return pageQuiet(*webView, row.stalled); }, row.settleSeconds);
        shown.unsettled = shown.unsettled || !settled;
        if (!settled && std::getenv("PLUMORA_BENCH_VERBOSE")) {
            const WebPageView* v = shownPage(*webView);
            const WebPageLayout* l = v ? v->layout() : nullptr;
            std::fprintf(stderr, "unsettled: loading %d asking %d pending %zu background %zu missing %zu underway %zu decoded %zu budget waits %zu held %zu\n",
                         webView->isLoading(), l ? l->isAsking() : -1, l ? l->resourceLoadsPending() : 0, DispatchQueue::backgroundWorkCount(),
                         l ? l->picturesMissing() : 0, v ? v->tilesUnderWay() : 0, l ? l->picturesDecoded() : 0,
                         WebViewBudget::shared().waiting(), WebViewBudget::shared().bytesHeld());
        }
        notePeaks();
    };
    const auto check = [&] {
        view = shownPage(*webView);
        layout = view ? view->layout() : nullptr;
        const size_t missing = layout ? layout->picturesMissing() : 0;
        const size_t own = missing > row.stalled ? missing - row.stalled : 0;
        if (view) shown.notWhole += view->tilesUnderWay();
        shown.notWhole += own;
        shown.missing = std::max(shown.missing, own);
        if (own > 0 && std::getenv("PLUMORA_BENCH_VERBOSE")) {
            const auto& budget = WebViewBudget::shared();
            const auto mb = [](size_t bytes) { return static_cast<double>(bytes) / (1 << 20); };
            std::fprintf(stderr, "missing %zu at y %.0f of %.0f: pending %zu decoded %zu, budget waits %zu, held %.1f MB (bodies %.1f, bytes %.1f, bitmaps %.1f, tiles %.1f), tiles held %zu\n",
                         own, webView->scrollView()->contentOffset().y, layout->size().height, layout->resourceLoadsPending(),
                         layout->picturesDecoded(), budget.waiting(), mb(budget.bytesHeld()), mb(budget.bytesHeld(WebViewBudget::Use::Body)),
                         mb(budget.bytesHeld(WebViewBudget::Use::Bytes)), mb(budget.bytesHeld(WebViewBudget::Use::Bitmap)),
                         mb(budget.bytesHeld(WebViewBudget::Use::Tile)), view->tilesHeld());
        }
    };
    // The screen that shows now, drawn whole with every picture on it (its stalled ones apart), timed
    // from `from` (real milliseconds): once a frame has been drawn since it was asked for and a turn
    // then finds nothing to do (screenWhole).
    const auto timeDrawn = [&](double from) {
        const double cap = waitCap(row);
        const uint64_t framesBefore = main.frames();
        for (;;) {
            const bool ran = main.turn();
            view = shownPage(*webView);
            layout = view ? view->layout() : nullptr;
            const double waited = (realMillis() - from) / 1000;
            if (!ran && screenWhole(*webView, main.frames(), framesBefore, row.stalled, false)) {
                shown.waitedS = std::max(shown.waitedS, waited);
                return;
            }
            if (waited > cap) {
                shown.waitedS = std::max(shown.waitedS, waited);
                return;
            }
        }
    };
    if (!shown.failed && row.wait != Wait::None) {
        if (row.wait == Wait::FirstScreen) timeDrawn(realStart);
        if (row.wait == Wait::FirstScreenAfterHeal) {
            const double heal = realStart + row.outage * 1000;
            main.until([&] { return realMillis() > heal; }, row.outage + kSettleSeconds);
            timeDrawn(heal);
        }
        if (row.wait == Wait::EveryScreenStill) {
            timeDrawn(realStart);
            for (CGFloat y = kScreenHeight; view && y < view->bounds().size.height; y += kScreenHeight) {
                const double scrolled = realMillis();
                scrollTo(y);
                timeDrawn(scrolled);
            }
        }
        if (row.wait == Wait::EveryTileScrolled) {
            // The first screen waited for as it comes; each tile after it timed from its own scroll alone.
            timeDrawn(realStart);
            shown.waitedS = 0;
            for (CGFloat y = kTileHeight; view && y + kScreenHeight <= view->bounds().size.height; y += kTileHeight) {
                const double scrolled = realMillis();
                scrollTo(y);
                timeDrawn(scrolled);
            }
        }
        if (row.lasts > 0) main.until([&] { return false; }, std::max(0.0, row.lasts - (realMillis() - realStart) / 1000));
        if (timed) timed();
        settle();
        check();
    } else if (!shown.failed) {
        // The first screen whole, then the second shown.
        if (!main.until([&] { return view->tilesUnderWay() == 0; }, kSettleSeconds) && std::getenv("PLUMORA_BENCH_VERBOSE"))
            std::fprintf(stderr, "first screen: underway %zu held %zu drawn %llu slices %llu needsDisplay %d pending %zu background %zu asking %d\n",
                         view->tilesUnderWay(), view->tilesHeld(), (unsigned long long)view->tilesDrawn(), (unsigned long long)view->slicesDrawn(),
                         view->needsDisplay(), layout->resourceLoadsPending(), DispatchQueue::backgroundWorkCount(), layout->isAsking());
        if (everyScreen) {
            if (row.outage > 0) main.until([&] { return realMillis() > loaded + row.outage * 1000; }, row.outage + kSettleSeconds);
            // Settled first: the page is as tall as its pictures make it.
            settle();
            check();
            // To its end a screen at a time, and back to its top: what was let go on the way down is
            // made again on the way up.
            CGFloat y = 0;
            for (; y + kScreenHeight < view->bounds().size.height; ) {
                y += kScreenHeight;
                scrollTo(y);
                settle();
                check();
            }
            while (y > 0) {
                y = std::max<CGFloat>(0, y - kScreenHeight);
                scrollTo(y);
                settle();
                check();
            }
        } else {
            scrollTo(kScreenHeight);
            settle();
            check();
            scrollTo(0);
            settle();
            check();
            scrollTo(kScreenHeight);
            settle();
            check();
        }
    }
    shown.settledMs = realMillis() - realStart;
    shown.budgetMostMB = static_cast<double>(WebViewBudget::shared().mostBytesHeld()) / (1 << 20);
    shown.longestMs = main.longest();
    shown.longestWhat = main.longestWhat();
    shown.mainMs = main.busy();
    shown.turns = main.turns();
    shown.appRiseMB = statusMB(0, "VmHWM:") - appBefore;
    shown.processMs = pageProcessesMillis() - processBefore;
    shown.processPeakMB = processPeak;
    shown.requests = process.requestsSent() - requestsBefore;
    const Asked asked = askedOf(index, run);
    shown.askedPictures = asked.pictures;
    shown.askedMost = asked.most;
    shown.askedTotal = asked.total;
    shown.servedS = asked.lastServed;
    shown.timesSent = asked.mostTimesSent;
    if (row.pictures > asked.served) shown.missing += row.pictures - asked.served;
    if (layout) {
        shown.cut = layout->cut();
        shown.height = layout->size().height;
        shown.pictures = layout->resourceLoadsStarted();
    }
    return shown;
}

// `depth` tables nested cell in cell around a table of one spanning cell, left open as a hostile page
// would leave them.
std::string nestedTables(int depth, const std::string& cell) {
    std::string html;
    for (int i = 0; i < depth; ++i) html += "<table><tr><td>";
    return html + "<table><tr>" + cell + "</tr></table>";
}

// `depth` tables nested cell in cell, each cell holding `text` before the next table.
std::string nestedTablesWithText(int depth, const std::string& text) {
    std::string html;
    for (int i = 0; i < depth; ++i) html += "<table><tr><td>" + text;
    return html;
}

// A table of `rows` rows, `first` the cells of the first and `row` those of each one after.
std::string longTable(int rows, const std::string& first, const std::string& row) {
    std::string html = "<table><tr>" + first;
    for (int i = 1; i < rows; ++i) html += "<tr>" + row;
    return html + "</table>";
}

// Tables made by style alone: `rows` rows of divs shown as a table's rows, `first` the cells of the
// first and `row` those of each one after.
std::string styledTable(int rows, const std::string& first, const std::string& row) {
    std::string html = "<style>.t{display:table}.r{display:table-row}.c{display:table-cell}</style><div class=t>";
    html += "<div class=r>" + first + "</div>";
    for (int i = 1; i < rows; ++i) html += "<div class=r>" + row + "</div>";
    return html + "</div>";
}

// Costs of styling and measuring that a shop's careless page or a hostile server may ask for: words of
// a ::before or ::after made for every element matched; pseudo-classes that walk all siblings for
// every match; fonts of every size and weight; words and numbers all different from each other;
// floats, each placed against all before it.
std::string words(int count, const std::string& prefix) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += (i > 1 ? " " : "") + prefix + std::to_string(i);
    return text;
}
std::string generated(const std::string& rules, int elements) {
    return "<style>" + rules + "</style>" + Descriptions::repeated("<b></b>", elements);
}
std::string siblingRules(const std::string& rule, int rules, int paragraphs) {
    std::string css;
    for (int i = 1; i <= rules; ++i) {
        std::string numbered = rule;
        if (const size_t at = numbered.find('#'); at != std::string::npos) numbered.replace(at, 1, std::to_string(i));
        css += numbered + "{color:red}";
    }
    return "<style>" + css + "</style>" + Descriptions::repeated("<p>x</p>", paragraphs);
}
std::string fonts(int count) {
    std::string html;
    for (int i = 0; i < count; ++i)
        html += "<span style=\"font-size:" + std::to_string(6 + i % 500) + "px;font-weight:" + std::to_string(100 * (1 + i / 500 % 9)) +
                "\">x</span>";
    return html;
}
std::string floats(int count) {
    std::string html;
    for (int i = 0; i < count; ++i)
        html += std::string("<b style=\"float:") + (i % 2 ? "right" : "left") + ";width:" + std::to_string(1 + i % 7) +
                "px;height:" + std::to_string(1 + i % 5) + "px\"></b>";
    return html;
}


// Boxes that are costly to draw: translucent, with rounded dashed borders, stacked.
std::string stackedBoxes(int count) {
    return "<style>b { display: block; margin: -36px 4px 0; height: 40px; border: 3px dashed rgba(0,0,255,0.5); "
           "border-radius: 12px; background: rgba(255,0,0,0.2) }</style><div style='height: 40px'></div>" +
           Descriptions::repeated("<b></b>", count);
}

// A row that could not be shown as the app shows it.
Shown noWindow() {
    Shown shown;
    shown.failed = true;
    shown.error = "no window to draw its frames: " + AppWindow::shared().error();
    return shown;
}

// Shows the row's page in a fresh web view in the window, as a goods screen does (with `everyScreen`,
// scrolled through to its end); the view goes, with what it holds, once measured, and what it leaves
// is done before the next.
Shown showBesideLeftPage(size_t index, const Row& row);

Shown showTwoTabs(size_t index, const Row& row);

Shown showInFreshView(size_t index, const Row& row) {
    if (row.tabsEvery > 0) return showTwoTabs(index, row);
    if (!row.leftPage.empty()) return showBesideLeftPage(index, row);
    if (!AppWindow::shared().isOpen()) return noWindow();
    warmUp();
    if (row.budgetMB > 0) WebViewBudget::shared().setLimit(row.budgetMB << 20);
    auto webView = make<UIWebView>(&UIWebView::initWithFrame, CGRectMake(0, 0, kScreenWidth, kScreenHeight));
    window()->addSubview(webView);
    MainThread main;
    main.turn();   // the window draws the empty web view: no page's
    const Shown shown = show(index, row, main, webView, row.scrolled);
    if (std::getenv("PLUMORA_BENCH_VERBOSE"))
        std::fprintf(stderr, "row %zu: longest %.2f ms (%s), main %.1f ms in %zu turns, %zu frames, rise %.1f MB (budget %.1f MB), %llu requests, process %.0f ms, settled %.0f ms%s%s, not whole %zu, loads %zu, height %.0f, missing %zu, asked %llu/%llu, served in %.1f s\n",
                     index, shown.longestMs, shown.longestWhat.c_str(), shown.mainMs, shown.turns, main.frames(), shown.appRiseMB, shown.budgetMostMB,
                     static_cast<unsigned long long>(shown.requests), shown.processMs, shown.settledMs, shown.unsettled ? " UNSETTLED" : "",
                     shown.failed ? " FAILED" : "", shown.notWhole, shown.pictures, shown.height, shown.missing,
                     static_cast<unsigned long long>(shown.askedMost), static_cast<unsigned long long>(shown.askedTotal), shown.servedS);
    if (MemoryParts::wanted()) std::fprintf(stderr, "row %zu: %s\n", index, MemoryParts::shared().said().c_str());
    webView->removeFromSuperview();
    webView.reset();
    NSRunLoop::mainRunLoop().runUntil([] { return DispatchQueue::backgroundWorkCount() == 0; }, kSettleSeconds);
    NSRunLoop::mainRunLoop().runUntilIdle();
    return shown;
}

// A goods page whose loads go on once a person has gone on to the next: the row's left page shown in
// a fresh web view, pushed over after the row's seconds by the next goods screen (pushed in a navigation stack, or
// taken out of the window), and that one shown and timed as show() times it. The left page goes, as
// its screen is popped, once the next page is timed, so that what is timed settles. The figures are
// the shown page's, with the left page's pictures the server was asked for told beside them.
Shown showBesideLeftPage(size_t index, const Row& row) {
    if (!AppWindow::shared().isOpen()) return noWindow();
    warmUp();
    if (row.budgetMB > 0) WebViewBudget::shared().setLimit(row.budgetMB << 20);
    MainThread main;
    auto left = make<UIWebView>(&UIWebView::initWithFrame, CGRectMake(0, 0, kScreenWidth, kScreenHeight));
    // Pushed over as the app's goods pages are, in a navigation stack, or taken out of the window.
    std::shared_ptr<UINavigationController> stack;
    if (row.removesLeft) {
        window()->addSubview(left);
    } else {
        auto leftScreen = make<UIViewController>();
        leftScreen->setView(left);
        stack = make<UINavigationController>(&UINavigationController::initWithRootViewController, leftScreen);
        stack->view()->setFrame(CGRectMake(0, 0, kScreenWidth, kScreenHeight));
        window()->addSubview(stack->view());
    }
    main.turn();
    const uint64_t leftRun = nextRun();
    std::string leftAddress = pageAddress(index, leftRun);
    leftAddress.replace(leftAddress.size() - std::strlen("page.html"), std::string::npos, "left.html");
    const double leftStart = realMillis();
    main.call([&] { left->loadRequest(NSURLRequest(NSURL::URLWithString(leftAddress))); }, "load");
    main.until([&] { return realMillis() > leftStart + row.pushAt * 1000; }, row.pushAt + 1);
    auto next = make<UIWebView>(&UIWebView::initWithFrame, CGRectMake(0, 0, kScreenWidth, kScreenHeight));
    main.call(
        [&] {
            if (row.removesLeft) {
                left->removeFromSuperview();
                window()->addSubview(next);
                return;
            }
            auto nextScreen = make<UIViewController>();
            nextScreen->setView(next);
            stack->pushViewController(nextScreen, false);
        },
        "push");
    if (std::getenv("PLUMORA_BENCH_VERBOSE"))
        std::fprintf(stderr, "row %zu: pushed over at %.1f s, the budget holding %.1f MB of %.0f MB, %zu claims waiting for room\n", index,
                     (realMillis() - leftStart) / 1000, static_cast<double>(WebViewBudget::shared().bytesHeld()) / (1 << 20),
                     static_cast<double>(WebViewBudget::shared().limit()) / (1 << 20), WebViewBudget::shared().waiting());
    double backS = 0, backFirstS = 0;
    Shown shown = show(index, row, main, next, false, [&] {
        // A person going on on the next page: scrolling it down and back, or a page naming more
        // pictures as it goes (loaded again with one more each time).
        if (row.readFor > 0) main.until([&] { return false; }, row.readFor);
        const double began = realMillis();
        for (bool down = true; row.scrollFor > 0 && realMillis() < began + row.scrollFor * 1000; down = !down) {
            main.call([&] { next->scrollView()->setContentOffset(CGPointMake(0, down ? kScreenHeight : 0)); }, "scroll");
            main.until([&] { return false; }, 1);
        }
        const std::string nextAddress = pageAddress(index, 0);
        for (int named = 1; row.namesEvery > 0 && realMillis() < began + 60'000; ++named) {
            std::string html = "<body style=\"margin:0\">";
            for (int i = 0; i < named; ++i) html += "<img src=\"thumb/" + std::to_string(1000 * named + i) + ".jpg\" width=\"20\" height=\"20\">";
            main.call([&] { next->loadHTMLString(html, NSURL::URLWithString(nextAddress)); }, "load");
            main.until([&] { return false; }, row.namesEvery);
        }
        if (row.back) {
            // Back: the next screen popped, the left page shown again, timed until its pictures have all come.
            const double back = realMillis();
            if (row.removesLeft) {
                main.call([&] {
                    next->removeFromSuperview();
                    window()->addSubview(left);
                }, "back");
            } else {
                main.call([&] { stack->popViewControllerAnimated(false); }, "pop");
            }
            // Its screen whole, as it will be (screenWhole).
            const uint64_t framesBefore = main.frames();
            for (;;) {
                const bool ran = main.turn();
                backFirstS = (realMillis() - back) / 1000;
                if (!ran && screenWhole(*left, main.frames(), framesBefore, 0, true)) break;
                if (backFirstS > waitCap(row) + row.backTarget) break;
            }
            const Asked before = askedOf(index, leftRun);
            const uint64_t pictures = before.pictures;
            main.until([&] { return askedOf(index, leftRun).served >= pictures && pictures > 0; }, waitCap(row) + row.backTarget);
            backS = (realMillis() - back) / 1000;
            return;
        }
        main.call([&] { (stack ? stack->view() : std::shared_ptr<UIView>(left))->removeFromSuperview(); }, "pop");
        stack.reset();
        left.reset();
    });
    // A left page not yet whole when the shown page is done (nobody went back to it) is waited for still
    // out of the window, as the phone's web view goes on loading while covered.
    if (row.relative == Relative::LeftServed) {
        const uint64_t pictures = askedOf(index, leftRun).pictures;
        main.until([&] { return askedOf(index, leftRun).served >= pictures && pictures > 0; }, 300);
    }
    const Asked leftAsked = askedOf(index, leftRun);
    shown.leftAskedMost = leftAsked.most;
    shown.leftAskedTotal = leftAsked.total;
    shown.backS = backS;
    shown.backFirstS = backFirstS;
    shown.leftServedS = leftAsked.served >= leftAsked.pictures && leftAsked.pictures > 0 ? leftAsked.lastServed : 1e9;
    shown.leftTimesSent = leftAsked.timesSent();
    if (stack) main.call([&] { stack->view()->removeFromSuperview(); }, "pop");
    else if (left) main.call([&] { left->removeFromSuperview(); }, "pop");
    stack.reset();
    left.reset();
    if (std::getenv("PLUMORA_BENCH_VERBOSE"))
        std::fprintf(stderr, "row %zu: shown page drawn after %.1f s, asked %llu/%llu, missing %zu; the left page's pictures: %llu asked, %llu served whole, asked %llu in all\n",
                     index, shown.waitedS, static_cast<unsigned long long>(shown.askedMost), static_cast<unsigned long long>(shown.askedTotal),
                     shown.missing, static_cast<unsigned long long>(leftAsked.pictures), static_cast<unsigned long long>(leftAsked.served),
                     static_cast<unsigned long long>(leftAsked.total));
    next->removeFromSuperview();
    next.reset();
    NSRunLoop::mainRunLoop().runUntil([] { return DispatchQueue::backgroundWorkCount() == 0; }, kSettleSeconds);
    return shown;
}

// Two goods pages on two tabs, the row's left page and one more like it, switched every `tabsEvery`
// seconds (the one shown in the window, the other out of it) until both are whole: how long that took
// against the line's time for all their bytes, and the most a picture was asked for over the times its
// page left.
Shown showTwoTabs(size_t index, const Row& row) {
    if (!AppWindow::shared().isOpen()) return noWindow();
    warmUp();
    Shown shown;
    MainThread main;
    std::shared_ptr<UIWebView> tabs[2];
    uint64_t runs[2] = {};
    uint64_t leaves[2] = {};
    const double start = realMillis();
    for (int i = 0; i < 2; ++i) {
        tabs[i] = make<UIWebView>(&UIWebView::initWithFrame, CGRectMake(0, 0, kScreenWidth, kScreenHeight));
        runs[i] = nextRun();
        std::string address = pageAddress(index, runs[i]);
        address.replace(address.size() - std::strlen("page.html"), std::string::npos, "left.html");
        main.call([&] {
            if (i == 0) window()->addSubview(tabs[i]);
            tabs[i]->loadRequest(NSURLRequest(NSURL::URLWithString(address)));
        }, "load");
    }
    const auto whole = [&](int i) {
        const Asked asked = askedOf(index, runs[i]);
        return asked.pictures > 0 && asked.served >= asked.pictures;
    };
    const double cap = 600;
    int shownTab = 0;
    while (!(whole(0) && whole(1)) && realMillis() < start + cap * 1000) {
        const double switchAt = realMillis() + row.tabsEvery * 1000;
        main.until([&] { return (whole(0) && whole(1)) || realMillis() >= switchAt; }, row.tabsEvery + 1);
        if (whole(0) && whole(1)) break;
        main.call([&] {
            tabs[shownTab]->removeFromSuperview();
            ++leaves[shownTab];
            shownTab = 1 - shownTab;
            window()->addSubview(tabs[shownTab]);
        }, "switch");
    }
    shown.tabsWholeS = (realMillis() - start) / 1000;
    uint64_t sizes = 0;
    for (int i = 0; i < 2; ++i) {
        const Asked asked = askedOf(index, runs[i]);
        sizes += asked.sizes;
        shown.askedMost = std::max(shown.askedMost, asked.most);
        shown.askedTotal += asked.total;
        shown.missing += asked.pictures - std::min(asked.pictures, asked.served);
        shown.tabsLeaves = std::max(shown.tabsLeaves, leaves[i]);
        shown.leftTimesSent = std::max(shown.leftTimesSent, asked.timesSent());
    }
    shown.tabsLineS = static_cast<double>(sizes) / kThinLineBytesPerSecond;
    shown.waitedS = shown.tabsWholeS;
    if (std::getenv("PLUMORA_BENCH_VERBOSE"))
        std::fprintf(stderr, "row %zu: two tabs whole in %.1f s (the line's time %.1f s), leaves %llu, asked at most %llu, sent %.2f times\n", index,
                     shown.tabsWholeS, shown.tabsLineS, static_cast<unsigned long long>(shown.tabsLeaves),
                     static_cast<unsigned long long>(shown.askedMost), shown.leftTimesSent);
    for (auto& tab : tabs) {
        main.call([&] { tab->removeFromSuperview(); }, "close");
        tab.reset();
    }
    NSRunLoop::mainRunLoop().runUntil([] { return DispatchQueue::backgroundWorkCount() == 0; }, kSettleSeconds);
    return shown;
}

// The rows ----------------------------------------------------------------------------------------

const std::string kDescriptionPictures = "desc/#.jpg";
const std::string kPhotoRow = "photos_8_a_screen_wide";

// `count` pictures `side` points square, as many to a line as the screen's width holds, edge to edge.
std::string pictureGrid(int count, int width, int height, const std::string& source) {
    std::string html = "<body style=\"margin:0\"><p>";
    for (int i = 0; i < count; ++i)
        html += "<img src=\"" + Descriptions::pictureAddress(source, i) + "\" width=\"" + std::to_string(width) + "\" height=\"" +
                std::to_string(height) + "\">\n";
    return html + "</p>";
}

std::string pictureGrid(int count, int side, const std::string& source) { return pictureGrid(count, side, side, source); }

// A line of text in each of `count` sizes, a pixel apart.
std::string fontSizes(int count) {
    std::string html;
    for (int i = 0; i < count; ++i) html += "<span style=\"font-size:" + std::to_string(6 + i) + "px\">字x</span> ";
    return html;
}

// `count` ideographs, each one different, from `first` on: every glyph of them drawn is one of its own.
std::string distinctIdeographs(int count, char32_t first = 0x4E00) {
    std::string text;
    for (char32_t c = first; c < first + static_cast<char32_t>(count); ++c) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    return text;
}

// Ten lines of preformatted text, each of 2,000 ideographs none of which the page shows twice.
std::string distinctPreLines() {
    std::string lines;
    for (int i = 0; i < 10; ++i) lines += distinctIdeographs(2000, 0x4E00 + static_cast<char32_t>(2000 * i)) + "\n";
    return "<pre style=\"font-size:512px\">" + lines + "</pre>";
}

std::vector<Row> rows() {
    std::vector<Row> all = {
        {true, "chinese_8k_in_3_tables", Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::chineseParagraphs(8 * 1024))},
        {true, "chinese_18k_in_2_tables", Descriptions::inLayoutTables(kNoWidth, 2, Descriptions::chineseParagraphs(18 * 1024))},
        {true, "chinese_90k_in_1_table", Descriptions::inLayoutTables(kNoWidth, 1, Descriptions::chineseParagraphs(90 * 1024))},
        {true, "specifics_40_rows_10k_in_3_tables", Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::specifics(40, 10 * 1024))},
        {true, "words_8000_in_spans", Descriptions::wordsInSpans(8000)},
        {true, "pictures_200", Descriptions::pictures(200, 300, kDescriptionPictures)},
        {true, "specifics_100_rows", Descriptions::specifics(100, 12 * 1024)},
        {true, "together", Descriptions::together(kNoWidth, kDescriptionPictures)},
        {true, "chinese_30k_in_3_tables", Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::chineseParagraphs(30 * 1024))},
        {true, "chinese_60k_in_3_tables", Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::chineseParagraphs(60 * 1024))},
        {true, "chinese_90k_in_3_tables", Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::chineseParagraphs(90 * 1024))},
        {true, "chinese_90k_in_2_tables", Descriptions::inLayoutTables(kNoWidth, 2, Descriptions::chineseParagraphs(90 * 1024))},
        {true, "template_30k_specifics_pictures_in_3_full_width_tables", Descriptions::shopTemplate(kFullWidth, 30 * 1024, 300, kDescriptionPictures)},
        {true, "template_40k_specifics_100_rows_pictures_200_in_2_full_width_tables", Descriptions::inLayoutTables(kFullWidth, 2, Descriptions::chineseParagraphs(40 * 1024) + Descriptions::specifics(100, 12 * 1024) + Descriptions::pictures(200, 300, kDescriptionPictures))},
        {true, "specifics_40x6_in_3_full_width_tables", Descriptions::inLayoutTables(kFullWidth, 3, Descriptions::specifics(40, 6, 12 * 1024))},
        {true, "specifics_100x8", Descriptions::specifics(100, 8, 24 * 1024)},
        {true, "specifics_sheet_60k", Descriptions::specificsSheet(60 * 1024)},
        {true, "indented_chinese_8k_in_3_tables", Descriptions::indented(Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::chineseParagraphs(8 * 1024)))},
        {true, "indented_chinese_90k_in_3_tables", Descriptions::indented(Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::chineseParagraphs(90 * 1024)))},
        {true, "indented_specifics_40_rows_10k_in_3_tables", Descriptions::indented(Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::specifics(40, 10 * 1024)))},
        {true, "indented_words_8000_in_spans", Descriptions::indented(Descriptions::wordsInSpans(8000))},
        {true, "indented_pictures_200", Descriptions::indented(Descriptions::pictures(200, 300, kDescriptionPictures))},
        {true, "indented_specifics_100_rows", Descriptions::indented(Descriptions::specifics(100, 12 * 1024))},
        {true, "indented_together", Descriptions::indented(Descriptions::together(kNoWidth, kDescriptionPictures))},
        {true, "indented_template_30k_specifics_pictures_in_3_full_width_tables", Descriptions::indented(Descriptions::shopTemplate(kFullWidth, 30 * 1024, 300, kDescriptionPictures))},
        {true, "indented_specifics_40x6_in_3_full_width_tables", Descriptions::indented(Descriptions::inLayoutTables(kFullWidth, 3, Descriptions::specifics(40, 6, 12 * 1024)))},
        {true, "indented_specifics_100x8", Descriptions::indented(Descriptions::specifics(100, 8, 24 * 1024))},
        {true, "indented_specifics_sheet_60k", Descriptions::indented(Descriptions::specificsSheet(60 * 1024))},
        {false, "depth8_colspan99999", nestedTables(8, "<th colspan=\"99999\">h</th>")},
        {false, "depth10_colspan1000", nestedTables(10, "<th colspan=\"1000\">h</th>")},
        {false, "depth8_rowspan99999", nestedTables(8, "<td rowspan=\"99999\">h</td>")},
        {false, "depth21_words", nestedTablesWithText(21, "Goods detail, wool blend 秋季新款 a b c")},
        {false, "depth21_list_words", nestedTablesWithText(21, "<ul><li>a b c d e f g h i j k l m n o")},
        {false, "colspan1000_rows_800", longTable(801, "<td colspan=\"1000\"></td>", "")},
        {false, "colspan1000_rows_16000", longTable(16001, "<td colspan=\"1000\"></td>", "")},
        {false, "rowspan_rows_800", longTable(800, "<td rowspan=\"65534\">", "<td rowspan=\"65534\">")},
        {false, "rowspan_rows_2000", longTable(2000, "<td rowspan=\"65534\">", "<td rowspan=\"65534\">")},
        {false, "words_262144", "<p>" + Descriptions::repeated("a ", 262'144) + "</p>"},
        {false, "inline_elements_16000", "<p>" + Descriptions::repeated("<b>词</b> ", 16'000) + "</p>"},
        {false, "spans_250_words_20000", Descriptions::nested("<span>", "</span>", 250, Descriptions::repeated("w ", 20'000))},
        {false, "chinese_500k_unbroken", "<p>" + Descriptions::repeated("词", 500 * 1024 / 3) + "</p>"},
        {false, "line_breaks_10000", Descriptions::repeated("<br>", 10'000)},
        {false, "styled_colspan1000_rows_16000", styledTable(16001, "<div class=c colspan=1000></div>", "")},
        {false, "styled_colspan1000_rows_800", styledTable(801, "<div class=c colspan=1000></div>", "")},
        {false, "styled_rowspan_rows_800", styledTable(800, "<div class=c rowspan=65534></div>", "<div class=c rowspan=65534></div>")},
        {false, "styled_2000_cells_2000_rows", styledTable(2001, Descriptions::repeated("<div class=c></div>", 2000), "")},
        {false, "styled_paragraph_cells_colspan1000", "<style>p{display:table-cell}</style>" + Descriptions::repeated("<p colspan=1000></p>", 2000)},
        {false, "styled_cells_nested_300", Descriptions::nested("<div style=\"display:table-cell\">Goods detail ", "</div>", 300, "")},
        {false, "styled_rows_of_cells_16000", "<style>td{display:table-row}</style><table><tr>" + Descriptions::repeated("<td><b></b>", 16'000) + "</table>"},
        {false, "styled_row_cells_colspan1000", "<table>" + Descriptions::repeated("<tr style=\"display:table-cell\" colspan=1000></tr>", 100) + "</table>"},
        {false, "before_600_words_4000_elements", generated("b::before{content:\"" + words(600, "w") + "\"}", 4000)},
        {false, "before_200_words_4000_elements", generated("b::before{content:\"" + words(200, "w") + "\"}", 4000)},
        {false, "before_after_40_words_4000_elements", generated("b::before{content:\"" + words(40, "w") + "\"}b::after{content:\"" + words(40, "a") + "\"}", 4000)},
        {false, "nth_last_child_1000_rules_4000_siblings", siblingRules(":nth-last-child(#n+1)", 1000, 4000)},
        {false, "nth_last_of_type_only_child_99_pairs_4000_siblings", siblingRules("p:nth-last-of-type(#n+1),p:only-child", 99, 4000)},
        {false, "nth_child_199_rules_4000_siblings", siblingRules("p:nth-child(#n+1)", 199, 4000)},
        {false, "first_child_1000_rules_4000_siblings", siblingRules("p:first-child", 1000, 4000)},
        {false, "fonts_4000", fonts(4000)},
        {false, "fonts_50", fonts(50)},
        {false, "distinct_words_25000", "<p>" + words(25'000, "w") + "</p>"},
        {false, "distinct_numbers_30000", "<p>" + words(30'000, "") + "</p>"},
        {false, "floats_2000", floats(2000)},
        {false, "floats_4090", floats(4090)},
        // Selectors litehtml reads or matches without end, as the page process meets them.
        {false, "selector_6000_parts", "<style>" + Descriptions::repeated("div ", 6000) + "{ color: red }</style><p>x</p>"},
        {false, "descendants_12_of_200", "<style>x div div div div div div div div div div div div span { color: red }</style>" +
                                             Descriptions::nested("<div>", "</div>", 200, Descriptions::repeated("<span>a</span>", 50))},
        {false, "style_never_closed_22k", "<p>Goods detail</p><style>p { color: red }" +
                                              Descriptions::repeated("<p>秋季新款羊毛大衣，限时特惠。</p>", 500) +
                                              "<script>if (a) { b(); }</script>" + Descriptions::repeated("<span>x</span>", 2000)},
        {false, "stacked_boxes_4k", stackedBoxes(100)},
        {false, "stacked_boxes_38k", stackedBoxes(900)},
        {false, "empty_elements_4mb", Descriptions::repeated("<i></i>", 4 * 1024 * 1024 / 7)},
        // Text that never breaks, and pictures stretched far past their size.
        {false, "nowrap_20000_ideographs", "<p style=\"white-space:nowrap\">" + Descriptions::repeated("词", 20'000) + "</p>"},
        {false, "nowrap_20000_ideographs_512px", "<p style=\"white-space:nowrap;font-size:512px\">" + Descriptions::repeated("词", 20'000) + "</p>"},
        {false, "word_250k", "<p>" + Descriptions::repeated("a", 250 * 1024) + "</p>"},
        {false, "pre_10_lines_2000_ideographs", "<pre>" + Descriptions::repeated(Descriptions::repeated("词", 2000) + "\n", 10) + "</pre>"},
        {false, "line_of_1000_distinct_ideographs_480px", "<p style=\"white-space:nowrap;font-size:480px\">" + distinctIdeographs(1000) + "</p>", false, true},
        {false, "pre_10_lines_2000_distinct_ideographs_512px", distinctPreLines(), false, true},
        {false, "background_249x16383_on_1000x1000", "<body style=\"background:url(square/0.png);background-size:249px 16383px\"><p>x</p>"},
        {false, "background_249x16383_on_16384x1024", "<body style=\"background:url(wide/0.png);background-size:249px 16383px\"><p>x</p>"},
        {false, "img_320x8000_of_2000x2000", "<img src=\"large/0.png\" width=\"320\" height=\"8000\">"},
        {false, "font_sizes_1000", fontSizes(1000)},
    };
    // Descriptions whose pictures a shop's server serves, arriving 30-100 ms apart.
    using Sizing = Descriptions::Sizing;
    const auto served = [&](const std::string& name, const std::string& page) { all.push_back({true, name, page, true}); };
    served("served_30k_in_1_table_40_sized", Descriptions::inLayoutTables(kNoWidth, 1, Descriptions::withPictures(30 * 1024, 40, kDescriptionPictures, Sizing::Sized)));
    served("served_30k_in_3_tables_40_unsized", Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::withPictures(30 * 1024, 40, kDescriptionPictures, Sizing::Unsized)));
    served("served_60k_in_2_tables_80_unsized", Descriptions::inLayoutTables(kNoWidth, 2, Descriptions::withPictures(60 * 1024, 80, kDescriptionPictures, Sizing::Unsized)));
    served("served_90k_in_2_tables_40_sized", Descriptions::inLayoutTables(kNoWidth, 2, Descriptions::withPictures(90 * 1024, 40, kDescriptionPictures, Sizing::Sized)));
    served("served_45k_in_1_table_120_unsized", Descriptions::inLayoutTables(kNoWidth, 1, Descriptions::withPictures(45 * 1024, 120, kDescriptionPictures, Sizing::Unsized)));
    served("served_90k_in_2_tables_200_unsized", Descriptions::inLayoutTables(kNoWidth, 2, Descriptions::withPictures(90 * 1024, 200, kDescriptionPictures, Sizing::Unsized)));
    served("served_90k_in_3_tables_200_mixed", Descriptions::inLayoutTables(kNoWidth, 3, Descriptions::withPictures(90 * 1024, 200, kDescriptionPictures, Sizing::Mixed)));
    served("pictures_beside_specifics_8", Descriptions::inLayoutTables(kNoWidth, 1, Descriptions::chineseParagraphs(2 * 1024) + Descriptions::picturesBesideSpecifics(8, "product/#.jpg") + Descriptions::chineseParagraphs(6 * 1024)));
    served("thumbnails_60_grid", Descriptions::chineseParagraphs(1024) + Descriptions::thumbnailGrid(60, 4, "thumb/#.jpg"));
    served(kPhotoRow, Descriptions::photoDescription(8, "photo/#.jpg"));
    // Scrolled to their end and back, every picture drawn on the way, and drawn again.
    // Each in a fresh process, as the app shows it after a launch. Those of a shop count their pictures:
    // every one must come.
    const auto scrolled = [&](bool whole, const std::string& name, const std::string& page, bool spaced, size_t pictures = 0) {
        all.push_back({whole, name, page, spaced, true, pictures});
    };
    scrolled(true, "scrolled_served_30k_200_unsized", Descriptions::withPictures(30 * 1024, 200, kDescriptionPictures, Sizing::Unsized), true, 200);
    scrolled(true, "scrolled_served_photos_20", Descriptions::photoDescription(20, "photo/#.jpg"), true, 20);
    scrolled(true, "scrolled_served_photos_20_each_reload_503", Descriptions::photoDescription(20, "flaky/#.jpg"), true, 20);
    // Photos each small enough for the URL cache to keep in memory.
    scrolled(true, "scrolled_served_photos_30_of_1mb", Descriptions::photoDescription(30, "photo1m/#.jpg"), true, 30);
    scrolled(true, "scrolled_served_photos_40_of_555kb", Descriptions::photoDescription(40, "photo555k/#.jpg"), true, 40);
    // A phone in a lift: every request for the page's pictures closed unanswered for 10 s from its
    // page's, then answered.
    Row outage = {true, "scrolled_outage_10s_photos_30_of_1mb", Descriptions::photoDescription(30, "photo1m/#.jpg"), false, true, 30};
    outage.outage = 10;
    all.push_back(outage);
    // Six 1-px pictures of a host that accepts and never answers, before ten photos of the page's own.
    std::string stalledPictures;
    for (int i = 0; i < 6; ++i) stalledPictures += "<img src=\"{stalled}/stall/" + std::to_string(i) + ".png\" width=\"1\" height=\"1\">";
    Row stalled = {true, "scrolled_stalled_host_6_then_photos_10_of_1mb", stalledPictures + Descriptions::photoDescription(10, "photo1m/#.jpg"), false, true, 10};
    stalled.stalled = 6;
    all.push_back(stalled);
    // Pages a person waits for, timed as they wait. A host whose every answer starts 6 s after its
    // request (a resizing server under load, a slow phone network): 30 pictures on the first screen,
    // all drawn within a minute, none asked more than twice.
    Row slowHost = {true, "waited_host_answering_after_6s_30_on_the_first_screen", pictureGrid(30, 60, "thumb/#.jpg")};
    slowHost.slow = 6;
    slowHost.wait = Wait::FirstScreen;
    slowHost.waitTarget = 60;
    slowHost.askedTarget = 2;
    slowHost.pictures = 30;
    all.push_back(slowHost);
    // 30 phone photos in 100-point boxes: every screen drawn within 15 s of coming, left still.
    Row stillPhotos = {true, "waited_phone_photos_30_in_100pt_boxes_every_screen_still", pictureGrid(30, 100, "photo/#.jpg")};
    stillPhotos.wait = Wait::EveryScreenStill;
    stillPhotos.waitTarget = 15;
    stillPhotos.pictures = 30;
    all.push_back(stillPhotos);
    // A host that trickles six pictures a byte a second, for good, and serves ten more of the page's
    // at once: those ten drawn within 10 s of the page's load.
    std::string trickling;
    for (int i = 0; i < 6; ++i) trickling += "<img src=\"{slow}/trickle/" + std::to_string(i) + ".jpg\" width=\"60\" height=\"60\">\n";
    Row trickle = {true, "waited_trickling_host_6_beside_10_of_its_own_at_once", trickling + pictureGrid(10, 60, "{slow}/thumb/#.jpg")};
    trickle.stalled = 6;
    trickle.wait = Wait::FirstScreen;
    trickle.waitTarget = 10;
    all.push_back(trickle);
    // A phone losing the network for 20 s as the page comes: what it asks meanwhile is refused, but
    // for every other picture's first request, left unanswered for good as a connection dies in a
    // tunnel. Six photos, no more than a host has places: none waits for a place of another. The
    // first screen drawn within 15 s of the network's return.
    Row held = {true, "waited_outage_20s_holding_requests_photos_6_of_1mb", pictureGrid(6, 300, "photo1m/#.jpg")};
    held.outage = 20;
    held.holdsInOutage = true;
    held.wait = Wait::FirstScreenAfterHeal;
    held.waitTarget = 15;
    all.push_back(held);
    // Loads beside each other, as a person meets them: the figure each is timed by, and its target.
    // A goods page of six 3.6 MB description photos from a shop's host on a 2.4 Mbit/s line, pushed
    // over at 2 s by the next goods page, whose twelve pictures come from the same host: those all
    // drawn within 10 s of the next page's load. Its photos would take the line 72 s: the next page
    // is drawn in time only if the left page's loads give the line and the host's places up.
    const std::string leftPhotos = Descriptions::photoDescription(6, "{slow}/throttled_photo/#.jpg");
    const std::string nextGoods = pictureGrid(12, 100, "{slow}/throttled_desc/#.jpg");
    const auto besideLeft = [&](const std::string& name, bool removes, size_t budgetMB) {
        Row row = {true, name, nextGoods};
        row.leftPage = leftPhotos;
        row.pushAt = 2;
        row.removesLeft = removes;
        row.budgetMB = budgetMB;
        row.wait = Wait::FirstScreen;
        row.waitTarget = 10;
        row.pictures = 12;
        all.push_back(row);
    };
    besideLeft("loads_left_page_pushed_photos_6_of_3600kb_on_2400kbps_then_12_of_the_same_host", false, 0);
    besideLeft("loads_left_page_removed_photos_6_of_3600kb_on_2400kbps_then_12_of_the_same_host", true, 0);
    // The same with the web views' budget at 16 MB: the left page's photos' bodies fill it, most of
    // them waiting for room as it is pushed over, and the next page's pictures and tiles find it full.
    besideLeft("loads_left_page_paused_for_room_in_16mb_photos_6_of_3600kb_on_2400kbps_then_12", true, 16);
    // A page left costs the one shown nothing. The next goods page of six such photos of the host, alone
    // and pushed over the left one at 2 s: its photos served within 1.25 times alone and 5 s (the
    // verdict tells when they were). The next page of twelve scrolled down and back for a minute, then
    // back: the left photos asked 3 times at most each, and all come within 1.25 times alone and 10 s;
    // a next page naming one more small picture every 2 s for a minute: each left photo asked twice at
    // most.
    const std::string nextPhotos = Descriptions::photoDescription(6, "{slow}/throttled_photo/#.jpg");
    for (const bool left : {false, true}) {
        Row row = {true, left ? "loads_left_page_photos_6_of_3600kb_on_2400kbps_then_6_of_the_same_host"
                              : "loads_photos_6_of_3600kb_on_2400kbps_alone", nextPhotos};
        if (left) {
            row.leftPage = leftPhotos;
            row.pushAt = 2;
        }
        row.wait = Wait::FirstScreen;
        row.waitTarget = 20;
        row.pictures = 6;
        // Alone its photos take the line 72 s; beside the left page they may take 1.25 times that and 5 s.
        if (left) row.servedTarget = 1.25 * 72 + 5;
        row.settleSeconds = 1.25 * 72 + 5 + 30;
        all.push_back(row);
    }
    Row scrolledBack = {true, "loads_left_page_photos_6_then_12_scrolled_60s_then_back", nextGoods};
    scrolledBack.leftPage = leftPhotos;
    scrolledBack.pushAt = 2;
    scrolledBack.wait = Wait::FirstScreen;
    scrolledBack.waitTarget = 10;
    scrolledBack.pictures = 12;
    scrolledBack.scrollFor = 60;
    scrolledBack.back = true;
    scrolledBack.backTarget = 1.25 * 72 + 10;
    scrolledBack.leftAskedTarget = 3;
    all.push_back(scrolledBack);
    Row naming = {true, "loads_left_page_photos_6_then_a_page_naming_a_picture_every_2s", pictureGrid(1, 20, "thumb/#.jpg")};
    naming.leftPage = leftPhotos;
    naming.pushAt = 2;
    naming.wait = Wait::FirstScreen;
    naming.waitTarget = 10;
    naming.namesEvery = 2;
    naming.leftAskedTarget = 2;
    all.push_back(naming);
    // A page left keeps what it has and goes on when the line is free, each road beside its control
    // (the same road, the next page naming no picture): the left page of six 3.6 MB photos on the thin
    // line, the next goods page of twelve pushed over it at 2 s and read a minute (left still, or
    // scrolled), then back: the left page's first screen within 1.25 times the control's and 10 s.
    const std::string noPictures = "<body style=\"margin:0\"><p>商品 Goods</p></body>";
    // Each road beside its control, a next page of no pictures: a left page of the six photos, the next
    // page pushed at `pushAt`, then back, judged by `relative` against the control.
    const auto besideControl = [&](const auto& name, double pushAt, Relative relative, double plus, const auto& road) {
        std::string controlName;
        for (const bool control : {true, false}) {
            Row row = {true, "loads_left_photos_6_" + name(control ? "no_pictures" : "12"), control ? noPictures : nextGoods};
            row.leftPage = leftPhotos;
            row.pushAt = pushAt;
            row.wait = Wait::FirstScreen;
            row.waitTarget = 10;
            row.pictures = control ? 0 : 12;
            row.back = true;
            row.backTarget = 150;
            row.leftAskedTarget = 3;
            road(row);
            if (control) {
                controlName = row.name;
            } else {
                row.control = controlName;
                row.relative = relative;
                row.relativePlus = plus;
            }
            all.push_back(row);
        }
    };
    for (const bool scrolls : {false, true})
        besideControl([&](const std::string& next) { return "then_" + next + (scrolls ? "_scrolled_60s" : "_still_60s") + "_then_back"; }, 2,
                      Relative::BackFirstScreen, 10, [&](Row& row) { (scrolls ? row.scrollFor : row.readFor) = 60; });
    besideControl([](const std::string& next) { return "40s_then_" + next + "_5s_then_back"; }, 40, Relative::LeftServed, 5, [](Row& row) {
        row.readFor = 5;
        row.leftBytesFactor = 1.25;
    });
    Row tabs = {true, "loads_two_tabs_of_photos_6_of_3600kb_switched_every_20s", noPictures};
    tabs.leftPage = leftPhotos;
    tabs.tabsEvery = 20;
    tabs.wait = Wait::FirstScreen;
    tabs.waitTarget = 600;
    tabs.leftAskedTarget = 3;
    all.push_back(tabs);
    // A server pausing every body half-way for 25 s, four and six 3.6 MB photos all there is of the host,
    // the budget short of room for two bodies of each: every photo served within the pause and 15 s,
    // asked three times at most, its bytes sent twice at most.
    for (const int count : {4, 6}) {
        Row row = {true, "loads_bodies_paused_25s_midway_photos_" + std::to_string(count) + "_of_3600kb",
                   pictureGrid(count, 300, "{slow}/pausedlong/#.jpg")};
        row.wait = Wait::FirstScreen;
        row.waitTarget = kPausedLongBodySeconds + 15;
        row.servedTarget = kPausedLongBodySeconds + 15;
        row.askedTarget = 3;
        row.timesSentTarget = 2;
        row.pictures = static_cast<size_t>(count);
        row.budgetMB = static_cast<size_t>(std::ceil(1.5 * count * 3.6));
        row.settleSeconds = 120;
        all.push_back(row);
    }
    // After an outage the screen in view is back within 15 s of the network: sixty pictures of no given
    // size, the first twelve asked held across a 10 s outage; and a picture alone on its host, its asks
    // swallowed by an outage of 10 s, 40 s and 2 min.
    std::string sixty;
    for (int i = 0; i < 60; ++i) sixty += "<img src=\"thumb/" + std::to_string(i) + ".jpg\">";
    Row unsized = {true, "loads_sixty_unsized_the_first_twelve_held_over_a_10s_outage", sixty};
    unsized.outage = 10;
    unsized.hangsInOutage = true;
    unsized.wait = Wait::FirstScreenAfterHeal;
    unsized.waitTarget = 15;
    unsized.pictures = 60;
    all.push_back(unsized);
    // The same, each answered 1.5 s after its ask: the first twelve, asked again, wait behind none of
    // the rest's first asks.
    Row unsizedSlow = unsized;
    unsizedSlow.name = "loads_sixty_unsized_the_first_twelve_held_over_a_10s_outage_each_answered_after_1_5s";
    unsizedSlow.slow = 1.5;
    all.push_back(unsizedSlow);
    for (const double seconds : {10.0, 40.0, 120.0}) {
        Row alone = {true, "loads_one_picture_alone_on_its_host_outage_swallowing_" + fixed(seconds, 0) + "s",
                     "<img src=\"photo1m/0.jpg\" width=\"300\" height=\"400\">"};
        alone.outage = seconds;
        alone.hangsInOutage = true;
        alone.wait = Wait::FirstScreenAfterHeal;
        alone.waitTarget = 15;
        alone.pictures = 1;
        alone.settleSeconds = seconds + kSettleSeconds;
        all.push_back(alone);
    }
    // Sixty 400-pixel thumbnails a quarter of the width, from a server on the machine, scrolled a tile
    // (256 points) at a time: every tile whole within 2 s of its scroll (beside twice the cores of busy
    // processes: PLUMORA_BENCH_LOAD=1).
    Row tiles = {true, "loads_sixty_400px_thumbnails_a_quarter_wide_scrolled_a_tile_at_a_time", pictureGrid(60, 80, "thumb/#.jpg")};
    tiles.wait = Wait::EveryTileScrolled;
    tiles.waitTarget = 2;
    tiles.pictures = 60;
    all.push_back(tiles);
    // Six pictures whose first requests hang, then the host closing every new one: asked again spaced,
    // never in a loop (the verdict tells the requests and the main thread's time over the row's 45 s).
    Row refused = {true, "loads_six_first_asks_hanging_then_the_host_closing_every_new_one", pictureGrid(6, 60, "hangrefuse/#.png")};
    refused.wait = Wait::FirstScreen;
    refused.waitTarget = 20;
    refused.stalled = 6;
    refused.lasts = 40;
    all.push_back(refused);
    // A 180 KB picture its host sends 12, 20 and 30 s after each request, beside a small picture of
    // the host answered each second: it comes in D + 3 s, asked twice at most.
    for (const int after : {12, 20, 30}) {
        std::string ticks;
        for (int i = 0; i < 60; ++i) ticks += "<img src=\"tick/" + std::to_string(i) + ".jpg\">";
        Row late = {true, "loads_180kb_sent_after_" + std::to_string(after) + "s_beside_a_small_picture_each_second",
                    "<body style=\"margin:0\"><img src=\"late" + std::to_string(after) + "/0.jpg\" width=\"300\" height=\"225\">"
                    "<div style=\"height:2000px\"></div>" + ticks};
        late.wait = Wait::FirstScreen;
        late.waitTarget = after + 3;
        late.askedTarget = 2;
        all.push_back(late);
    }
    // Twenty pictures a host answers 6 s after each request, and one it answers at once named last:
    // the first screen's tiles (six pictures, two in each of three lines: the host's places' worth)
    // drawn whole within 7.5 s, each asked once; and the same without the fast one.
    Row fastLast = {true, "loads_twenty_after_6s_one_fast_picture_of_the_host_last",
                    pictureGrid(20, 150, 260, "thumb/#.jpg") + pictureGrid(1, 150, 260, "fast/#.jpg")};
    fastLast.slow = 6;
    fastLast.wait = Wait::FirstScreen;
    fastLast.waitTarget = 7.5;
    fastLast.askedTarget = 1;
    all.push_back(fastLast);
    Row slowAlone = fastLast;
    slowAlone.name = "loads_twenty_after_6s_alone";
    slowAlone.page = pictureGrid(20, 150, 260, "thumb/#.jpg");
    all.push_back(slowAlone);
    // Requests under way as a 10 s outage begins send their heads and half their bodies, then nothing
    // for good; what is asked during it is held: the first screen within 15 s of the network's return.
    for (const double seconds : {10.0, 30.0}) {
        Row halves = {true, "loads_head_and_half_the_body_then_held_" + fixed(seconds, 0) + "s_photos_18_of_1mb", pictureGrid(18, 60, "photo1m/#.jpg")};
        halves.outage = seconds;
        halves.halvesInOutage = true;
        halves.wait = Wait::FirstScreenAfterHeal;
        halves.waitTarget = 15;
        halves.pictures = 18;
        all.push_back(halves);
    }
    // A photo whose body stops half-way for 20 s, then comes, beside six pictures of the page's
    // other host whose first requests fail (left unanswered 8 s then closed, or closed at once) and
    // whose second ones are answered: every picture drawn within 30 s of the page, none asked more
    // than twice (a flaky network is no reason to ask a paused body again).
    Row pausedBody = {true, "loads_paused_body_20s_beside_6_whose_first_requests_fail",
                      pictureGrid(1, 100, "{slow}/pause/#.jpg") + pictureGrid(6, 100, "dropfirst/#.jpg")};
    pausedBody.wait = Wait::FirstScreen;
    pausedBody.waitTarget = 30;
    pausedBody.askedTarget = 2;
    pausedBody.pictures = 7;
    all.push_back(pausedBody);
    // A network that swallows every request for 10 s, and for 30 s, from the page's: taken, held
    // silent (twelve connections of the host), never answered and never refused; 18 photos on the
    // first screen, more than the host's twelve connections. The first screen drawn within 15 s of
    // the network's return.
    for (const double seconds : {10.0, 30.0}) {
        Row hang = {true, "loads_hang_outage_" + fixed(seconds, 0) + "s_photos_18_of_1mb", pictureGrid(18, 60, "photo1m/#.jpg")};
        hang.outage = seconds;
        hang.hangsInOutage = true;
        hang.wait = Wait::FirstScreenAfterHeal;
        hang.waitTarget = 15;
        hang.pictures = 18;
        all.push_back(hang);
    }
    // Twelve pictures a host never answers, and twelve it trickles a byte a second, named before ten
    // good ones of the same host: the ten drawn within 20 s of the page.
    std::string hanging, trickled;
    for (int i = 0; i < 12; ++i) {
        hanging += "<img src=\"hang/" + std::to_string(i) + ".png\" width=\"60\" height=\"60\">\n";
        trickled += "<img src=\"{slow}/trickle/" + std::to_string(i) + ".jpg\" width=\"60\" height=\"60\">\n";
    }
    Row neverAnswered = {true, "loads_never_answering_12_before_10_good_of_the_same_host", hanging + pictureGrid(10, 60, "thumb/#.jpg")};
    Row trickledFirst = {true, "loads_trickling_12_before_10_good_of_the_same_host", trickled + pictureGrid(10, 60, "{slow}/thumb/#.jpg")};
    for (Row* row : {&neverAnswered, &trickledFirst}) {
        row->stalled = 12;
        row->wait = Wait::FirstScreen;
        row->waitTarget = 15;
        row->pictures = 10;
        all.push_back(*row);
    }
    // Hosts whose every answer starts 6 s, and 30 s, after its request: every picture (all on the
    // first screen) drawn within twice the least the host's twelve connections allow, none asked
    // more than twice (a slow answer is no failed one).
    Row after6 = {true, "loads_host_answering_after_6s_60_pictures", pictureGrid(60, 40, "thumb/#.jpg")};
    after6.slow = 6;
    after6.waitTarget = 60;   // five rounds of twelve: 30 s
    after6.pictures = 60;
    Row after30 = {true, "loads_host_answering_after_30s_20_pictures", pictureGrid(20, 60, "thumb/#.jpg")};
    after30.slow = 30;
    after30.waitTarget = 120;   // two rounds: 60 s
    after30.pictures = 20;
    for (Row* row : {&after6, &after30}) {
        row->wait = Wait::FirstScreen;
        row->askedTarget = 2;
        all.push_back(*row);
    }
    // Pictures whose decoders take memory of their own, and pictures many and large.
    scrolled(false, "photo_12mp_progressive_444_a_screen_wide", "<p>x</p><img src=\"prog444/0.jpg\" width=\"100%\"><p>x</p>", false);
    all.push_back({false, "photo_12mp_progressive_444_in_100px", "<img src=\"prog444/0.jpg\" width=\"100\" height=\"100\">"});
    all.push_back({false, "cmyk_4096_progressive_twice", "<img src=\"cmyk/0.jpg\" width=\"100\" height=\"100\"><img src=\"cmyk/1.jpg\" width=\"100\" height=\"100\">"});
    std::string backgrounds;
    for (int i = 1; i <= 64; ++i)
        backgrounds += "<div style=\"height:70px;background:url(prog444/0.jpg);background-size:" + std::to_string(i) + "px\"></div>";
    scrolled(false, "photo_12mp_progressive_as_64_backgrounds_1_to_64px", backgrounds, false);
    scrolled(false, "interlaced_png_4096_a_screen_wide", "<img src=\"ipng/0.png\" width=\"100%\">", false);
    std::string large;
    for (int i = 0; i < 30; ++i) large += "<p><img src=\"big/" + std::to_string(i) + ".png\" width=\"100%\"></p>";
    scrolled(false, "pictures_30_of_4mb", large, false);
    // Every page the fuzzer has kept.
    if (DIR* corpus = opendir(PLUMORA_WEB_PAGE_CORPUS)) {
        std::vector<std::string> names;
        while (const dirent* entry = readdir(corpus))
            if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
        closedir(corpus);
        std::sort(names.begin(), names.end());
        for (const auto& name : names) {
            std::ifstream file(std::string(PLUMORA_WEB_PAGE_CORPUS) + "/" + name, std::ios::binary);
            all.push_back({false, "corpus_" + name, std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>())});
        }
    }
    return all;
}


// The benchmarks -----------------------------------------------------------------------------------

// One line of the closing table.
struct Summary {
    std::string name;
    size_t runs = 0;
    double longestMs = 0;
    std::string longestWhat;
    double mainMs = 0;
    double riseMB = 0;
    double budgetMostMB = 0;
    double requestsMean = 0;
    uint64_t requestsMost = 0;
    double processMean = 0;
    double processMost = 0;
    double processPeakMB = 0;
    uint64_t askedMost = 0;    // the server's requests for one picture, the most in any run
    uint64_t askedTotal = 0;   // and for all of a run's, the most in any run
    uint64_t askedPictures = 0;   // the pictures asked for, in the run that asked for all the most
    double waitedS = 0;        // the longest a screen was waited for, in any run
    size_t missing = 0;        // over all runs
    double servedS = 0;        // the most of any run
    int cut = 0;
    size_t notWhole = 0;
    int unsettled = 0;
    int failed = 0;
    std::string verdict;
    double askedPerPicture() const { return askedPictures ? static_cast<double>(askedTotal) / static_cast<double>(askedPictures) : 0; }
    // Left pages, tabs and bytes sent, the most of any run.
    double backFirstS = 0;
    double leftServedS = 0;
    double leftTimesSent = 0;
    double tabsWholeS = 0;
    double tabsLineS = 0;
    uint64_t tabsLeaves = 0;
    double timesSent = 0;
    double measure(Relative relative) const { return relative == Relative::BackFirstScreen ? backFirstS : leftServedS; }
};

std::vector<Summary>& summaries() {
    static std::vector<Summary> all;
    return all;
}

// The pictures of its own host asked for, and their whole answers, in `runs`.
void addAsked(Summary& line, const std::vector<Shown>& runs) {
    for (const Shown& run : runs) {
        line.budgetMostMB = std::max(line.budgetMostMB, run.budgetMostMB);
        line.askedMost = std::max(line.askedMost, run.askedMost);
        if (run.askedTotal >= line.askedTotal) {
            line.askedTotal = run.askedTotal;
            line.askedPictures = run.askedPictures;
        }
        line.waitedS = std::max(line.waitedS, run.waitedS);
        line.missing += run.missing;
        line.servedS = std::max(line.servedS, run.servedS);
    }
}

// Why a fresh process of the runs failed, if one did.
std::string processError(const std::vector<Shown>& runs) {
    for (const Shown& run : runs)
        if (!run.error.empty()) return run.error;
    return "";
}

void report(benchmark::State& state, const std::string& name, const std::vector<Shown>& runs, const Row& row) {
    Summary line;
    line.name = name;
    line.runs = runs.size();
    double requests = 0, process = 0, settledMost = 0, longest = 0;
    size_t pictures = 0, turnsMost = 0;
    for (const Shown& run : runs) {
        if (run.longestMs > longest) {
            longest = run.longestMs;
            line.longestWhat = run.longestWhat;
        }
        line.mainMs = std::max(line.mainMs, run.mainMs);
        line.riseMB = std::max(line.riseMB, run.appRiseMB);
        line.requestsMost = std::max(line.requestsMost, run.requests);
        line.processMost = std::max(line.processMost, run.processMs);
        line.processPeakMB = std::max(line.processPeakMB, run.processPeakMB);
        requests += static_cast<double>(run.requests);
        process += run.processMs;
        line.cut += run.cut;
        line.notWhole += run.notWhole;
        line.unsettled += run.unsettled;
        line.failed += run.failed;
        settledMost = std::max(settledMost, run.settledMs);
        pictures = std::max(pictures, run.pictures);
        turnsMost = std::max(turnsMost, run.turns);
    }
    addAsked(line, runs);
    line.longestMs = longest;
    line.requestsMean = runs.empty() ? 0 : requests / static_cast<double>(runs.size());
    line.processMean = runs.empty() ? 0 : process / static_cast<double>(runs.size());

    state.counters["longest_turn_ms"] = line.longestMs;
    state.counters["main_ms"] = line.mainMs;
    state.counters["turns"] = static_cast<double>(turnsMost);
    state.counters["app_rise_MB"] = line.riseMB;
    state.counters["budget_most_MB"] = line.budgetMostMB;
    state.counters["requests"] = line.requestsMean;
    state.counters["requests_most"] = static_cast<double>(line.requestsMost);
    state.counters["process_ms"] = line.processMean;
    state.counters["process_ms_most"] = line.processMost;
    state.counters["process_peak_MB"] = line.processPeakMB;
    state.counters["asked_most"] = static_cast<double>(line.askedMost);
    state.counters["asked_total"] = static_cast<double>(line.askedTotal);
    state.counters["asked_per_picture"] = line.askedPerPicture();
    state.counters["waited_s"] = line.waitedS;
    state.counters["missing"] = static_cast<double>(line.missing);
    state.counters["served_s"] = line.servedS;
    state.counters["cut"] = line.cut;
    state.counters["not_whole"] = static_cast<double>(line.notWhole);
    state.counters["unsettled"] = line.unsettled;
    state.counters["runs"] = static_cast<double>(runs.size());
    state.counters["settled_s"] = settledMost / 1000;
    state.counters["loads"] = static_cast<double>(pictures);
    state.counters["height"] = runs.empty() ? 0 : runs.back().height;
    state.counters["KB"] = static_cast<double>(row.page.size()) / 1024;

    const double turnTarget = row.whole && !underLoad() ? kQuietLongestTurnTargetMs : kLongestTurnTargetMs;
    // Every target the row misses, each said.
    std::vector<std::string> misses;
    const auto miss = [&](bool missed, const std::string& why) {
        if (missed) misses.push_back(why);
    };
    const std::string error = processError(runs);
    miss(!error.empty(), error);
    miss(row.whole && line.failed > 0, "a page a shop writes failed to load in " + std::to_string(line.failed) + " runs");
    miss(row.whole && line.cut > 0, "a page a shop writes was cut in " + std::to_string(line.cut) + " of " + std::to_string(runs.size()) + " runs");
    miss(row.whole && line.unsettled > 0, "a page a shop writes had not settled after " + fixed(row.settleSeconds, 0) + " s in " + std::to_string(line.unsettled) + " runs");
    miss((row.whole || row.pictures > 0) && line.missing > 0,
         std::to_string(line.missing) + " pictures missing once settled, over " + std::to_string(runs.size()) + " runs");
    miss(row.whole && line.notWhole > 0, "a page a shop writes showed " + std::to_string(line.notWhole) + " tiles or pictures not whole once settled");
    miss(row.stalled > 0 && row.wait == Wait::None && line.servedS > kStalledPhotosTargetSeconds,
         "its photos came " + fixed(line.servedS) + " s after its page, over the " + fixed(kStalledPhotosTargetSeconds, 0) + " s target");
    miss(row.wait != Wait::None && line.waitedS > row.waitTarget,
         (line.waitedS >= waitCap(row) ? "a screen was not drawn whole " + fixed(waitCap(row), 0) + " s after it was waited for"
                                       : "a screen was drawn whole " + fixed(line.waitedS) + " s after it was waited for") +
             ", over the " + fixed(row.waitTarget, 0) + " s target");
    miss(row.askedTarget > 0 && line.askedMost > row.askedTarget,
         "a picture was asked for " + std::to_string(line.askedMost) + " times, over the " + std::to_string(row.askedTarget) + " target");
    miss(row.servedTarget > 0 && line.servedS > row.servedTarget,
         "its pictures were served " + fixed(line.servedS) + " s after its load, over the " + fixed(row.servedTarget, 0) + " s target");
    uint64_t leftAskedMost = 0, leftAskedTotal = 0;
    double backS = 0;
    for (const Shown& run : runs) {
        leftAskedMost = std::max(leftAskedMost, run.leftAskedMost);
        leftAskedTotal = std::max(leftAskedTotal, run.leftAskedTotal);
        backS = std::max(backS, run.backS);
    }
    miss(row.leftAskedTarget > 0 && leftAskedMost > row.leftAskedTarget,
         "a left page's picture was asked for " + std::to_string(leftAskedMost) + " times, over the " + std::to_string(row.leftAskedTarget) + " target");
    miss(row.back && row.backTarget > 0 && backS > row.backTarget,
         "back, the left page's pictures came " + fixed(backS) + " s later, over the " + fixed(row.backTarget, 0) + " s target");
    for (const Shown& run : runs) {
        line.backFirstS = std::max(line.backFirstS, run.backFirstS);
        line.leftServedS = std::max(line.leftServedS, run.leftServedS);
        line.leftTimesSent = std::max(line.leftTimesSent, run.leftTimesSent);
        line.tabsWholeS = std::max(line.tabsWholeS, run.tabsWholeS);
        line.tabsLineS = std::max(line.tabsLineS, run.tabsLineS);
        line.tabsLeaves = std::max(line.tabsLeaves, run.tabsLeaves);
        line.timesSent = std::max(line.timesSent, run.timesSent);
    }
    state.counters["back_first_s"] = line.backFirstS;
    state.counters["left_served_s"] = line.leftServedS;
    state.counters["times_sent"] = line.timesSent;
    // Beside its control, run before it: the same road with another next page.
    std::string relativeSaid;
    if (row.relative != Relative::None) {
        const auto& all = summaries();
        const auto control = std::find_if(all.begin(), all.end(), [&](const Summary& other) { return other.name == "Show/" + row.control; });
        const char* what = row.relative == Relative::BackFirstScreen ? "back, the left page's first screen" : "the left page's pictures all served";
        if (control == all.end()) {
            misses.push_back("its control, " + row.control + ", was not run before it");
        } else {
            const double target = row.relativeFactor * control->measure(row.relative) + row.relativePlus;
            const double measured = line.measure(row.relative);
            miss(measured > target, std::string(what) + " in " + fixed(measured) + " s, over its " + fixed(target) + " s target (" +
                                        fixed(row.relativeFactor, 2) + " times the control's " + fixed(control->measure(row.relative)) +
                                        " s and " + fixed(row.relativePlus, 0) + " s)");
            relativeSaid = std::string("; ") + what + " in " + fixed(measured) + " s, target " + fixed(target) + " s (the control " +
                           fixed(control->measure(row.relative)) + " s)";
            state.counters["control_s"] = control->measure(row.relative);
        }
    }
    if (row.leftBytesFactor > 0) {
        miss(line.leftTimesSent > row.leftBytesFactor, "the host sent the left page's pictures' bytes " + fixed(line.leftTimesSent, 2) +
                                                           " times, over " + fixed(row.leftBytesFactor, 2));
        relativeSaid += "; the left page's bytes sent " + fixed(line.leftTimesSent, 2) + " times, target " + fixed(row.leftBytesFactor, 2);
    }
    if (row.timesSentTarget > 0) {
        miss(line.timesSent > row.timesSentTarget,
             "a picture's bytes were sent " + fixed(line.timesSent, 2) + " times, over " + fixed(row.timesSentTarget, 2));
        relativeSaid += "; a picture's bytes sent at most " + fixed(line.timesSent, 2) + " times, target " + fixed(row.timesSentTarget, 2);
    }
    if (row.tabsEvery > 0) {
        const double target = 1.25 * line.tabsLineS + 10;
        miss(line.tabsWholeS > target, "two tabs whole in " + fixed(line.tabsWholeS) + " s, over " + fixed(target) + " s (1.25 times the line's " +
                                           fixed(line.tabsLineS) + " s and 10 s)");
        const uint64_t most = row.leftAskedTarget * std::max<uint64_t>(1, line.tabsLeaves);
        miss(line.askedMost > most, "a picture of the tabs asked for " + std::to_string(line.askedMost) + " times over " +
                                        std::to_string(line.tabsLeaves) + " leaves, over " + std::to_string(most));
        relativeSaid += "; two tabs whole in " + fixed(line.tabsWholeS) + " s, target " + fixed(target) + " s, leaves " +
                        std::to_string(line.tabsLeaves) + ", asked at most " + std::to_string(line.askedMost) + ", sent " +
                        fixed(line.leftTimesSent, 2) + " times";
    }
    state.counters["left_asked_most"] = static_cast<double>(leftAskedMost);
    state.counters["back_s"] = backS;
    miss(line.longestMs > turnTarget, "held the main thread " + fixed(line.longestMs) + " ms in one turn (" + line.longestWhat + "), over the " +
                                          fixed(turnTarget, 0) + " ms target");
    miss(line.riseMB > kMemoryTargetMB, "the app's memory rose " + fixed(line.riseMB) + " MB, over the 64 MB target");
    std::string said;
    for (const std::string& why : misses) said += (said.empty() ? "" : "; ") + why;
    line.verdict = said.empty() ? "meets" : "MISSES: " + said;
    // A timed row tells its figures beside their targets, met or not.
    if (row.wait != Wait::None) {
        const bool capped = line.waitedS >= waitCap(row);
        line.verdict += " [waited " + std::string(capped ? "over " : "") + fixed(line.waitedS) + " s" + (capped ? " (not drawn whole by then)" : "") +
                        ", target " + fixed(row.waitTarget, 0) + " s";
        if (row.askedTarget > 0) line.verdict += "; asked at most " + std::to_string(line.askedMost) + ", target " + std::to_string(row.askedTarget);
        if (!row.leftPage.empty()) {
            line.verdict += "; the left page's pictures asked at most " + std::to_string(leftAskedMost) + " (" + std::to_string(leftAskedTotal) +
                            " in all)" + (row.leftAskedTarget > 0 ? ", target " + std::to_string(row.leftAskedTarget) : "");
            if (row.back) line.verdict += "; back, its first screen in " + fixed(line.backFirstS) + " s, its pictures all come in " + fixed(backS) + " s" +
                                          (row.backTarget > 0 ? ", target " + fixed(row.backTarget, 0) + " s" : "");
            line.verdict += "; its pictures served " + fixed(line.leftServedS) + " s after its load";
        }
        line.verdict += "; photos served in " + fixed(line.servedS) + " s";
        line.verdict += relativeSaid;
        line.verdict += "]";
        state.counters["waited_target_s"] = row.waitTarget;
        if (row.askedTarget > 0) state.counters["asked_target"] = static_cast<double>(row.askedTarget);
    }
    if (!said.empty()) state.SkipWithError(said.c_str());
    summaries().push_back(line);
}

// The row in a fresh process of this program, which tells what it measured.
Shown showInFreshProcess(size_t index) {
    const uint64_t run = nextRun();
    return toldShown(ChildRun::run({"--child", "show", std::to_string(index), std::to_string(run), std::to_string(pagesPort())}));
}

void ShowPage(benchmark::State& state, size_t index, const Row& row) {
    std::vector<Shown> runs;
    for (auto _ : state) {
        for (int i = 0; i < row.runs(); ++i) runs.push_back(row.freshProcess() ? showInFreshProcess(index) : showInFreshView(index, row));
    }
    report(state, "Show/" + row.name, runs, row);
}

// Five photo descriptions, each scrolled through to its end (every photo drawn), kept alive one
// under the other as goods screens pushed one over another keep theirs: out of the window, whole.
struct FiveShown {
    std::vector<Shown> pages;
    double peakRiseMB = 0;
    double riseMB = 0;       // at the end
    double heldMB = 0;       // what the budget holds at the end
    double longestMs = 0;
    std::string longestWhat;
    double mainMs = 0;
};

FiveShown showFive(size_t photoRow, const Row& row) {
    FiveShown five;
    warmUp();
    NSRunLoop::mainRunLoop().runUntil([] { return DispatchQueue::backgroundWorkCount() == 0; }, kSettleSeconds);
    resetPeak(0);
    const double before = statusMB(0, "VmRSS:");
    std::vector<std::shared_ptr<UIWebView>> screens;
    MainThread main;
    for (int i = 0; i < kPhotoPages; ++i) {
        if (!screens.empty()) main.call([&] { screens.back()->removeFromSuperview(); }, "push");
        auto webView = make<UIWebView>(&UIWebView::initWithFrame, CGRectMake(0, 0, kScreenWidth, kScreenHeight));
        main.call([&] { window()->addSubview(webView); }, "push");
        five.pages.push_back(show(photoRow, row, main, webView, true));
        screens.push_back(webView);
    }
    five.peakRiseMB = statusMB(0, "VmHWM:") - before;
    five.riseMB = statusMB(0, "VmRSS:") - before;
    five.heldMB = static_cast<double>(WebViewBudget::shared().bytesHeld()) / (1 << 20);
    five.longestMs = main.longest();
    five.longestWhat = main.longestWhat();
    five.mainMs = main.busy();
    return five;
}

void tell(const FiveShown& five) {
    for (size_t i = 0; i < five.pages.size(); ++i) tell(five.pages[i], "page" + std::to_string(i) + ".");
    std::printf("peak_rise_mb=%.6f\nend_rise_mb=%.6f\nheld_mb=%.6f\nfive_longest_ms=%.6f\nfive_longest_what=%s\nfive_main_ms=%.6f\n",
                five.peakRiseMB, five.riseMB, five.heldMB, five.longestMs, five.longestWhat.c_str(), five.mainMs);
}

void FivePhotoDescriptions(benchmark::State& state, size_t photoRow) {
    for (auto _ : state) {
        // A fresh process, as for the scrolled rows: its five pages are the runs that follow.
        const uint64_t first = nextRun();
        lastRun() += kPhotoPages - 1;
        const ChildRun child = ChildRun::run({"--child", "five", std::to_string(photoRow), std::to_string(first), std::to_string(pagesPort())});
        FiveShown five;
        for (int i = 0; i < kPhotoPages; ++i) five.pages.push_back(toldShown(child, "page" + std::to_string(i) + "."));
        five.peakRiseMB = child.number("peak_rise_mb");
        five.riseMB = child.number("end_rise_mb");
        five.heldMB = child.number("held_mb");
        five.longestMs = child.number("five_longest_ms");
        five.mainMs = child.number("five_main_ms");
        if (const auto what = child.values.find("five_longest_what"); what != child.values.end()) five.longestWhat = what->second;

        Summary line;
        for (const Shown& run : five.pages) {
            line.requestsMost = std::max(line.requestsMost, run.requests);
            line.requestsMean += static_cast<double>(run.requests) / kPhotoPages;
            line.processMost = std::max(line.processMost, run.processMs);
            line.processMean += run.processMs / kPhotoPages;
            line.processPeakMB = std::max(line.processPeakMB, run.processPeakMB);
            line.cut += run.cut;
            line.notWhole += run.notWhole;
            line.unsettled += run.unsettled;
            line.failed += run.failed;
        }
        addAsked(line, five.pages);
        state.counters["peak_rise_MB"] = five.peakRiseMB;
        state.counters["rise_MB"] = five.riseMB;
        state.counters["pictures_held_MB"] = five.heldMB;
        state.counters["pictures_most_MB"] = line.budgetMostMB;
        state.counters["longest_turn_ms"] = five.longestMs;
        state.counters["main_ms"] = five.mainMs;
        state.counters["unsettled"] = line.unsettled;
        state.counters["asked_most"] = static_cast<double>(line.askedMost);
        state.counters["missing"] = static_cast<double>(line.missing);
        line.name = "Alive/five_photo_descriptions";
        line.runs = kPhotoPages;
        line.longestMs = five.longestMs;
        line.longestWhat = five.longestWhat;
        line.mainMs = five.mainMs;
        line.riseMB = five.peakRiseMB;
        std::string error;
        if (!child.ok) error = "its fresh process failed: " + child.error;
        else if (line.failed > 0) error = std::to_string(line.failed) + " of the pages failed to load";
        else if (line.missing > 0) error = std::to_string(line.missing) + " pictures missing once settled";
        else if (five.peakRiseMB > kFivePagesTargetMB)
            error = "the app rose " + fixed(five.peakRiseMB) + " MB with five photo descriptions alive, over the 128 MB target";
        else if (five.longestMs > kLongestTurnTargetMs)
            error = "held the main thread " + fixed(five.longestMs) + " ms in one turn (" + five.longestWhat + ")";
        line.verdict = error.empty() ? "meets" : "MISSES: " + error;
        summaries().push_back(line);
        if (!error.empty()) state.SkipWithError(error.c_str());
    }
}

// The page process's work on a page, in this process: read, styled, laid out at the screen's width
// and written down as its drawing list.
void LayOutInEngine(benchmark::State& state, const std::string& page) {
    WebPageRequest request;
    request.URL = "http://127.0.0.1/page.html";
    request.html = page;
    request.viewportWidth = kScreenWidth;
    request.viewportHeight = kScreenHeight;
    bool cut = false;
    size_t operations = 0;
    for (auto _ : state) {
        ++request.page;
        WebPageEngine engine(request);
        const WebPageAnswer answer = engine.answer();
        cut = answer.cut;
        operations = answer.drawing.operations.size();
        benchmark::DoNotOptimize(answer.height);
    }
    state.counters["cut"] = cut;
    state.counters["operations"] = static_cast<double>(operations);
}

void printSummaries(size_t loadProcesses) {
    if (summaries().empty()) return;
    std::printf("\n%s\n", loadProcesses ? ("beside " + std::to_string(loadProcesses) + " busy processes").c_str() : "quiet");
    // Asked: the server's requests for each of the page's pictures, on average, and for the one asked
    // the most.
    std::printf("%-62s %4s %9s %-6s %9s %8s %9s %10s %14s %6s %11s %7s %8s %8s %5s %9s  %s\n", "row", "runs", "longest", "", "main ms",
                "rise MB", "budget MB", "requests", "process ms", "peakMB", "asked/pic", "missing", "served s", "waited s", "cut",
                "not whole", "");
    for (const Summary& line : summaries()) {
        const std::string asked = fixed(line.askedPerPicture(), 2) + "/" + std::to_string(line.askedMost);
        std::printf("%-62s %4zu %9.2f %-6s %9.1f %8.1f %9.1f %4.1f/%-5llu %6.0f/%-7.0f %6.1f %11s %7zu %8.2f %8.1f %5d %9zu  %s\n",
                    line.name.c_str(), line.runs, line.longestMs, line.longestWhat.c_str(), line.mainMs, line.riseMB,
                    line.budgetMostMB, line.requestsMean, static_cast<unsigned long long>(line.requestsMost), line.processMean,
                    line.processMost, line.processPeakMB, asked.c_str(), line.missing, line.servedS, line.waitedS, line.cut,
                    line.notWhole, line.verdict.c_str());
    }
}

// The URL cache as the app installs it at its launch (AppDelegate), in its default folder under the
// bench's own home.
void installURLCache() {
    NSURLCache::setSharedURLCache(std::make_shared<NSURLCache>(kURLCacheMemoryCapacity, kURLCacheDiskCapacity));
}

// A row in a fresh process, as the app shows a page after its launch: the allocator and the URL
// cache as the app's, the page process warmed up, nothing else shown before. It tells its figures on
// its standard output.
int showInThisProcess(const std::string& kind, size_t index, uint64_t run, int port) {
    SystemAllocator::returnLargeBlocks();
    installURLCache();
    pagesPort() = port;
    lastRun() = run - 1;
    // A fresh process that never ends is told as one that failed, not waited for without end.
    alarm(kFreshProcessSeconds);
    std::optional<Row> row;
    {
        const std::vector<Row> all = rows();
        if (index >= all.size()) return 2;
        row = all[index];
    }
    // The other rows' pages go back to the system: the page's rise is measured from a heap that
    // holds nothing free for it.
    malloc_trim(0);
    if (!AppWindow::shared().isOpen()) {
        std::printf("error=no window to draw its frames: %s\n", AppWindow::shared().error().c_str());
        return 1;
    }
    if (kind == "show") tell(showInFreshView(index, *row));
    else if (kind == "five") tell(showFive(index, *row));
    else return 2;
    std::fflush(stdout);
    // The web views' teardown (the page processes among it) is left to the process's end.
    std::_Exit(0);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 6 && std::string(argv[1]) == "--child")
        return showInThisProcess(argv[2], std::strtoul(argv[3], nullptr, 10), std::strtoull(argv[4], nullptr, 10), std::atoi(argv[5]));
    benchmark::Initialize(&argc, argv);
    // The app's process serves memory so from its launch on: the figures are the app's.
    SystemAllocator::returnLargeBlocks();
    // A home of the bench's own: the URL cache's folder among others, the fresh processes' too.
    char home[] = "/tmp/plumora-web-bench-XXXXXX";
    if (!mkdtemp(home)) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("PLUMORA_HOME", home, 1);
    installURLCache();

    const std::vector<Row> all = rows();
    size_t photoRow = all.size();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].name == kPhotoRow) photoRow = i;
    // The server's process is forked before this one has threads, and takes the pictures with it.
    std::optional<PageServer> pages;
    {
        Content content;
        for (const Row& row : all) {
            content.pages.push_back(row.page);
            content.leftPages.push_back(row.leftPage);
            content.serving.push_back(row.serving());
        }
        content.pictures = makePictures();
        std::printf("pictures:");
        for (const auto& [kind, variants] : content.pictures) std::printf(" %s %.0f KB", kind.c_str(), static_cast<double>(variants.front().size()) / 1024);
        std::printf("\n");
        pages.emplace(content);
    }
    if (!pages->running()) {
        std::fprintf(stderr, "the pages' server did not start\n");
        return 1;
    }
    pagesPort() = pages->port();
    // The app's window is drawn on the bench's own display, in this process and the fresh ones.
    std::optional<Display> display;
    display.emplace();
    if (display->name().empty()) {
        std::fprintf(stderr, "no display for the app's window: %s\n", display->error().c_str());
        unsetenv("DISPLAY");
    } else {
        setenv("DISPLAY", display->name().c_str(), 1);
    }
    std::optional<Load> load;
    if (underLoad()) load.emplace(2 * static_cast<size_t>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN))));

    for (size_t i = 0; i < all.size(); ++i) {
        const Row& row = all[i];
        benchmark::RegisterBenchmark(("Show/" + row.name).c_str(), ShowPage, i, row)->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    if (photoRow < all.size())
        benchmark::RegisterBenchmark("Alive/five_photo_descriptions", FivePhotoDescriptions, photoRow)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    for (const Row& row : all)
        if (row.whole && !row.spaced && !row.freshProcess())
            benchmark::RegisterBenchmark(("Engine/" + row.name).c_str(), LayOutInEngine, row.page)->Unit(benchmark::kMillisecond);

    benchmark::RunSpecifiedBenchmarks();
    printSummaries(load ? load->size() : 0);
    benchmark::Shutdown();
    std::fflush(stdout);
    load.reset();
    pages.reset();
    display.reset();
    std::error_code removed;
    std::filesystem::remove_all(home, removed);
    // The web views' teardown (the page processes among it) is left to the process's end.
    std::_Exit(0);
}
