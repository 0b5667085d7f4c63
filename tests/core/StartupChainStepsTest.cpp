#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZFileCache.h"
#include "KZLibraries/KZImageCache.h"
#include "common/AlertView_iPhone.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/WebContentProcess.h"
#include "tests/core/StartupChainFixture.h"

namespace {

using Steps = std::vector<NSInteger>;

// The tests plant a record under this key and read back what the app stored, so it has to be the
// key the app itself uses.
constexpr std::string_view kTabConfigKey = "tabbarConfigCacheDataName";

// Adds to the fixture what a second launch needs, and ways to plant and read back the kept tab
// configuration.
class StartupStepsTest : public StartupChainFixture {
protected:
    void SetUp() override {
        StartupChainFixture::SetUp();
        // Set before the first launch and kept in the defaults, which relaunch() does not reset,
        // so it holds for later launches of the same test too.
        defaults()->setBool(true, "welcome_v2.1.0");
    }
    // Another launch of the app: a new delegate, the same home, nothing cached in memory.
    void relaunch() {
        // Without this the tab configuration could come from memory, which a really new process
        // would not have.
        KZFileCache::sharedFileCache()->clearMemory();
        // A new delegate starts with an empty step list, so the lists compared in the tests hold
        // one launch and begin at 1.
        delegate = make<StartupDelegate>();
        app.setDelegate(delegate);
        // Cleared before launch(), so that request counts cover this launch alone, its earliest
        // requests included.
        standIn.clearRequests();
        // launch() by itself stops after step 1; passing the splash lets the chain run until
        // something holds it or it ends at 0.
        launch();
        passSplash();
    }
    // The tab configuration kept for the next launch, once the cache's writes are done.
    static Value cachedTabConfig() {
        const auto cache = KZFileCache::sharedFileCache();
        // An empty block run synchronously on the cache's own queue returns after the writes
        // queued before it; a read without it could come too early.
        cache->ioQueue()->sync([] {});
        // Makes the read below show what is on disk, which is all that the next launch will have.
        cache->clearMemory();
        const auto data = cache->fileFromDiskCacheForKey(kTabConfigKey);
        // With no file the result is a nil Value, which compares equal to the nil "cached" of a
        // table case.
        return data ? NSKeyedUnarchiver::unarchiveObjectWithData(*data) : Value();
    }
    // Plants a record in the archived form that cachedTabConfig() reads back. It waits for the
    // write, because relaunch() clears the memory copy straight afterwards.
    static void cacheTabConfig(const Value& record) {
        const auto cache = KZFileCache::sharedFileCache();
        cache->storeFile(NSKeyedArchiver::archivedDataWithRootObject(record), kTabConfigKey, true);
        cache->ioQueue()->sync([] {});
    }
    // Button titles are looked up as the app would look them up, so the expectations hold whatever
    // language the bundle resolves to.
    static std::string localized(const std::string& key) {
        return NSBundle::mainBundle()->localizedStringForKey(key, std::string());
    }
    // The advert's day on the server's clock: the configuration's reply sets it.
    std::string advertConfig(const std::string& version, int dayShowTimes, double serverTime) const {
        std::string reply = configWithAdvert(version, dayShowTimes);
        // Index 1 is just behind the opening brace, so the reply must be an object with at least
        // one member, or the added comma breaks the JSON. For example {"code":200} becomes
        // {"timestamp":1481504400,"code":200}. The cast keeps to_string from writing the six
        // decimals it gives a double.
        return reply.insert(1, R"("timestamp":)" + std::to_string(static_cast<long long>(serverTime)) + ",");
    }
    std::string pushLumen(const std::string& payload) const { return payload; }
};

// Each case plants a cached record or none, launches with a fresh "footNav", and checks which of
// the two is on disk afterwards.
TEST_F(StartupStepsTest, AFreshTabConfigurationIsKeptForTheNextLaunchOnlyWhenNewer) {
    struct Case {
        const char* name;
        Value cached;          // nil: nothing cached
        std::string footNav;   // JSON of the fresh "footNav"
        // True when the fresh record must be on disk after the launch, false when the disk must be
        // as it was before.
        bool stored;
    };
    // The version is a string here, as in the JSON replies. Against this "3", a fresh "4" is
    // stored, while a fresh "3" is not, even though its navs differ.
    const Value v3 = Value::dictionary({{"version", Value("3")}, {"navs", Value::array({Value("home")})}});
    const Case cases[] = {
        {"nothing cached", {}, R"({"version":"4","navs":["home","my"]})", true},
        {"a newer version", v3, R"({"version":"4","navs":["home","my"]})", true},
        {"the same version", v3, R"({"version":"3","navs":["my"]})", false},
        {"a fresh record without a version never replaces one that has it", v3, R"({"navs":["my"]})", false},
        {"a cached record without a version is replaced", Value::dictionary({{"navs", Value::array({Value("home")})}}),
         R"({"navs":["my"]})", true},
        {"an empty fresh record", {}, R"({})", false},
        {"a fresh record that is no dictionary", {}, R"("home,my")", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one disk cache, so the record left by the case before has to go first.
        KZFileCache::sharedFileCache()->removeForKey(kTabConfigKey, true);
        if (c.cached) cacheTabConfig(c.cached);
        configReply = R"({"code":200,"footNav":)" + c.footNav + "}";
        relaunch();
        // Whether the record is stored or not, the chain runs to its end.
        EXPECT_EQ(delegate->steps, (Steps{1, 2, 3, 4, 5, 6, 0}));
        const Value after = cachedTabConfig();
        if (c.stored) {
            EXPECT_EQ(after, KZLibraries::jsonObject(c.footNav));
        } else {
            // Where nothing was cached, c.cached is nil, so this also demands that an empty or
            // malformed fresh record writes nothing.
            EXPECT_EQ(after, c.cached);
        }
    }
}

// The reply names the sprite with a raw space in its address; the kept record, the request and the
// picture cache's key must all use the escaped form.
TEST_F(StartupStepsTest, TheTabSpriteAddressIsKeptEscapedAndItsPictureFetchedForTheNextLaunch) {
    // Registered under the escaped path, because that is how the request arrives.
    standIn.on("/img/tab%20sprite.png", [](const StandInRequest&) {
        const auto sprite = KZLibraries::imageWithSolidColor(UIColor::colorWithRed(1, 0, 0, 1), CGSizeMake(80, 20), 1);
        const NSData png = UIImagePNGRepresentation(sprite);
        return Reply::bytes(std::string(png.begin(), png.end()), "image/png");
    });
    const std::string address = standIn.url("/img/tab sprite.png");
    configReply = R"({"code":200,"footNav":{"version":"9","navs":["home","my"],"background_color":"#ffffff","img":")" +
                  address + R"(","extra":"left out"}})";
    relaunch();

    const std::string escaped = standIn.url("/img/tab%20sprite.png");
    // Compares the whole record: the four known members are kept, "extra" is dropped, and "img"
    // holds the escaped address.
    EXPECT_EQ(cachedTabConfig(), Value::dictionary({{"version", Value("9")},
                                                    {"navs", Value::array({Value("home"), Value("my")})},
                                                    {"background_color", Value("#ffffff")},
                                                    {"img", Value(escaped)}}));
    // The chain does not wait for the picture, so the loop runs until it has reached the disk
    // cache. The key is the escaped address, the same one the kept record names.
    ASSERT_TRUE(loop.runUntil([&] { return bool(KZImageCache::sharedImageCache()->imageFromDiskCacheForKey(escaped)); }))
        << "the sprite is in the picture cache for the next launch";
    // One fetch is enough; a second would mean that the sprite was asked for again within the same
    // launch.
    EXPECT_EQ(standIn.requestsTo("/img/tab%20sprite.png").size(), 1u);
}

