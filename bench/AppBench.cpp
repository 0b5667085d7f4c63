// The app's figures against the demo service, each beside its floor measured in the same run:
//
//   launch to home     a cold process from the app's launch to the home page shown with its modules
//                      loaded and rendered (the app's own pauses, such as the splash's wait, jumped
//                      over on the clock); floor: a cold process drawing one window of text once and
//                      making as many plain exchanges with the service as the launch made requests
//   full render        the home page's window drawn whole; floor: a finished picture of the same
//                      size copied into a new frame
//   scroll step        the home table moved 40 points, laid out with its cells, and rendered, at p50
//                      and p99; floor: as for the render
//   sealed request     a service request from the call to its reply's callback; floor: a fresh key
//                      pair and one box of the same parameter text, sent with its key and nonce to
//                      the same server (which opens it, as it does the app's) over one blocking
//                      curl handle, right after each request
//   peak memory        a cold process's peak after the home page and 20 screens; floor: the peak of
//                      the launch's floor process. Beside it, the same with the most any page process
//                      that laid out their pages held (the pages' own memory is theirs)
//
// Targets (goals, not tests): launch ≤ 100 ms, render ≤ 4 ms, scroll step p99 ≤ 8 ms, sealed request
// ≤ 1.5 × floor, peak memory ≤ 88 MB (the app's; with its page process shown beside it). Build and run: scripts/bench (a release build; arguments go to
// Google Benchmark).
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/uikit/WebContentProcess.h"
#include <curl/curl.h>
#include <sodium.h>

#include "KZLibraries/Additions/NSData+KZLibraries.h"
#include "bench/support/BenchApp.h"
#include "bench/support/ChildRun.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"
#include "service/BaseModel.h"
#include "tools/demo_service/DemoService.h"
#include "tools/runner/PhoneScreen.h"

#ifndef PLUMORA_SOURCE_DEMO
#define PLUMORA_SOURCE_DEMO "demo"
#endif

namespace {

constexpr int kLaunches = 7;
constexpr int kScreens = 20;
constexpr double kScrollStep = 40;

using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The high-water mark of this process's resident memory, or of another's (0 for none). (The resource
// usage's maximum would do in a process of its own, but a spawned child inherits its parent's there.)
double peakMegabytes(pid_t pid = -1) {
    if (pid == 0) return 0;
    const std::string path = pid < 0 ? "/proc/self/status" : "/proc/" + std::to_string(pid) + "/status";
    std::FILE* status = std::fopen(path.c_str(), "r");
    if (!status) return std::nan("");
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status) && std::sscanf(line, "VmHWM: %ld", &kb) != 1) {}
    std::fclose(status);
    return kb < 0 ? std::nan("") : static_cast<double>(kb) / 1024.0;
}

// The most any page process of this one held while it ran: the page processes are this process's
// only children, and each is read every few milliseconds while it lives, since one that ends (past its
// limits, or killed after a request's real time) takes its high-water mark with it. (Neither the
// resource usage of children taken back nor a spawned child's own does: a process spawned by vfork
// starts from its parent's mark.)
class PageProcessPeaks {
public:
    PageProcessPeaks() : watch_([this](std::stop_token stop) {
        while (!stop.stop_requested()) {
            read();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }) {}
    PageProcessPeaks(const PageProcessPeaks&) = delete;
    PageProcessPeaks& operator=(const PageProcessPeaks&) = delete;

    // The most so far, the processes alive now read once more.
    double most() {
        read();
        const std::lock_guard lock(mutex_);
        return most_;
    }

private:
    void read() {
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            std::FILE* list = std::fopen((task.path() / "children").c_str(), "r");
            if (!list) continue;
            for (long pid = 0; std::fscanf(list, "%ld", &pid) == 1;) {
                // Until it has started its own program, a spawned child is this process's memory,
                // its mark this process's.
                if (commandName(static_cast<pid_t>(pid)) == ownName_) continue;
                const double megabytes = peakMegabytes(static_cast<pid_t>(pid));
                const std::lock_guard lock(mutex_);
                if (std::isfinite(megabytes)) most_ = std::max(most_, megabytes);
            }
            std::fclose(list);
        }
    }

