#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "common/CustomerServiceViewController_iPhone.h"
#include "platform/foundation/NSString.h"
#include "tests/core/WebScreenFixture.h"

namespace {

class CustomerServiceViewControllerTest : public WebScreenFixture {
protected:
    void SetUp() override {
        WebScreenFixture::SetUp();
        Settings::shared().set("customer_service_base_url", Value(outsidePage("")));
        Settings::shared().set("mobile_site_base_url", Value("http://m.shop.example"));
        Settings::shared().set("customer_service_signing_key", Value("0123456789ABCDEF0123456789ABCDEF"));
        serve("/chat/chatClient/chatbox.jsp", "<title>Chat</title>");
        // The quarter second shows up as the 250 at the end of the millisecond timestamp expected
        // below, so a timestamp cut to whole seconds would be noticed.
        clock->advance(0.25);
    }
    void TearDown() override {
        // The shared chat would otherwise live on into the next test with its goods and its loaded
        // page.
        CustomerServiceViewController_iPhone::sharedCustomerServiceController()->distoryViewController();
        WebScreenFixture::TearDown();
    }

    // Opens the chat as the goods screen does: the shared one, a new one for other goods.
    std::shared_ptr<CustomerServiceViewController_iPhone> openChat(int64_t goodsId) {
        auto chat = CustomerServiceViewController_iPhone::sharedCustomerServiceController();
        if (chat->goodsId() != goodsId) {
            // After this the shared accessor makes a new controller, so it has to be asked again;
            // `chat` still points to the old one.
            chat->distoryViewController();
            chat = CustomerServiceViewController_iPhone::sharedCustomerServiceController();
        }
        chat->setGoodsId(goodsId);
        chat->setHidesBottomBarWhenPushed(true);
        stackOf(shell, 0)->pushViewController(chat, false);
        driver.runUntilIdle();
        // An EXPECT rather than an ASSERT, since GoogleTest's fatal checks cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(waitForPage(chat));
        return chat;
    }
    void leave() {
        stackOf(shell, 0)->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
    static std::string decoded(const std::string& text) { return KZLibraries::stringURIDecoding(text).value_or("?"); }
    static std::string queryOf(const std::string& address) {
        const auto at = address.find('?');
        return at == std::string::npos ? std::string() : address.substr(at + 1);
    }
};

TEST_F(CustomerServiceViewControllerTest, ASignedOutMemberGetsTheChatOfTheGoodsWithoutDetails) {
    shell = showAppShell({make<BaseViewController_iPhone>()});
    const auto chat = openChat(1024);
    // Encoded because the goods page travels as the value of one parameter inside another address.
    const std::string goodsPage = KZLibraries::stringURIEncoding("http://m.shop.example/goods/detail/1024.html").value();
    EXPECT_EQ(chat->linkUrl(), outsidePage("/chat/chatClient/chatbox.jsp?") +
                                   "companyID=8962&configID=3&skillId=4&enterurl=ZLV-APP-IOS&pagereferrer=" + goodsPage);
    ASSERT_EQ(standIn.requestsTo("/chat/chatClient/chatbox.jsp").size(), 1u);
    const StandInRequest request = standIn.requestsTo("/chat/chatClient/chatbox.jsp")[0];
    EXPECT_EQ(request.header("x-http-token"), "") << "the chat service is no host of ours";
    EXPECT_EQ(request.header("User-Agent"), UIWebView::defaultUserAgent());
    // The chat acts as its own delegate. The cast picks out the same base part of the object, so
    // that the two addresses can be compared.
    EXPECT_EQ(chat->delegate().get(), static_cast<WebViewController_iPhoneDelegate*>(chat.get()));
}

TEST_F(CustomerServiceViewControllerTest, ASignedInMembersDetailsAreSignedAndEncodedOnlyAsAWhole) {
    signIn();
    // The phone contains `&` and `=` on purpose: it shows whether the fields are encoded one by
    // one or the finished string as a whole.
    NSUserDefaults::standardUserDefaults()->setPersistentDomain(
        Value::dictionary({{"user_id", Value(42)}, {"access_token", Value("t")}, {"phone", Value("139&a=b")},
                           {"gender", Value(2)}}),
        "user");
    const auto chat = make<CustomerServiceViewController_iPhone>();
    const std::string info = chat->servicesInfoString();
    const std::string plain = decoded(info);
    const std::string timestamp = "1481500800250";
    // The signed text runs the values together without names: user id, login name, name, gender,
    // mobile number, timestamp, key. The phone fills three of them, and gender 2 becomes Female.
    // It is then encoded, put in upper case and hashed, in that order.
    const std::string signing = "42139&a=b139&a=bFemale139&a=b" + timestamp + "0123456789ABCDEF0123456789ABCDEF";
    const std::string hash =
        KZLibraries::MD5String(NSString::uppercaseString(KZLibraries::stringURIEncoding(signing).value()));
    EXPECT_EQ(plain, "userId=42&loginname=139&a=b&name=139&a=b&grade=&gender=Female&mobileNo=139&a=b&memo=&"
                     "crmType=ZLV-APP-IOS&timestamp=" + timestamp + "&hashCode=" + hash);
    EXPECT_EQ(info.find('&'), std::string::npos) << "the whole is encoded once";

    // Without a phone the three phone fields are empty and the signature holds the rest.
    NSUserDefaults::standardUserDefaults()->setPersistentDomain(
        Value::dictionary({{"user_id", Value("7")}, {"access_token", Value("t")}, {"gender", Value("x")}}), "user");
    // The user id is a string this time and a number before; both are accepted. An unknown gender
    // leaves its field empty, and the clock has not moved, so the timestamp is the same.
    const std::string bare = decoded(chat->servicesInfoString());
    const std::string bareHash = KZLibraries::MD5String(NSString::uppercaseString(
        KZLibraries::stringURIEncoding("7" + timestamp + "0123456789ABCDEF0123456789ABCDEF").value()));
    EXPECT_EQ(bare, "userId=7&loginname=&name=&grade=&gender=&mobileNo=&memo=&crmType=ZLV-APP-IOS&timestamp=" +
                        timestamp + "&hashCode=" + bareHash);

    shell = showAppShell({make<BaseViewController_iPhone>()});
    const auto opened = openChat(5);
    EXPECT_NE(opened->linkUrl().find("&info=" + opened->servicesInfoString()), std::string::npos);
}

TEST_F(CustomerServiceViewControllerTest, TheSameGoodsWithinThreeMinutesFindsTheSameChat) {
    shell = showAppShell({make<BaseViewController_iPhone>()});
    const auto first = openChat(1024);
    leave();
    // One second short of the three minutes for which a chat that was left is kept.
    clock->advance(179);
    const auto again = openChat(1024);
    EXPECT_EQ(again, first);
    EXPECT_EQ(standIn.requestsTo("/chat/chatClient/chatbox.jsp").size(), 1u) << "the page stayed loaded";

    // Coming back cancelled the first leaving; three minutes after the second the chat goes.
    leave();
    // 358 seconds after the first leaving but 179 after the second, so the chat still being there
    // shows that its return stopped the first countdown.
    clock->advance(179);
    EXPECT_EQ(CustomerServiceViewController_iPhone::sharedCustomerServiceController(), first);
    // Brings the second countdown to 181 seconds, just past its end.
    driver.pump(2);
    const auto fresh = CustomerServiceViewController_iPhone::sharedCustomerServiceController();
    EXPECT_NE(fresh, first);
    fresh->distoryViewController();

    // Another goods starts another chat at once.
    const auto other = openChat(1);
    // No time passes between the two: different goods end the old chat without waiting for the
    // countdown.
    const auto third = openChat(2);
    EXPECT_NE(third, other);
    EXPECT_NE(third->linkUrl().find("2.html"), std::string::npos);
}

}  // namespace