// Unreadable bytes in the cache must neither stop the launch nor block the next record from being
// stored.
TEST_F(StartupStepsTest, ADamagedTabConfigurationGivesTheBuiltInLayoutAndIsReplaced) {
    // Plain text stored as it is, without the archiver, so that unarchiving it cannot give a
    // record.
    KZFileCache::sharedFileCache()->storeFile(NSData{'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e'},
                                              kTabConfigKey, true);
    KZFileCache::sharedFileCache()->ioQueue()->sync([] {});
    configReply = R"({"code":200,"footNav":{"version":"2","navs":["home"]}})";
    relaunch();
    ASSERT_TRUE(delegate->tabBarController());
    // The fresh reply names a single tab, so four controllers show that this launch did not use
    // it; it is kept for the next one.
    EXPECT_EQ(delegate->tabBarController()->viewControllers().size(), 4u) << "the built-in layout";
    // The damaged entry counts as nothing cached, so the fresh version "2" is stored over it.
    EXPECT_EQ(cachedTabConfig()["version"].stringValue(), "2");
}

// The limit is 2 a day. The count goes 1, 2 and then refuses for "p1", starts at 1 again for "p2",
// refuses after 2, and starts at 1 once more on the next day.
TEST_F(StartupStepsTest, ThePopUpAdvertShowsAsOftenADayAsItAllowsUntilANewVersion) {
    const double day = 1481500800;   // 2016-12-12 00:00 UTC
    struct Launch {
        const char* name;
        std::string version;
        double serverTime;
        bool shown;
    };
    // The order matters: each launch is judged by the record that the launches before it left in
    // the defaults.
    const Launch launches[] = {
        {"first showing of the day", "p1", day + 3600, true},
        {"second of two", "p1", day + 7200, true},
        {"the day's limit reached", "p1", day + 10800, false},
        {"a new version shows at once", "p2", day + 14400, true},
        {"and counts again from one", "p2", day + 15000, true},
        {"then the limit again", "p2", day + 16000, false},
        {"a new day", "p2", day + 86400 + 60, true},
    };
    for (const Launch& l : launches) {
        SCOPED_TRACE(l.name);
        configReply = advertConfig(l.version, 2, l.serverTime);
        relaunch();
        // A shown advert holds the chain at 4 until its close link is followed. One that is not
        // shown lets relaunch() run through to 0 by itself.
        if (l.shown) {
            EXPECT_EQ(delegate->steps, (Steps{1, 2, 3, 4}));
            ASSERT_TRUE(shownAdvert());
            advertFollows(specialLink("type=close"));
        }
        EXPECT_EQ(delegate->steps, (Steps{1, 2, 3, 4, 5, 6, 0}));
    }
    // What the last launch left: the new day set the count back, so it is 1 and not 3, and the
    // date is that of the server's timestamp, not of the machine running the test.
    const Value record = defaults()->dictionaryForKey("system_tiny_advert_info");
    EXPECT_EQ(record["page_version"].stringValue(), "p2");
    EXPECT_EQ(record["page_url"].stringValue(), advertPage());
    EXPECT_EQ(record["last_show_date"].stringValue(), "2016-12-13");
    EXPECT_EQ(record["day_show_times"].integerValue(), 1);
}

