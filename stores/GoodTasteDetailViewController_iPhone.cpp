/*
 * Shows a table whose rows are queue types and whose footer stacks one of two boxes above the
 * restaurant's information, all filled from one detail request. The views come from loadView;
 * viewDidLoad then starts refreshData, whose good reply runs showShopInfo, modifyFootViewHeight
 * and a reload over dataSource_. Taking a number is a second path: the button opens an alert, its
 * dismissal checks the party size, and reqCodeRequestWithPeoples sends it. Both requests use
 * merchantId_, so setShopQueueInfo has to come before the view loads. Reply handlers and the
 * closing timer hold the controller weakly and do nothing once it is gone.
 */
#include "stores/GoodTasteDetailViewController_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZLabel.h"
#include "KZLibraries/KZLinyLabel.h"
#include "account/SessionRecord.h"
#include "common/AlertView_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "stores/GoodTasteDetailTableViewCell_iPhone.h"
#include "stores/QueueApi.h"
#include "stores/QueueNotificationNames.h"
#include "stores/QueueRecordText.h"
#include "stores/RestaurantDetailView_iPhone.h"

namespace {

// Runs during static initialisation, which enters the class under its name before any screen is
// made; the flag itself is never read.
[[maybe_unused]] const bool registered =
    Class::registerClass<GoodTasteDetailViewController_iPhone>("GoodTasteDetailViewController_iPhone");

// Header height while there are no queue types: too thin to see, yet not zero.
constexpr CGFloat kNothing = 0.01;
constexpr uint32_t kBoxColor = 0xFEFFFF;
constexpr uint32_t kHeaderColor = 0xF94A45;
constexpr CGFloat kInset = 15;
constexpr CGSize kReceiveButtonSize{80, 30};
constexpr CGFloat kReceiveButtonMargin = 10;
constexpr CGFloat kBoxLineTop = 50;
// The box height is this top plus the remark's height plus kBoxBottomGap: with an empty remark, 60
// + 20 + 8 = 88.
constexpr CGFloat kRemarkTop = 60;
constexpr CGFloat kEmptyRemarkHeight = 20;
constexpr CGFloat kBoxBottomGap = 8;
constexpr CGFloat kNoticeBoxHeight = 44;
constexpr CGFloat kFriendLineHeight = 15;
constexpr CGFloat kInformationGap = 8;
constexpr CGSize kTitleViewSize{290, 30};
constexpr CGRect kPeopleFieldFrame{{15, 60}, {260, 35}};
// Height limit for measuring the remark, large enough that only the width decides where the text
// wraps.
constexpr double kHuge = 100000;

// Numbers are accepted beside strings, so an id sent as 12 or as "12" gives the same text.
// Anything else, nil included, gives an empty string.
std::string textOf(const Value& value) { return value.isString() || value.isNumber() ? value.stringValue() : std::string(); }

std::shared_ptr<UILabel> makeLabel(CGRect frame, const std::shared_ptr<UIFont>& font) {
    auto label = make<UILabel>(&UILabel::initWithFrame, frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(font);
    label->setTextColor(StyleGuide_iPhone::darkTextColor());
    return label;
}

// The states in which a friend may still take a number for the member.
bool offersFriendLine(NSInteger state) { return state == 2 || state == 3 || state == 4 || state == 5 || state == 8; }

}  // namespace

// Detaches the table and a party-size alert still open, so neither calls back into a screen being
// destroyed. tableView_ is null if the view never loaded, peopleAlert_ if no such alert is open.
GoodTasteDetailViewController_iPhone::~GoodTasteDetailViewController_iPhone() {
    if (tableView_) {
        tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>());
        tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>());
    }
    if (peopleAlert_) peopleAlert_->setDelegate({});
}

// Without a session dictionary userInfo_ becomes an empty one, so later lookups need no check and
// the phone goes out as empty text.
void GoodTasteDetailViewController_iPhone::init() {
    BaseViewController_iPhone::init();
    const Value session = SessionRecord::record();
    userInfo_ = session.isDictionary() ? session.copy() : Value::dictionary();
}

