/*
 * Checks push registration and the analytics log. The push tests start the client, register or
 * unregister a device and run the main loop so that the callbacks arrive, then compare them with
 * what LocalPush recorded. Starting the client comes before registration, which otherwise goes to
 * the failure callback. The analytics test moves the manual clock between calls, so times and
 * durations in the log are known exactly.
 */
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ClientsTestFixture.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/clients/PushClient.h"
#include "platform/foundation/NSPathUtilities.h"

namespace {

class PushAnalyticsTest : public ClientsTest {};

TEST_F(PushAnalyticsTest, AStartedPushClientAsksForRegistrationAndRegistersTheTokenUnderTheAccount) {
    int reregistrations = 0;
    // The handler is set before the client is started and stays silent then. It is called once
    // after startApp and handleLaunching, without being set again.
    PushClient::initForReregister([&] { ++reregistrations; });
    loop.runUntilIdle();
    EXPECT_EQ(reregistrations, 0) << "not started yet";

    PushClient::startApp(2100000001, "TESTPUSHKEY0");
    EXPECT_TRUE(LocalPush::wasStartedWith(2100000001, "TESTPUSHKEY0"));
    int launched = 0;
    PushClient::handleLaunching(Value::dictionary(), [&] { ++launched; }, [] { ADD_FAILURE() << "started"; });
    loop.runUntilIdle();
    EXPECT_EQ(reregistrations, 1);
    EXPECT_EQ(launched, 1);

    PushClient::setAccount("13800000000");
    int registered = 0;
    // The token is returned by the call itself, as two lowercase hex digits per byte with leading
    // zeros kept: 0A FF 00 7B becomes 0aff007b.
    const std::string token = PushClient::registerDevice(NSData{0x0A, 0xFF, 0x00, 0x7B}, [&] { ++registered; }, [] {});
    EXPECT_EQ(token, "0aff007b");
    // The account changes before the loop has run, yet the first registration below keeps
    // 13800000000. A registration takes the account in force when registerDevice is called.
    PushClient::setAccount("*");
    PushClient::registerDevice(NSData{0x01}, [&] { ++registered; }, [] {});
    loop.runUntilIdle();
    EXPECT_EQ(registered, 2);
    const auto registrations = LocalPush::registrations();
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_EQ(registrations[0].deviceToken, "0aff007b");
    EXPECT_EQ(registrations[0].account, "13800000000");
    EXPECT_EQ(registrations[1].account, "*");

    const Value push = Value::dictionary({{"aps", Value::dictionary({{"alert", "到货了"}})}, {"lumen", R"({"type":6})"}});
    PushClient::handleReceiveNotification(push);
    EXPECT_EQ(LocalPush::receivedNotifications(), std::vector<Value>{push});
}

TEST_F(PushAnalyticsTest, AnUnregisteredDeviceIsNotAskedToRegisterUntilATokenIsRegistered) {
    PushClient::startApp(2100000001, "TESTPUSHKEY0");
    int unregistered = 0;
    PushClient::unRegisterDevice([&] { ++unregistered; }, [] {});
    // The status is already set when the call returns, before the loop runs. The reregistration
    // handler set next therefore stays uncalled, although the client is started.
    EXPECT_TRUE(PushClient::isUnRegisterStatus());
    int reregistrations = 0;
    PushClient::initForReregister([&] { ++reregistrations; });
    loop.runUntilIdle();
    EXPECT_EQ(unregistered, 1);
    EXPECT_EQ(reregistrations, 0);

    // Both callbacks are left empty. Registering clears the unregistered status within the call,
    // since the loop is not run again before the check.
    PushClient::registerDevice(NSData{0x01}, {}, {});
    EXPECT_FALSE(PushClient::isUnRegisterStatus());
}

TEST_F(PushAnalyticsTest, APushClientThatWasNotStartedFailsToRegister) {
    int failed = 0;
    PushClient::registerDevice(NSData{0x01}, [] { ADD_FAILURE() << "not started"; }, [&] { ++failed; });
    PushClient::handleLaunching(Value(), [] { ADD_FAILURE() << "not started"; }, [&] { ++failed; });
    loop.runUntilIdle();
    // One failure comes from registerDevice and one from handleLaunching; neither may call its
    // success callback.
    EXPECT_EQ(failed, 2);
    EXPECT_TRUE(LocalPush::registrations().empty());
}

TEST_F(PushAnalyticsTest, AnalyticsLogsOneLinePerCallUnderTheHomeAndNeverTheKey) {
    EXPECT_EQ(LocalAnalytics::logPath(), NSCachesDirectoryPath() + "/analytics.log");
    const std::string key = "test-analytics-app-key";
    AnalyticsClient::setAppVersion("2.1.0");
    AnalyticsClient::startWithAppkey(key, AnalyticsReportBatch, "");
    AnalyticsClient::beginLogPageView("HomeViewController_iPhone");
    // Only this step moves the time, so the page's duration is exactly 2.5 seconds and the entries
    // written before it are 2.5 seconds older than the rest.
    clock->advance(2.5);
    AnalyticsClient::endLogPageView("HomeViewController_iPhone");
    AnalyticsClient::endLogPageView("NeverBegun");
    AnalyticsClient::event("EVENT_SEARCH_GOODS");
    AnalyticsClient::event("EVENT_SHARE", "wechat");
    AnalyticsClient::eventAttributes("EVENT_PAY", Value::dictionary({{"way", "alipay"}, {"amount", 12.5}}));

    const auto entries = LocalAnalytics::entries();
    // Eight calls make seven entries: setAppVersion writes none of its own, and its value appears
    // in the start entry.
    ASSERT_EQ(entries.size(), 7u);
    // The whole entry is compared, so an additional field, such as one holding the key, would fail
    // here too.
    EXPECT_EQ(entries[0], Value::dictionary({{"time", clock->now() - 2.5}, {"kind", "start"}, {"version", "2.1.0"}, {"policy", 1}, {"channel", ""}}));
    EXPECT_EQ(entries[1]["kind"].stringValue(), "page_begin");
    EXPECT_EQ(entries[1]["page"].stringValue(), "HomeViewController_iPhone");
    EXPECT_EQ(entries[2]["kind"].stringValue(), "page_end");
    EXPECT_DOUBLE_EQ(entries[2]["duration"].doubleValue(), 2.5);
    EXPECT_EQ(entries[2]["time"].doubleValue(), clock->now());
    EXPECT_TRUE(entries[3]["duration"].isNil()) << "a page never begun has no duration";
    EXPECT_EQ(entries[4], Value::dictionary({{"time", clock->now()}, {"kind", "event"}, {"id", "EVENT_SEARCH_GOODS"}}));
    EXPECT_EQ(entries[5]["label"].stringValue(), "wechat");
    EXPECT_EQ(entries[6]["attributes"], Value::dictionary({{"way", "alipay"}, {"amount", 12.5}}));

    // The raw text is searched as well, because the parsed entries checked above would not reveal
    // the key elsewhere in the file.
    std::ifstream file(LocalAnalytics::logPath());
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text.find(key), std::string::npos);
}

}  // namespace
