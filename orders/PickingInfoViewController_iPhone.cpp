#include "orders/PickingInfoViewController_iPhone.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "account/PhoneNumberRule.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIButton+Addition.h"
#include "orders/ItemPickerView_iPhone.h"
#include "orders/OrderApi.h"
#include "orders/PickingInfoTableViewCell_iPhone.h"
#include "orders/PickingInfoViewController_iPhoneDelegate.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"

using namespace KZLibraries;

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<PickingInfoViewController_iPhone>("PickingInfoViewController_iPhone");

constexpr const char* kFormCellIdentifier = "pickingFormCell";
constexpr const char* kPointCellIdentifier = "pickingPointCell";
constexpr double kFormRowHeight = 45;
constexpr double kSectionGap = 8;
constexpr NSInteger kFormRows = 3;
constexpr NSInteger kNoPosition = std::numeric_limits<NSInteger>::max();

std::string trimmed(const std::string& text) {
    return NSString::stringByTrimmingCharactersInSet(text, NSCharacterSet::whitespaceAndNewlineCharacterSet());
}

// A filter's name from a record: its first 4 characters.
std::string shortTitle(const std::string& title) {
    return NSString::length(title) > 4 ? NSString::substringToIndex(title, 4) : title;
}

Value itemAt(const Value& list, NSInteger position) {
    const NSInteger index = std::max<NSInteger>(position, 0);
    if (!list.isArray() || index >= static_cast<NSInteger>(list.count())) return Value();
    return list[static_cast<NSUInteger>(index)];
}

}  // namespace

void PickingInfoViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const Value stored = NSUserDefaults::standardUserDefaults()->objectForKey(kStoredInfoKey);
    if (stored.isDictionary()) pickingInfo_ = stored.mutableCopy();

    const std::weak_ptr<PickingInfoViewController_iPhone> weakSelf = sharedAs<PickingInfoViewController_iPhone>();
    auto action = [weakSelf](void (PickingInfoViewController_iPhone::*method)(UIControl&)) {
        return [weakSelf, method](UIControl& sender) {
            if (const auto self = weakSelf.lock()) (self.get()->*method)(sender);
        };
    };
    pickingNameTextField_ = makeField();
    mobileTextField_ = makeField();
    mobileTextField_->setKeyboardType(UIKeyboardType::NumberPad);
    mobileTextField_->setReturnKeyType(UIReturnKeyType::Done);

    const double width = view()->bounds().size.width;
    const auto arrow = UIImage::imageNamed("icon_extension");
    const CGSize arrowSize = arrow ? arrow->size() : CGSizeMake(8, 5);
    const std::pair<std::shared_ptr<UIButton>*, void (PickingInfoViewController_iPhone::*)(UIControl&)> filters[] = {
        {&storeTypeButton_, &PickingInfoViewController_iPhone::storeTypeButtonAction},
        {&cityButton_, &PickingInfoViewController_iPhone::cityButtonAction},
        {&areasButton_, &PickingInfoViewController_iPhone::areasButtonAction}};
    const char* const titles[] = {"StoreType", "City", "Areas"};
    for (int index = 0; index < 3; ++index) {
        auto button = Addition::buttonWithTitle(NSLocalizedString(titles[index]), StyleGuide_iPhone::normalFontStyle(), weakSelf,
                                                action(filters[index].second));
        button->setFrame(CGRectMake(width * index / 3, 0, width / 3, kFormRowHeight));
        button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
        button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
        button->setTag(-1);
        // The arrow turned a quarter clockwise, to the right of the centred title.
        const double shift = (arrowSize.height + 3) / 2;
        auto holder = make<UIView>(&UIView::initWithFrame, CGRectMake(width / 6 + 31 - shift, kFormRowHeight / 2 - arrowSize.width / 2,
                                                                      arrowSize.height, arrowSize.width));
        holder->setUserInteractionEnabled(false);
        auto arrowView = make<UIImageView>(&UIImageView::initWithImage, arrow);
        arrowView->setTransform(CGAffineTransformMakeRotation(M_PI / 2));
        arrowView->setCenter(CGPointMake(arrowSize.height / 2, arrowSize.width / 2));
        holder->addSubview(arrowView);
        button->addSubview(holder);
        button->setTitleEdgeInsets(UIEdgeInsetsMake(0, -shift, 0, shift));
        *filters[index].first = button;
    }

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, view()->bounds(), UITableViewStyle::Grouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setDataSource(weakSelf);
    tableView_->setDelegate(weakSelf);
    tableView_->setHidden(true);
    view()->addSubview(tableView_);
}

