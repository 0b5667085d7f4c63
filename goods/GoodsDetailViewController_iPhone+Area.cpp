// The goods detail's delivery area: choosing it, remembering it and asking for its promotion.
#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZRequestOperation.h"
#include "account/ProfileApi.h"
#include "common/AreaPickerView_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "goods/GoodsApi.h"
#include "goods/GoodsDetailViewController_iPhone+Helpers.h"
#include "goods/GoodsDetailViewController_iPhone.h"
#include "goods/GoodsInfoModel.h"
#include "goods/ProvinceListCache.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "platform/foundation/NSBundle.h"

using namespace GoodsDetailHelpers;

namespace {

// Settles the area the goods are to go to and asks the service for the promotion and delivery
// terms there. A pick in the area picker is saved in the user defaults and handed to
// refreshButtonsStateForAreaInfo, which drops the request under way, settles the area and sends a
// new request. The reply or failure then updates deliveryText_, the tool bar's buttons and the
// rows of infoModel_. The picker needs provinceList_, which is filled from the day's cache or the
// service before it opens. Request callbacks hold the screen weakly, so a late one does nothing
// once the screen is gone.
const std::string kLastChooseProvinceInfo = "lastChooseProviceInfo";
// The entry is a flat address with fields such as province_code and province, unlike the picker's
// entry, which is read as nested province, city and area dictionaries; areaOfQuickDeliveryAddress
// turns one shape into the other.
const std::string kLastChooseAddressInfoForTavio = "lastChooseAddressInfoForTavio";

// The quick-delivery address as an area: a municipality, whose province is its city, is named and
// coded by the city alone.
Value areaOfQuickDeliveryAddress(const Value& address) {
    // Builds one level of the area; the code is read as an integer and written back as text, so
    // 1200 becomes the id "1200".
    const auto node = [&](const char* code, const char* name) {
        return Value::mutableDictionary({{"id", Value(NSString::stringWithFormat("%ld", static_cast<long>(address[code].integerValue())))},
                                         {"name", Value(address[name].stringValue())}});
    };
    Value area = Value::mutableDictionary();
    const Value province = node("province_code", "province");
    const Value city = node("city_code", "city");
    // The names decide, not the codes. With Shanghai as both province and city the province is
    // left out, so the joined area text names it once and the request takes the city's id as
    // province code.
    if (province["name"].stringValue() != city["name"].stringValue()) area.setObject(province, "province");
    area.setObject(city, "city");
    area.setObject(node("county_code", "county"), "area");
    return area;
}

}  // namespace

void GoodsDetailViewController_iPhone::goodsDeliveryContent(GoodsDeliveryInfoView_iPhone& /*view*/, UIButton& button) {
    deliveryButtonAction(&button);
}

// Compares objects, not classes: another goods detail on top of this one makes it false. Without a
// tab bar shell, or when its selected controller is no navigation stack, the screen's own
// navigation controller is asked instead.
bool GoodsDetailViewController_iPhone::isTopOfSelectedStack() const {
    auto stack = selectedStack();
    if (!stack) stack = navigationController();
    return stack && stack->topViewController().get() == static_cast<const UIViewController*>(this);
}

// Runs twice when the list is still empty: the first pass only starts fetchAreaData, which calls
// back here once provinceList_ is filled, and the second pass opens the picker. The sender is not
// used, so internal callers pass nullptr.
void GoodsDetailViewController_iPhone::deliveryButtonAction(UIControl* /*sender*/) {
    if (provinceList_.count() == 0) {
        fetchAreaData();
        return;
    }
    // Only this screen's own picker: one opened for a screen underneath would take a pick meant for
    // the goods on top.
    if (!isTopOfSelectedStack()) return;
    auto picker = make<AreaPickerView_iPhone>(&AreaPickerView_iPhone::initWithFrame, CGRectZero);
    picker->setDelegate(std::weak_ptr<AreaPickerView_iPhoneDelegate>(sharedAs<GoodsDetailViewController_iPhone>()));
    picker->setDataSource(provinceList_);
    picker->show();
}

