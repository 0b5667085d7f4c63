/*
 * Follows a picture's link from its record to the screen it opens. Three table tests call
 * ModuleLink directly: text to link, record to link, link to URL. The others lay out a real module
 * through buttonsOf, tap its buttons and then look at the top screen or the stack depth. In the
 * long tap test the stack is popped to its root after a screen opens, so the next topScreen()
 * belongs to the next tap.
 */
#include "home/ModuleLink.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZButton.h"
#include "home/ImageTextModuleView_iPhone.h"
#include "platform/uikit/UIButton.h"
#include "tests/home/ModuleFixture.h"

namespace {

class ModuleLinkTest : public ModuleFixture {
protected:
    // A four-column module of the pictures, shown; its picture buttons.
    std::vector<std::shared_ptr<KZButton>> buttonsOf(std::vector<Value> pictures) {
        // The records are changed in place, so callers pass mutable dictionaries. Any "pic_url"
        // they hold is replaced by the address of a grey picture.
        for (auto& p : pictures) p.setObject(picture("p", UIColor::grayColor()), "pic_url");
        std::vector<std::shared_ptr<KZButton>> buttons;
        // A "pic:4" row holds four pictures, so five records give two views. Their buttons are
        // joined in row order: buttons[4] is the first button of the second view, and its tag
        // starts again within that row.
        for (const auto& view : showModule(pictureModule("pic:4", std::move(pictures)))) {
            const auto pictureView = std::dynamic_pointer_cast<ImageTextModuleView_iPhone>(view);
            buttons.insert(buttons.end(), pictureView->imageButtonList().begin(), pictureView->imageButtonList().end());
        }
        driver.runUntilIdle();
        return buttons;
    }
};

// The start of the text decides. An http or https address stands even with a space inside, and so
// does text that begins with the download page's own path, which keeps it from being wrapped
// twice. Nothing is trimmed: one leading space is enough to have an address wrapped. Empty text
// stays empty, which callers read as no link.
TEST_F(ModuleLinkTest, BareQueriesBecomeTheDownloadPageAndAddressesStandAsTheyAre) {
    const struct {
        const char* text;
        std::string link;
    } cases[] = {
        {"type=good&goods_id=31", downloadPage("type=good&goods_id=31")},
        {"http://shop.example/a b.html", "http://shop.example/a b.html"},
        {"https://shop.example/fair.html", "https://shop.example/fair.html"},
        {"https://shop.example/downloadPage/view/download.html?type=good", "https://shop.example/downloadPage/view/download.html?type=good"},
        {"downloadPage/view/download.html?type=good&goods_id=2", "downloadPage/view/download.html?type=good&goods_id=2"},
        {"shop.example/a.html", downloadPage("shop.example/a.html")},
        {" http://shop.example", downloadPage(" http://shop.example")},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ModuleLink::linkWithText(c.text), c.link) << c.text;
}

// The order is "type", "href_value", "link_url", "urlParam", and a value counts if it is text and
// not empty; a number or "" passes the turn to the next field. The value of "type" gets "type="
// put before it, while the other fields are taken as written, and the winner then goes through the
// same wrapping as linkWithText.
TEST_F(ModuleLinkTest, APictureNamesItsLinkByTypeElseByTheFirstTextOfItsLinkFields) {
    const struct {
        const char* what;
        Value picture;
        std::string link;
    } cases[] = {
        {"type wins, further items pass unescaped",
         Value::dictionary({{"type", "good&goods_id=31"}, {"href_value", "http://shop.example/a"}, {"urlParam", "type=x"}}),
         downloadPage("type=good&goods_id=31")},
        {"empty type", Value::dictionary({{"type", ""}, {"href_value", "http://shop.example/a"}}), "http://shop.example/a"},
        {"type that is no text", Value::dictionary({{"type", 7}, {"link_url", "type=brand&brand_id=3"}}),
         downloadPage("type=brand&brand_id=3")},
        {"a number as href_value", Value::dictionary({{"href_value", 12}, {"link_url", "https://shop.example/b"}}),
         "https://shop.example/b"},
        {"empty texts before urlParam",
         Value::dictionary({{"href_value", ""}, {"link_url", ""}, {"urlParam", "type=goods_list&keyword=tea"}}),
         downloadPage("type=goods_list&keyword=tea")},
        {"urlParam that is no text", Value::dictionary({{"urlParam", 5}}), ""},
        {"no link at all", Value::dictionary({{"pic_url", "x"}}), ""},
        {"no record", Value(), ""},
        {"a record that is no dictionary", Value("type=good"), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ModuleLink::linkForPicture(c.picture), c.link) << c.what;
}

TEST_F(ModuleLinkTest, ALinkThatIsNoURLIsEscapedAsAWholeAddress) {
    EXPECT_EQ(ModuleLink::URLForLink("http://shop.example/a%20b?x=1")->absoluteString(), "http://shop.example/a%20b?x=1")
        << "a valid address is left alone";
    // One space makes the whole address invalid, and then everything is escaped, the stray "%"
    // too: "100%" becomes "100%25". The marks : / ? & = stay as they are, so the address keeps its
    // structure.
    EXPECT_EQ(ModuleLink::URLForLink("http://shop.example/tea cup?q=绿茶&n=100%")->absoluteString(),
              "http://shop.example/tea%20cup?q=%E7%BB%BF%E8%8C%B6&n=100%25");
    EXPECT_EQ(ModuleLink::URLForLink("http://h/a b(1)!*'@+$,;#[x]")->absoluteString(),
              "http://h/a%20b%281%29%21%2A%27%40%2B%24%2C%3B%23%5Bx%5D");
    EXPECT_FALSE(ModuleLink::URLForLink(""));
}

TEST_F(ModuleLinkTest, APictureTapReachesTheRouterOrAWebPage) {
    serve("/fair.html", "<title>Fair</title>");
    const auto buttons = buttonsOf({
        Value::mutableDictionary({{"type", "good&goods_id=31"}, {"href_value", outsidePage("/fair.html")}}),
        Value::mutableDictionary({{"href_value", outsidePage("/fair.html")}}),
        Value::mutableDictionary({{"urlParam", "type=good&goods_id=77"}}),
        Value::mutableDictionary({{"link_url", "http://localhost:1/tea cup.html"}}),
        Value::mutableDictionary({{"pic_name", "no link"}}),
    });
    ASSERT_EQ(buttons.size(), 5u);

    ASSERT_TRUE(driver.tap(buttons[0]));
    auto goods = std::dynamic_pointer_cast<RecordingGoodsScreen>(topScreen());
    ASSERT_NE(goods, nullptr) << "a special link opens its native screen, never a web page";
    EXPECT_EQ(goods->goodsId, 31);
    stackOf(shell, 0)->popToRootViewControllerAnimated(false);

    ASSERT_TRUE(driver.tap(buttons[1]));
    auto web = std::dynamic_pointer_cast<WebViewController_iPhone>(topScreen());
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->linkUrl(), outsidePage("/fair.html"));
    EXPECT_TRUE(web->hidesBottomBarWhenPushed());
    EXPECT_TRUE(waitForPage(web));
    stackOf(shell, 0)->popToRootViewControllerAnimated(false);

    ASSERT_TRUE(driver.tap(buttons[2]));
    goods = std::dynamic_pointer_cast<RecordingGoodsScreen>(topScreen());
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(goods->goodsId, 77);
    stackOf(shell, 0)->popToRootViewControllerAnimated(false);

    // The page keeps the link as written; only the router's URL was escaped.
    ASSERT_TRUE(driver.tap(buttons[3]));
    web = std::dynamic_pointer_cast<WebViewController_iPhone>(topScreen());
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->linkUrl(), "http://localhost:1/tea cup.html");
    stackOf(shell, 0)->popToRootViewControllerAnimated(false);
    driver.runUntilIdle();