    static std::string commandName(pid_t pid) {
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(comm, name);
        return name;
    }

    const std::string ownName_ = commandName(getpid());
    std::mutex mutex_;
    double most_ = 0;
    std::jthread watch_;   // last: it stops before the rest goes
};

// On a busy machine the thread's own time shows a step's cost without its waits for a core.
double threadCpuMillis() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The process's CPU time so far, all its threads, from its start.
double processCpuMillis() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return std::nan("");
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// One plain exchange after another on one connection, as the app's own transfers keep theirs.
class PlainExchange {
public:
    PlainExchange() : easy_(curl_easy_init()) {}
    ~PlainExchange() { curl_easy_cleanup(easy_); }
    PlainExchange(const PlainExchange&) = delete;
    PlainExchange& operator=(const PlainExchange&) = delete;

    bool post(const std::string& url, const std::string& body, const curl_slist* headers = nullptr) {
        reply_.clear();
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &PlainExchange::collect);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &reply_);
        long status = 0;
        const bool done = curl_easy_perform(easy_) == CURLE_OK;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        return done && status > 0 && !reply_.empty();
    }
    const std::string& reply() const { return reply_; }

private:
    static size_t collect(char* data, size_t size, size_t count, void* into) {
        static_cast<std::string*>(into)->append(data, size * count);
        return size * count;
    }
    CURL* easy_;
    std::string reply_;
};

std::string serviceURL(const std::string& path) { return std::make_shared<BaseModel>()->urlStringWithPath(path); }

// Child processes ----------------------------------------------------------------------------------

void report(const std::string& name, double value) { std::printf("%s=%.3f\n", name.c_str(), value); }

// The process's memory now, by kind (kB lines of /proc/self/status): what is its own (anonymous) and
// what maps files (the program, its libraries, fonts).
void reportMemoryKinds() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        long kb = 0;
        if (std::sscanf(line, "RssAnon: %ld", &kb) == 1) report("anon_mb", static_cast<double>(kb) / 1024);
        if (std::sscanf(line, "RssFile: %ld", &kb) == 1) report("file_mb", static_cast<double>(kb) / 1024);
    }
    std::fclose(status);
}

int fail(const std::string& why) {
    std::printf("error=%s\n", why.c_str());
    std::fflush(stdout);
    return 1;
}

int childLaunch() {
    BenchApp app;
    std::string why;
    const double millis = app.launchToHome(why);
    if (millis < 0) return fail(why);
    std::printf("home_ns=%lld\n", ChildRun::now());
    report("cpu_ms", processCpuMillis());
    report("launch_ms", millis);
    report("peak_mb", peakMegabytes());
    std::printf("home=%s\n", BenchApp::frontControllerName().c_str());
    return 0;
}

// The first launch of a new home: it ends on the day's pop-up advert (shown in the web screen) or,
// once that has been seen, on the home page; anything else is a failure.
int childWarmUp() {
    BenchApp app;
    std::string why;
    if (app.launchToHome(why) < 0 && BenchApp::frontControllerName() != "WebViewController_iPhone") return fail(why);
    std::printf("front=%s\n", BenchApp::frontControllerName().c_str());
    return 0;
}

int childLaunchFloor(int exchanges) {
    const auto start = Clock::now();
    auto window = make<UIWindow>();
    window->setBackgroundColor(UIColor::whiteColor());
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(10, 100, 300, 40));
    label->setText("首页 Home — 搜索商品、品牌、店铺");
    window->addSubview(label);
    window->makeKeyAndVisible();
    if (!PhoneScreen::render()) return fail("no frame");
    PlainExchange exchange;
    const std::string url = serviceURL("message_count_v2");
    for (int i = 0; i < exchanges; ++i) {
        if (!exchange.post(url, "user_id=42")) return fail("the plain exchange failed");
    }
    std::printf("drawn_ns=%lld\n", ChildRun::now());
    report("cpu_ms", processCpuMillis());
    report("floor_ms", millisSince(start));
    report("peak_mb", peakMegabytes());
    reportMemoryKinds();
    return 0;
}