// An equal record changes nothing, and a record without a name leaves the title as it was. Nothing
// is fetched here; the id set here is read by the next request.
void GoodTasteDetailViewController_iPhone::setShopQueueInfo(const Value& info) {
    if (info == shopQueueInfo_) return;
    shopQueueInfo_ = info.isDictionary() ? info.mutableCopy() : Value::mutableDictionary();
    const Value sid = shopQueueInfo_["sid"];
    // "id" counts only where "sid" is missing: sid 7 with id 9 gives "7", and id 9 alone gives
    // "9".
    merchantId_ = textOf(sid.isNil() ? shopQueueInfo_["id"] : sid);
    const std::string name = textOf(shopQueueInfo_["name"]);
    if (!name.empty()) setTitle(name);
}

void GoodTasteDetailViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    const auto self = sharedAs<GoodTasteDetailViewController_iPhone>();

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, b, UITableViewStyle::Plain);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView_->setRowHeight(kRowHeight);
    tableView_->setAllowsSelection(false);
    tableView_->registerClass<GoodTasteDetailTableViewCell_iPhone>(GoodTasteDetailTableViewCell_iPhone::kReuseIdentifier);
    // The controller owns the table, so the table gets weak references back; strong ones would
    // keep both alive for good.
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    view()->addSubview(tableView_);

    // The footer starts with no height and is not yet given to the table. modifyFootViewHeight
    // attaches it once the detail has arrived, so no empty box shows while loading.
    footView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, b.size.width, 0));
    footView_->setBackgroundColor(StyleGuide_iPhone::disableBackgroundColor());
    // Both builders add their box to footView_ and so need it to exist already.
    buildQueueNumberView(b.size.width);
    buildNoQueueNumberView(b.size.width);
    restaurantDetailView_ = make<RestaurantDetailView_iPhone>(&RestaurantDetailView_iPhone::initWithFrame,
                                                              CGRectMake(0, 0, b.size.width, 0));
    restaurantDetailView_->setDelegate(std::weak_ptr<RestaurantDetailView_iPhoneDelegate>(self));
    footView_->addSubview(restaurantDetailView_);
}