TEST_F(StartupStepsTest, AnIncompleteAdvertGoesOnToTheGiftCheckEvenWithAPendingLink) {
    // The first has no version, the second allows no showing in a day, and the third has no page
    // address.
    const char* adverts[] = {
        R"({"day_show_times":1,"page_url":"http://a.example/"})",
        R"({"page_version":"p1","day_show_times":0,"page_url":"http://a.example/"})",
        R"({"page_version":"p1","day_show_times":"2"})",
    };
    for (const char* advert : adverts) {
        SCOPED_TRACE(advert);
        configReply = std::string(R"({"code":200,"popAd":)") + advert + "}";
        relaunch();
        EXPECT_EQ(delegate->steps, (Steps{1, 2, 3, 4, 5, 6, 0}));
        EXPECT_FALSE(shownAdvert());
    }
    // An advert that was not shown leaves no record, so it uses up no showing of a later, complete
    // one.
    EXPECT_FALSE(defaults()->objectForKey("system_tiny_advert_info"));
}

// Over the app the advert's page leaves no way on but its own links: whatever road its page takes,
// the advert ends as a failed load ends it, or stays with a link that leads somewhere, and the chain
// goes on. A link leads somewhere by what the page names, not by where a first layout put it (a close
// button that is a picture of no given size is laid out once its picture has come); "#", a place on
// the page and "javascript:" lead nowhere; and a link to another page opens it in the tab, not under
// the advert's veil.
TEST_F(StartupStepsTest, NoAdvertPageHoldsTheAppUnderIt) {
    const std::string closeLink = "<a href=\"" + specialLink("type=close") + "\">Close</a>";
    const std::string errorPage = "<html><body>Not here. <a href=\"/\">Home</a></body></html>";
    // A path with no program behind it, so the page process cannot be started at all.
    const std::vector<std::string> noProgram = {"/nonexistent/plumora-web-content"};
    // A page process that does start but exits at once with status 3. The last word is what the
    // shell takes as its own name, $0, and does not alter the command.
    const std::vector<std::string> endsAtOnce = {"/bin/sh", "-c", "exit 3", "ends-at-once"};
    // Makes a handler that owns its copy of the body, since it is called long after this lambda
    // has returned.
    const auto page = [](std::string body, int status = 200) {
        return [body = std::move(body), status](const StandInRequest&) { return Reply::text(body, "text/html", status); };
    };
    // A go and a close link inside what puts them out of a finger's reach.
    const auto outOfReach = [&](const std::string& open, const std::string& close) {
        // "Sale" stands outside the wrapping, so the page does show text; what is out of reach is
        // its links, and that alone has to end the advert.
        return page("<html><body>Sale " + open + "<a href=\"sale.html\">Go</a> " + closeLink + close + "</body></html>");
    };
    // A banner and a close button that are pictures of no given size, the close button first at the
    // page's top left: 40 points square once its picture has come.
    const auto pictured = [&](const std::string& pictures) {
        // The folder name picks the outcome: "pictures" answers with images after 1 second, "gone"
        // with 404 after 30. The margin of 0 puts the close picture's corner at the page's origin,
        // which the tap at (20, 20) counts on.
        return page("<html><body style=\"margin: 0\"><a href=\"" + specialLink("type=close") + "\"><img src=\"" +
                    pictures + "/close.png\"></a><br><img src=\"" + pictures + "/banner.png\"></body></html>");
    };
    // A 44-point close button at the top right of a banner that is a link, written before it and
    // laid over it in the given way.
    const auto closeOverBanner = [&](const std::string& laidOver) {
        // The outer box is positioned, so an absolutely placed close button is measured from the
        // banner's own corner. The banner comes later in the source, so a hit test going by source
        // order alone would find it first.
        return page("<html><body style=\"margin: 0\"><div style=\"position: relative\"><a href=\"" + specialLink("type=close") +
                    "\" style=\"" + laidOver + "; width: 44px; height: 44px\">&times;</a><a href=\"sale.html\" "
                    "style=\"display: block; height: 400px; background: #ff6600\">Sale</a></div></body></html>");
    };
    // How the advert goes once its page has loaded.
    enum class Way {
        AtOnce,             // as it loads (or fails to): nothing of it is seen
        GivenUpOnceShown,   // shown; the page process stops starting, and the page laid out again fails
        ItsCloseLink,       // shown, until its link "Close" is tapped
        ItsClosePicture,    // shown; its pictures come, and its close button is tapped where it shows
        ItsPicturesFail,    // shown while its pictures are on their way; they fail, and it goes
        ItsGoLink,          // shown, until its link "Go" is tapped: that page opens in the tab
        BlankOverAHiddenGo, // shown; a tap where its hidden "Go" lies follows nothing, then "Close" is tapped
        ItsCloseOverItsBanner,   // shown; its close button, written before the banner it lies over, is tapped
    };
    struct Road {
        const char* name;
        ServiceStandIn::Handler reply;
        std::vector<std::string> program;   // the page process; none for the app's own
        Way way;
    };
    // One row for each way the advert's page can turn out. After the steps proper to its Way, each
    // row must end with the whole chain run and no advert shown.
    const Road roads[] = {
        {"a refused connection", [](const StandInRequest&) { return Reply::closeConnection(); }, {}, Way::AtOnce},
        {"no page program", page(closeLink), noProgram, Way::AtOnce},
        {"given up before it is shown", page(closeLink), endsAtOnce, Way::AtOnce},
        {"given up once shown, laid out again for its sheet",
         page("<html><head><link rel=\"stylesheet\" href=\"advert.css\"></head><body>" + closeLink + "</body></html>"), {},
         Way::GivenUpOnceShown},
        {"404", page(errorPage, 404), {}, Way::AtOnce},
        {"500", page(errorPage, 500), {}, Way::AtOnce},
        {"an empty body", page(""), {}, Way::AtOnce},
        {"a page with its close link", page("<html><body>Sale " + closeLink + "</body></html>"), {}, Way::ItsCloseLink},
        {"a banner and close button that are pictures of no given size", pictured("pictures"), {},
         Way::ItsClosePicture},
        {"the same, its pictures never come", pictured("gone"), {}, Way::ItsPicturesFail},
        {"only a close link to #", page("<html><body>Sale <a href=\"#\">Close</a></body></html>"), {}, Way::AtOnce},
        {"only a close link to javascript:void(0)",
         page("<html><body>Sale <a href=\"javascript:void(0)\">Close</a></body></html>"), {}, Way::AtOnce},
        {"only places on the page itself and scripts in capitals",
         page("<html><body>Sale <a href=\"#top\">Top</a> <a href=\"advert.html#more\">More</a> <a href=\"\">Again</a> "
              "<a href=\" JavaScript:close()\">Close</a></body></html>"),
         {}, Way::AtOnce},
        {"a go link to an ordinary page",
         page("<html><body>Sale <a href=\"sale.html\">Go</a> " + closeLink + "</body></html>"), {}, Way::ItsGoLink},
        // Links a finger cannot reach show none, however many the page names.
        {"its links off the page", outOfReach("<div style=\"position: absolute; left: -9999px; top: 10px\">", "</div>"), {},
         Way::AtOnce},
        {"its links below the edge of a 60-point box that hides its overflow",
         outOfReach("<div style=\"height: 60px; overflow: hidden\"><div style=\"height: 80px\"></div>", "</div>"), {},
         Way::AtOnce},
        {"its links hidden", outOfReach("<div style=\"visibility: hidden\">", "</div>"), {}, Way::AtOnce},
        {"its links past a wide box's edge",
         outOfReach("<div style=\"position: relative; width: 1200px; height: 60px; overflow: hidden\">"
                    "<div style=\"position: absolute; left: 1250px; top: 0; width: 200px\">",
                    "</div></div>"),
         {}, Way::AtOnce},
        {"a hidden go link over the card above its close link",
         page("<html><body style=\"margin: 0\"><a href=\"sale.html\" style=\"display: block; height: 200px; visibility: hidden\">"
              "Go</a>" + closeLink + "</body></html>"),
         {}, Way::BlankOverAHiddenGo},
        {"a close button written before its banner, placed over it",
         closeOverBanner("position: absolute; right: 0; top: 0"), {}, Way::ItsCloseOverItsBanner},
        {"a close button written before its banner, floated over it", closeOverBanner("float: right; display: block"), {},
         Way::ItsCloseOverItsBanner},
    };
    // The delay runs on the test's clock, so the sheet is held until the test advances it. That
    // leaves room to change the page program between the first layout and the second.
    standIn.on("/pages/advert.css", [](const StandInRequest&) {
        return Reply::text("body { color: #333 }", "text/css").delayedOnClock(1);
    });
    for (const auto& [name, size] : {std::pair{"/pages/pictures/close.png", CGSizeMake(40, 40)},
                                     std::pair{"/pages/pictures/banner.png", CGSizeMake(300, 200)}}) {
        const NSData png =
            UIImagePNGRepresentation(KZLibraries::imageWithSolidColor(UIColor::colorWithRed(1, 0.4, 0, 1), size, 1));
        // The bytes are copied into the handler, because the local image data is gone by the time
        // a request comes.
        standIn.on(name, [png = std::string(png.begin(), png.end())](const StandInRequest&) {
            return Reply::bytes(png, "image/png").delayedOnClock(1);
        });
    }
    standIn.on("/pages/gone/close.png", [](const StandInRequest&) { return Reply::status(404).delayedOnClock(30); });
    standIn.on("/pages/gone/banner.png", [](const StandInRequest&) { return Reply::status(404).delayedOnClock(30); });
    // The title is what the "Go" road reads to know that the page has really loaded in the tab.
    standIn.on("/pages/sale.html",
               page("<html><head><title>Sale</title></head><body>Everything half price</body></html>"));
    // Each road gets a version of its own, "p1", "p2" and so on. With one version for all, the
    // showings counted for earlier roads could use up the day's limit and keep a later advert from
    // showing.
    int version = 0;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        standIn.on("/pages/advert.html", road.reply);
        // Set for each road, also when the list is empty: that brings back the app's own program
        // after a road that replaced it.
        WebContentProcess::shared().setProgram(road.program);
        configReply = configWithAdvert("p" + std::to_string(++version));
        relaunch();
        // Two outcomes end the wait: a fifth step, meaning the chain has left the advert, or an
        // advert that is shown and has finished loading.
        ASSERT_TRUE(loop.runUntil([&] {
            const auto advert = shownAdvert();
            return delegate->steps.size() > 4u || (advert && !advert->webView()->isLoading());
        }));
        settle();
        // Asked once even where the page program cannot run, so the advert did not end merely
        // because its page was never requested.
        EXPECT_EQ(standIn.requestsTo("/pages/advert.html").size(), 1u) << "the advert's page was asked";
        // These must be fatal checks, since the branches below use the advert's web view without
        // testing it.
        if (road.way != Way::AtOnce) {
            ASSERT_EQ(delegate->steps, (Steps{1, 2, 3, 4})) << "shown";
            ASSERT_TRUE(shownAdvert());
        }
        // Null once the advert has ended, which is what AtOnce expects; that branch does not touch
        // it.
        const auto webView = shownAdvert() ? shownAdvert()->webView() : nullptr;
        switch (road.way) {
        case Way::AtOnce: break;
        case Way::GivenUpOnceShown:
            // A held sheet shows that the first layout is over and a second is due. Only then is
            // the program taken away, so that the failure falls on the second.
            ASSERT_TRUE(loop.runUntil([&] { return standIn.heldReplies() == 1; })) << "its sheet asked";
            WebContentProcess::shared().setProgram(noProgram);
            clock->advance(1);
            EXPECT_TRUE(loop.runUntil([&] { return delegate->steps.size() > 4u; }));
            settle();
            break;
        case Way::ItsCloseLink:
            ASSERT_TRUE(webView->clickLinkWithText("Close"));
            settle();
            break;
        case Way::ItsClosePicture: {
            // Both pictures are on their way, so advancing by 1 second releases the two together.
            ASSERT_TRUE(loop.runUntil([&] { return standIn.heldReplies() == 2; })) << "its pictures asked";
            clock->advance(1);
            // Before its picture comes, the close link takes up no room and is not among the links
            // shown.
            ASSERT_TRUE(loop.runUntil([&] { return !webView->linksShown().empty(); }))
                << "laid out once its picture came";
            EXPECT_EQ(delegate->steps, (Steps{1, 2, 3, 4})) << "still shown";
            // Its pictures' bitmaps are made once a drawing wants them.
            driver.savePNG("startup-pop-up-advert-pictures");
            driver.runUntilQuiet();
            // The second drawing has the bitmaps that the first one asked for, and overwrites its
            // file.
            driver.savePNG("startup-pop-up-advert-pictures");
            // Its close button's middle.
            ASSERT_TRUE(driver.tapAt(webView->convertPointToView(CGPointMake(20, 20), nullptr)))
                << "a tap on its close button";
            settle();
            break;
        }
        case Way::ItsPicturesFail:
            // However long its pictures take, it waits for them: no clock closes it.
            ASSERT_TRUE(loop.runUntil([&] { return standIn.heldReplies() == 2; })) << "its pictures asked";
            // The 404 replies are due after 30 seconds. At 29 the advert must still be there; the
            // one second added below releases them, and the failed pictures end it.
            clock->advance(29);
            loop.runUntilIdle();
            EXPECT_EQ(delegate->steps, (Steps{1, 2, 3, 4})) << "shown while its way out may yet show";
            clock->advance(1);
            EXPECT_TRUE(loop.runUntil([&] { return delegate->steps.size() > 4u; }));
            settle();
            break;
        case Way::BlankOverAHiddenGo:
            // The hidden "Go" still takes up its 200 points of height, but is not counted as a
            // link shown.
            EXPECT_EQ(webView->linksShown(), std::vector<std::string>{specialLink("type=close")});
            // 100 points down is half-way into the hidden link's block.
            ASSERT_TRUE(driver.tapAt(webView->convertPointToView(CGPointMake(160, 100), nullptr)));
            settle();
            EXPECT_TRUE(standIn.requestsTo("/pages/sale.html").empty()) << "nothing followed";
            EXPECT_EQ(delegate->steps, (Steps{1, 2, 3, 4})) << "still shown";
            ASSERT_TRUE(webView->clickLinkWithText("Close"));
            settle();
            break;
        case Way::ItsCloseOverItsBanner: {
            // Compared as sets, because the order in which links are listed is not what this
            // checks.
            const auto links = webView->linksShown();
            EXPECT_EQ(std::set<std::string>(links.begin(), links.end()),
                      (std::set<std::string>{specialLink("type=close"), "sale.html"}));
            // The close button's middle, 22 points in from the page's top right.
            const CGPoint middle = CGPointMake(webView->bounds().size.width - 22, 22);
            ASSERT_TRUE(driver.tapAt(webView->convertPointToView(middle, nullptr))) << "a tap on its close button";
            settle();
            // The tapped point lies within the banner's area as well, so this shows which of the
            // two links took the tap.
            EXPECT_TRUE(standIn.requestsTo("/pages/sale.html").empty()) << "its banner's link not followed";
            break;
        }
        case Way::ItsGoLink: {
            // Unlike the close link, this one has two effects: the advert ends, and the page is
            // pushed onto the selected tab's stack.
            ASSERT_TRUE(webView->clickLinkWithText("Go"));
            settle();
            const auto stack = selectedStack();
            ASSERT_TRUE(stack);
            const auto sale = std::dynamic_pointer_cast<WebViewController_iPhone>(stack->topViewController());
            ASSERT_TRUE(sale) << "the page opens in the tab";
            EXPECT_EQ(sale->linkUrl(), standIn.url("/pages/sale.html"));
            EXPECT_EQ(stack->viewControllers().size(), 2u) << "pushed, with its way back";
            EXPECT_TRUE(sale->hidesBottomBarWhenPushed());
            // The page loads after it has been pushed, so its title is polled until the document
            // is there.
            EXPECT_TRUE(loop.runUntil(
                [&] { return sale->webView()->stringByEvaluatingJavaScriptFromString("document.title") == "Sale"; }));
            // Had the advert's own view loaded the page too, there would be two requests.
            EXPECT_EQ(standIn.requestsTo("/pages/sale.html").size(), 1u) << "asked once, by the page in the tab";
            sale->backButtonAction(nullptr);
            settle();
            EXPECT_EQ(stack->viewControllers().size(), 1u) << "back at the tab's own screen";
            break;
        }
        }
        EXPECT_EQ(delegate->steps, (Steps{1, 2, 3, 4, 5, 6, 0}));
        EXPECT_FALSE(shownAdvert());
    }
    // shared() is one object for the whole process, so the app's own program is put back for the
    // tests that follow.
    WebContentProcess::shared().setProgram({});
}

