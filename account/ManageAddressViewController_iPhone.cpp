/*
 * Shows a form for a delivery address, either a new one or one being edited, and saves it through
 * ProfileApi. Two pieces of state run through it: addressInfo_, the record that is sent, and
 * areaInfo_, the chosen province, city and district as name and id pairs. Without a store code the
 * district comes from a picker fed by the province list; with one it comes along with the street
 * chosen on a pushed screen. Typed text stays in the controls until the save checks it and writes
 * it, with areaInfo_, into the record. Record, edit mode and store code have to be in place before
 * the view loads, because loadView fills the controls and fixes the row tags from them.
 */
#include "account/ManageAddressViewController_iPhone.h"

#include <algorithm>
#include <optional>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "account/PhoneNumberRule.h"
#include "account/ProfileApi.h"
#include "account/SessionRecord.h"
#include "account/StreetViewController_iPhone.h"
#include "common/AreaPickerView_iPhone.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "goods/ProvinceListCache.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"

namespace {

// Runs during static initialisation, so the class can be looked up under this string before any
// code here is called.
[[maybe_unused]] const bool registered =
    Class::registerClass<ManageAddressViewController_iPhone>("ManageAddressViewController_iPhone");

constexpr const char* kCellIdentifier = "ManageAddressCellIdentifier";
constexpr CGSize kFieldSize{160, 30};
// The height also matters to centreDetailText, which shares out whatever the text leaves free of
// these 60 points.
constexpr CGSize kDetailSize{180, 60};
constexpr CGFloat kHeaderHeight = 8;
// A grouped UITableView can take a footer height of zero as a request for its default spacing, so
// a barely positive value is what closes the gap.
constexpr CGFloat kNothing = 0.01;

// Rows as shown; the street row only with a store code, and the detail row after it.
constexpr NSInteger kNameRow = 0;
constexpr NSInteger kMobileRow = 1;
constexpr NSInteger kAreaRow = 2;

// Numbers become text too, so a field or code may arrive in either form. Anything else, a missing
// key or a null included, gives an empty string, which lets callers join or show the result
// without checking first.
std::string textOf(const Value& value) { return value.isString() || value.isNumber() ? value.stringValue() : std::string(); }

// Keeps "not there" apart from "there but empty": a missing or null value gives no value at all,
// while an empty string is passed on as an empty string. The save uses this for the optional
// arguments of the request.
std::optional<std::string> given(const Value& value) {
    if (!value || value.isNull()) return std::nullopt;
    return textOf(value);
}

// Province (left out when it names the city again), city and district of a record, joined.
std::string areaTextOfRecord(const Value& record) {
    // A record can carry the same name twice, because the save puts the city in place of a
    // province that was not chosen. With province "A", city "A" and area "B" the text is "AB", not
    // "AAB".
    const std::string province = textOf(record["province"]);
    const std::string city = textOf(record["city"]);
    return (province == city ? std::string() : province) + city + textOf(record["area"]);
}

// The tag must be the row the field is shown in, since scheduleFocus finds the row to scroll to
// from the tag alone.
std::shared_ptr<UITextField> inputField(NSInteger tag, const std::weak_ptr<UITextFieldDelegate>& delegate) {
    auto field = make<UITextField>(&UITextField::initWithFrame, CGRectMake(0, 0, kFieldSize.width, kFieldSize.height));
    field->setTag(tag);
    field->setBackgroundColor(UIColor::clearColor());
    field->setFont(StyleGuide_iPhone::normalFontStyle());
    field->setTextColor(StyleGuide_iPhone::darkTextColor());
    field->setTextAlignment(NSTextAlignment::Right);
    field->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    field->setReturnKeyType(UIReturnKeyType::Next);
    field->setAutocorrectionType(UITextAutocorrectionType::No);
    field->setAutocapitalizationType(UITextAutocapitalizationType::None);
    field->setDelegate(delegate);
    return field;
}

}  // namespace

// The controls exist only once loadView has run, so each is checked for a screen that goes before
// it was ever shown. A focus change still waiting is cancelled rather than left on the run loop.
ManageAddressViewController_iPhone::~ManageAddressViewController_iPhone() {
    if (focusTimer_) focusTimer_->invalidate();
    if (tableView_) {
        tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>());
        tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>());
    }
    for (const auto& field : {nameTextField_, mobileTextField_, areaTextField_, streetTextField_})
        if (field) field->setDelegate({});
    if (detailTextView_) detailTextView_->setDelegate(std::weak_ptr<UITextViewDelegate>());
}

