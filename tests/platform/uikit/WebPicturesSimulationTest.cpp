#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "UIKitTestFixture.h"
#include "platform/foundation/CurlMulti.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/BitmapPool.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/WebContentProcess.h"
#include "platform/uikit/WebHostPlaces.h"
#include "platform/uikit/WebPageResources.h"
#include "platform/uikit/WebViewBudget.h"
#include "tests/support/PictureAsksBound.h"
#include "tests/support/ServiceStandIn.h"
#include "tests/support/TestPictures.h"

// Seeded runs of the web views' pictures on the test clock: two views of pages of 1 to 200 pictures,
// scrolled, hidden, dropped and made again (shown before they name their pictures, as a page in a
// window is, or after), naming more pictures as they are shown, at random, over a network of random
// delays, pictures a host sends 12 to 30 s after each ask beside its fast ones, trickles, bodies
// pausing mid-way, connections dying silently before their answer or in the middle of its body,
// resets, 5xx, 4xx, outages that refuse every new ask or swallow every ask for good (and the one
// after the other: old asks hanging, new ones refused), and hosts that never answer or bring a byte a
// second. After every step the budget is within its limit, every wanted picture waits for something
// that ends it, and the asks keep the machine's one bound as docs/web-view.md states it
// (tests/support/PictureAsksBound.h): its open asks, its spacing as it doubles, its asks beside an open
// one, its count in a round of its host, a silent host's turns, and no ask of a page left while a shown
// page has pictures on their way. Then the network comes good, nothing that hangs is let go by the test
// (the app must find it), and now and then a view leaves the window with its loads under way beside the
// other, and comes back once the other has settled: within kGoodSeconds of good network every picture
// on a screen is drawn (a dead connection found in 15 s, the slowest host's 30 s, a picture whose asks
// died while its host answered waiting the client's minute and its spacing), but for those no host
// will ever bring.
// PLUMORA_PICTURE_SEEDS runs more seeds than the 40 of every run (PLUMORA_PICTURE_SEEDS=200 for the
// full run, or scripts/stress --picture-seeds 200), from PLUMORA_PICTURE_FIRST_SEED.
namespace {

using Kind = WebPageResources::Kind;

size_t fromEnvironment(const char* name, size_t otherwise) {
    const char* text = std::getenv(name);
    if (!text || !*text) return otherwise;
    const long long value = std::atoll(text);
    return value > 0 ? static_cast<size_t>(value) : otherwise;
}

// How a host answers one picture.
enum class Road {
    Good, Late, Trickle, Resets, ServerError, Missing, HeadThenClosed,
    VeryLate,       // every ask answered 12 to 30 s after it: a host making a large picture, beside its fast ones
    PausesMidway,   // part of the body, a pause of up to 20 s (the app waits for it), the rest: every ask till the
                    // network is good, and the first ask after it when none paused before
    SilentDeath,    // its first ask the network lets through is never answered, nor fails; the later ones are
    DiesMidBody,    // its first ask the network lets through sends part of the body, then nothing for good
    NeverAnswers,   // no ask is ever answered, nor fails
    ByteASecond,    // every ask trickles a byte a second
};

const char* nameOf(Road road) {
    switch (road) {
        case Road::Good: return "good";
        case Road::Late: return "late";
        case Road::Trickle: return "trickle";
        case Road::VeryLate: return "sent 12-30 s after each ask";
        case Road::Resets: return "resets every other ask";
        case Road::ServerError: return "5xx twice";
        case Road::Missing: return "missing (404)";
        case Road::HeadThenClosed: return "head then closed every other ask";
        case Road::PausesMidway: return "body pausing mid-way";
        case Road::SilentDeath: return "silent death of its first ask";
        case Road::DiesMidBody: return "its first ask dying mid-body";
        case Road::NeverAnswers: return "never answered";
        case Road::ByteASecond: return "a byte a second";
    }
    return "?";
}

// Roads no picture comes by: the screens are whole without them.
bool neverComes(Road road) {
    return road == Road::Missing || road == Road::NeverAnswers || road == Road::ByteASecond;
}

const char* nameOf(WebPageResources::Wait wait) {
    using Wait = WebPageResources::Wait;
    switch (wait) {
        case Wait::None: return "nothing";
        case Wait::Weighing: return "weighing";
        case Wait::Spacing: return "its spacing";
        case Wait::Place: return "a place of its host";
        case Wait::Room: return "room";
        case Wait::Body: return "its body";
        case Wait::Slow: return "its body, gone slow";
        case Wait::Decode: return "its decode";
        case Wait::Shown: return "its page shown";
        case Wait::Turn: return "its host's turn";
    }
    return "?";
}

// Never, on the clock of a run.
constexpr double kForever = 1e9;

struct Served {
    Road road = Road::Good;
    const std::string* bytes = nullptr;
    double delay = 0;   // Late, VeryLate: the seconds before it answers; PausesMidway: the pause
    size_t part = 0;    // PausesMidway, DiesMidBody: the bytes before the pause
    int tries = 0;
    int answered = 0;   // the asks the network let through
    int pauses = 0;
    // Each ask as the host met it: when it came, and whether it failed there and then (closed, reset,
    // refused, 5xx).
    struct Ask {
        double at = 0;
        bool failed = false;
    };
    std::vector<Ask> asks;
};

// An outage: every new ask closed unanswered (a host refusing), or taken and never answered (a
// network swallowing asks; what it swallowed stays swallowed).
enum class Outage { None, Refusing, Swallowing };

// What the hosts answer, shared with their threads.
struct Network {
    std::mutex mutex;
    std::map<std::string, Served> pictures;   // by path
    std::atomic<Outage> outage{Outage::None};
    std::atomic<bool> good{false};            // nothing fails: but for a late or trickling host, each answered at once