// A link that is not a close link, here "type=home", must end the advert's step as well; otherwise
// the chain would stay at 4 and keep later links waiting.
TEST_F(StartupStepsTest, AnAdvertFollowingAnotherSpecialLinkStillEndsItsStep) {
    configReply = configWithAdvert();
    relaunch();
    ASSERT_TRUE(shownAdvert());
    advertFollows(specialLink("type=home"));
    EXPECT_FALSE(shownAdvert());
    EXPECT_EQ(delegate->steps, (Steps{1, 2, 3, 4, 5, 6, 0})) << "later pushes and links are not held back";

    // Idle now: an opened link of the app is routed at once.
    ASSERT_TRUE(app.deliverOpenURL(*NSURL::URLWithString("molvane-plumora://type=home")));
    EXPECT_EQ(delegate->steps.back(), 0);
    // The launch recorded seven steps; routing the opened link adds two more, the last of them 0
    // again.
    EXPECT_EQ(delegate->steps.size(), 9u);
}

// Only an answer with code 200 and "allowed" true leads to the gift page. Here each case fails one
// condition or gives no usable answer, and the chain must still reach 0.
TEST_F(StartupStepsTest, TheGiftCheckAlwaysEndsInRoutingButForTheGiftPage) {
    struct Case {
        const char* name;
        std::string reply;   // empty: the connection closes
        bool withDevice;
    };
    const Case cases[] = {
        {"not allowed", R"({"code":200,"allowed":false})", true},
        {"another code", R"({"code":500,"allowed":true})", true},
        {"no answer", "", true},
        {"not JSON", "<html>busy</html>", true},
        {"no device identifier", R"({"code":200,"allowed":true})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standIn.on("/v2.1/activity/flow/isSend", [reply = c.reply](const StandInRequest&) {
            return reply.empty() ? Reply::closeConnection() : Reply::json(reply);
        });
        // Launched by hand and not with relaunch(), because the device identifier has to be
        // removed between launch() and passSplash(), before the gift check comes round.
        delegate = make<StartupDelegate>();
        app.setDelegate(delegate);
        standIn.clearRequests();
        launch();
        if (!c.withDevice) defaults()->removeObjectForKey("device_uuid");
        passSplash();
        EXPECT_EQ(delegate->steps, (Steps{1, 2, 3, 4, 5, 6, 0}));
        // Without an identifier the check is passed over and no request is sent, even though the
        // reply would have allowed the gift.
        EXPECT_EQ(standIn.requestsTo("/v2.1/activity/flow/isSend").size(), c.withDevice ? 1u : 0u);
        EXPECT_FALSE(delegate->tabBarController()->presentedViewController());
    }
}