// Lays out the distance, the limit and the button side by side, with the remark below. At a width
// of 320 a column is (320 - 30) / 3, about 96.7, so the limit starts near 111.7 and the button at
// 320 - 10 - 80 = 230. The box stays hidden until showShopInfo picks it.
void GoodTasteDetailViewController_iPhone::buildQueueNumberView(CGFloat width) {
    queueNumberView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, kRemarkTop + kEmptyRemarkHeight + kBoxBottomGap));
    queueNumberView_->setBackgroundColor(UIColor::colorWithHex(kBoxColor));
    queueNumberView_->setHidden(true);
    const CGFloat column = (width - 2 * kInset) / 3;

    distanceLabel_ = makeLabel(CGRectMake(kInset, 5, column, 25), StyleGuide_iPhone::normalFontStyle());
    queueNumberView_->addSubview(distanceLabel_);
    auto distanceCaption = makeLabel(CGRectMake(kInset, 28, column, 15), StyleGuide_iPhone::smallFontStyle());
    distanceCaption->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    distanceCaption->setText(NSLocalizedString("TheCurrentDistance"));
    queueNumberView_->addSubview(distanceCaption);
    limitLabel_ = makeLabel(CGRectMake(column + kInset, 5, column, 25), StyleGuide_iPhone::smallFontStyle());
    queueNumberView_->addSubview(limitLabel_);
    auto limitCaption = makeLabel(CGRectMake(column + kInset, 28, column, 15), StyleGuide_iPhone::smallFontStyle());
    limitCaption->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    limitCaption->setText(NSLocalizedString("LimitTheDistance"));
    queueNumberView_->addSubview(limitCaption);

    receiveButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    receiveButton_->setFrame(CGRectMake(width - kReceiveButtonMargin - kReceiveButtonSize.width, kReceiveButtonMargin,
                                        kReceiveButtonSize.width, kReceiveButtonSize.height));
    receiveButton_->layer()->setCornerRadius(3);
    receiveButton_->setBackgroundColor(UIColor::colorWithHex(kHeaderColor));
    receiveButton_->setTitle(NSLocalizedString("TakeNumberNow"), UIControlStateNormal);
    receiveButton_->setTitleColor(StyleGuide_iPhone::lightTextColor(), UIControlStateNormal);
    receiveButton_->setTitleColor(StyleGuide_iPhone::highlightedLightTextColor(), UIControlStateHighlighted);
    receiveButton_->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    // While a finger is on the button, other views in the window get no touches, so a second
    // control cannot fire together with it.
    receiveButton_->setExclusiveTouch(true);
    // The controller holds the button and the button holds its handler; capturing a strong pointer
    // would close that circle and the screen would never be freed.
    const std::weak_ptr<GoodTasteDetailViewController_iPhone> weakSelf = sharedAs<GoodTasteDetailViewController_iPhone>();
    receiveButton_->addTarget(
        weakSelf, [weakSelf](UIControl& sender) {
            if (auto self = weakSelf.lock()) self->receiveButtonAction(sender);
        },
        UIControlEventTouchUpInside);
    queueNumberView_->addSubview(receiveButton_);

    auto line = make<KZLinyLabel>(&KZLinyLabel::initWithFrame, CGRectMake(0, kBoxLineTop, width, 1));
    line->setBackgroundColor(UIColor::clearColor());
    line->setLinyMode(1);
    line->setLineWidth(1);
    line->setLineColor(StyleGuide_iPhone::disableBackgroundColor());
    line->setIsDashLine(true);
    line->setDashLengths({3, 3});
    queueNumberView_->addSubview(line);

    // The height is only a start value: showShopInfo measures each remark and resizes both this
    // label and the box.
    remarkLabel_ = make<KZLabel>(&KZLabel::initWithFrame, CGRectMake(kInset, kRemarkTop, width - 2 * kInset, kEmptyRemarkHeight));
    remarkLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
    remarkLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    remarkLabel_->setNormalBackgroundColor(UIColor::clearColor());
    remarkLabel_->setUserInteractionEnabled(false);
    queueNumberView_->addSubview(remarkLabel_);
    footView_->addSubview(queueNumberView_);
}

void GoodTasteDetailViewController_iPhone::buildNoQueueNumberView(CGFloat width) {
    noQueueNumberView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, kNoticeBoxHeight));
    noQueueNumberView_->setBackgroundColor(UIColor::colorWithHex(kBoxColor));
    noQueueNumberView_->setHidden(true);
    noticeLabel_ = makeLabel(CGRectMake(kInset, 5, width - 2 * kInset, 20), StyleGuide_iPhone::normalFontStyle());
    noQueueNumberView_->addSubview(noticeLabel_);
    friendLabel_ = makeLabel(CGRectMake(kInset, 22, width - 2 * kInset, kFriendLineHeight), StyleGuide_iPhone::smallFontStyle());
    friendLabel_->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    friendLabel_->setText(NSLocalizedString("QuickTakeAFriendComeOn"));
    noQueueNumberView_->addSubview(friendLabel_);
    footView_->addSubview(noQueueNumberView_);
}

// The views of loadView exist by now, which the reply to refreshData relies on. The fixed title
// replaces the restaurant's name set earlier.
void GoodTasteDetailViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("QueueDetail"));
    const std::weak_ptr<GoodTasteDetailViewController_iPhone> weakSelf = sharedAs<GoodTasteDetailViewController_iPhone>();
    auto back = Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->backButtonAction(&sender);
    });
    // If no back button was made the list is empty, instead of holding a null item.
    navigationItem()->setLeftBarButtonItems(back ? std::vector<std::shared_ptr<UIBarButtonItem>>{back}
                                                 : std::vector<std::shared_ptr<UIBarButtonItem>>{});
    refreshData();
}