    StandInReply answer(const StandInRequest& request) {
        std::lock_guard lock(mutex);
        const auto found = pictures.find(request.path);
        if (found == pictures.end()) return Reply::status(404);
        Served& served = found->second;
        const int tries = ++served.tries;
        Served::Ask& ask = served.asks.emplace_back();
        ask.at = request.arrivedAt;
        const auto bytes = Reply::bytes(*served.bytes, "image/jpeg");
        if (served.road == Road::Missing) return Reply::status(404);
        if (!good && outage == Outage::Refusing) {
            ask.failed = true;
            return Reply::closeConnection();
        }
        if (!good && outage == Outage::Swallowing) return bytes.delayedOnClock(kForever);
        ++served.answered;
        // A hopeless host stays hopeless, and a connection dies without a word however good the
        // network: what ends them is the app's to find.
        if (served.road == Road::NeverAnswers) return bytes.delayedOnClock(kForever);
        if (served.road == Road::ByteASecond) return bytes.trickledOnClock(1, 1);
        if (served.road == Road::SilentDeath && served.answered == 1) return bytes.delayedOnClock(kForever);
        if (served.road == Road::DiesMidBody && served.answered == 1) return bytes.pausedMidwayOnClock(served.part, kForever);
        if (served.road == Road::VeryLate) return bytes.delayedOnClock(served.delay);
        if (served.road == Road::PausesMidway && (!good || served.pauses == 0)) {
            ++served.pauses;
            return bytes.pausedMidwayOnClock(served.part, served.delay);
        }
        // A good network fails nothing, but a slow host stays slow.
        if (good && served.road != Road::Late && served.road != Road::Trickle) return bytes;
        switch (served.road) {
            case Road::Late: return bytes.delayedOnClock(served.delay);
            case Road::Trickle: return bytes.trickledOnClock(0.5, std::max<size_t>(1, served.bytes->size() / 40));
            case Road::Resets:
                if (tries % 2 == 0) return bytes;
                ask.failed = true;
                return Reply::closeConnection();
            case Road::ServerError:
                if (tries > 2) return bytes;
                ask.failed = true;
                return Reply::status(503);
            case Road::HeadThenClosed: return tries % 2 ? bytes.cutShort(0).trickledOnClock(3, 1) : bytes;
            default: return bytes;
        }
    }
};

struct Picture {
    std::string url;
    std::string path;
    CGRect box;
    Road road = Road::Good;
};

struct View {
    std::shared_ptr<WebPageResources> page;
    std::vector<Picture> pictures;
    CGFloat height = 0;
    CGFloat offset = 0;
    bool hidden = false;
    int shownAgain = 0;          // times it came back into the window
    size_t leftWithLoads = 0;   // it left the window once the network was good, with these loads under way
    std::optional<CGRect> shown() const {
        return hidden ? std::nullopt : std::optional<CGRect>(CGRectMake(0, offset, 320, 480));
    }
};

class WebPicturesSimulationTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        // Two page processes decode, as ever, and no spare is started beside them: a process started
        // costs a sanitized build more than the pictures it decodes.
        WebContentProcess::shared().setMostProcesses(2);
        bound_.setClock([clock = clock] { return clock->now(); });
        for (auto& host : hosts) {
            host.setKeepsRequests(true);
            host.setFallback([network = network](const StandInRequest& request) { return network->answer(request); });
            host.start();
        }
    }
    void TearDown() override {
        for (auto& host : hosts) host.stop();
        UIKitTest::TearDown();
    }

    // The pictures a page may show: a dot, a small and a large photo, a camera's grain, and now and
    // then a camera's photo of more than a megabyte, a few of which fill the budget.
    static const std::vector<std::string>& variants() {
        static const std::vector<std::string> made = [] {
            std::vector<std::string> all;
            for (const NSData& bytes : {TestPictures::picture(TestPictures::Kind::PlainPNG, 24, 24, 1),
                                        TestPictures::picture(TestPictures::Kind::Sequential, 320, 240, 2),
                                        TestPictures::picture(TestPictures::Kind::Progressive, 480, 360, 3),
                                        TestPictures::noiseJPEG(400, 300, 4), TestPictures::noiseJPEG(2400, 1800, 5)})
                all.emplace_back(bytes.begin(), bytes.end());
            return all;
        }();
        return made;
    }
    const std::string* variant() {
        const auto& all = variants();
        return pick(10) == 0 ? &all.back() : &all[pick(all.size() - 1)];
    }

    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); }
    double between(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); }

    // A picture the page names, below what it names already; now and then the other page's.
    Picture makePicture(uint64_t seed, int serial, View& view, const View* other) {
        Picture picture;
        const size_t i = view.pictures.size();
        const CGFloat height = static_cast<CGFloat>(40 + pick(121));
        picture.box = CGRectMake(0, view.height, static_cast<CGFloat>(60 + pick(141)), height);
        view.height += height + 10;
        if (other && !other->pictures.empty() && pick(10) == 0) {
            // The same picture on both pages.
            const Picture& same = other->pictures[pick(other->pictures.size())];
            picture.url = same.url;
            picture.path = same.path;
            picture.road = same.road;
            return picture;
        }
        ServiceStandIn& host = hosts[pick(2)];
        picture.path = "/s" + std::to_string(seed) + "/v" + std::to_string(serial) + "/" + std::to_string(i) + ".jpg";
        picture.url = host.url(picture.path);
        static const Road roads[] = {Road::Good,     Road::Good,         Road::Good,         Road::Good,        Road::Late,
                                     Road::Late,     Road::Trickle,      Road::VeryLate,     Road::Resets,      Road::ServerError,
                                     Road::Missing,  Road::HeadThenClosed, Road::PausesMidway, Road::PausesMidway, Road::SilentDeath,
                                     Road::SilentDeath, Road::DiesMidBody};
        Served served;
        served.road = roads[pick(std::size(roads))];
        served.bytes = variant();
        // Now and then a picture no host will ever bring: a small one, for the room a load that
        // never ends holds is the budget's to weigh, not the hosts' places.
        if (pick(25) == 0) {
            served.road = pick(2) ? Road::NeverAnswers : Road::ByteASecond;
            served.bytes = &variants()[pick(variants().size() - 1)];
        }
        served.delay = served.road == Road::PausesMidway ? (pick(2) ? between(1, 10) : between(10, 20))
                       : served.road == Road::VeryLate   ? between(12, 30)
                                                         : between(0.2, 8);
        served.part = pick(served.bytes->size());
        picture.road = served.road;
        std::lock_guard lock(network->mutex);
        network->pictures[picture.path] = served;
        return picture;
    }

    View makeView(uint64_t seed, int serial, const View* other) {
        View view;
        view.page = std::make_shared<WebPageResources>("agent", hosts[0].url("/page.html"), WebPageLimits{}, nullptr);
        // Half the pages are in a window from their first load, and shown before they draw.
        if (pick(2)) view.page->setShown(view.shown());
        // Most pages have a few pictures, some many.
        const size_t roll = pick(100);
        const size_t count = roll < 60 ? 1 + pick(10) : roll < 90 ? 11 + pick(30) : 41 + pick(160);
        for (size_t i = 0; i < count; ++i) {
            view.pictures.push_back(makePicture(seed, serial, view, other));
            view.page->load(view.pictures.back().url, Kind::Image, view.pictures.back().box);
        }
        view.offset = static_cast<CGFloat>(pick(static_cast<size_t>(std::max<CGFloat>(1, view.height - 480))));
        return view;
    }

    // A frame of each view on a screen: what shows is drawn, each picture at twice its box's points.
    void drawFrames() {
        for (View& view : views) {
            view.page->setShown(view.shown());
            if (view.hidden) continue;
            for (const Picture& picture : view.pictures)
                if (CGRectIntersectsRect(picture.box, *view.shown()))
                    view.page->drawable(picture.url, CGSizeMake(picture.box.size.width * 2, picture.box.size.height * 2), picture.box);
        }
    }

    // Until every transfer has its answer in or is held back, by a host or by its page, and nothing
    // is left to do off the main thread.
    void runUntilQuiet() {
        const auto quiet = [] {
            const CurlMulti& curl = CurlMulti::main();
            return curl.transferCount() - curl.transfersHeld() <= ServiceStandIn::awaitedHeldRepliesEverywhere() &&
                   ServiceStandIn::dueHeldRepliesEverywhere() == 0 && DispatchQueue::backgroundWorkCount() == 0;
        };
        do {
            ASSERT_TRUE(loop.runUntil(quiet));
            loop.runUntilIdle();
        } while (!quiet());
    }

    void checkEveryStep(const char* when) {
        EXPECT_LE(budget.mostBytesHeld(), budget.limit()) << when;
        EXPECT_LE(budget.bytesHeld() + BitmapPool::bytesKept(), budget.limit()) << when << ": the drawing pool's idle buffers beside";
        for (const View& view : views) EXPECT_EQ(view.page->unendedWait(), "") << when;
        EXPECT_EQ(bound_.broken(clock->now()), "") << when;
    }

    static std::string asksOf(const Served& served) {
        std::ostringstream told;
        for (const Served::Ask& ask : served.asks)
            told << "\n    at " << std::fixed << ask.at << (ask.failed ? " failed" : "");
        return told.str();
    }

    // The pictures on a screen not drawn, but for those that never come, each with its road and what
    // it waits for; empty when the screens are whole.
    std::string missingFromScreens() {
        std::ostringstream missing;
        for (size_t which = 0; which < views.size(); ++which) {
            View& view = views[which];
            if (view.hidden) continue;
            for (const Picture& picture : view.pictures) {
                if (neverComes(picture.road) || !CGRectIntersectsRect(picture.box, *view.shown())) continue;
                if (view.page->drawable(picture.url, CGSizeMake(picture.box.size.width * 2, picture.box.size.height * 2), picture.box))
                    continue;
                missing << "\n  view " << which << ": " << picture.url << " (" << nameOf(picture.road) << "), asked "
                        << asked(picture) << " times in all, waits for " << nameOf(view.page->waitOf(picture.url));
                std::lock_guard lock(network->mutex);
                if (const auto served = network->pictures.find(picture.path); served != network->pictures.end())
                    missing << asksOf(served->second);
            }
        }
        if (missing.tellp() > 0) {
            for (size_t which = 0; which < views.size(); ++which) {
                const View& view = views[which];
                missing << "\n  view " << which << (view.hidden ? " (in no window" : " (shown")
                        << (view.leftWithLoads ? ", left the window with " + std::to_string(view.leftWithLoads) + " loads under way)" : ")")
                        << ": " << view.page->loadsPending() << " loads pending, " << view.page->waitingForRoom()
                        << " waiting for room";
            }
            missing << "\n  the budget: " << budget.bytesHeld() << " of " << budget.limit() << " bytes held";
        }
        return missing.str();
    }

    void runSeed(uint64_t seed) {
        random.seed(static_cast<std::mt19937::result_type>(seed));
        // Room for what two screens show and little more: what lies farther, and the bytes kept, yield.
        budget.setLimit(static_cast<size_t>(between(5, 7) * 1024 * 1024));
        budget.resetMostBytesHeld();
        int serial = 0;
        outages_.str("");
        bound_.clear();
        views.clear();
        views.push_back(makeView(seed, serial++, nullptr));
        views.push_back(makeView(seed, serial++, &views[0]));
        for (int step = 0; step < 12 && !HasFatalFailure(); ++step) {
            const size_t which = pick(2);
            View& view = views[which];
            switch (pick(12)) {
                case 0: case 1: case 2: case 3:
                    view.offset = static_cast<CGFloat>(pick(static_cast<size_t>(std::max<CGFloat>(1, view.height - 240))));
                    break;
                case 4: case 5:
                    view.hidden = !view.hidden;
                    if (!view.hidden) ++view.shownAgain;
                    break;
                case 6:
                    views[which] = makeView(seed, serial++, &views[1 - which]);
                    break;
                case 7: case 8: {
                    // The page names more pictures as it shows, where it is scrolled to.
                    for (size_t more = 1 + pick(3); more > 0; --more) {
                        Picture picture = makePicture(seed, 1000 + serial++, view, &views[1 - which]);
                        picture.box.origin.y = view.offset + static_cast<CGFloat>(pick(400));
                        view.pictures.push_back(picture);
                        view.page->load(picture.url, Kind::Image, picture.box);
                    }
                    break;
                }
                default:
                    break;
            }
            // An outage now and then, of a few steps: refusing every new ask, or swallowing it; one kind
            // may follow the other (old asks hanging, new ones refused).
            if (network->outage != Outage::None ? pick(3) == 0 : pick(12) == 0) {
                const Outage before = network->outage;
                network->outage = before != Outage::None && pick(2) ? Outage::None : pick(2) ? Outage::Refusing : Outage::Swallowing;
                // The network going dies under what is under way: it hangs for good.
                if (before == Outage::None && network->outage != Outage::None)
                    for (auto& host : hosts) host.freezeRepliesUnderWay();
                outages_ << "\n    at " << std::fixed << clock->now() << ": "
                         << (network->outage == Outage::None ? "over" : network->outage == Outage::Refusing ? "refusing" : "swallowing");
            }
            drawFrames();
            clock->advance(between(0.1, 3));
            runUntilQuiet();
            drawFrames();
            runUntilQuiet();
            checkEveryStep("a step");
        }
        if (HasFatalFailure()) return;

        // The network good from now on (a slow host stays slow, a hopeless one hopeless, and a
        // connection may still die without a word): what the outages left hanging is the app's to
        // find, and the screens stand still. Now and then the view with loads under way leaves the
        // window beside the other, and comes back once the other has settled.
        network->outage = Outage::None;
        network->good = true;
        const double good = clock->now();
        View* leaving = nullptr;
        if (!views[0].hidden && !views[1].hidden && pick(2) == 0) {
            View& chosen = views[views[0].page->loadsPending() >= views[1].page->loadsPending() ? 0 : 1];
            if (chosen.page->loadsPending() > 0) {
                leaving = &chosen;
                leaving->leftWithLoads = leaving->page->loadsPending();
                leaving->hidden = true;
            }
        }
        std::string missing;
        int second = 0;
        do {
            drawFrames();
            clock->advance(1);
            runUntilQuiet();
            // Back once the other view has nothing on its way.
            if (leaving && leaving->hidden && (&views[0] == leaving ? views[1] : views[0]).page->loadsPending() == 0) {
                leaving->hidden = false;
                ++leaving->shownAgain;
            }
            missing = missingFromScreens();
            checkEveryStep("the network good");
        } while (++second < kGoodSeconds && !missing.empty() && !HasFatalFailure());
        EXPECT_TRUE(missing.empty()) << "pictures on a screen not drawn " << kGoodSeconds << " s after the network came good at "
                                     << std::fixed << good << ":" << missing << "\n  the outages:" << outages_.str();
        views.clear();
        EXPECT_EQ(budget.itemsHeld(), 0u) << "nothing held once the views are gone";
        for (auto& host : hosts) {
            host.dropHeldReplies();
            host.clearRequests();
            EXPECT_EQ(WebHostPlaces::shared().connections(WebHostPlaces::hostOf(host.url("/"))), 0u);
        }
        // The next seed's hosts begin with no news and no silence of this one's, as the bound's record does.
        WebHostPlaces::shared().resetForTesting();
        network->good = false;
        std::lock_guard lock(network->mutex);
        network->pictures.clear();
    }

    size_t asked(const Picture& picture) const {
        for (const auto& host : hosts)
            if (picture.url.rfind(host.baseURL(), 0) == 0) return host.requestsTo(picture.path).size();
        return 0;
    }

    // The clock's bound for the screens once the network is good: a dead connection is found within
    // 15 s, the slowest host sends a picture 30 s after it is asked, and a picture whose two asks died
    // while its host answered others waits the client's minute, then its spacing.
    static constexpr int kGoodSeconds = 100;
    std::ostringstream outages_;          // when each outage began and ended, for a failure's message
    PictureAsksBound bound_;

    std::shared_ptr<Network> network = std::make_shared<Network>();
    ServiceStandIn hosts[2];
    WebViewBudget& budget = WebViewBudget::shared();
    std::vector<View> views;
    std::mt19937 random;
};

// The seeds in parts, spread over the suite's shards.
class WebPicturesSimulationSeeds : public WebPicturesSimulationTest, public ::testing::WithParamInterface<size_t> {};
constexpr size_t kParts = 8;

TEST_P(WebPicturesSimulationSeeds, EveryPictureWaitsForWhatEndsItAndEveryScreenIsDrawnOnceTheNetworkIsGood) {
    const size_t first = fromEnvironment("PLUMORA_PICTURE_FIRST_SEED", 1);
    // Forty by default, a minute of a sanitized build on a busy machine; the full run is 200.
    const size_t seeds = fromEnvironment("PLUMORA_PICTURE_SEEDS", 40);
    for (size_t seed = first + GetParam(); seed < first + seeds && !HasFailure(); seed += kParts) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ": PLUMORA_PICTURE_FIRST_SEED=" + std::to_string(seed) + " PLUMORA_PICTURE_SEEDS=1");
        runSeed(seed);
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, WebPicturesSimulationSeeds, ::testing::Range<size_t>(0, kParts));

}  // namespace