    const size_t before = depth();
    ASSERT_TRUE(driver.tap(buttons[4]));
    topScreen();
    EXPECT_EQ(depth(), before) << "a picture without a link does nothing";
}

TEST_F(ModuleLinkTest, ASecureLinkOpensUnwrapped) {
    // No server has to answer here, since the test reads the link handed to the web screen and
    // does not wait for the page.
    const auto buttons = buttonsOf({Value::mutableDictionary({{"href_value", "https://127.0.0.1:1/secure.html"}})});
    ASSERT_EQ(buttons.size(), 1u);
    ASSERT_TRUE(driver.tap(buttons[0]));
    const auto web = std::dynamic_pointer_cast<WebViewController_iPhone>(topScreen());
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->linkUrl(), "https://127.0.0.1:1/secure.html");
}

TEST_F(ModuleLinkTest, ATagPastTheRowsPicturesDoesNothing) {
    const auto buttons = buttonsOf({Value::mutableDictionary({{"urlParam", "type=good&goods_id=5"}})});
    ASSERT_EQ(buttons.size(), 1u);
    const size_t before = depth();
    // The button's tag is its picture's index within the row. With one picture 0 is the sole valid
    // tag, so 1 and -1 try both ends of the range. The action is sent straight to the control,
    // without a touch.
    buttons[0]->setTag(1);
    buttons[0]->sendActionsForControlEvents(UIControlEventTouchUpInside);
    buttons[0]->setTag(-1);
    buttons[0]->sendActionsForControlEvents(UIControlEventTouchUpInside);
    topScreen();
    EXPECT_EQ(depth(), before);
}

}  // namespace