// A tap passes its control and the pop is animated; a call with a null sender pops at once. The
// answer is true even outside a navigation controller, where nothing is popped.
bool GoodTasteDetailViewController_iPhone::backButtonAction(UIControl* sender) {
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

// The restaurant.

void GoodTasteDetailViewController_iPhone::refreshData() {
    // Both handlers call hideLoading while the screen lives, so the indicator goes away whether
    // the reply is good, an error or a failed connection.
    showLoading();
    const std::weak_ptr<GoodTasteDetailViewController_iPhone> weakSelf = sharedAs<GoodTasteDetailViewController_iPhone>();
    requests_.add(std::make_shared<QueueApi>()->shopDetailWithSid(
        merchantId_,
        [weakSelf](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->hideLoading();
            // The code is compared as text, so a number 0 and a string "0" both mean success. An
            // error returns before anything is cleared, and the rows and footer shown earlier
            // stay.
            if (reply["errno"].stringValue() != "0") {
                TipsHUD_iPhone::showWithTips(textOf(reply["errmsg"]), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            // Old rows are dropped only after a successful reply. If its result is not a
            // dictionary, the table reloads empty and the footer keeps its last content.
            self->dataSource_.removeAllObjects();
            const Value result = reply["result"];
            if (result.isDictionary()) {
                // The figures below are merged into a copy, which leaves the reply itself
                // unchanged.
                Value info = result.mutableCopy();
                // A distance is borrowed only when the detail's is negative: -1 in the detail and
                // 350 in the list gives 350. The four other keys are borrowed only when the detail
                // has none.
                const Value listed = self->shopQueueInfo_;
                // The list's figures stand in for what the detail leaves out.
                if (info["distant"].doubleValue() < 0 && !listed["distant"].isNil()) info.setObject(listed["distant"], "distant");
                for (const char* key : {"limit", "avg", "score", "style"}) {
                    if (info[key].isNil() && !listed[key].isNil()) info.setObject(listed[key], key);
                }
                // The order matters: showShopInfo chooses and sizes the visible box and fills the
                // information, and modifyFootViewHeight then reads those heights.
                self->showShopInfo(info);
                self->modifyFootViewHeight();
                const Value queues = result["queues"];
                // A missing or empty list leaves dataSource_ empty, so the table has no section
                // and no red header, just the footer.
                if (queues.isArray() && queues.count() > 0) self->dataSource_.addObjectsFromArray(queues);
            }
            self->tableView_->reloadData();
        },
        [weakSelf](const NSError&) {
            if (auto self = weakSelf.lock()) self->hideLoading();
        }));
}

// State 0 shows the take-a-number box, any other state the notice box, so exactly one is visible
// afterwards. The views below are not moved here: modifyFootViewHeight has to follow.
void GoodTasteDetailViewController_iPhone::showShopInfo(const Value& info) {
    const NSInteger state = info["state"].integerValue();
    const CGFloat width = view()->bounds().size.width;
    if (state == 0) {
        queueNumberView_->setHidden(false);
        noQueueNumberView_->setHidden(true);
        distanceLabel_->setText(QueueRecordText::detailDistance(info["distant"].doubleValue()));
        limitLabel_->setText(QueueRecordText::detailDistance(info["limit"].doubleValue()));
        const std::string remark = textOf(info["qnotice"]);
        CGFloat remarkHeight = kEmptyRemarkHeight;
        if (remark.empty()) {
            remarkLabel_->setText("");
            // The colour ranges go together with the text, so none points past the end of an empty
            // string.
            remarkLabel_->setOtherTextColorInRanges({});
        } else {
            // The remark gets a leading star, and the range of one character from 0 colours just
            // that star red: "No pets" shows as "*No pets".
            const std::string text = NSString::stringWithFormat("*%@", remark);
            remarkLabel_->setText(text);
            remarkLabel_->setOtherTextColorInRanges({KZLabelColorInRange{StyleGuide_iPhone::redTextColor(), NSMakeRange(0, 1)}});
            remarkHeight = remarkLabel_->sizeThatFits(CGSizeMake(width - 2 * kInset, kHuge)).height;
        }
        // Label and box grow by the same height, which keeps the gap under the remark: a remark
        // measuring 40 gives a box of 60 + 40 + 8 = 108.
        remarkLabel_->setFrame(CGRectMake(kInset, kRemarkTop, width - 2 * kInset, remarkHeight));
        CGRect box = queueNumberView_->frame();
        box.size.height = kRemarkTop + remarkHeight + kBoxBottomGap;
        queueNumberView_->setFrame(box);
    } else {
        queueNumberView_->setHidden(true);
        noQueueNumberView_->setHidden(false);
        noticeLabel_->setText(textOf(info["notice"]));
        // States 2, 3, 4, 5 and 8 add the friend line, and the box ends at 37 + 3 = 40. For other
        // states, such as 1 or 6, the line is hidden and the box ends under the notice at 25 + 5 =
        // 30.
        const bool friendLine = offersFriendLine(state);
        friendLabel_->setHidden(!friendLine);
        CGRect box = noQueueNumberView_->frame();
        box.size.height = friendLine ? CGRectGetMaxY(friendLabel_->frame()) + 3 : CGRectGetMaxY(noticeLabel_->frame()) + 5;
        noQueueNumberView_->setFrame(box);
    }
    // The kind is read from the list's record, not from the merged info. No value is passed when
    // it is neither text nor a number, which stays distinct from an empty kind.
    const Value kind = shopQueueInfo_["style"];
    restaurantDetailView_->contentWithInfo(info, kind.isString() || kind.isNumber() ? std::optional<std::string>(kind.stringValue())
                                                                                    : std::nullopt);
}

// Stacks the information under the visible box and fits the footer around both. A box of 88 puts
// the information at 96; if that is 200 high, the footer becomes 296.
void GoodTasteDetailViewController_iPhone::modifyFootViewHeight() {
    // The hidden flag set by showShopInfo is the only record of which box applies. Before that
    // call both are hidden and the take-a-number box would be measured.
    const auto& box = noQueueNumberView_->isHidden() ? queueNumberView_ : noQueueNumberView_;
    const CGFloat top = box->frame().size.height + kInformationGap;
    const CGFloat height = restaurantDetailView_->totalHeight();
    restaurantDetailView_->setFrame(CGRectMake(0, top, footView_->frame().size.width, height));
    CGRect frame = footView_->frame();
    frame.size.height = top + height;
    footView_->setFrame(frame);
    // The table reads a footer's height when the footer is assigned, so it is assigned again after
    // each resize; changing the frame alone would leave the old scroll height.
    tableView_->setTableFooterView(footView_);
    hasFooter_ = true;
}

// A press on the address has no effect on this screen.
void GoodTasteDetailViewController_iPhone::restaurantDetailViewDidPressAddress(RestaurantDetailView_iPhone& /*view*/) {}

// Taking a number.

void GoodTasteDetailViewController_iPhone::receiveButtonAction(UIControl& /*sender*/) {
    auto alert = AlertView_iPhone::alertView();
    // The order of adding sets the indexes: Cancel is 0 and Confirm is 1, the value
    // didDismissWithButtonIndex tests for.
    alert->addButtonWithTitle(NSLocalizedString("Cancel"));
    alert->addButtonWithTitle(NSLocalizedString("Confirm"));
    alert->setCancelButtonIndex(0);

    auto titleView = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, kTitleViewSize.width, kTitleViewSize.height));
    titleView->setBackgroundColor(UIColor::clearColor());
    auto title = makeLabel(titleView->bounds(), StyleGuide_iPhone::titleFontStyle());
    title->setTextAlignment(NSTextAlignment::Center);
    title->setText(NSLocalizedString("RepastNumberOfPeople"));
    titleView->addSubview(title);
    alert->setTitleView(titleView);

    // Kept in a member because the text is read only after the alert has been dismissed.
    peopleTextField_ = make<UITextField>(&UITextField::initWithFrame, kPeopleFieldFrame);
    peopleTextField_->setBorderStyle(UITextBorderStyle::RoundedRect);
    peopleTextField_->setFont(StyleGuide_iPhone::normalFontStyle());
    peopleTextField_->setPlaceholder(NSLocalizedString("PleaseInputRepastNumberOfPeople"));
    // The number pad limits the keys but not pasted text, so the input is still checked on
    // dismissal.
    peopleTextField_->setKeyboardType(UIKeyboardType::NumberPad);
    peopleTextField_->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    peopleTextField_->setAutocorrectionType(UITextAutocorrectionType::No);
    peopleTextField_->setAutocapitalizationType(UITextAutocapitalizationType::None);
    alert->setContentView(peopleTextField_);
    alert->setDelegate(std::weak_ptr<AlertView_iPhoneDelegate>(sharedAs<GoodTasteDetailViewController_iPhone>()));
    // Remembered before showing, since the dismissal is recognised by comparing against this
    // pointer.
    peopleAlert_ = alert;
    alert->show();
}

void GoodTasteDetailViewController_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    if (&alertView != peopleAlert_.get()) {
        BaseViewController_iPhone::didDismissWithButtonIndex(alertView, buttonIndex);
        return;
    }
    // Forgetting the alert may release its last owner, so alertView is not used past this point.
    peopleAlert_.reset();
    // Moving the field out empties the member, so each way out below leaves nothing behind for the
    // next alert.
    const auto field = std::move(peopleTextField_);
    // Anything but Confirm ends here without a message.
    if (buttonIndex != 1 || !field) return;
    const std::string text = KZLibraries::trim(field->text());
    if (text.empty()) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString("PleaseInputRepastNumberOfPeople"), TipsHUD_iPhone::kTipsTypeNotice);
        return;
    }
    // Parsed as a signed number so that "0" and "-2" can be refused. The check must come before
    // the cast below, where a negative value would turn into a huge unsigned one.
    const long long peoples = NSString::longLongValue(text);
    if (peoples <= 0) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString("PeopleNumberCanNotLessThanOne"), TipsHUD_iPhone::kTipsTypeNotice);
        return;
    }
    reqCodeRequestWithPeoples(static_cast<NSUInteger>(peoples));
}