// A list cached today is used at once, with no request and no loading sign. Otherwise the service
// is asked, and each outcome takes the loading sign down again.
void GoodsDetailViewController_iPhone::fetchAreaData() {
    if (const Value cached = ProvinceListCache::todaysList()) {
        provinceList_ = cached;
        deliveryButtonAction(nullptr);
        return;
    }
    showLoading();
    const auto [userId, accessToken] = member();
    const std::weak_ptr<GoodsDetailViewController_iPhone> weakSelf = sharedAs<GoodsDetailViewController_iPhone>();
    std::make_shared<ProfileApi>()->provinceList(
        userId, accessToken,
        [weakSelf](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->hideLoading();
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            const Value data = reply["data"];
            // An empty or malformed list is neither kept nor cached, so it cannot replace a good
            // one.
            if (data.isArray() && data.count() > 0) {
                self->provinceList_ = data;
                ProvinceListCache::store(data);
            }
            // The count is checked first because deliveryButtonAction with an empty list would
            // fetch again, and an empty reply would then repeat the request without end.
            if (self->provinceList_.count() > 0) self->deliveryButtonAction(nullptr);
        },
        [weakSelf](const NSError&) {
            if (const auto self = weakSelf.lock()) self->hideLoading();
        });
}

// The pick is saved for later visits and also passed on directly. In the quick-delivery mode
// resolvedAreaInfo would prefer the saved address, so the direct argument is what makes the pick
// count now.
void GoodsDetailViewController_iPhone::didPickItemsWithResult(AreaPickerView_iPhone& /*picker*/, const Value& result) {
    const auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(result, kLastChooseProvinceInfo);
    defaults->synchronize();
    refreshButtonsStateForAreaInfo(result);
}

void GoodsDetailViewController_iPhone::areaPickerViewDidCancel(AreaPickerView_iPhone& /*picker*/) {}

void GoodsDetailViewController_iPhone::cancelAreaRequest() {
    if (!areaOperation_) return;
    // The delegate is cleared before cancel, so nothing that cancelling reports can reach it.
    areaOperation_->setDelegate({});
    areaOperation_->cancel();   // still queued or running: no answer of it may land now
    areaOperation_ = nullptr;
}

// In the quick-delivery mode a saved address wins; without one, and in other modes, the last pick
// is used. The result is null when nothing was saved, which callers must test.
Value GoodsDetailViewController_iPhone::resolvedAreaInfo() {
    const auto defaults = NSUserDefaults::standardUserDefaults();
    if (shoppingMode() == kQuickDeliveryMode) {
        const Value address = defaults->dictionaryForKey(kLastChooseAddressInfoForTavio);
        if (address) return areaOfQuickDeliveryAddress(address);
    }
    return defaults->dictionaryForKey(kLastChooseProvinceInfo);
}

// Can be called again at any time: the previous request is cancelled first, so an answer for the
// old area cannot overwrite the text of the new one. An argument that is not a dictionary means
// "use the remembered area".
void GoodsDetailViewController_iPhone::refreshButtonsStateForAreaInfo(const Value& areaInfo) {
    cancelAreaRequest();
    // Until the reply arrives stock alone decides the buttons; handleAreaReply and
    // handleAreaFailure then set them again.
    refreshToolBarViewButtonEnabled(stock_ > 0);

    Value area = areaInfo.isDictionary() ? areaInfo : Value();
    if (!area) {
        area = resolvedAreaInfo();
        if (!area) {
            deliveryText_ = NSString::stringWithFormat("%@\n%@", NSLocalizedString("DefaultDeliveryCity"),
                                                       NSLocalizedString(stock_ < 1 ? "OutOfStock" : "HasGoodsDescriptions"));
            // The picker is not waited for and the method goes on; a pick made later comes back
            // through didPickItemsWithResult and cancels whatever request was sent meanwhile.
            deliveryButtonAction(nullptr);
        }
    }

    const Value province = area["province"];
    const Value city = area["city"];
    const Value district = area["area"];
    std::string areaText = province["name"].stringValue() + city["name"].stringValue() + district["name"].stringValue();
    if (areaText.empty()) areaText = NSLocalizedString("DefaultDeliveryCity");

    const int64_t goodsId = goodsDict_["goods_id"].longLongValue();
    // A municipality has no province entry, so its city id serves as both codes: a city id of 1200
    // alone gives 1200 and 1200.
    const NSInteger provinceCode = province.isDictionary() ? province["id"].integerValue() : city["id"].integerValue();
    const NSInteger cityCode = city["id"].integerValue();
    const NSInteger areaCode = district["id"].integerValue();

    if (!goodsDict_) {
        hideLoading();
        goodsTableView_->setHidden(true);
        return;
    }
    const std::weak_ptr<GoodsDetailViewController_iPhone> weakSelf = sharedAs<GoodsDetailViewController_iPhone>();
    // The operation is kept so that cancelAreaRequest can reach it. The callbacks capture areaText
    // by value, so the text shown belongs to the area that was asked about.
    areaOperation_ = std::make_shared<GoodsApi>()->areaPromotion(
        goodsId, provinceCode, cityCode, areaCode,
        [weakSelf, areaText](const Value& reply) {
            if (const auto self = weakSelf.lock()) self->handleAreaReply(reply, areaText);
        },
        [weakSelf, areaText](const NSError&) {
            if (const auto self = weakSelf.lock()) self->handleAreaFailure(areaText);
        });
}

