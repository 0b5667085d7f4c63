#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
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
#include "tests/support/ServiceStandIn.h"
#include "tests/support/TestPictures.h"

// Seeded runs of the web views' pictures on the test clock: two views of pages of 1 to 200 pictures,
// scrolled, hidden, dropped and made again at random, over a network of random delays, trickles,
// stalls, resets, 5xx, 4xx and outages. After every step the
// budget is within its limit and every wanted picture waits for something that ends it; once the
// network has been good for a while, every picture on a screen is drawn, each asked a few times at
// most. PLUMORA_PICTURE_SEEDS runs more seeds (scripts/stress --picture-seeds), from
// PLUMORA_PICTURE_FIRST_SEED.
namespace {

using Kind = WebPageResources::Kind;

size_t fromEnvironment(const char* name, size_t otherwise) {
    const char* text = std::getenv(name);
    if (!text || !*text) return otherwise;
    const long long value = std::atoll(text);
    return value > 0 ? static_cast<size_t>(value) : otherwise;
}

// How a host answers one picture.
enum class Road { Good, Late, Trickle, Stalled, Resets, ServerError, Missing, HeadThenClosed };

struct Served {
    Road road = Road::Good;
    const std::string* bytes = nullptr;
    double delay = 0;   // Late: the seconds before it answers
    int tries = 0;
};

// What the hosts answer, shared with their threads.
struct Network {
    std::mutex mutex;
    std::map<std::string, Served> pictures;   // by path
    std::atomic<bool> down{false};            // an outage: every connection closed unanswered
    std::atomic<bool> good{false};            // nothing fails: but for a late or trickling host, each answered at once

