/*
 * Fetches the streets of one store, lists them in a table and hands the chosen record to a
 * delegate. loadView builds the table and the search field, and viewDidLoad then puts the field in
 * the navigation bar and starts the first search. That search, like a typed one, goes through
 * searchWithKeyword, whose reply refills dataSource_ and reloads the table. The table methods read
 * nothing but dataSource_: its count decides both the rows and whether the footer becomes a
 * full-height "nothing found" page. Network replies and the bar button hold this controller
 * weakly, so it can go away while a request is running.
 */
#include "account/StreetViewController_iPhone.h"

#include <algorithm>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIEdgeInsets.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "stores/StoreApi.h"

namespace {

// Runs during static initialization for its side effect, making the class known under this string.
// Nothing reads the result, hence maybe_unused.
[[maybe_unused]] const bool registered = Class::registerClass<StreetViewController_iPhone>("StreetViewController_iPhone");

constexpr const char* kCellIdentifier = "StreetCellIdentifier";
// A grouped UITableView takes a height of 0 as a request for its default spacing, so a tiny
// positive height is what makes a header or footer practically vanish.
constexpr CGFloat kNothing = 0.01;
constexpr CGFloat kFieldInset = 10;
constexpr CGFloat kTextInset = 15;
constexpr CGFloat kLineHeight = 20;
constexpr CGFloat kTitleTop = 10;
// Measured up from the row's bottom edge: with a row height of 60 the detail line starts at 60 -
// 30 = 30 and ends at 50. The title covers 10 to 30, so the two lines touch without overlapping.
constexpr CGFloat kDetailAboveBottom = 30;
constexpr CGSize kEmptyTextSize{200, 44};
constexpr NSInteger kTitleLabelTag = 11;
constexpr NSInteger kDetailLabelTag = 12;

// Gives an empty string for a missing field, null, or a container, so callers can test for empty
// or join the parts without checking types first.
std::string textOf(const Value& value) { return value.isString() || value.isNumber() ? value.stringValue() : std::string(); }

// The frame is left at zero for the caller to set. The tag is how cellForRowAtIndexPath finds the
// label again in a reused cell.
std::shared_ptr<UILabel> rowLabel(NSInteger tag, const std::shared_ptr<UIFont>& font, const std::shared_ptr<UIColor>& colour) {
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    label->setTag(tag);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(font);
    label->setTextColor(colour);
    return label;
}

}  // namespace

// Both views are shared pointers that others may still hold, so they are detached from this object
// before it goes. They are null if loadView never ran, hence the checks.
StreetViewController_iPhone::~StreetViewController_iPhone() {
    if (tableView_) {
        tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>());
        tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>());
    }
    if (searchTextField_) searchTextField_->setDelegate({});
}

// Calls the base first because view() is used right after. The search field is not added to
// view(): it sits in titleView_, which viewDidLoad gives to the navigation item.
void StreetViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const auto self = sharedAs<StreetViewController_iPhone>();
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, view()->bounds(), UITableViewStyle::Grouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setSeparatorInset(UIEdgeInsetsMake(0, 0, 0, 0));
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    // Hidden until the first request ends. With dataSource_ still empty, a visible table would
    // show the "NoStreetsSearched" footer before anything had been searched.
    tableView_->setHidden(true);
    view()->addSubview(tableView_);

    const CGFloat width = view()->bounds().size.width;
    auto titleView = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, kSearchFieldHeight));
    titleView->setBackgroundColor(UIColor::clearColor());
    // Inset on both sides of the title view: for a width of 320 the field starts at 10 and is 300
    // wide.
    searchTextField_ = make<UITextField>(&UITextField::initWithFrame,
                                         CGRectMake(kFieldInset, 0, width - 2 * kFieldInset, kSearchFieldHeight));
    searchTextField_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    searchTextField_->setBackgroundColor(UIColor::whiteColor());
    searchTextField_->setBackground(UIImage::imageNamed("eidt_bg"));
    searchTextField_->layer()->setCornerRadius(2);
    searchTextField_->setPlaceholder(NSLocalizedString("StreetAndCommunities"));
    searchTextField_->setFont(StyleGuide_iPhone::normalFontStyle());
    searchTextField_->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    searchTextField_->setLeftView(make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_nav_search")));
    searchTextField_->setLeftViewMode(UITextFieldViewMode::Always);
    searchTextField_->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    searchTextField_->setAutocorrectionType(UITextAutocorrectionType::No);
    searchTextField_->setAutocapitalizationType(UITextAutocapitalizationType::None);
    searchTextField_->setReturnKeyType(UIReturnKeyType::Search);
    searchTextField_->setDelegate(std::weak_ptr<UITextFieldDelegate>(self));
    titleView->addSubview(searchTextField_);
    titleView_ = titleView;
}

void StreetViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    // The action block is kept by a bar button that this controller's own navigation item holds,
    // so a strong reference here would form a cycle and keep the screen alive.
    const std::weak_ptr<StreetViewController_iPhone> weakSelf = sharedAs<StreetViewController_iPhone>();
    // No back button of any kind: the search field takes the bar up to "Cancel".
    navigationItem()->setHidesBackButton(true);
    navigationItem()->setLeftBarButtonItems({});
    navigationItem()->setTitleView(titleView_);
    // Passing the sender on matters: backButtonAction animates the pop only when it is not null.
    navigationItem()->setRightBarButtonItem(Addition::barButtonItemWithTitle(NSLocalizedString("Cancel"), weakSelf, [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->backButtonAction(&sender);
    }));
    // Shown before the request starts; both the reply and the failure block of searchWithKeyword
    // take it down again.
    showLoading();
    loadAllStreets();
}

void StreetViewController_iPhone::loadAllStreets() { searchWithKeyword(std::string()); }

// Used for the opening list and for typed keywords alike. The old rows stay on screen until a 200
// reply arrives, and a refused or failed request leaves them in place.
void StreetViewController_iPhone::searchWithKeyword(const std::string& keyword) {
    const std::weak_ptr<StreetViewController_iPhone> weakSelf = sharedAs<StreetViewController_iPhone>();
    std::make_shared<StoreApi>()->matchStoreStreets(
        storeCode_, keyword,
        [weakSelf](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            // Only code 200 replaces the list. A 200 reply whose "matches" is not an array still
            // empties it, which brings up the footer text.
            if (reply["code"].integerValue() == 200) {
                self->dataSource_ = Value::mutableArray();
                const Value matches = reply["matches"];
                if (matches.isArray()) {
                    for (NSUInteger i = 0; i < matches.count(); ++i) {
                        // Entries that are not dictionaries are dropped, so a row number is an
                        // index into dataSource_ and not into the reply's "matches".
                        if (matches[i].isDictionary()) self->dataSource_.addObject(matches[i]);
                    }
                }
                self->tableView_->reloadData();
            } else {
                TipsHUD_iPhone::showWithTips(textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
            }
            // Also reached after a refusal: if that was the first request, the table appears with
            // no rows and the full-height footer.
            self->tableView_->setHidden(false);
            self->hideLoading();
        },
        [weakSelf](const NSError&) {
            // A failure shows no tip from here; the table is revealed with whatever rows it
            // already had.
            const auto self = weakSelf.lock();
            if (!self) return;
            self->tableView_->setHidden(false);
            self->hideLoading();
        });
}

// Slashes go before trimming, so that a space behind one is trimmed too: "/ ab/c " becomes " abc "
// and then "abc". Input such as " / " ends up empty, and the method returns with the keyboard
// still up and no request sent. The result is false on each path.
bool StreetViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    std::string keyword = textField.text();
    // Works byte by byte. In UTF-8 the "/" byte never occurs inside a multi-byte character, so the
    // other characters stay whole.
    keyword.erase(std::remove(keyword.begin(), keyword.end(), '/'), keyword.end());
    keyword = KZLibraries::trim(keyword);
    if (keyword.empty()) return false;
    textField.resignFirstResponder();
    searchWithKeyword(keyword);
    AnalyticsClient::event("EVENT_SEARCH_GOODS");
    return false;
}

// Puts the keyboard away before leaving. A null sender, meaning a call from code and not from a
// control, pops without animation. Needs loadView to have run, since the search field is used
// unchecked.
bool StreetViewController_iPhone::backButtonAction(UIControl* sender) {
    if (searchTextField_->isFirstResponder()) searchTextField_->resignFirstResponder();
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

// Only this controller's own pan recognizer is held back, and only during editing; other cases are
// left to the base class.
bool StreetViewController_iPhone::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    if (&recognizer == static_cast<UIGestureRecognizer*>(panGestureRecognizer().get()) && searchTextField_->isFirstResponder())
        return false;
    return BaseViewController_iPhone::gestureRecognizerShouldBegin(recognizer);
}

// The list.

std::string StreetViewController_iPhone::titleForStreetInfo(const Value& streetInfo) {
    // A community record is titled by its "area"; a plain street record has none and falls back to
    // "street".
    const std::string area = textOf(streetInfo["area"]);
    return area.empty() ? textOf(streetInfo["street"]) : area;
}