// Takes over a record and derives areaInfo_ from it. A record equal to the present one is ignored,
// so a district picked since then is not thrown away by a repeated call. The copy is needed
// because the save writes into addressInfo_. No control is touched here, which is why the call
// also works before the view is loaded, and why a later caller has to refresh the texts itself.
void ManageAddressViewController_iPhone::setAddressInfo(const Value& addressInfo) {
    if (addressInfo_ && addressInfo_ == addressInfo) return;
    addressInfo_ = addressInfo ? addressInfo.mutableCopy() : Value();
    areaInfo_ = Value::mutableDictionary();
    for (const char* level : {"province", "city", "area"}) {
        const std::string codeKey = std::string(level) + "_code";
        const Value name = addressInfo_[level];
        const Value code = addressInfo_[codeKey];
        // A level counts only with both its name and its code. A record with city "C", city_code
        // 12 and no province gives areaInfo_ a single entry, city, with name "C" and id 12; the
        // save later refuses a choice that lacks city or area.
        if (!name || !code) continue;
        areaInfo_.setObject(Value::mutableDictionary({{"name", name}, {"id", code}}), level);
    }
}

// Layout.

void ManageAddressViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const auto self = sharedAs<ManageAddressViewController_iPhone>();
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, view()->bounds(), UITableViewStyle::Grouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    view()->addSubview(tableView_);

    const std::weak_ptr<UITextFieldDelegate> fieldDelegate(self);
    const NSInteger streetRow = kAreaRow + 1;
    // With a store code the street takes row 3 and the detail row 4; without one the detail itself
    // is row 3. Both tags are set once, here, so a store code that came or went later would leave
    // them out of step with controlForRow.
    const NSInteger detailRow = hasStoreCode() ? streetRow + 1 : kAreaRow + 1;
    nameTextField_ = inputField(kNameRow, fieldDelegate);
    mobileTextField_ = inputField(kMobileRow, fieldDelegate);
    mobileTextField_->setKeyboardType(UIKeyboardType::NumberPad);
    areaTextField_ = inputField(kAreaRow, fieldDelegate);
    streetTextField_ = inputField(streetRow, fieldDelegate);
    detailTextView_ = make<UITextView>(&UITextView::initWithFrame, CGRectMake(0, 0, kDetailSize.width, kDetailSize.height));
    detailTextView_->setTag(detailRow);
    detailTextView_->setBackgroundColor(UIColor::clearColor());
    detailTextView_->setFont(StyleGuide_iPhone::normalFontStyle());
    detailTextView_->setTextColor(StyleGuide_iPhone::darkTextColor());
    detailTextView_->setTextAlignment(NSTextAlignment::Right);
    detailTextView_->setReturnKeyType(UIReturnKeyType::Done);
    detailTextView_->setAutocorrectionType(UITextAutocorrectionType::No);
    detailTextView_->setAutocapitalizationType(UITextAutocapitalizationType::None);
    detailTextView_->setDelegate(std::weak_ptr<UITextViewDelegate>(self));

    // An existing record fills every control. A new address starts with the signed-in member's
    // phone number only, and an edit without a record starts blank.
    if (addressInfo_) {
        nameTextField_->setText(textOf(addressInfo_["name"]));
        mobileTextField_->setText(textOf(addressInfo_["phone"]));
        areaTextField_->setText(areaTextOfRecord(addressInfo_));
        streetTextField_->setText(textOf(addressInfo_["street"]));
        detailTextView_->setText(textOf(addressInfo_["detail"]));
    } else if (!isEditMode_) {
        mobileTextField_->setText(SessionRecord::phone());
    }
    // Has to follow the text, since the free space is worked out from the content's height.
    centreDetailText();
}

void ManageAddressViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString(isEditMode_ ? "EditDeliveryAddress" : "AddDeliveryAddress"));
    const std::weak_ptr<ManageAddressViewController_iPhone> weakSelf = sharedAs<ManageAddressViewController_iPhone>();
    // The bar buttons' closures hold the screen weakly: the screen owns its navigation item, so a
    // strong capture would keep both alive for good.
    auto back = Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->backButtonAction(&sender);
    });
    navigationItem()->setLeftBarButtonItems(back ? std::vector<std::shared_ptr<UIBarButtonItem>>{back}
                                                 : std::vector<std::shared_ptr<UIBarButtonItem>>{});
    navigationItem()->setRightBarButtonItem(Addition::barButtonItemWithTitle(NSLocalizedString("Save"), weakSelf, [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->saveButtonAction(&sender);
    }));
    setKeyboardEventListenersEnabled(true);
    // Fetched ahead of use, so that the list is normally there by the time the area row is tapped.
    loadProvinceList();
}

// Called with a sender, as the bar button does, the pop is animated; called with nullptr it
// happens at once. The keyboard is put away first in both cases.
bool ManageAddressViewController_iPhone::backButtonAction(UIControl* sender) {
    view()->endEditing(true);
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

// The one place that maps rows to controls; titles, heights, selection and the row count have to
// agree with it. Row 3 is the street with a store code and the detail text without one, and row 4
// exists only with a store code. Other rows give nullptr.
std::shared_ptr<UIView> ManageAddressViewController_iPhone::controlForRow(NSInteger row) const {
    switch (row) {
        case kNameRow: return nameTextField_;
        case kMobileRow: return mobileTextField_;
        case kAreaRow: return areaTextField_;
        case kAreaRow + 1: return hasStoreCode() ? std::static_pointer_cast<UIView>(streetTextField_) : detailTextView_;
        case kAreaRow + 2: return hasStoreCode() ? std::static_pointer_cast<UIView>(detailTextView_) : nullptr;
        default: return nullptr;
    }
}

NSInteger ManageAddressViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return hasStoreCode() ? 5 : 4;
}

std::shared_ptr<UITableViewCell> ManageAddressViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                          const NSIndexPath& indexPath) {
    // Title and accessory are set again on each path that shows a row, because a reused cell still
    // carries those of its former row.
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                              kCellIdentifier);
        cell->setBackgroundColor(UIColor::whiteColor());
        cell->contentView()->setBackgroundColor(UIColor::whiteColor());
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        cell->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
        // The 160-point fields leave the titles little room; a long one ("* " and the street's) shrinks
        // a little rather than losing its end.
        cell->textLabel()->setAdjustsFontSizeToFitWidth(true);
        cell->textLabel()->setMinimumScaleFactor(0.7);
    }
    const NSInteger row = indexPath.row();
    static const char* const plainTitles[] = {"ConsigneeName", "MobileNumber", "AreaIn", "AddressDetail"};
    static const char* const storeTitles[] = {"ConsigneeName", "MobileNumber", "AreaIn", "StreetAndCommunities", "AddressDetail"};
    const auto control = controlForRow(row);
    // This also keeps the title lookup below in range: a row past the end of either table has no
    // control and stops here.
    if (!control) return cell;
    if (hasStoreCode() && row == kAreaRow && areaTextField_->text().empty()) {
        // The district comes with the street: until one is chosen the row is closed.
        cell->textLabel()->setText(std::string());
        cell->setAccessoryView(nullptr);
        return cell;
    }
    const std::string title = NSLocalizedString(hasStoreCode() ? storeTitles[row] : plainTitles[row]);
    cell->textLabel()->setText(hasStoreCode() ? "* " + title : title);
    // Each control exists once and is kept by the screen, so the text being typed survives a
    // reload and the control simply moves to whichever cell shows its row.
    cell->setAccessoryView(control);
    return cell;
}

std::optional<CGFloat> ManageAddressViewController_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                                  const NSIndexPath& indexPath) {
    const auto control = controlForRow(indexPath.row());
    if (control == detailTextView_) return kDetailRowHeight;
    // The same condition empties the cell in cellForRowAtIndexPath. The two must change together,
    // or a closed row would show content or an open one would have no height.
    if (hasStoreCode() && indexPath.row() == kAreaRow && areaTextField_->text().empty()) return 0;
    return kFieldRowHeight;
}

std::optional<CGFloat> ManageAddressViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger) { return kHeaderHeight; }
std::optional<CGFloat> ManageAddressViewController_iPhone::heightForFooterInSection(UITableView&, NSInteger) { return kNothing; }