std::shared_ptr<UITextField> PickingInfoViewController_iPhone::makeField() {
    auto field = make<UITextField>(&UITextField::initWithFrame, CGRectMake(0, 0, 200, 30));
    field->setTextAlignment(NSTextAlignment::Right);
    field->setFont(StyleGuide_iPhone::normalFontStyle());
    field->setTextColor(StyleGuide_iPhone::darkTextColor());
    field->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    field->setReturnKeyType(UIReturnKeyType::Next);
    field->setAutocapitalizationType(UITextAutocapitalizationType::None);
    field->setAutocorrectionType(UITextAutocorrectionType::No);
    field->setDelegate(sharedAs<PickingInfoViewController_iPhone>());
    return field;
}

void PickingInfoViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    navigationItem()->setTitle(NSLocalizedString("PickingInformations"));
    const std::weak_ptr<PickingInfoViewController_iPhone> weakSelf = sharedAs<PickingInfoViewController_iPhone>();
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->backButtonAction(&sender);
    }));
    navigationItem()->setRightBarButtonItem(Addition::barButtonItemWithTitle(NSLocalizedString("Save"), weakSelf, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->saveButtonAction(sender);
    }));
    setKeyboardEventListenersEnabled(true);
    showLoading();
    loadList();
}

void PickingInfoViewController_iPhone::loadList() {
    const std::weak_ptr<PickingInfoViewController_iPhone> weakSelf = sharedAs<PickingInfoViewController_iPhone>();
    std::make_shared<OrderApi>()->pickingListWithStoreCode(
        storeCode_,
        [weakSelf](const Value& reply) {
            if (const auto self = weakSelf.lock()) self->applyReply(reply);
        },
        [weakSelf](const NSError&) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->hideLoading();
            self->tableView_->setHidden(false);
        });
}

void PickingInfoViewController_iPhone::applyReply(const Value& reply) {
    hideLoading();
    if (reply["code"].integerValue() != 200) {
        TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
        tableView_->setHidden(false);
        return;
    }
    dataSource_ = Value::mutableDictionary();
    const Value data = reply["data"];
    if (data.isDictionary()) {
        for (const std::string& key : data.allKeys()) dataSource_.setObject(data[key], key);
    }
    const Value info = pickingInfo_;
    if (info.isDictionary() && info["name"]) pickingNameTextField_->setText(info["name"].stringValue());
    if (info.isDictionary() && info["mobile"]) mobileTextField_->setText(info["mobile"].stringValue());
    const std::pair<std::shared_ptr<UIButton>, const char*> levels[] = {
        {storeTypeButton_, "type"}, {cityButton_, "city"}, {areasButton_, "area"}};
    for (const auto& [button, key] : levels) button->setTag(info.isDictionary() && info[key] ? info[key].integerValue() : kNoPosition);

    const std::string address = info.isDictionary() ? info["address"].stringValue() : std::string();
    const std::vector<Value> points = currentPoints();
    const auto found = std::find_if(points.begin(), points.end(),
                                    [&address](const Value& point) { return point["id"].stringValue() == address; });
    if (found != points.end()) {
        currentSelectedIndex_ = static_cast<NSInteger>(found - points.begin());
        for (const auto& level : levels) level.first->setTag(std::max<NSInteger>(level.first->tag(), 0));
        setFilterTitle(storeTypeButton_, shortTitle(itemAt(dataSource_["type"], storeTypeButton_->tag())["point_type_name"].stringValue()));
        setFilterTitle(cityButton_, shortTitle(itemAt(levelList("city", 1), cityButton_->tag())["city_name"].stringValue()));
        setFilterTitle(areasButton_,
                       shortTitle(itemAt(levelList("district", 2), areasButton_->tag())["district_name"].stringValue()));
    } else {
        currentSelectedIndex_ = -1;
        const char* const titles[] = {"StoreType", "City", "Areas"};
        for (int index = 0; index < 3; ++index) {
            levels[index].first->setTag(-1);
            setFilterTitle(levels[index].first, NSLocalizedString(titles[index]));
        }
        if (pickingInfo_.isDictionary()) {
            for (const char* key : {"type", "city", "area"}) pickingInfo_.removeObjectForKey(key);
        }
    }
    tableView_->reloadData();
    tableView_->setHidden(false);
}

void PickingInfoViewController_iPhone::setFilterTitle(const std::shared_ptr<UIButton>& button, const std::string& title) {
    button->setTitle(title, UIControlStateNormal);
}

Value PickingInfoViewController_iPhone::levelList(const std::string& key, NSInteger depth) const {
    Value list = dataSource_[key];
    const NSInteger positions[] = {storeTypeButton_->tag(), cityButton_->tag(), areasButton_->tag()};
    for (NSInteger level = 0; level < depth; ++level) {
        list = itemAt(list, positions[level]);
        if (!list) return Value();
    }
    return list.isArray() ? list : Value();
}

