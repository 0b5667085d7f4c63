#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestEngine.h"
#include "app/MerchantHomeScreen.h"
#include "common/AreaPickerView_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "goods/GoodsDetailViewController_iPhone.h"
#include "goods/GoodsInfoModel.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "tests/core/LinkTargets.h"
#include "tests/core/WebScreenFixture.h"

// A merchant's home as the goods screen finds it on the stack and opens it: the merchant it shows.
class RecordingMerchantHome : public BaseViewController_iPhone, public MerchantHomeScreen {
public:
    void setMerchantId(int64_t merchantId) override { merchantId_ = merchantId; }
    int64_t merchantId() const override { return merchantId_; }
    int64_t merchantId_ = 0;
};

// The goods detail screen pushed over a plain root screen in a tab shell of the app's class, against
// the service stand-in: the goods, area promotion, province list and favourite services answer what
// each test sets (a goods with two SKUs, a merchant and pictures, deliverable, unless told otherwise).
// Login and the merchant home are recording screens, and so are the keyword list, the cart, the
// scanner and the quick-delivery cart bar (WebScreenFixture).
class GoodsDetailFixture : public WebScreenFixture {
protected:
    void SetUp() override {
        WebScreenFixture::SetUp();
        registerLinkTargets();
        Class::registerClass<GoodsDetailViewController_iPhone>("GoodsDetailViewController_iPhone");
        Class::registerClass<RecordingMerchantHome>("MerchantHomeViewController_iPhone");
        delegate->setNetworkStatus(2);
        delegate->setGoodsSourceType(1);
        answerGoods(goodsRecord());
        answerArea(R"({"code":200,"message":"Delivered in 2 days"})");
        standIn.on("get_province_list", [this](const StandInRequest&) { return Reply::json(provinceReply); });
        standIn.on("favorite/add", [](const StandInRequest&) { return Reply::json(R"({"code":200,"message":"Added"})"); });
        standIn.on("favorite/cancel", [](const StandInRequest&) { return Reply::json(R"({"code":200,"message":"Removed"})"); });
        // Most tests are about one goods in a known area: the picker opening by itself is its own test.
        rememberArea(Value::dictionary({{"province", node(31, "Shanghai")}, {"city", node(3101, "Shanghai City")},
                                        {"area", node(310104, "Xuhui")}}));
    }
    void TearDown() override {
        if (screen) screen->view()->endEditing(true);
        WebScreenFixture::TearDown();
    }

    static Value node(int64_t id, const std::string& name) { return Value::dictionary({{"id", Value(id)}, {"name", Value(name)}}); }

    static std::string localized(const std::string& key) { return NSBundle::mainBundle()->localizedStringForKey(key, std::string()); }
    static std::string tipText() {
        const auto label = TipsHUD_iPhone::sharedHUD()->tipsLabel();
        return label ? label->text() : std::string();
    }

    // A goods record: two SKUs (stocks 3 and 4) with pictures, a merchant, a detail page and a
    // parameters page.
    Value goodsRecord() const {
        return Value::JSONObjectWithData(R"({
            "goods_id": 12, "goods_name": "Linen shirt", "source": "ht", "store_code": "S-1024",
            "sale_price": "199.00", "market_price": "299.00", "is_favorited": 0,
            "sku": [{"sku_num": 3, "sale_price": "199.00", "images": ["http://img.example/a.jpg", "http://img.example/b.jpg"]},
                    {"sku_num": 4, "sale_price": "199.00", "images": ["http://img.example/c.jpg"]}],
            "merchant_info": {"merchant_id": 4294967297, "merchant_name": "Cotton House", "merchant_address": "Nanjing Road 1"},
            "detail": "<html><body><p>Soft linen.</p></body></html>",
            "param_url": ")" + standIn.url("/params.html") + R"("
        })");
    }
    void answerGoods(const Value& goods) {
        standIn.on("goods/detail", [text = Value::dictionary({{"code", Value(200)}, {"goods", goods}}).JSONString()](
                                       const StandInRequest&) { return Reply::json(text); });
    }
    void answerArea(const std::string& reply) {
        standIn.on("goods/area_promotion", [reply](const StandInRequest&) { return Reply::json(reply); });
    }
    static void rememberArea(const Value& area) {
        NSUserDefaults::standardUserDefaults()->setObject(area, "lastChooseProviceInfo");
    }
    static void forgetArea() { NSUserDefaults::standardUserDefaults()->setObject(Value(), "lastChooseProviceInfo"); }
    void signInAs(int64_t userId) {
        delegate->signedIn = true;
        NSUserDefaults::standardUserDefaults()->setPersistentDomain(
            Value::dictionary({{"user_id", Value(userId)}, {"access_token", Value("t0k3n")}}), "user");
    }

    // The screen pushed over a plain root, set up by the test before it loads.
    std::shared_ptr<GoodsDetailViewController_iPhone> open(
        const std::function<void(GoodsDetailViewController_iPhone&)>& setup = [](GoodsDetailViewController_iPhone& s) {
            s.setGoodsId(12);
        }) {
        root = make<BaseViewController_iPhone>();
        shell = showAppShell({root});
        screen = make<GoodsDetailViewController_iPhone>();
        setup(*screen);
        screen->setHidesBottomBarWhenPushed(true);
        push(stackOf(shell, 0), screen);
        return screen;
    }
    // Opened and shown: the goods and its area promotion have answered and the table shows.
    std::shared_ptr<GoodsDetailViewController_iPhone> openShown(
        const std::function<void(GoodsDetailViewController_iPhone&)>& setup = [](GoodsDetailViewController_iPhone& s) {
            s.setGoodsId(12);
        }) {
        open(setup);
        EXPECT_TRUE(waitUntil([this] { return !screen->goodsTableView()->isHidden(); })) << driver.describe();
        settle();
        return screen;
    }

    bool waitUntil(const std::function<bool()>& done) { return driver.runUntil(done); }
    // Every request answered and the loop idle; the clock moved past the fades.
    void settle() {
        waitUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; });
        driver.runUntilQuiet();
        driver.pump(1);
    }
    bool requestsPending() const { return KZRequestEngine::sharedRequestQueue().operationCount() > 0; }

    // The rows of the goods table by type, in order.
    std::vector<std::string> rowTypes() const {
        std::vector<std::string> types;
        const Value rows = screen->infoModel()->goodsDataSource();
        for (NSUInteger i = 0; i < rows.count(); ++i) types.push_back(rows[i]["type"].stringValue());
        return types;
    }
    std::shared_ptr<AreaPickerView_iPhone> shownPicker() const { return driver.find<AreaPickerView_iPhone>(); }

    std::string provinceReply = R"({"code":200,"data":[
        {"id":31,"name":"Shanghai","children":[{"id":3101,"name":"Shanghai City","children":[{"id":310104,"name":"Xuhui"}]}]},
        {"id":11,"name":"Beijing","children":[{"id":1101,"name":"Beijing City"}]}]})";
    std::shared_ptr<BaseViewController_iPhone> root;
    std::shared_ptr<GoodsDetailViewController_iPhone> screen;
};