std::shared_ptr<UIView> ManageAddressViewController_iPhone::viewForHeaderInSection(UITableView&, NSInteger) {
    auto header = make<UIView>(&UIView::initWithFrame, CGRectZero);
    header->setBackgroundColor(UIColor::clearColor());
    return header;
}

std::shared_ptr<UIView> ManageAddressViewController_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger section) {
    return viewForHeaderInSection(tableView, section);
}

void ManageAddressViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, false);
    // With a store code the district can't be chosen by itself, as it follows from the street. For
    // other rows, asking the control to become first responder is enough: the area and street
    // fields turn that request into opening their chooser in textFieldShouldBeginEditing.
    if (indexPath.row() == kAreaRow && hasStoreCode()) return;
    if (const auto control = controlForRow(indexPath.row())) control->becomeFirstResponder();
}

// Focus and keyboard.

bool ManageAddressViewController_iPhone::textFieldShouldBeginEditing(UITextField& textField) {
    // The area and street fields act as buttons. Returning false keeps the keyboard and the cursor
    // away from them, so their text changes only through the picker or the street list, and ending
    // the editing puts away a keyboard another field had raised.
    if (&textField == areaTextField_.get()) {
        view()->endEditing(true);
        if (!hasStoreCode()) showAreaPicker();
        return false;
    }
    if (&textField == streetTextField_.get()) {
        view()->endEditing(true);
        const auto navigation = navigationController();
        if (hasStoreCode() && navigation) {
            auto streets = make<StreetViewController_iPhone>();
            streets->setStoreCode(storeCode_);
            streets->setDelegate(std::weak_ptr<StreetViewController_iPhoneDelegate>(sharedAs<ManageAddressViewController_iPhone>()));
            streets->setHidesBottomBarWhenPushed(true);
            navigation->pushViewController(streets, true);
        }
        return false;
    }
    return true;
}

void ManageAddressViewController_iPhone::textFieldDidBeginEditing(UITextField& textField) {
    // The field already has the focus here, so what the scheduled step adds is scrolling its row
    // into view.
    scheduleFocus(std::static_pointer_cast<UIView>(textField.shared_from_this()));
}

bool ManageAddressViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    // Return walks from name to mobile number to area. Because the area field refuses editing and
    // opens its chooser instead, the last step brings up the picker when there is no store code.
    if (&textField == nameTextField_.get()) scheduleFocus(mobileTextField_);
    else if (&textField == mobileTextField_.get()) scheduleFocus(areaTextField_);
    else textField.resignFirstResponder();
    return false;
}

// Moves to a control after kFocusDelay. A newer request cancels the waiting one, so only the
// latest takes effect. The timer holds screen and control weakly and does nothing if either is
// gone.
void ManageAddressViewController_iPhone::scheduleFocus(const std::shared_ptr<UIView>& control) {
    if (focusTimer_) focusTimer_->invalidate();
    const std::weak_ptr<ManageAddressViewController_iPhone> weakSelf = sharedAs<ManageAddressViewController_iPhone>();
    const std::weak_ptr<UIView> weakControl = control;
    focusTimer_ = NSTimer::scheduledTimerWithTimeInterval(kFocusDelay, false, [weakSelf, weakControl](NSTimer&) {
        const auto self = weakSelf.lock();
        const auto target = weakControl.lock();
        if (!self || !target) return;
        self->focusTimer_ = nullptr;
        const NSInteger row = target->tag();
        // Read when the timer fires, not when it was set, so a table that the keyboard has
        // shortened in between is judged at its new height.
        const auto visible = self->tableView_->indexPathsForVisibleRows();
        const bool shown = std::any_of(visible.begin(), visible.end(), [row](const NSIndexPath& p) { return p.row() == row; });
        // The last visible row may be partly cut off, so it is scrolled up just like one that is
        // out of sight.
        const bool last = !visible.empty() && visible.back().row() == row;
        if (!shown || last)
            self->tableView_->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0), UITableViewScrollPosition::Bottom, true);
        target->becomeFirstResponder();
    });
}

void ManageAddressViewController_iPhone::textViewDidBeginEditing(UITextView& textView) {
    scheduleFocus(std::static_pointer_cast<UIView>(textView.shared_from_this()));
    centreDetailText();
}