TEST_F(StartupStepsTest, AnAllowedGiftShowsItsPageUntilThePageGoes) {
    giftReply = R"({"code":200,"allowed":true})";
    // Signed in before the launch, so that the number is there for both the gift request and the
    // page.
    signIn("13900002222");
    relaunch();
    // No 6 yet: the chain stands at the gift check for as long as the page lives.
    EXPECT_EQ(delegate->steps, (Steps{1, 2, 3, 4, 5}));
    EXPECT_EQ(standIn.requestsTo("/v2.1/activity/flow/isSend").front().parameters["phone"], "13900002222");
    auto navigation =
        std::dynamic_pointer_cast<UINavigationController>(delegate->tabBarController()->presentedViewController());
    ASSERT_TRUE(navigation);
    EXPECT_EQ(navigation->modalPresentationStyle(), UIModalPresentationStyle::OverCurrentContext);
    // Held weakly, so that the test does not itself keep the page alive; the expiry check below
    // depends on it.
    std::weak_ptr<RecordingTrafficPage> page = std::dynamic_pointer_cast<RecordingTrafficPage>(navigation->topViewController());
    ASSERT_TRUE(page.lock());
    EXPECT_EQ(page.lock()->phone, "13900002222");
    EXPECT_EQ(page.lock()->modalPresentationStyle(), UIModalPresentationStyle::CurrentContext);
    // The navigation controller owns its stack, so keeping this pointer would keep the page alive
    // after it is dismissed.
    navigation.reset();

    delegate->tabBarController()->dismissViewControllerAnimated(false);
    loop.runUntilIdle();
    EXPECT_TRUE(page.expired());
    EXPECT_EQ(delegate->steps, (Steps{1, 2, 3, 4, 5, 6, 0})) << "the page moved the chain on as it went";
}