void GoodTasteDetailViewController_iPhone::reqCodeRequestWithPeoples(NSUInteger peoples) {
    // One request at a time: the touches it holds keep a second from starting.
    if (touchBlock_.isHeld()) return;
    // Each outcome has to release this hold: an error reply and a failed connection do so at once,
    // a given number only when the closing timer fires.
    touchBlock_.begin();
    showLoading();
    const std::weak_ptr<GoodTasteDetailViewController_iPhone> weakSelf = sharedAs<GoodTasteDetailViewController_iPhone>();
    // Not added to requests_, so destroying the screen does not end it as it ends the detail
    // request. The party size travels as decimal text, 4 as "4".
    std::make_shared<QueueApi>()->reqQueueCodeWithSid(
        merchantId_, std::string(), textOf(userInfo_["phone"]), NSString::stringWithFormat("%lu", peoples), "0",
        [weakSelf](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->hideLoading();
            if (reply["errno"].stringValue() != "0") {
                // Touches come back at once after a refusal, so the member can try again.
                self->touchBlock_.endAll();
                TipsHUD_iPhone::showWithTips(textOf(reply["errmsg"]), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            // Posted only after the service has given a number, and ahead of the closing delay, so
            // observers hear of it while this screen is still showing.
            NSNotificationCenter::defaultCenter().postNotificationName(kQueueOrdersDidUpdateNotificationName);
            TipsHUD_iPhone::showWithTips(textOf(reply["result"]["msg"]), TipsHUD_iPhone::kTipsTypeSuccess);
            // The touches stay held while the words show; a screen gone by then has let them go.
            DispatchQueue::main()->after(kClosingDelay, [weakSelf] {
                // Looked up afresh, because the screen may have gone during the delay. The hold
                // ends before the navigation check, so touches return even when there is nothing
                // to pop.
                const auto closing = weakSelf.lock();
                if (!closing) return;
                closing->touchBlock_.endAll();
                if (const auto navigation = closing->navigationController()) {
                    // Pops only while this screen is on top; otherwise the pop would take away
                    // some other screen.
                    if (navigation->topViewController() == closing) navigation->popViewControllerAnimated(true);
                }
            });
        },
        [weakSelf](const NSError&) {
            // A failed connection releases the touches and the indicator but shows no words,
            // unlike an error reply.
            const auto self = weakSelf.lock();
            if (!self) return;
            self->touchBlock_.endAll();
            self->hideLoading();
        });
}

// The queue types.

NSInteger GoodTasteDetailViewController_iPhone::numberOfSectionsInTableView(UITableView& /*tableView*/) {
    // With no queue types there is no section at all, so the column header disappears along with
    // the rows.
    return dataSource_.count() > 0 ? 1 : 0;
}

NSInteger GoodTasteDetailViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return static_cast<NSInteger>(dataSource_.count());
}

// loadView registered the class under this identifier, so dequeuing makes a cell when none is free
// to reuse. A cell of another type fails the cast and a null pointer is returned. The cell gets
// the whole list and picks its own row by the index path.
std::shared_ptr<UITableViewCell> GoodTasteDetailViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                            const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<GoodTasteDetailTableViewCell_iPhone>(
        tableView.dequeueReusableCellWithIdentifier(GoodTasteDetailTableViewCell_iPhone::kReuseIdentifier));
    if (!cell) return cell;
    // Set on each use, as a reused cell still has the colour of its former row. Rows 1, 3 and 5
    // are shaded, rows 0, 2 and 4 white.
    cell->setBackgroundColor(indexPath.row() % 2 == 1 ? StyleGuide_iPhone::disableBackgroundColor() : UIColor::whiteColor());
    cell->cellContentWithInfoData(dataSource_, indexPath);
    return cell;
}