std::vector<std::string> demoPages() {
    std::vector<std::string> pages;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(PLUMORA_SOURCE_DEMO) + "/pages", error)) {
        if (entry.path().extension() == ".html") pages.push_back(entry.path().filename().string());
    }
    std::sort(pages.begin(), pages.end());
    return pages;
}

int childScreens(const std::string& pagesURL) {
    PageProcessPeaks pageProcesses;
    BenchApp app;
    std::string why;
    if (app.launchToHome(why) < 0) return fail(why);
    report("home_mb", peakMegabytes());
    // The whole home page seen once, every picture of it loaded.
    if (const auto table = app.homeTable()) {
        for (CGFloat y = 0; y < table->contentSize().height; y += 400) {
            table->setContentOffset(CGPointMake(0, y));
            if (!app.pass(0.2, why)) return fail(why);
        }
        table->setContentOffset(CGPointZero);
    }
    report("home_seen_mb", peakMegabytes());
    const auto pages = demoPages();
    if (pages.empty()) return fail("no demo pages");
    std::string visited;
    for (int i = 0; i < kScreens; ++i) {
        const std::string page = pages[static_cast<size_t>(i) % pages.size()];
        const Value link = Value::dictionary(
            {{"type", Value("link")}, {"content", Value(pagesURL + page)}, {"title", Value(page)}});
        if (!app.open(link, why)) return fail(why);
        visited += (visited.empty() ? "" : ",") + BenchApp::frontControllerName();
    }
    report("peak_mb", peakMegabytes());
    // The pages' own memory is the page process's: it counts with the app's, the most any page process
    // held during the screens, not only the one alive at the end.
    report("page_process_peak_mb", std::max(pageProcesses.most(), peakMegabytes(WebContentProcess::shared().pid())));
    report("page_processes", static_cast<double>(WebContentProcess::shared().processesStarted()));
    reportMemoryKinds();
    std::printf("screens=%s\n", visited.c_str());
    return 0;
}

// The figures --------------------------------------------------------------------------------------

struct Figure {
    std::string name;
    double value = std::nan("");
    double floor = std::nan("");
    std::string unit;
    std::string target;   // as printed
    std::function<bool(double value, double floor)> meets;
    std::string note;
};

std::vector<Figure>& figures() {
    static std::vector<Figure> all;
    return all;
}

Figure& figure(const std::string& name) {
    for (auto& known : figures()) {
        if (known.name == name) return known;
    }
    Figure added;
    added.name = name;
    figures().push_back(std::move(added));
    return figures().back();
}

// The app, launched in this process for the figures that run inside one.
struct Shared {
    std::unique_ptr<BenchApp> app;
    std::shared_ptr<UIImage> homePicture;
    std::string pagesURL;
    int launchRequests = 0;
    std::string problem;
};

Shared& shared() {
    static Shared state;
    return state;
}

// Before a benchmark's loop: the loop still has to be entered once, and ends at once.
void skipWith(benchmark::State& state, const std::string& why) {
    state.SkipWithError(why.c_str());
    for (auto _ : state) {}
}

// Inside the loop, whose caller then leaves it: entering it again aborts the whole program.
void failWith(benchmark::State& state, const std::string& why) { state.SkipWithError(why.c_str()); }

void BM_LaunchToHome(benchmark::State& state) {
    std::vector<double> millis, floors, inApp, inAppFloors, cpu, cpuFloors;
    std::string home;
    for (auto _ : state) {
        const ChildRun launch = ChildRun::run({"--child", "launch"});
        if (!launch.ok) return failWith(state, "launch: " + launch.error);
        const ChildRun floor = ChildRun::run({"--child", "launch-floor", std::to_string(shared().launchRequests)});
        if (!floor.ok) return failWith(state, "floor: " + floor.error);
        millis.push_back(launch.millisecondsFromStart("home"));
        floors.push_back(floor.millisecondsFromStart("drawn"));
        inApp.push_back(launch.number("launch_ms"));
        inAppFloors.push_back(floor.number("floor_ms"));
        cpu.push_back(launch.number("cpu_ms"));
        cpuFloors.push_back(floor.number("cpu_ms"));
        state.SetIterationTime(millis.back() / 1000);
        home = launch.values.count("home") ? launch.values.at("home") : "";
    }
    auto& launch = figure("launch to home");
    launch.value = percentile(millis, 0.5);
    launch.floor = percentile(floors, 0.5);
    char note[384];
    std::snprintf(note, sizeof note,
                  "from the process's start; of it from the app's launch %.1f ms (floor %.1f ms); the process's CPU "
                  "time to then %.1f ms (floor %.1f ms); home: %s, %d requests",
                  percentile(inApp, 0.5), percentile(inAppFloors, 0.5), percentile(cpu, 0.5), percentile(cpuFloors, 0.5),
                  home.c_str(), shared().launchRequests);
    launch.note = note;
    state.counters["p50_ms"] = launch.value;
    state.counters["floor_p50_ms"] = launch.floor;
    state.counters["in_app_p50_ms"] = percentile(inApp, 0.5);
    state.counters["cpu_p50_ms"] = percentile(cpu, 0.5);
}