// Uses launch() alone, so the links arrive while the chain still stands at step 1, behind the
// splash.
TEST_F(StartupStepsTest, ALinkOpenedDuringStartUpWaitsForTheRoutingStep) {
    launch();
    ASSERT_TRUE(app.deliverOpenURL(*NSURL::URLWithString("molvane-plumora://type=home&from=mail")));
    EXPECT_EQ(delegate->steps, Steps{1}) << "only kept while the chain runs";
    EXPECT_EQ(delegate->pageTransitionInfo()["from"].stringValue(), "mail");
    ASSERT_TRUE(app.deliverOpenURL(*NSURL::URLWithString("molvane-plumora://type=home&from=web")));
    EXPECT_EQ(delegate->pageTransitionInfo()["from"].stringValue(), "web") << "a later one replaces it";

    passSplash();
    // With a link waiting, the chain goes from 2 straight to 6, past the configuration, advert and
    // gift steps.
    EXPECT_EQ(delegate->steps, (Steps{1, 2, 6, 0}));
    // The chain has recorded 0, but the link is routed a little later; until then the window takes
    // no touches.
    EXPECT_FALSE(delegate->window()->isUserInteractionEnabled());
    EXPECT_FALSE(driver.tapText("Coupons")) << "no tap reaches the shell meanwhile";
    driver.pump(1.0);
    EXPECT_TRUE(delegate->window()->isUserInteractionEnabled());
    EXPECT_FALSE(delegate->pageTransitionInfo()) << "routed and cleared";
    EXPECT_EQ(delegate->tabBarController()->selectedIndex(), 0u);
}