bool ManageAddressViewController_iPhone::shouldChangeTextInRange(UITextView& textView, NSRange /*range*/,
                                                                 const std::string& replacementText) {
    // Only a replacement that is exactly one line break counts as the Done key: it closes the
    // keyboard and is not inserted. Pasted text with a line break among other characters goes in
    // unchanged.
    if (replacementText != "\n") return true;
    textView.resignFirstResponder();
    return false;
}

void ManageAddressViewController_iPhone::textViewDidChange(UITextView& /*textView*/) { centreDetailText(); }

void ManageAddressViewController_iPhone::centreDetailText() {
    // A negative offset pushes the content down. With a view 60 high and content 36 high at zoom
    // 1, 24 are free and the offset is -12, which centres the text. Content of 80 leaves -20,
    // which is raised to 0, so the text starts at the top.
    const CGFloat free = detailTextView_->bounds().size.height - detailTextView_->contentSize().height * detailTextView_->zoomScale();
    detailTextView_->setContentOffset(CGPointMake(0, -std::max<CGFloat>(0, free / 2)));
}

void ManageAddressViewController_iPhone::keyboardWillShowFromRect(CGRect /*fromRect*/, CGRect toRect, double duration,
                                                                  NSInteger /*curve*/) {
    // The keyboard's rectangle comes in window coordinates and has to be converted before it is
    // compared with the table's frame. If the keyboard's top then lies at 400 and the table starts
    // at 0, the table becomes 400 high; a keyboard above the table's start gives 0, never a
    // negative height.
    const CGRect keyboard = view()->convertRectFromView(toRect, nullptr);
    CGRect frame = tableView_->frame();
    frame.size.height = std::max<CGFloat>(0, keyboard.origin.y - frame.origin.y);
    UIView::animateWithDuration(duration, [table = tableView_, frame] { table->setFrame(frame); });
}

void ManageAddressViewController_iPhone::keyboardWillHideFromRect(CGRect /*fromRect*/, CGRect /*toRect*/, double duration,
                                                                  NSInteger /*curve*/) {
    CGRect frame = tableView_->frame();
    // Goes back to the full height of the view rather than a remembered one, so a change of the
    // view's size while the keyboard was up is taken into account.
    frame.size.height = view()->bounds().size.height;
    UIView::animateWithDuration(duration, [table = tableView_, frame] { table->setFrame(frame); });
}

// The area.

void ManageAddressViewController_iPhone::loadProvinceList() {
    // Only a usable copy of today counts; a damaged or empty one is fetched again rather than leaving
    // the form without a list all day.
    if (const Value cached = ProvinceListCache::todaysList()) {
        provinceList_ = cached;
        return;
    }
    showLoading();
    const std::weak_ptr<ManageAddressViewController_iPhone> weakSelf = sharedAs<ManageAddressViewController_iPhone>();
    std::make_shared<ProfileApi>()->provinceList(
        SessionRecord::userId(), SessionRecord::accessToken(),
        [weakSelf](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->hideLoading();
            // A reply with another code shows the server's message, while a failed request only
            // ends the loading sign. In both cases the list stays as it was, and the next tap on
            // the area row tries again.
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            const Value data = reply["data"];
            // Only a filled array is kept and cached, so an empty reply can't replace a usable
            // list.
            if (data.isArray() && data.count() > 0) {
                self->provinceList_ = data;
                ProvinceListCache::store(data);
            }
        },
        [weakSelf](const NSError&) {
            if (const auto self = weakSelf.lock()) self->hideLoading();
        });
}

void ManageAddressViewController_iPhone::showAreaPicker() {
    // Without a list this tap only starts a fetch. The reply does not open the picker, so it takes
    // another tap once the list has arrived.
    if (!provinceList_.isArray() || provinceList_.count() == 0) {
        loadProvinceList();
        return;
    }
    auto picker = make<AreaPickerView_iPhone>(&AreaPickerView_iPhone::initWithFrame, CGRectZero);
    picker->setDelegate(std::weak_ptr<AreaPickerView_iPhoneDelegate>(sharedAs<ManageAddressViewController_iPhone>()));
    picker->setDataSource(provinceList_);
    picker->show();
}

// Only areaInfo_ and the visible text change here. The record gets the new district when the save
// passes its checks, so leaving the screen drops the choice. A result that is not a dictionary
// clears the choice.
void ManageAddressViewController_iPhone::didPickItemsWithResult(AreaPickerView_iPhone& /*picker*/, const Value& result) {
    areaInfo_ = result.isDictionary() ? result.mutableCopy() : Value::mutableDictionary();
    showAreaText();
}