void BM_PeakMemoryAfterScreens(benchmark::State& state) {
    for (auto _ : state) {
        const ChildRun screens = ChildRun::run({"--child", "screens", shared().pagesURL});
        if (!screens.ok) return failWith(state, "screens: " + screens.error);
        const ChildRun floor = ChildRun::run({"--child", "launch-floor", std::to_string(shared().launchRequests)});
        if (!floor.ok) return failWith(state, "floor: " + floor.error);
        auto& peak = figure("peak memory, 20 screens");
        peak.value = screens.number("peak_mb");
        peak.floor = floor.number("peak_mb");
        auto& whole = figure("with its page process");
        whole.value = screens.number("peak_mb") + screens.number("page_process_peak_mb");
        const std::string visited = screens.values.count("screens") ? screens.values.at("screens") : "";
        char note[448];
        std::snprintf(note, sizeof note,
                      "the app %.1f MB (at the end %.1f MB of its own, %.1f MB of files mapped) and the page process %.1f MB (the "
                      "most of the %.0f started): home shown %.1f MB, all its pictures seen %.1f MB, then %d screens (%s) %.2f MB each",
                      screens.number("peak_mb"), screens.number("anon_mb"), screens.number("file_mb"),
                      screens.number("page_process_peak_mb"), screens.number("page_processes"),
                      screens.number("home_mb"),
                      screens.number("home_seen_mb"), kScreens, visited.substr(0, visited.find(',')).c_str(),
                      (screens.number("peak_mb") - screens.number("home_seen_mb")) / kScreens);
        peak.note = note;
        state.counters["peak_MB"] = whole.value;
        state.counters["app_peak_MB"] = screens.number("peak_mb");
        state.counters["page_process_peak_MB"] = screens.number("page_process_peak_mb");
        state.counters["floor_peak_MB"] = peak.floor;
        state.SetIterationTime(0.001);
    }
}

void BM_HomeRender(benchmark::State& state) {
    if (!shared().app) return skipWith(state, shared().problem);
    for (auto _ : state) benchmark::DoNotOptimize(PhoneScreen::render());
}

void BM_RenderFloor(benchmark::State& state) {
    const auto& picture = shared().homePicture;
    if (!picture) return skipWith(state, shared().problem);
    const CGRect bounds = UIScreen::mainScreen()->bounds();
    for (auto _ : state) {
        auto frame = std::make_unique<CGContext>(bounds.size, true, UIScreen::mainScreen()->scale());
        frame->drawImage(*picture, bounds);
        benchmark::DoNotOptimize(frame);
    }
}