// The push arrives 0.5 seconds into the link's wait. By 1.1 seconds the link has been routed, and
// clearing it must not take the newer push along.
TEST_F(StartupStepsTest, APushArrivingWhileALinkWaitsStaysPendingAfterTheLink) {
    relaunch();
    ASSERT_TRUE(app.deliverOpenURL(*NSURL::URLWithString("molvane-plumora://type=home")));
    driver.pump(0.5);
    app.deliverRemoteNotification(Value::dictionary({{"aps", Value::dictionary({{"alert", Value("Shipped")}})},
                                                     {"lumen", Value(R"({"type":4,"c":1})")}}));
    const Value push = delegate->pageTransitionInfo();
    ASSERT_TRUE(delegate->tipsAlertView()) << "asked first: the app is active";
    driver.pump(0.6);
    // Tests identity and not equality: the very record that the push left must still be the
    // pending one.
    EXPECT_TRUE(delegate->pageTransitionInfo().isIdenticalTo(push)) << "the link's routing leaves the push pending";
}

// Type 3 carries a text and no destination, so it is shown even from the background, where other
// pushes are routed without asking.
TEST_F(StartupStepsTest, APlainMessageOnlyShowsItsText) {
    relaunch();
    app.setApplicationState(UIApplicationState::Background);
    app.deliverRemoteNotification(Value::dictionary({{"aps", Value::dictionary({{"alert", Value("Store closes at 9")}})},
                                                     {"lumen", Value(R"({"type":3})")}}));
    const auto alert = delegate->tipsAlertView();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "Store closes at 9");
    EXPECT_EQ(alert->alertViewType(), 0);
    EXPECT_EQ(alert->buttonTitleList(), std::vector<std::string>{localized("Confirm")});
    EXPECT_EQ(alert->tag(), 0);
    // With no delegate, tapping Confirm has nobody to report to and so starts no routing.
    EXPECT_FALSE(alert->delegate());
    EXPECT_TRUE(delegate->pageTransitionInfo()) << "a shown message is not routed";
}

