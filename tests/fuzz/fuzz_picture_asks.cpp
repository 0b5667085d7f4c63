// Two pages' picture loads against a hostile server whose every answer the input scripts: each picture
// of one or two hosts answers its asks in turn as the script says (at once, late, never, closed, 503,
// 404, its head then closed, a byte a second, its body stopping mid-way for a while or for good, cut
// short), and the steps move the clock, take either page out of the window and back, let the network
// die under what is under way (then refuse or swallow new asks, or come back), and name more pictures.
// After every step the machine keeps its bound as docs/web-view.md states it
// (tests/support/PictureAsksBound.h: open asks, the spacing as it doubles, asks beside an open one, a
// picture's count in its host's round, a silent host's turns, no ask of a page shown nowhere while a
// shown page has pictures on their way); no host holds more connections than its bound, and every
// wanted picture waits for something that ends it. Then, the network good and both pages shown, every
// picture whose host will bring it comes within its bound (goodSeconds).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/CurlMulti.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/uikit/WebHostPlaces.h"
#include "platform/uikit/WebPageResources.h"
#include "platform/uikit/WebViewBudget.h"
#include "tests/support/PictureAsksBound.h"
#include "tests/support/ServiceStandIn.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestPictures.h"

namespace {

using Kind = WebPageResources::Kind;

// How a host answers one ask.
enum class Answer : uint8_t { Whole, Late, Never, Closed, ServerError, Missing, HeadThenClosed, ByteASecond, Pauses, Dies, CutShort, Count };

constexpr double kForever = 1e9;

struct Picture {
    std::string path;
    int host = 0;
    int page = 0;
    std::vector<Answer> answers;   // one an ask, the last for every later ask
    double delay = 1;
    size_t asked = 0;
    // Whether a good network brings it in time: its last answer, for every ask from some on, whole, none
    // that gives it up (a 404) before, and none that trickles (a live ask the app waits for, however
    // slow: which ask meets it turns on the order the asks reach the host).
    bool comes() const {
        for (const Answer answer : {Answer::Missing, Answer::ByteASecond})
            if (std::find(answers.begin(), answers.end(), answer) != answers.end()) return false;
        switch (answers.back()) {
            case Answer::Whole: case Answer::Late: case Answer::Pauses: return true;
            default: return false;
        }
    }
};

// Once the network is good: an ask hanging from an outage ends at the client's minute, and the slowest
// answer or pause is 40 s. Each ask a picture's answers may still refuse waits its spacing (30 s at
// most) and its host's turn, which comes within 10 s for each picture of the host it goes round: a
// silent host is asked once each 10 s, whatever the number of its pictures that never answer.
constexpr double kGoodSeconds = PictureAsksBound::kClientMinute + 40 + 10;
double goodSeconds(const Picture& picture, size_t picturesOfItsHost) {
    const double perAsk = PictureAsksBound::kLongestSpacing + PictureAsksBound::kQuietSeconds * static_cast<double>(picturesOfItsHost);
    return kGoodSeconds + perAsk * static_cast<double>(picture.answers.size());
}

enum class Outage : uint8_t { None, Refusing, Swallowing };

// What the hosts answer, shared with their threads.
struct Script {
    std::mutex mutex;
    std::map<std::string, Picture> pictures;
    Outage outage = Outage::None;
    std::string bytes;   // every picture's