std::vector<Value> PickingInfoViewController_iPhone::currentPoints() const {
    const Value list = levelList("address", 3);
    return list ? list.allValues() : std::vector<Value>();
}

// Filters

void PickingInfoViewController_iPhone::openPicker(NSInteger level, const std::string& titleKey, const Value& items,
                                                  const std::string& keyName, NSInteger selected) {
    view()->endEditing(true);
    auto picker = make<ItemPickerView_iPhone>(&ItemPickerView_iPhone::initWithFrame, view()->window() ? view()->window()->bounds()
                                                                                                    : view()->bounds());
    picker->setTitleString(NSLocalizedString(titleKey));
    picker->setDataSource(items.isArray() ? items : Value::mutableArray());
    picker->setKeyName(keyName);
    picker->setSelectedIndex(selected);
    picker->setDelegate(sharedAs<PickingInfoViewController_iPhone>());
    pickerIndex_ = level;
    picker->show();
}

void PickingInfoViewController_iPhone::storeTypeButtonAction(UIControl& /*sender*/) {
    if (!dataSource_["type"]) return;
    const bool chosen = pickingInfo_.isDictionary() && pickingInfo_["type"];
    openPicker(0, "StoreType", dataSource_["type"], "point_type_name", chosen ? storeTypeButton_->tag() : -1);
}

void PickingInfoViewController_iPhone::cityButtonAction(UIControl& sender) {
    if (!dataSource_["city"]) return;
    if (!pickingInfo_.isDictionary() || !pickingInfo_["type"]) {
        storeTypeButtonAction(sender);
        return;
    }
    openPicker(1, "City", levelList("city", 1), "city_name", pickingInfo_["city"] ? cityButton_->tag() : -1);
}

void PickingInfoViewController_iPhone::areasButtonAction(UIControl& sender) {
    if (!dataSource_["district"]) return;
    if (!pickingInfo_.isDictionary() || !pickingInfo_["type"]) {
        storeTypeButtonAction(sender);
        return;
    }
    if (!pickingInfo_["city"]) {
        cityButtonAction(sender);
        return;
    }
    openPicker(2, "Areas", levelList("district", 2), "district_name", pickingInfo_["area"] ? areasButton_->tag() : -1);
}

void PickingInfoViewController_iPhone::itemPickerViewDidSelect(ItemPickerView_iPhone& picker) {
    if (!pickingInfo_.isDictionary()) pickingInfo_ = Value::mutableDictionary();
    const NSInteger index = static_cast<NSInteger>(picker.selectedIndex());
    const Value record = itemAt(picker.dataSource(), index);
    if (index < 0 || !record) return;
    switch (pickerIndex_) {
    case 0:
        storeTypeButton_->setTag(index);
        cityButton_->setTag(-1);
        areasButton_->setTag(-1);
        pickingInfo_.setObject(Value(record["point_type_id"].longLongValue()), "type");
        for (const char* key : {"city", "area", "address"}) pickingInfo_.removeObjectForKey(key);
        setFilterTitle(storeTypeButton_, shortTitle(record["point_type_name"].stringValue()));
        setFilterTitle(cityButton_, NSLocalizedString("City"));
        setFilterTitle(areasButton_, NSLocalizedString("Areas"));
        break;
    case 1:
        cityButton_->setTag(index);
        areasButton_->setTag(-1);
        pickingInfo_.setObject(Value(record["city_id"].longLongValue()), "city");
        for (const char* key : {"area", "address"}) pickingInfo_.removeObjectForKey(key);
        setFilterTitle(cityButton_, shortTitle(record["city_name"].stringValue()));
        setFilterTitle(areasButton_, NSLocalizedString("Areas"));
        break;
    default:
        areasButton_->setTag(index);
        pickingInfo_.setObject(Value(record["district_id"].longLongValue()), "area");
        pickingInfo_.removeObjectForKey("address");
        setFilterTitle(areasButton_, shortTitle(record["district_name"].stringValue()));
        break;
    }
    currentSelectedIndex_ = -1;
    tableView_->reloadData();
}

// Saving