// Joins the parts from large to small with no separator. A province equal to its city is left out,
// as with municipalities: "Beijing", "Beijing", "Haidian" and a street give "BeijingHaidian" plus
// the street. Missing parts simply add nothing.
std::string StreetViewController_iPhone::detailForStreetInfo(const Value& streetInfo) {
    const std::string province = textOf(streetInfo["province"]);
    const std::string city = textOf(streetInfo["city"]);
    return NSString::stringWithFormat("%@%@%@%@", province == city ? std::string() : province, city,
                                      textOf(streetInfo["county"]), textOf(streetInfo["street"]));
}

NSInteger StreetViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return static_cast<NSInteger>(dataSource_.count());
}

std::shared_ptr<UITableViewCell> StreetViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                   const NSIndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    // Text inset on both sides: a 320-wide table gives labels 290 wide.
    const CGFloat width = tableView.bounds().size.width - 2 * kTextInset;
    // Colours, separator and labels are set up once per cell; a reused cell already has them and
    // only gets new text below.
    if (!cell) {
        cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                              kCellIdentifier);
        cell->setBackgroundColor(UIColor::whiteColor());
        cell->contentView()->setBackgroundColor(UIColor::whiteColor());
        cell->setSelectionStyle(UITableViewCellSelectionStyle::Gray);
        cell->setSeparatorInset(UIEdgeInsetsMake(0, 0, 0, 0));
        auto title = rowLabel(kTitleLabelTag, StyleGuide_iPhone::normalFontStyle(), StyleGuide_iPhone::darkTextColor());
        title->setFrame(CGRectMake(kTextInset, kTitleTop, width, kLineHeight));
        cell->contentView()->addSubview(title);
        auto detail = rowLabel(kDetailLabelTag, StyleGuide_iPhone::summaryFontStyle(), StyleGuide_iPhone::highlightedDarkTextColor());
        detail->setFrame(CGRectMake(kTextInset, kRowHeight - kDetailAboveBottom, width, kLineHeight));
        cell->contentView()->addSubview(detail);
    }
    // A negative row yields a null record, which textOf turns into blank lines.
    const Value record = indexPath.row() >= 0 ? dataSource_[static_cast<NSUInteger>(indexPath.row())] : Value();
    // Looked up by tag because a reused cell's labels were made in an earlier call. The cast gives
    // null if the tagged view is not a label, and the text is then skipped.
    if (const auto title = std::dynamic_pointer_cast<UILabel>(cell->contentView()->viewWithTag(kTitleLabelTag)))
        title->setText(titleForStreetInfo(record));
    if (const auto detail = std::dynamic_pointer_cast<UILabel>(cell->contentView()->viewWithTag(kDetailLabelTag)))
        detail->setText(detailForStreetInfo(record));
    return cell;
}

std::optional<CGFloat> StreetViewController_iPhone::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) { return kRowHeight; }

std::optional<CGFloat> StreetViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger) { return kNothing; }

// Has to agree with viewForFooterInSection: both test dataSource_.count(), so the tall footer and
// its message appear together.
std::optional<CGFloat> StreetViewController_iPhone::heightForFooterInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return dataSource_.count() > 0 ? kNothing : view()->bounds().size.height;
}

std::shared_ptr<UIView> StreetViewController_iPhone::viewForHeaderInSection(UITableView&, NSInteger) {
    auto header = make<UIView>(&UIView::initWithFrame, CGRectZero);
    header->setBackgroundColor(UIColor::clearColor());
    return header;
}

// With rows present the footer is the same clear, empty view as the header. Without them it fills
// the screen and centres the text: in a 320 by 480 view the label's origin is (60, 218).
std::shared_ptr<UIView> StreetViewController_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger section) {
    if (dataSource_.count() > 0) return viewForHeaderInSection(tableView, section);
    const CGRect b = view()->bounds();
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, b.size.width, b.size.height));
    footer->setBackgroundColor(UIColor::clearColor());
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake((b.size.width - kEmptyTextSize.width) / 2,
                                                                   (b.size.height - kEmptyTextSize.height) / 2,
                                                                   kEmptyTextSize.width, kEmptyTextSize.height));
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setText(NSLocalizedString("NoStreetsSearched"));
    footer->addSubview(label);
    return footer;
}

// The listener hears of the choice before the pop, while this controller is still on the stack. If
// the listener is gone, the screen closes all the same.
void StreetViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    // Guards the index before the record is read; a row outside the list neither tells the
    // delegate nor closes the screen.
    if (indexPath.row() < 0 || static_cast<NSUInteger>(indexPath.row()) >= dataSource_.count()) return;
    const Value record = dataSource_[static_cast<NSUInteger>(indexPath.row())];
    if (const auto listener = delegate_.lock()) listener->didSelectStreetInfo(*this, record);
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(false);
}