    StandInReply answer(const StandInRequest& request) {
        std::lock_guard lock(mutex);
        const auto found = pictures.find(request.path);
        if (found == pictures.end()) return Reply::status(404);
        Picture& picture = found->second;
        ++picture.asked;
        const auto reply = Reply::bytes(bytes, "image/png");
        if (outage == Outage::Refusing) return Reply::closeConnection();
        if (outage == Outage::Swallowing) return reply.delayedOnClock(kForever);
        const size_t turn = std::min(picture.asked, picture.answers.size()) - 1;
        switch (picture.answers[turn]) {
            case Answer::Whole: return reply;
            case Answer::Late: return reply.delayedOnClock(picture.delay);
            case Answer::Never: return reply.delayedOnClock(kForever);
            case Answer::Closed: return Reply::closeConnection();
            case Answer::ServerError: return Reply::status(503);
            case Answer::Missing: return Reply::status(404);
            case Answer::HeadThenClosed: return reply.cutShort(0).trickledOnClock(3, 1);
            case Answer::ByteASecond: return reply.trickledOnClock(1, 1);
            case Answer::Pauses: return reply.pausedMidwayOnClock(bytes.size() / 2, picture.delay);
            case Answer::Dies: return reply.pausedMidwayOnClock(bytes.size() / 2, kForever);
            case Answer::CutShort: return reply.cutShort();
            case Answer::Count: break;
        }
        return reply;
    }
};

// The input, read a byte at a time; zeros once it is spent.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    bool spent() const { return at_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

struct World {
    World() {
        setenv("http_proxy", "http://127.0.0.1:9", 1);
        NSURLConnection::setLoadsOnlyLocalHosts(true);
        const NSData png = TestPictures::picture(TestPictures::Kind::PlainPNG, 16, 16, 1);
        script->bytes.assign(png.begin(), png.end());
        bound.setClock([clock = clock] { return clock->now(); });
    }
    // Hosts of an input's own, stopped as it ends: what they held for it (answers held for ever, their
    // connections' threads) goes with them, before the fuzzer looks for what an input left behind.
    void startHosts() {
        for (auto& host : hosts) {
            host = std::make_unique<ServiceStandIn>();
            host->setKeepsRequests(true);
            host->setFallback([script = script](const StandInRequest& request) { return script->answer(request); });
            host->start();
        }
    }
    void stopHosts() {
        for (auto& host : hosts) host.reset();
    }
    TestHome home;
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    std::shared_ptr<Script> script = std::make_shared<Script>();
    std::unique_ptr<ServiceStandIn> hosts[2];
    PictureAsksBound bound;
};

World& world() {
    static World* made = new World;
    return *made;
}

void fail(const std::string& why) {
    std::fprintf(stderr, "fuzz_picture_asks: %s\n", why.c_str());
    std::abort();
}

// Until every transfer has its answer in or is held back, and nothing is left to do off the main thread.
void runUntilQuiet() {
    auto& loop = NSRunLoop::mainRunLoop();
    const auto quiet = [] {
        const CurlMulti& curl = CurlMulti::main();
        return curl.transferCount() - curl.transfersHeld() <= ServiceStandIn::awaitedHeldRepliesEverywhere() &&
               ServiceStandIn::dueHeldRepliesEverywhere() == 0 && DispatchQueue::backgroundWorkCount() == 0;
    };
    do {
        if (!loop.runUntil(quiet)) fail("the network never fell quiet");
        loop.runUntilIdle();
    } while (!quiet());
}

void check(const std::shared_ptr<WebPageResources> (&pages)[2]) {
    World& w = world();
    for (const auto& page : pages)
        if (const std::string unended = page->unendedWait(); !unended.empty()) fail(unended);
    for (auto& host : w.hosts)
        if (WebHostPlaces::shared().connections(WebHostPlaces::hostOf(host->url("/"))) > PictureAsksBound::kConnections)
            fail("a host holds more connections than its bound");
    if (const std::string broken = w.bound.broken(w.clock->now()); !broken.empty()) fail("the bound broken:" + broken);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = world();
    Input input(data, size);
    // Each input begins with hosts of no news and no silence, as the bound's record does.
    WebHostPlaces::shared().resetForTesting();
    w.startHosts();
    w.bound.clear();
    {
        std::lock_guard lock(w.script->mutex);
        w.script->pictures.clear();
        w.script->outage = Outage::None;
    }
    std::shared_ptr<WebPageResources> pages[2] = {
        std::make_shared<WebPageResources>("agent", w.hosts[0]->url("/page.html"), WebPageLimits{}, nullptr),
        std::make_shared<WebPageResources>("agent", w.hosts[0]->url("/next.html"), WebPageLimits{}, nullptr)};
    bool shown[2] = {input.next() % 2 == 0, false};
    const auto show = [&](int which) {
        pages[which]->setShown(shown[which] ? std::optional<CGRect>(CGRectMake(0, 0, 320, 480)) : std::nullopt);
    };
    show(0);
    show(1);
    int named = 0;
    std::vector<Picture> all;
    const auto name = [&] {
        Picture picture;
        picture.path = "/p" + std::to_string(named) + ".png";
        picture.host = input.next() % 2;
        picture.page = input.next() % 3 == 2 ? 1 : 0;
        const int answers = 1 + input.next() % 4;
        for (int i = 0; i < answers; ++i) picture.answers.push_back(static_cast<Answer>(input.next() % static_cast<int>(Answer::Count)));
        picture.delay = 1 + input.next() % 40;
        const std::string url = w.hosts[picture.host]->url(picture.path);
        {
            std::lock_guard lock(w.script->mutex);
            w.script->pictures[picture.path] = picture;
        }
        all.push_back(picture);
        pages[picture.page]->load(url, Kind::Image, CGRectMake(0, 40.0 * named, 16, 16));
        ++named;
    };
    for (int count = 1 + input.next() % 12; count > 0; --count) name();
    runUntilQuiet();
    // The steps, at most a hundred; then a good network.
    for (int step = 0; step < 100 && !input.spent(); ++step) {
        const uint8_t move = input.next();
        switch (move % 8) {
            case 0: case 1: case 2:
                w.clock->advance(0.25 + (move >> 3) % 16);
                break;
            case 3:
            case 4: {
                // One page leaves or comes back; now and then the one pushed over another.
                const int which = (move >> 3) % 2;
                shown[which] = !shown[which];
                if (shown[which] && (move >> 4) % 2) shown[1 - which] = false;
                show(0);
                show(1);
                break;
            }
            case 5: {
                // The network dies under what is under way, then refuses or swallows new asks, or is back.
                std::lock_guard lock(w.script->mutex);
                const Outage next = static_cast<Outage>((move >> 3) % 3);
                if (w.script->outage == Outage::None && next != Outage::None)
                    for (auto& host : w.hosts) host->freezeRepliesUnderWay();
                w.script->outage = next;
                break;
            }
            case 6:
                if (named < 24) name();
                break;
            default:
                w.clock->advance(PictureAsksBound::kQuietSeconds);
                break;
        }
        runUntilQuiet();
        check(pages);
    }
    {
        std::lock_guard lock(w.script->mutex);
        w.script->outage = Outage::None;
    }
    shown[0] = shown[1] = true;
    show(0);
    show(1);
    const auto arrived = [&](const Picture& picture) {
        const std::string url = w.hosts[picture.host]->url(picture.path);
        const auto came = pages[picture.page]->picturesArrived();
        return std::any_of(came.begin(), came.end(), [&](const auto& one) { return one.URL == url; });
    };
    size_t ofHost[2] = {0, 0};
    for (const Picture& picture : all) ++ofHost[picture.host];
    double good = 0;
    for (const Picture& picture : all)
        if (picture.comes()) good = std::max(good, goodSeconds(picture, ofHost[picture.host]));
    std::map<std::string, double> came;   // when each picture came, from the network good
    for (double second = 1; second <= good; ++second) {
        w.clock->advance(1);
        runUntilQuiet();
        check(pages);
        for (const Picture& picture : all)
            if (!came.count(picture.path) && arrived(picture)) came[picture.path] = second;
    }
    for (const Picture& picture : all) {
        const double bound = goodSeconds(picture, ofHost[picture.host]);
        if (!picture.comes() || (came.count(picture.path) && came[picture.path] <= bound)) continue;
        std::ostringstream why;
        why << picture.path << " its host brings, not come " << bound << " s after the network came good: page "
            << picture.page << " (shown " << shown[picture.page] << "), waits for " << static_cast<int>(pages[picture.page]->waitOf(w.hosts[picture.host]->url(picture.path)))
            << ", answers";
        for (const Answer answer : picture.answers) why << " " << static_cast<int>(answer);
        {
            std::lock_guard lock(w.script->mutex);
            why << ", asked " << w.script->pictures[picture.path].asked << " times, delay " << picture.delay;
        }
        fail(why.str());
    }
    for (auto& page : pages) page.reset();
    runUntilQuiet();
    w.stopHosts();
    runUntilQuiet();
    return 0;
}
