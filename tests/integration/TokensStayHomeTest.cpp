#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZImageView.h"
#include "account/ProfileApi.h"
#include "account/SessionRecord.h"
#include "common/WebViewController_iPhone.h"
#include "coupons/CouponApi.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIWebView.h"
#include "service/BaseModel.h"
#include "stores/QueueApi.h"
#include "tests/integration/WholeAppFixture.h"
#include "tests/support/StandInReply.h"

namespace {

constexpr const char* kToken = WholeAppFixture::kMemberToken;

const char* const kPage =
    "<html><head><title>Away</title></head><body><p>Elsewhere</p></body></html>";

// The outside stand-in is the world off the service's hosts ("localhost") and, under its other
// name ("127.0.0.1" and its port, which the settings count among the service's own), the asset server.
class TokensStayHomeTest : public WholeAppFixture {
protected:
    void SetUp() override {
        WholeAppFixture::SetUp();
        Settings::shared().set("service_hosts", Value::array({Value(assetHost())}));
        Settings::shared().set("asset_base_url", Value("http://" + assetHost()));
        Settings::shared().set("avatar_upload_url", Value("http://" + assetHost() + "/upload/image"));
        signIn(42, kToken);
        outside.setFallback([](const StandInRequest& r) {
            if (r.path.starts_with("/pages/")) return StandInReply::text(kPage, "text/html; charset=utf-8");
            if (r.path.starts_with("/queue/")) return StandInReply::text("%7B%22errno%22%3A0%7D");
            return StandInReply::json(R"({"code":200,"url":"/up/1.png"})");
        });
        service.setFallback([](const StandInRequest&) { return StandInReply::json(R"({"code":200})"); });
    }

    std::string assetHost() const { return "127.0.0.1:" + std::to_string(outside.port()); }

    // What reached the outside world under its own name: none of it may carry the session.
    void expectNoSessionOffTheServiceHosts() {
        size_t offHost = 0;
        for (const auto& r : outside.requests()) {
            if (r.header("Host").starts_with("127.0.0.1")) continue;   // the asset server
            ++offHost;
            const auto traces = sessionTraces(r);
            EXPECT_TRUE(traces.empty()) << r.method << " " << r.target << " carries\n" << joined(traces);
        }
        EXPECT_GT(offHost, 0u) << "nothing went off the service's hosts";
    }

    std::shared_ptr<WebViewController_iPhone> openPage(const std::string& address) {
        const auto stack = showShell();
        auto page = make<WebViewController_iPhone>();
        page->setLinkUrl(address);
        stack->pushViewController(page, false);
        settle();
        return page;
    }
};

// The shipped settings count the asset server's hosts (uploads, QR text, pictures of the app) among
// the service's own, and no outside service's.
TEST_F(TokensStayHomeTest, TheShippedSettingsListTheAssetHostsAmongTheServicesOwn) {
    Settings::shared().reset();
    for (const char* key : {"service_base_url", "mobile_site_base_url", "avatar_upload_url", "asset_base_url"}) {
        EXPECT_TRUE(BaseModel::isServiceURL(Settings::shared().string(key))) << key;
    }
    for (const char* key : {"queue_service_base_url", "customer_service_base_url", "image_recognition_base_url",
                            "wifi_portal_base_url", "wechat_open_api_base_url", "weibo_open_api_base_url"}) {
        EXPECT_FALSE(BaseModel::isServiceURL(Settings::shared().string(key))) << key;
    }
}

// Pages off the service's hosts, however the app comes to load them: opened directly, followed from
// a page of the service, or reached by a redirect of the service's page.
TEST_F(TokensStayHomeTest, PagesOffTheServiceHostsGoWithoutTheSession) {
    const std::string away = outsideBaseURL() + "/pages/away.html";
    service.on("/pages/redirect.html", [away](const StandInRequest&) {
        return StandInReply::status(302).withHeader("Location", away);
    });
    service.on("/pages/home.html", [](const StandInRequest&) { return StandInReply::text(kPage, "text/html"); });
    const struct {
        const char* road;
        std::function<void()> drive;
    } roads[] = {
        {"opened", [&] { openPage(away); }},
        {"redirected from the service's page",
         [&] { openPage(service.url("/pages/redirect.html")); }},
        {"followed from the service's page",
         [&] {
             const auto page = openPage(service.url("/pages/home.html"));
             EXPECT_TRUE(page->webView()->request().valueForHTTPHeaderField("x-http-token"));
             page->webView()->loadRequest(NSURLRequest(*NSURL::URLWithString(away)));
             settle();
         }},
        {"followed to the service's page that redirects",
         [&] {
             const auto page = openPage(service.url("/pages/home.html"));
             page->webView()->loadRequest(NSURLRequest(*NSURL::URLWithString(service.url("/pages/redirect.html"))));
             settle();
         }},
    };
    // The pages of the service do get the session, in the agent.
    openPage(service.url("/pages/home.html"));
    ASSERT_NE(service.requestsTo("/pages/home.html").at(0).header("User-Agent").find(kToken), std::string::npos);
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        outside.clearRequests();
        road.drive();
        ASSERT_FALSE(outside.requestsTo("/pages/away.html").empty());
        expectNoSessionOffTheServiceHosts();
        EXPECT_FALSE(touchesBlocked());
    }
}