void BM_HomeScrollStep(benchmark::State& state) {
    const auto table = shared().app ? shared().app->homeTable() : nullptr;
    if (!table) return skipWith(state, shared().app ? "the home tab shows no table" : shared().problem);
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    const CGFloat most = std::max<CGFloat>(0, table->contentSize().height - table->bounds().size.height);
    std::vector<double> millis, cpuMillis;
    CGFloat direction = 1;   // down to the end, then back up: every step is one of 40 points
    for (auto _ : state) {
        const auto start = Clock::now();
        const double cpuStart = threadCpuMillis();
        if (table->contentOffset().y + direction * kScrollStep > most || table->contentOffset().y + direction * kScrollStep < 0) {
            direction = -direction;
        }
        const CGFloat y = table->contentOffset().y + direction * kScrollStep;
        table->setContentOffset(CGPointMake(0, y));
        loop.runUntilIdle();
        PhoneScreen::updateLayout();
        auto frame = PhoneScreen::render();
        benchmark::DoNotOptimize(frame);
        frame.reset();
        const double step = millisSince(start);
        millis.push_back(step);
        cpuMillis.push_back(threadCpuMillis() - cpuStart);
        state.SetIterationTime(step / 1000);
    }
    figure("scroll step p50").value = percentile(millis, 0.5);
    figure("scroll step p99").value = percentile(millis, 0.99);
    char note[128];
    std::snprintf(note, sizeof note, "the main thread's own time (without waits for a core): p50 %.2f ms, p99 %.2f ms",
                  percentile(cpuMillis, 0.5), percentile(cpuMillis, 0.99));
    figure("scroll step p99").note = note;
    state.counters["p50_ms"] = figure("scroll step p50").value;
    state.counters["p99_ms"] = figure("scroll step p99").value;
    state.counters["cpu_p99_ms"] = percentile(cpuMillis, 0.99);
}

// The parameters of the sealed request and the text they are sealed as (BaseModel's form).
const Value& sealedParameters() {
    static const Value parameters =
        Value::dictionary({{"user_id", Value(42)}, {"access_token", Value("0123456789abcdef0123456789abcdef")}});
    return parameters;
}

std::string sealedParameterText() {
    std::string text;
    for (const auto& [name, value] : sealedParameters().entries()) {
        text += (text.empty() ? "" : "&") + name + "=" + value.description();
    }
    return text;
}

// The least a sealed request can cost: a fresh key pair and one box of the same parameter text,
// posted with its key and nonce over one blocking curl handle. The box goes as the app sends it, so
// that the server opens it as it opens the app's: a body of plain bytes would be answered without
// that work, which no sealed request escapes.
class SealedFloorExchange {
public:
    explicit SealedFloorExchange(std::string url) : url_(std::move(url)) {
        const std::string serverKeyHex = Settings::shared().string("server_public_key");
        sodium_hex2bin(serverKey_.data(), serverKey_.size(), serverKeyHex.data(), serverKeyHex.size(), nullptr,
                       nullptr, nullptr);
    }

    // Milliseconds, or nothing when the box, the exchange or the server's opening of the box failed.
    std::optional<double> once() {
        const auto start = Clock::now();
        std::array<unsigned char, crypto_box_PUBLICKEYBYTES> publicKey{};
        std::array<unsigned char, crypto_box_SECRETKEYBYTES> secretKey{};
        std::array<unsigned char, crypto_box_NONCEBYTES> nonce{};
        crypto_box_keypair(publicKey.data(), secretKey.data());
        randombytes_buf(nonce.data(), nonce.size());
        NSData box(crypto_box_MACBYTES + text_.size());
        if (crypto_box_easy(box.data(), reinterpret_cast<const unsigned char*>(text_.data()), text_.size(),
                            nonce.data(), serverKey_.data(), secretKey.data()) != 0) {
            return std::nullopt;
        }
        const std::string body = KZLibraries::base64Encoding(box);
        std::array<char, crypto_box_PUBLICKEYBYTES * 2 + 1> keyHex{};
        sodium_bin2hex(keyHex.data(), keyHex.size(), publicKey.data(), publicKey.size());
        curl_slist* headers = curl_slist_append(nullptr, (std::string("x-client-pubkey: ") + keyHex.data()).c_str());
        const std::string nonceText = KZLibraries::base64Encoding(NSData(nonce.begin(), nonce.end()));
        headers = curl_slist_append(headers, ("x-client-nonce: " + nonceText).c_str());
        const bool exchanged = exchange_.post(url_, body, headers);
        curl_slist_free_all(headers);
        const double took = millisSince(start);
        // A box the server could not open is answered at once with an error, which would make the floor
        // cheaper than the app's request can ever be.
        if (!exchanged || exchange_.reply().find("\"code\":200") == std::string::npos) return std::nullopt;
        return took;
    }

private:
    const std::string url_;
    const std::string text_ = sealedParameterText();
    std::array<unsigned char, crypto_box_PUBLICKEYBYTES> serverKey_{};
    PlainExchange exchange_;
};