// Code 5001 shows the service's message and leaves text, buttons and rows as they were. Other
// codes go on to rebuild the promotion rows, even when the area cannot be served.
void GoodsDetailViewController_iPhone::handleAreaReply(const Value& reply, const std::string& areaText) {
    hideLoading();
    const NSInteger code = reply["code"].integerValue();
    if (code == 5001) {
        TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
        return;
    }
    // Missing parts become empty dictionaries, and the area is copied because fields are added to
    // it below.
    const Value promotion = reply["promotion"].isDictionary() ? reply["promotion"] : Value::mutableDictionary();
    Value area = reply["area"].isDictionary() ? reply["area"].mutableCopy() : Value::mutableDictionary();

    // Code 200 with stock 5 enables the buttons and shows the reply's message; code 200 with stock
    // 0 disables them and shows the out-of-stock text; another code disables them and shows the
    // message.
    const bool deliverable = code == 200 && stock_ > 0;
    const std::string state = code == 200 && stock_ <= 0 ? NSLocalizedString("OutOfStock") : reply["message"].stringValue();
    deliveryText_ = NSString::stringWithFormat("%@\n%@", areaText, state);
    refreshToolBarViewButtonEnabled(deliverable);

    area.setObject(Value(deliveryText_), "delivery_message");
    const std::string shopName = goodsDict_["shop_name"].stringValue();
    const std::string sendTime = reply["sendTime"].stringValue();
    if (!shopName.empty() || !sendTime.empty()) area.setObject(Value("serve"), "sub_type");
    if (!shopName.empty() && !sendTime.empty()) {
        area.setObject(Value(NSString::stringWithFormat(NSLocalizedString("ResponsibleForTheDeliveryAndAfter-SalesService"),
                                                        shopName, sendTime)),
                       "serve_message");
    } else if (!shopName.empty()) {
        area.setObject(Value(NSString::stringWithFormat(NSLocalizedString("ProvideServiceAndAfter-Sales"), shopName)),
                       "serve_message");
    } else if (!sendTime.empty()) {
        area.setObject(Value(sendTime), "serve_message");
    }
    area.setObject(Value(shopName), "shop_name");
    if (storeDict_.count() > 0) area.setObject(Value(storeDict_["telephone"].stringValue()), "telephone");

    const std::weak_ptr<GoodsDetailViewController_iPhone> weakSelf = sharedAs<GoodsDetailViewController_iPhone>();
    infoModel_->updateGoodsDataSource(Value::array({promotion, area}), "area_promotion", [weakSelf] {
        const auto self = weakSelf.lock();
        if (!self) return;
        self->updateTableViewFootView();
        self->goodsTableView_->setHidden(false);
        self->goodsTableView_->reloadData();
        // Must follow updateTableViewFootView, which switches the pull-up off.
        KZLibraries::setPullUpShowMoreEnabled(*self->goodsTableView_, true);
    });
}

// The area stays on the first line and a single blank stands in for the state, keeping the
// two-line form. The buttons go off whatever the stock, as delivery is not confirmed.
void GoodsDetailViewController_iPhone::handleAreaFailure(const std::string& areaText) {
    hideLoading();
    if (!areaText.empty()) deliveryText_ = NSString::stringWithFormat("%@\n ", areaText);
    refreshDeliveryInfo();
    goodsTableView_->setHidden(false);
    goodsTableView_->reloadData();
    refreshToolBarViewButtonEnabled(false);
}

void GoodsDetailViewController_iPhone::refreshDeliveryInfo() {
    if (!deliveryInfo_) deliveryInfo_ = Value::mutableDictionary();
    deliveryInfo_.setObject(Value(deliveryText_), "delivery_message");
    const std::weak_ptr<GoodsDetailViewController_iPhone> weakSelf = sharedAs<GoodsDetailViewController_iPhone>();
    // The model is given a copy, since deliveryInfo_ is kept and written again on the next
    // refresh.
    infoModel_->updateGoodsDataSource(deliveryInfo_.copy(), "address", [weakSelf] {
        if (const auto self = weakSelf.lock()) self->goodsTableView_->reloadData();
    });
}