// A service request that the service sends elsewhere by a redirect does not take the session along.
TEST_F(TokensStayHomeTest, AServiceRequestRedirectedOffTheHostsLeavesTheSessionBehind) {
    const std::string away = outsideBaseURL() + "/elsewhere";
    service.on("coupon/coupon_detail_v2", [away](const StandInRequest&) {
        return StandInReply::status(307).withHeader("Location", away);
    });
    bool ended = false;
    std::make_shared<CouponApi>()->couponDetail(42, "C-1", "", "", "offline", [&](const Value&) { ended = true; },
                                               [&](const NSError&) { ended = true; });
    ASSERT_TRUE(driver.runUntil([&] { return ended; }));
    ASSERT_EQ(outside.requestsTo("/elsewhere").size(), 1u);
    expectNoSessionOffTheServiceHosts();
}

// Pictures the screens show come from wherever the replies say; they go without the session.
TEST_F(TokensStayHomeTest, PicturesGoWithoutTheSession) {
    const auto stack = showShell();
    auto screen = make<BaseViewController_iPhone>();
    stack->pushViewController(screen, false);
    for (const char* path : {"/p/a.jpg", "/p/b.png"}) {
        auto picture = make<KZImageView>(&KZImageView::initWithFrame, CGRectMake(0, 100, 100, 100));
        screen->view()->addSubview(picture);
        picture->setImageWithURL(NSURL::URLWithString(outsideBaseURL() + path));
    }
    settle();
    ASSERT_EQ(outside.requestCount(), 2u);
    expectNoSessionOffTheServiceHosts();
}

// The queueing service: the lists, a number and its cancelling carry the queue's own credentials only.
TEST_F(TokensStayHomeTest, TheQueueingServiceGetsNoSession) {
    bool ended = false;
    auto done = [&](const Value&) { ended = true; };
    auto failed = [&](const NSError&) { ended = true; };
    const std::function<void()> calls[] = {
        [&] { std::make_shared<QueueApi>()->nearQueueInfoWithMaster(std::nullopt, {31.2, 121.4}, 0, 20, "上海", "", done, failed); },
        [&] { std::make_shared<QueueApi>()->shopDetailWithSid("S1", done, failed); },
        [&] { std::make_shared<QueueApi>()->reqQueueCodeWithSid("S1", "", "13800138000", "2", "", done, failed); },
        [&] { std::make_shared<QueueApi>()->userQueueInfoWithOrderId("", "", "13800138000", done, failed); },
        [&] { std::make_shared<QueueApi>()->cancelQueueWithOrderId(std::string("O1"), std::string("Q1"), done, failed); },
    };
    for (const auto& call : calls) {
        ended = false;
        call();
        ASSERT_TRUE(driver.runUntil([&] { return ended; }));
    }
    EXPECT_EQ(outside.requests().size(), std::size(calls));
    expectNoSessionOffTheServiceHosts();

    // The list screen too, on its own road.
    outside.clearRequests();
    const auto stack = showShell();
    stack->pushViewController(NSClassFromString("GoodTasteListViewController_iPhone")->makeAs<UIViewController>(), false);
    settle();
    ASSERT_FALSE(outside.requestsTo("/queue/queue/near/").empty());
    expectNoSessionOffTheServiceHosts();
}

// The asset server is the service's own: the uploads and the QR text go with the common headers.
TEST_F(TokensStayHomeTest, TheAssetServerGetsTheCommonHeaders) {
    bool ended = false;
    auto done = [&](const Value&) { ended = true; };
    auto failed = [&](const NSError&) { ended = true; };
    const struct {
        const char* name;
        const char* path;
        std::function<void()> call;
    } cases[] = {
        {"avatar", "/upload/image", [&] { std::make_shared<ProfileApi>()->uploadAvatar(NSData{0x89, 0x50, 0x4E, 0x47}, done, failed); }},
        {"QR text", "/qrcode", [&] { std::make_shared<CouponApi>()->couponQrCodeImage(42, "C-1", done, failed); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        outside.clearRequests();
        ended = false;
        c.call();
        ASSERT_TRUE(driver.runUntil([&] { return ended; }));
        const auto arrived = outside.requestsTo(c.path);
        ASSERT_EQ(arrived.size(), 1u);
        EXPECT_EQ(arrived[0].header("x-http-token"), kToken);
        EXPECT_EQ(arrived[0].header("x-http-member"), "42");
        EXPECT_EQ(arrived[0].header("x-http-devicetype"), "iphone");
    }
}

}  // namespace