// Each request is followed by one floor exchange, as each launch is by a floor launch: measured
// minutes apart, the two drifted with the machine more than they differ.
void BM_SealedRequest(benchmark::State& state) {
    if (!shared().app) return skipWith(state, shared().problem);
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    const std::string url = serviceURL("message_count_v2");
    SealedFloorExchange floor(url);
    std::vector<double> millis, calls, floors;
    for (auto _ : state) {
        bool answered = false, failed = false;
        const auto start = Clock::now();
        auto model = std::make_shared<BaseModel>();
        model->requestWithUrl(
            url, sealedParameters(), [&](const Value& reply) { answered = true; failed = !reply.isDictionary(); },
            [&](const NSError&) { answered = failed = true; });
        model.reset();
        calls.push_back(millisSince(start));
        if (!loop.runUntil([&] { return answered; }, 10) || failed) return failWith(state, "the sealed request failed");
        const double took = millisSince(start);
        millis.push_back(took);
        state.SetIterationTime(took / 1000);
        loop.runUntilIdle();
        const std::optional<double> floorTook = floor.once();
        if (!floorTook) return failWith(state, "the floor's sealed exchange failed");
        floors.push_back(*floorTook);
    }
    figure("sealed request p50").value = percentile(millis, 0.5);
    figure("sealed request p50").floor = percentile(floors, 0.5);
    // The call returns once the message is sealed and the request is built and queued; the rest is the
    // exchange and the reply's way back to the caller.
    char note[128];
    std::snprintf(note, sizeof note, "the call itself (sealing, building and queueing, on the main thread): p50 %.2f ms",
                  percentile(calls, 0.5));
    figure("sealed request p50").note = note;
    state.counters["p50_ms"] = figure("sealed request p50").value;
    state.counters["floor_p50_ms"] = figure("sealed request p50").floor;
}

void printFigures() {
    std::printf("\n%-28s %12s %12s %8s  %-18s %s\n", "figure", "value", "floor", "ratio", "target", "");
    for (const auto& f : figures()) {
        const bool known = !std::isnan(f.value);
        const double ratio = known && f.floor > 0 ? f.value / f.floor : std::nan("");
        // A figure without a target is shown for what it says beside another.
        const char* verdict = !known ? "not measured" : !f.meets ? "" : f.meets(f.value, f.floor) ? "meets" : "MISSES";
        char value[32], floor[32], share[16];
        std::snprintf(value, sizeof value, known ? "%.2f %s" : "-", f.value, f.unit.c_str());
        std::snprintf(floor, sizeof floor, std::isnan(f.floor) ? "-" : "%.2f %s", f.floor, f.unit.c_str());
        std::snprintf(share, sizeof share, std::isnan(ratio) ? "-" : "%.2f×", ratio);
        std::printf("%-28s %12s %12s %8s  %-18s %s\n", f.name.c_str(), value, floor, share, f.target.c_str(), verdict);
        if (!f.note.empty()) std::printf("%-28s   %s\n", "", f.note.c_str());
    }
}

void defineFigures() {
    auto atMost = [](double limit) { return [limit](double value, double) { return value <= limit; }; };
    figure("launch to home") = {"launch to home", std::nan(""), std::nan(""), "ms", "≤ 100 ms", atMost(100), ""};
    figure("full render") = {"full render", std::nan(""), std::nan(""), "ms", "≤ 4 ms", atMost(4), ""};
    figure("scroll step p50") = {"scroll step p50", std::nan(""), std::nan(""), "ms", "", atMost(8), ""};
    figure("scroll step p99") = {"scroll step p99", std::nan(""), std::nan(""), "ms", "≤ 8 ms", atMost(8), ""};
    figure("sealed request p50") = {"sealed request p50", std::nan(""), std::nan(""), "ms", "≤ 1.5 × floor",
                                    [](double value, double floor) { return value <= 1.5 * floor; }, ""};
    figure("peak memory, 20 screens") = {"peak memory, 20 screens", std::nan(""), std::nan(""), "MB", "≤ 88 MB",
                                         atMost(88), ""};
    figure("with its page process") = {"with its page process", std::nan(""), std::nan(""), "MB", "", nullptr, ""};
}