void ManageAddressViewController_iPhone::showAreaText() {
    areaTextField_->setText(textOf(areaInfo_["province"]["name"]) + textOf(areaInfo_["city"]["name"]) +
                            textOf(areaInfo_["area"]["name"]));
}

// Turns a chosen street or community into the record's own keys. In the incoming value "area"
// names the community and "county" the district, whereas in the record "area" is the district, so
// the keys have to be moved over before the merge.
void ManageAddressViewController_iPhone::didSelectStreetInfo(StreetViewController_iPhone& /*controller*/, const Value& streetInfo) {
    if (!streetInfo.isDictionary()) return;
    Value info = streetInfo.mutableCopy();
    const bool isCommunity = static_cast<bool>(streetInfo["area_code"]);
    // A community is stored as part of the street. Street "S" with area "T" and area_code 7
    // becomes street "ST" with street_code 7; the county and its code then take over area and
    // area_code.
    if (isCommunity) {
        info.setObject(Value(textOf(streetInfo["street"]) + textOf(streetInfo["area"])), "street");
        info.setObject(streetInfo["area_code"], "street_code");
    }
    info.setObject(streetInfo["county"] ? streetInfo["county"] : Value(""), "area");
    info.setObject(streetInfo["county_code"] ? streetInfo["county_code"] : Value(""), "area_code");
    if (addressInfo_) {
        Value merged = addressInfo_.mutableCopy();
        for (const auto& key : info.allKeys()) merged.setObject(info[key], key);
        // The district came with the street, so the choice the save reads follows it.
        addressInfo_ = Value();
        // The record has just been emptied because setAddressInfo ignores one equal to its own.
        // This way areaInfo_ is rebuilt even if the merge changed nothing.
        setAddressInfo(merged);
    } else {
        setAddressInfo(info);
    }
    areaTextField_->setText(areaTextOfRecord(addressInfo_));
    const std::string community = textOf(streetInfo["area"]);
    streetTextField_->setText(textOf(streetInfo["street"]) + (streetInfo["area"] ? community : std::string()));
    // The area row is closed while its text is empty, so its height and content have to be asked
    // for again now that the text is set.
    tableView_->reloadData();
}

// Saving.