    StandInReply answer(const std::string& path) {
        std::lock_guard lock(mutex);
        const auto found = pictures.find(path);
        if (found == pictures.end()) return Reply::status(404);
        Served& served = found->second;
        const int tries = ++served.tries;
        const auto bytes = Reply::bytes(*served.bytes, "image/jpeg");
        if (served.road == Road::Missing) return Reply::status(404);
        // A good network fails nothing, but a slow host stays slow.
        if (good && served.road != Road::Late && served.road != Road::Trickle) return bytes;
        if (down && !good) return Reply::closeConnection();
        switch (served.road) {
            case Road::Late: return bytes.delayedOnClock(served.delay);
            case Road::Trickle: return bytes.trickledOnClock(0.5, std::max<size_t>(1, served.bytes->size() / 40));
            case Road::Stalled: return bytes.delayedOnClock(3600);
            case Road::Resets: return tries % 2 ? Reply::closeConnection() : bytes;
            case Road::ServerError: return tries <= 2 ? Reply::status(503) : bytes;
            case Road::HeadThenClosed: return tries % 2 ? bytes.cutShort(0).trickledOnClock(3, 1) : bytes;
            default: return bytes;
        }
    }
};

struct Picture {
    std::string url;
    std::string path;
    CGRect box;
    bool missing = false;   // answered 404 for good
};

struct View {
    std::shared_ptr<WebPageResources> page;
    std::vector<Picture> pictures;
    CGFloat height = 0;
    CGFloat offset = 0;
    bool hidden = false;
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
        for (auto& host : hosts) {
            host.setKeepsRequests(true);
            host.setFallback([network = network](const StandInRequest& request) { return network->answer(request.path); });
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

    View makeView(uint64_t seed, int serial, const View* other) {
        View view;
        view.page = std::make_shared<WebPageResources>("agent", hosts[0].url("/page.html"), WebPageLimits{}, nullptr);
        // Most pages have a few pictures, some many.
        const size_t roll = pick(100);
        const size_t count = roll < 60 ? 1 + pick(10) : roll < 90 ? 11 + pick(30) : 41 + pick(160);
        static const Road roads[] = {Road::Good, Road::Good, Road::Good, Road::Good, Road::Late, Road::Late, Road::Trickle,
                                     Road::Stalled, Road::Resets, Road::ServerError, Road::Missing, Road::HeadThenClosed};
        for (size_t i = 0; i < count; ++i) {
            Picture picture;
            const CGFloat height = static_cast<CGFloat>(40 + pick(121));
            picture.box = CGRectMake(0, view.height, static_cast<CGFloat>(60 + pick(141)), height);
            view.height += height + 10;
            if (other && !other->pictures.empty() && pick(10) == 0) {
                // The same picture on both pages.
                const Picture& same = other->pictures[pick(other->pictures.size())];
                picture.url = same.url;
                picture.path = same.path;
                picture.missing = same.missing;
            } else {
                ServiceStandIn& host = hosts[pick(2)];
                picture.path = "/s" + std::to_string(seed) + "/v" + std::to_string(serial) + "/" + std::to_string(i) + ".jpg";
                picture.url = host.url(picture.path);
                Served served;
                served.road = roads[pick(std::size(roads))];
                served.bytes = variant();
                served.delay = between(0.2, 8);
                picture.missing = served.road == Road::Missing;
                std::lock_guard lock(network->mutex);
                network->pictures[picture.path] = served;
            }
            view.page->load(picture.url, Kind::Image, picture.box);
            view.pictures.push_back(picture);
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
    }

    // Every picture on a screen drawn, but for those missing for good.
    bool screensWhole() {
        for (View& view : views) {
            if (view.hidden) continue;
            for (const Picture& picture : view.pictures) {
                if (picture.missing || !CGRectIntersectsRect(picture.box, *view.shown())) continue;
                if (!view.page->drawable(picture.url, CGSizeMake(picture.box.size.width * 2, picture.box.size.height * 2), picture.box))
                    return false;
            }
        }
        return true;
    }

    void runSeed(uint64_t seed) {
        random.seed(static_cast<std::mt19937::result_type>(seed));
        // Room for what two screens show and little more: what lies farther, and the bytes kept, yield.
        budget.setLimit(static_cast<size_t>(between(5, 7) * 1024 * 1024));
        budget.resetMostBytesHeld();
        int serial = 0;
        views.clear();
        views.push_back(makeView(seed, serial++, nullptr));
        views.push_back(makeView(seed, serial++, &views[0]));
        for (int step = 0; step < 12 && !HasFatalFailure(); ++step) {
            View& view = views[pick(2)];
            switch (pick(10)) {
                case 0: case 1: case 2: case 3:
                    view.offset = static_cast<CGFloat>(pick(static_cast<size_t>(std::max<CGFloat>(1, view.height - 240))));
                    break;
                case 4: case 5:
                    view.hidden = !view.hidden;
                    break;
                case 6: {
                    const size_t which = static_cast<size_t>(&view - views.data());
                    views[which] = makeView(seed, serial++, &views[1 - which]);
                    break;
                }
                default:
                    break;
            }
            // An outage now and then, of a few steps.
            if (network->down ? pick(3) == 0 : pick(12) == 0) network->down = !network->down;
            drawFrames();
            clock->advance(between(0.1, 3));
            runUntilQuiet();
            drawFrames();
            runUntilQuiet();
            checkEveryStep("a step");
        }
        if (HasFatalFailure()) return;

        // The network good from now on (a slow host stays slow): what the outage and the stalls left
        // hanging ends as their connections close, and the screens stand still.
        network->down = false;
        network->good = true;
        for (auto& host : hosts) host.dropHeldReplies();
        std::map<std::string, size_t> askedBefore;
        for (const View& view : views)
            for (const Picture& picture : view.pictures) askedBefore[picture.url] = asked(picture);
        bool whole = false;
        for (int second = 0; second < 90 && !whole && !HasFatalFailure(); ++second) {
            drawFrames();
            clock->advance(1);
            runUntilQuiet();
            whole = screensWhole();
            checkEveryStep("the network good");
        }
        EXPECT_TRUE(whole) << "a screen still missing pictures 90 s after the network came good";
        for (const View& view : views) {
            for (const Picture& picture : view.pictures)
                EXPECT_LE(asked(picture) - askedBefore[picture.url], 3u) << picture.url << " asked again and again";
        }
        views.clear();
        EXPECT_EQ(budget.itemsHeld(), 0u) << "nothing held once the views are gone";
        for (auto& host : hosts) {
            host.dropHeldReplies();
            host.clearRequests();
            EXPECT_EQ(WebHostPlaces::shared().connections(WebHostPlaces::hostOf(host.url("/"))), 0u);
        }
        network->good = false;
        std::lock_guard lock(network->mutex);
        network->pictures.clear();
    }

    size_t asked(const Picture& picture) const {
        for (const auto& host : hosts)
            if (picture.url.rfind(host.baseURL(), 0) == 0) return host.requestsTo(picture.path).size();
        return 0;
    }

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
    const size_t seeds = fromEnvironment("PLUMORA_PICTURE_SEEDS", 200);
    for (size_t seed = first + GetParam(); seed < first + seeds && !HasFailure(); seed += kParts) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ": PLUMORA_PICTURE_FIRST_SEED=" + std::to_string(seed) + " PLUMORA_PICTURE_SEEDS=1");
        runSeed(seed);
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, WebPicturesSimulationSeeds, ::testing::Range<size_t>(0, kParts));

}  // namespace