// Google Benchmark's own results: the render figures come from its timings.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const double millis = run.GetAdjustedRealTime();   // every figure's benchmark reports milliseconds
            const std::string name = run.benchmark_name().substr(0, run.benchmark_name().find('/'));
            if (name == "BM_HomeRender") figure("full render").value = millis;
            if (name == "BM_RenderFloor") {
                figure("full render").floor = millis;
                figure("scroll step p50").floor = millis;
                figure("scroll step p99").floor = millis;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc >= 3 && std::string(argv[1]) == "--child") {
        const std::string kind = argv[2];
        int status = 2;
        if (kind == "launch") status = childLaunch();
        if (kind == "warm-up") status = childWarmUp();
        if (kind == "launch-floor" && argc >= 4) status = childLaunchFloor(std::atoi(argv[3]));
        if (kind == "screens" && argc >= 4) status = childScreens(argv[3]);
        std::fflush(stdout);
        // The app is left as it stands: a cold process's teardown is no figure. Its user defaults are
        // saved first, as the phone saves them when an app leaves, so the next launch finds them.
        NSUserDefaults::flushStandardUserDefaults();
        std::_Exit(status);
    }

    // A service of this run's own, and a home of its own for the app.
    char folder[] = "/tmp/plumora-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    DemoService service({PLUMORA_SOURCE_DEMO, std::string(folder) + "/service", 0});
    std::atomic<int> requests = 0;
    service.setLog([&requests](const std::string&) { ++requests; });
    std::string error;
    if (!service.start(error)) {
        std::fprintf(stderr, "the demo service did not start: %s\n", error.c_str());
        return 1;
    }
    setenv("PLUMORA_SETTINGS", service.settingsPath().c_str(), 1);
    setenv("PLUMORA_HOME", (std::string(folder) + "/home").c_str(), 1);
    shared().pagesURL = service.baseURL() + "/pages/";

    // A first launch fills the caches and uses up the day's pop-up advert; the launches measured are
    // those of a returning member.
    const ChildRun first = ChildRun::run({"--child", "warm-up"});
    const int before = requests;
    const ChildRun second = ChildRun::run({"--child", "launch"});
    shared().launchRequests = requests - before;
    if (!first.ok || !second.ok) std::fprintf(stderr, "the app did not launch: %s\n", (first.ok ? second : first).error.c_str());

    shared().app = std::make_unique<BenchApp>();
    if (shared().app->launchToHome(shared().problem) < 0) {
        shared().app.reset();
    } else {
        shared().app->settle(shared().problem);
        auto frame = PhoneScreen::render();
        shared().homePicture = frame->takeImage();
        // Every row of the home page seen once, so that the scroll steps find their pictures loaded.
        if (const auto table = shared().app->homeTable()) {
            for (CGFloat y = 0; y < table->contentSize().height; y += kScrollStep) {
                table->setContentOffset(CGPointMake(0, y));
                shared().app->pass(0.05, shared().problem);
            }
            table->setContentOffset(CGPointZero);
            shared().app->settle(shared().problem);
        }
    }

    defineFigures();
    benchmark::RegisterBenchmark("BM_LaunchToHome", BM_LaunchToHome)->Iterations(kLaunches)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_HomeRender", BM_HomeRender)->Unit(benchmark::kMillisecond)->MinTime(1.0);
    benchmark::RegisterBenchmark("BM_RenderFloor", BM_RenderFloor)->Unit(benchmark::kMillisecond)->MinTime(1.0);
    benchmark::RegisterBenchmark("BM_HomeScrollStep", BM_HomeScrollStep)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SealedRequest", BM_SealedRequest)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PeakMemoryAfterScreens", BM_PeakMemoryAfterScreens)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printFigures();

    shared().app.reset();
    service.stop();
    std::error_code removed;
    std::filesystem::remove_all(folder, removed);
    std::fflush(stdout);
    // The launched app's teardown (its windows, its delegate) is left to the process's end.
    std::_Exit(0);
}