void ManageAddressViewController_iPhone::saveButtonAction(UIControl* /*sender*/) {
    view()->endEditing(true);
    const std::string name = KZLibraries::trim(nameTextField_->text());
    const std::string mobile = KZLibraries::trim(mobileTextField_->text());
    const std::string detail = KZLibraries::trim(detailTextView_->text());
    // The checks run from the top and stop at the first failure, so one notice shows at a time.
    // The record is written only after all have passed, and a refused save leaves it as it was.
    const auto refuse = [](const char* key) { TipsHUD_iPhone::showWithTips(NSLocalizedString(key), TipsHUD_iPhone::kTipsTypeNotice); };
    if (name.empty()) return refuse("ConsigneeNameCanNotBeEmpty");
    if (mobile.empty()) return refuse("MobileNumberCanNotBeEmpty");
    if (!PhoneNumberRule::passes(mobile)) return refuse("MobileNumberIsNotValidate");
    // Either code is enough, so an edited record that already has a district code can be saved
    // without choosing the street again.
    if (hasStoreCode() && textOf(addressInfo_["street_code"]).empty() && textOf(addressInfo_["area_code"]).empty())
        return refuse("PleaseChooseStreetInfo");
    // The province is not demanded, because the city stands in for it below.
    if (!areaInfo_.isDictionary() || !areaInfo_["city"].isDictionary() || !areaInfo_["area"].isDictionary())
        return refuse("PleaseChooseAreaIn");
    if (detail.empty()) return refuse("PleaseInputDetailAddress");

    if (!addressInfo_) addressInfo_ = Value::mutableDictionary();
    // Some choices have no province of their own. With only city "C", id 12, and a district, the
    // record gets province "C" and province_code 12, the same as its city; areaTextOfRecord later
    // leaves the repeated name out.
    const Value province = areaInfo_["province"].isDictionary() ? areaInfo_["province"] : areaInfo_["city"];
    addressInfo_.setObject(Value(name), "name");
    addressInfo_.setObject(Value(mobile), "phone");
    // There is no control for a zip code, so an empty one is written on each save, replacing what
    // the record held.
    addressInfo_.setObject(Value(""), "zip_code");
    addressInfo_.setObject(Value(textOf(province["name"])), "province");
    addressInfo_.setObject(province["id"] ? province["id"] : Value(0), "province_code");
    addressInfo_.setObject(Value(textOf(areaInfo_["city"]["name"])), "city");
    addressInfo_.setObject(areaInfo_["city"]["id"] ? areaInfo_["city"]["id"] : Value(0), "city_code");
    addressInfo_.setObject(Value(textOf(areaInfo_["area"]["name"])), "area");
    addressInfo_.setObject(areaInfo_["area"]["id"] ? areaInfo_["area"]["id"] : Value(0), "area_code");
    addressInfo_.setObject(Value(detail), "detail");

    ProgressHUD_iPhone::showWithTips(NSLocalizedString("SavingDataPleaseWait"));
    const int64_t userId = SessionRecord::userId();
    const Value& r = addressInfo_;
    // Without a store code the argument is left out altogether rather than sent as an empty
    // string.
    const std::optional<std::string> storeCode = hasStoreCode() ? std::optional<std::string>(storeCode_) : std::nullopt;
    const std::weak_ptr<ManageAddressViewController_iPhone> weakSelf = sharedAs<ManageAddressViewController_iPhone>();
    auto response = [weakSelf](const Value& reply) {
        // Comes before the check on the screen, since the progress display is shared and would
        // otherwise stay up if the screen had gone while the request ran.
        ProgressHUD_iPhone::dismissSharedHUD();
        const auto self = weakSelf.lock();
        if (!self) return;
        if (reply["code"].integerValue() != 200) {
            TipsHUD_iPhone::showWithTips(textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
            return;
        }
        self->saveSucceeded(reply);
    };
    // Only the progress display ends. The form keeps its contents, so the save can be tried again.
    auto failure = [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); };
    const auto api = std::make_shared<ProfileApi>();
    // Both requests send the same fields. An edit also names the stored address by
    // member_address_id, which comes from the record passed in and is not touched by the save.
    if (isEditMode_) {
        api->editMailingAddressWithUserId(userId, r["member_address_id"].longLongValue(), given(r["name"]), given(r["phone"]),
                                          given(r["zip_code"]), given(r["province"]), r["province_code"].longLongValue(),
                                          given(r["city"]), r["city_code"].longLongValue(), given(r["area"]),
                                          r["area_code"].longLongValue(), given(r["street"]), given(r["street_code"]),
                                          storeCode, given(r["detail"]), response, failure);
    } else {
        api->addMailingAddressWithUserId(userId, given(r["name"]), given(r["phone"]), given(r["zip_code"]),
                                         given(r["province"]), r["province_code"].longLongValue(), given(r["city"]),
                                         r["city_code"].longLongValue(), given(r["area"]), r["area_code"].longLongValue(),
                                         given(r["street"]), given(r["street_code"]), storeCode, given(r["detail"]),
                                         response, failure);
    }
}

// The listener hears of the change at once, while this screen is still up, so it can refresh
// before the delayed pop brings it back into view. The edit mode decides which of its two methods
// is called.
void ManageAddressViewController_iPhone::saveSucceeded(const Value& reply) {
    if (const auto listener = delegate_.lock()) {
        if (isEditMode_) listener->manageAddressViewControllerDidEditAddress(*this);
        else listener->manageAddressViewControllerDidAddAddress(*this);
    }
    TipsHUD_iPhone::showWithTips(textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeSuccess);
    // One level of this screen's own while the tip shows; it ends with the pop, or with the screen
    // should it go first, and never touches a block someone else holds.
    if (!saveBlock_.isHeld()) saveBlock_.begin();
    const std::weak_ptr<ManageAddressViewController_iPhone> weakSelf = sharedAs<ManageAddressViewController_iPhone>();
    DispatchQueue::main()->after(kSuccessDelay, [weakSelf] {
        const auto self = weakSelf.lock();
        if (!self) return;
        // Ended before the pop, so the touches are free again even when there is no navigation
        // controller to pop from.
        self->saveBlock_.endAll();
        if (const auto navigation = self->navigationController()) navigation->popViewControllerAnimated(true);
    });
}