// The plain message's alert is held like the others, but it is no version alert: it must not keep every
// later push from asking.
TEST_F(StartupStepsTest, APushAfterAPlainMessageStillAsks) {
    relaunch();
    app.deliverRemoteNotification(Value::dictionary({{"aps", Value::dictionary({{"alert", Value("Store closes at 9")}})},
                                                     {"lumen", Value(R"({"type":3})")}}));
    const auto message = delegate->tipsAlertView();
    ASSERT_TRUE(message);
    // Gives the alert time to come up before its button is tapped; the pause after the tap does
    // the same for its going.
    driver.pump(1.0);
    ASSERT_TRUE(driver.tapText(localized("Confirm")));
    driver.pump(0.8);

    app.deliverRemoteNotification(Value::dictionary({{"aps", Value::dictionary({{"alert", Value("Shipped")}})},
                                                     {"lumen", Value(R"({"type":1,"order_id":5})")}}));
    const auto asked = delegate->tipsAlertView();
    ASSERT_TRUE(asked);
    EXPECT_NE(asked.get(), message.get());
    // Tag 200 marks an alert that asks about a push; the plain message's alert has tag 0.
    EXPECT_EQ(asked->tag(), 200);
    EXPECT_EQ(asked->message(), "Shipped");
    driver.pump(0.3);
    EXPECT_TRUE(asked->window()) << "shown";
}

// A push to an active app asks first, and a second one takes the place of the question still on
// screen.
TEST_F(StartupStepsTest, APushWhileActiveAsksBeforeOpening) {
    relaunch();
    const Value push = Value::dictionary({{"aps", Value::dictionary({{"alert", Value("Coupons expire soon")}})},
                                          {"lumen", Value(R"({"type":4,"c":3})")}});
    app.deliverRemoteNotification(push);
    // Kept by the test, so that the replaced alert can still be examined after the delegate has
    // let go of it.
    auto first = delegate->tipsAlertView();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->tag(), 200);
    EXPECT_EQ(first->buttonTitleList(), (std::vector<std::string>{localized("Close"), localized("View")}));
    // Index 0 is "Close", so cancelling means the push is not opened; "View" is the other button.
    EXPECT_EQ(first->cancelButtonIndex(), 0);
    driver.pump(0.3);
    driver.savePNG("startup-push-alert");

    app.deliverRemoteNotification(push);
    ASSERT_TRUE(delegate->tipsAlertView());
    EXPECT_NE(delegate->tipsAlertView(), first) << "a newer push alert replaces the held one";
    // Cut off from its delegate, the old alert cannot answer for the push that replaced it.
    EXPECT_FALSE(first->delegate());
    driver.pump(1.0);
    EXPECT_FALSE(first->window()) << "dismissed";

    ASSERT_TRUE(driver.tapText(localized("View")));
    driver.pump(0.8);
    EXPECT_FALSE(delegate->pageTransitionInfo()) << "routed (\"c\" 3 opens nothing) and cleared";
}

// An alert with tag 999 is not replaced, unlike one with tag 200 or 0. The push is recorded but no
// question is put up for it.
TEST_F(StartupStepsTest, AHeldVersionAlertKeepsAPushPendingAndUnshown) {
    relaunch();
    auto versionAlert = AlertView_iPhone::alertView();
    versionAlert->setTag(999);
    // Handed to the delegate without being shown, since being held is enough to keep other alerts
    // away.
    delegate->setTipsAlertView(versionAlert);
    app.deliverRemoteNotification(Value::dictionary({{"aps", Value::dictionary({{"alert", Value("Shipped")}})},
                                                     {"lumen", Value(R"({"type":1,"order_id":5})")}}));
    EXPECT_EQ(delegate->tipsAlertView(), versionAlert);
    EXPECT_TRUE(delegate->pageTransitionInfo());
}

TEST_F(StartupStepsTest, APushThatCannotBeReadStaysPending) {
    relaunch();
    // In the background no question is asked, so an alert or a routed page could only come from
    // the payload having been understood.
    app.setApplicationState(UIApplicationState::Background);
    // Two are not JSON, and the rest name nothing to open: no type at all, a type of 0, a type 1
    // without its "order_id", and a "t" of "0" given as a string.
    const char* payloads[] = {"", "{oops", "{}", R"({"type":0,"message":"x"})", R"({"type":1})", R"({"t":"0","message":"x"})"};
    for (const char* payload : payloads) {
        SCOPED_TRACE(payload);
        app.deliverRemoteNotification(Value::dictionary({{"lumen", Value(payload)}}));
        // Longer than the second a waiting link needs to be routed, so a delayed routing would
        // show up here as well.
        driver.pump(1.5);
        EXPECT_EQ(delegate->pageTransitionIndex(), 0);
        EXPECT_TRUE(delegate->pageTransitionInfo());
        EXPECT_FALSE(delegate->tipsAlertView());
    }
}

// With the app in the background the push opens its page without a question, and the window stays
// open to touches throughout.
TEST_F(StartupStepsTest, ABackgroundPushIsRoutedAtOnce) {
    relaunch();
    app.setApplicationState(UIApplicationState::Background);
    app.deliverRemoteNotification(
        Value::dictionary({{"lumen", Value(R"({"t":2,"u":"http://m.molvanecn.example/p.html","message":"New"})")}}));
    EXPECT_TRUE(delegate->window()->isUserInteractionEnabled()) << "no wait for a push from the background";
    EXPECT_FALSE(delegate->tipsAlertView());
    driver.pump(0.5);
    // The page must be on top of the selected tab's stack, with the address from "u" taken over
    // unchanged.
    const auto page = std::dynamic_pointer_cast<WebViewController_iPhone>(selectedStack()->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->linkUrl(), "http://m.molvanecn.example/p.html");
}

}  // namespace