std::optional<CGFloat> GoodTasteDetailViewController_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                                    const NSIndexPath& /*indexPath*/) {
    // The same constant as the table's own row height in loadView; the two have to agree.
    return kRowHeight;
}

std::optional<CGFloat> GoodTasteDetailViewController_iPhone::heightForHeaderInSection(UITableView& /*tableView*/,
                                                                                     NSInteger /*section*/) {
    return dataSource_.count() > 0 ? kHeaderHeight : kNothing;
}

// Three equal columns, without the inset used in the footer: at a width of 320 they start at 0,
// about 106.7 and about 213.3. The order of the keys must match the columns of the cell: type,
// tables waiting, expected wait.
std::shared_ptr<UIView> GoodTasteDetailViewController_iPhone::viewForHeaderInSection(UITableView& tableView,
                                                                                    NSInteger /*section*/) {
    const CGFloat width = tableView.bounds().size.width;
    auto header = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, kHeaderHeight));
    header->setBackgroundColor(UIColor::colorWithHex(kHeaderColor));
    const char* keys[] = {"BoardType", "WaitingBoardNumber", "ExpectedWait"};
    for (int i = 0; i < 3; ++i) {
        auto label = makeLabel(CGRectMake(width / 3 * i, 0, width / 3, kHeaderHeight), StyleGuide_iPhone::normalFontStyle());
        label->setTextColor(UIColor::whiteColor());
        label->setTextAlignment(NSTextAlignment::Center);
        label->setText(NSLocalizedString(keys[i]));
        header->addSubview(label);
    }
    return header;
}