void PickingInfoViewController_iPhone::saveButtonAction(UIControl& /*sender*/) {
    const std::string name = trimmed(pickingNameTextField_->text());
    const std::string mobile = trimmed(mobileTextField_->text());
    if (name.empty()) {
        pickingNameTextField_->becomeFirstResponder();
        TipsHUD_iPhone::showWithTips(NSLocalizedString("PleaseFillInThePickingName"), TipsHUD_iPhone::kTipsTypeError);
        return;
    }
    if (!PhoneNumberRule::passes(mobile)) {
        mobileTextField_->becomeFirstResponder();
        TipsHUD_iPhone::showWithTips(NSLocalizedString("PleaseFillOutAValidMobileNumber"), TipsHUD_iPhone::kTipsTypeError);
        return;
    }
    view()->endEditing(true);
    const std::vector<Value> points = currentPoints();
    if (currentSelectedIndex_ < 0 || currentSelectedIndex_ >= static_cast<NSInteger>(points.size())) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString("PleaseSelectPickingAddress"), TipsHUD_iPhone::kTipsTypeError);
        return;
    }
    const Value point = points[static_cast<size_t>(currentSelectedIndex_)];
    const Value area = itemAt(levelList("district", 2), areasButton_->tag());
    pickingInfo_ = Value::mutableDictionary({{"name", name},
                                             {"mobile", mobile},
                                             {"address", point["id"].stringValue()},
                                             {"store_name", point["point_name"].stringValue()},
                                             {"store_address", point["address"].stringValue()},
                                             {"store_phone", point["contact_tel"].stringValue()},
                                             {"type", static_cast<long long>(storeTypeButton_->tag())},
                                             {"city", static_cast<long long>(cityButton_->tag())},
                                             {"area", static_cast<long long>(areasButton_->tag())},
                                             {"area_code", area ? area["district_id"].longLongValue() : 0LL}});
    NSUserDefaults::standardUserDefaults()->setObject(pickingInfo_, kStoredInfoKey);
    NSUserDefaults::standardUserDefaults()->synchronize();
    if (const auto listener = delegate()) listener->pickingInfoViewControllerDidConfirm(*this);
    view()->endEditing(true);
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

bool PickingInfoViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    if (&textField == pickingNameTextField_.get()) {
        mobileTextField_->becomeFirstResponder();
    } else {
        textField.resignFirstResponder();
    }
    return false;
}

// The table

NSInteger PickingInfoViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return kFormRows + static_cast<NSInteger>(currentPoints().size());
}

std::optional<CGFloat> PickingInfoViewController_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                                 const NSIndexPath& indexPath) {
    if (indexPath.row() < kFormRows) return kFormRowHeight;
    const std::vector<Value> points = currentPoints();
    const size_t index = static_cast<size_t>(indexPath.row() - kFormRows);
    return index < points.size() ? PickingInfoTableViewCell_iPhone::cellHeightForPickingInfo(points[index]) : kFormRowHeight;
}

std::optional<CGFloat> PickingInfoViewController_iPhone::heightForHeaderInSection(UITableView& /*tableView*/,
                                                                                  NSInteger /*section*/) {
    return kSectionGap;
}

std::optional<CGFloat> PickingInfoViewController_iPhone::heightForFooterInSection(UITableView& /*tableView*/,
                                                                                  NSInteger /*section*/) {
    return kSectionGap;
}

std::shared_ptr<UITableViewCell> PickingInfoViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                         const NSIndexPath& indexPath) {
    const NSInteger row = indexPath.row();
    if (row >= kFormRows) {
        auto cell = std::dynamic_pointer_cast<PickingInfoTableViewCell_iPhone>(
            tableView.dequeueReusableCellWithIdentifier(kPointCellIdentifier));
        if (!cell) {
            cell = make<PickingInfoTableViewCell_iPhone>(&PickingInfoTableViewCell_iPhone::initWithStyle,
                                                         UITableViewCellStyle::Default, std::string(kPointCellIdentifier));
        }
        const std::vector<Value> points = currentPoints();
        const size_t index = static_cast<size_t>(row - kFormRows);
        cell->setPickingInfo(index < points.size() ? points[index] : Value::mutableDictionary());
        cell->selectButton()->setSelected(row - kFormRows == currentSelectedIndex_);
        return cell;
    }
    if (formCells_.empty()) formCells_.resize(kFormRows);
    auto& kept = formCells_[static_cast<size_t>(row)];
    if (kept) return kept;
    auto cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                               std::string(kFormCellIdentifier));
    kept = cell;
    cell->setBackgroundColor(UIColor::whiteColor());
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    cell->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
    if (row == 0) {
        cell->textLabel()->setText(NSLocalizedString("PickingName"));
        cell->setAccessoryView(pickingNameTextField_);
    } else if (row == 1) {
        cell->textLabel()->setText(NSLocalizedString("MobileNumber"));
        cell->setAccessoryView(mobileTextField_);
    } else {
        for (const auto& button : {storeTypeButton_, cityButton_, areasButton_}) cell->contentView()->addSubview(button);
    }
    return cell;
}

void PickingInfoViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    const NSInteger row = indexPath.row();
    if (row == 0) {
        pickingNameTextField_->becomeFirstResponder();
        return;
    }
    if (row == 1) {
        mobileTextField_->becomeFirstResponder();
        return;
    }
    if (row < kFormRows) return;
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (row - kFormRows == currentSelectedIndex_) return;
    currentSelectedIndex_ = row - kFormRows;
    tableView_->reloadData();
}
