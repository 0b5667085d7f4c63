/*
 * Fills the panel below a search field: stored keywords or hot lists while the field is empty,
 * completions from the server while something is typed. setKeyword switches between the two; it
 * drops the running request, then either reloads the history or starts a request whose reply fills
 * matchList_. The table has a fixed set of sections, and the lists together with currentType_
 * decide which of them have rows, so these must be up to date before each reload. Choosing a
 * keyword stores it in keyword_ and tells the delegate, while a hot channel opens its link
 * instead.
 */
#include "goods/SearchPromptView_iPhone.h"

#include <algorithm>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZRequestOperation.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate.h"
#include "common/AlertView_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UnderLineButton.h"
#include "common/WebViewController_iPhone.h"
#include "goods/GoodsApi.h"
#include "goods/ScrollGoodsInfoTableViewCell_iPhone.h"
#include "goods/SearchHistoryDao.h"
#include "goods/SearchHistoryEntity.h"
#include "goods/SearchItemTableViewCell_iPhone.h"
#include "goods/SearchPromptView_iPhoneDelegate.h"
#include "home/ModuleLink.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIWindow.h"
#include "service/BaseModel.h"

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<SearchPromptView_iPhone>("SearchPromptView_iPhone");

// Compared with the "code" field inside the reply's JSON, not with the HTTP status.
constexpr int64_t kSuccessCode = 200;
constexpr CGFloat kHotIconCentreX = 28;
constexpr CGFloat kHeaderLabelGap = 5;
constexpr CGFloat kHeaderLabelWidth = 80;
constexpr CGFloat kUnderlineHeight = 1.5;
constexpr CGFloat kTabUnderlineWidth = 60;
constexpr CGSize kTabDividerSize{0.5, 20};
constexpr CGFloat kTabDividerTop = 8;
constexpr NSInteger kSeparatorHex = 0xDADADA;

// One reuse pool per kind of cell. History and match rows are both plain cells but differ in
// style, which is fixed when a cell is made, so they cannot share a pool.
const std::string kWordsCellIdentifier = "SearchPromptWordsCell";
const std::string kHistoryCellIdentifier = "SearchPromptHistoryCell";
const std::string kMatchCellIdentifier = "SearchPromptMatchCell";
const std::string kGoodsCellIdentifier = "SearchPromptGoodsCell";

// Asked anew for each load and each clearing, so a change of user takes effect at the next one
// without the view having to be told.
int64_t currentUserId() { return SessionRecord::userId(); }

// Prefers the app delegate's window and falls back to the key window. The result can still be
// null, which the caller has to test.
std::shared_ptr<UIWindow> applicationWindow() {
    if (const auto delegate = AppDelegate::sharedAppDelegate(); delegate && delegate->window()) return delegate->window();
    return UIApplication::sharedApplication()->keyWindow();
}

}  // namespace

SearchPromptView_iPhone::~SearchPromptView_iPhone() { dropRequestOperation(); }

void SearchPromptView_iPhone::initWithFrame(CGRect frame) {
    KZView::initWithFrame(frame);
    setBackgroundColor(StyleGuide_iPhone::themeBackgroundColor());
    // Read once here and sent with each completion request; without an app delegate the member
    // keeps its initial value.
    if (const auto delegate = AppDelegate::sharedAppDelegate()) goodsSourceType_ = delegate->goodsSourceType();
    const CGRect b = bounds();
    // The handlers and the table refer back to this view weakly, because the view owns them and
    // strong pointers would keep it alive for good.
    const std::weak_ptr<SearchPromptView_iPhone> weakSelf = sharedAs<SearchPromptView_iPhone>();

    // Added before the table, so it lies behind it and shows through the table's clear background.
    backgroundImageView_ = make<UIImageView>(&UIImageView::initWithFrame, b);
    backgroundImageView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(backgroundImageView_);

    // In a grouped table the section headers scroll along with their rows instead of sticking to
    // the top.
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, b, UITableViewStyle::Grouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setSeparatorInset(UIEdgeInsets{0, 0, 0, 0});
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(sharedAs<SearchPromptView_iPhone>()));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(sharedAs<SearchPromptView_iPhone>()));
    addSubview(tableView_);

    // Stays empty and unattached until setSupportedType fills it with the two tab buttons.
    tabBarView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, b.size.width, kTabBarHeight));
    tabBarView_->setBackgroundColor(UIColor::clearColor());

    // The table stretches a footer to its own width, so the button sits inside a container, where
    // its flexible side margins keep it centred.
    clearButtonContainer_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, b.size.width, kClearContainerHeight));
    clearButtonContainer_->setBackgroundColor(UIColor::clearColor());
    clearButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    clearButton_->setFrame(CGRectMake((b.size.width - kClearButtonSize.width) / 2, kClearButtonTop,
                                      kClearButtonSize.width, kClearButtonSize.height));
    clearButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    clearButton_->setTitle(NSLocalizedString("ClearSearchHistory"), UIControlStateNormal);
    clearButton_->titleLabel()->setFont(StyleGuide_iPhone::titleFontStyle());
    clearButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    clearButton_->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
    clearButton_->layer()->setCornerRadius(4);
    clearButton_->layer()->setBorderWidth(1);
    clearButton_->layer()->setBorderColor(StyleGuide_iPhone::darkTextColor());
    clearButton_->addTarget(
        weakSelf, [weakSelf](UIControl& sender) {
            if (auto self = weakSelf.lock()) self->clearButtonAction(sender);
        },
        UIControlEventTouchUpInside);
    clearButtonContainer_->addSubview(clearButton_);

    tableView_->setTableHeaderView(emptyHeader());
}

void SearchPromptView_iPhone::removeFromSuperview() {
    backgroundImageView_->setImage(nullptr);
    KZView::removeFromSuperview();
}

// Makes a new view for each call, as wide as the table is at that moment, so the table must
// already exist.
std::shared_ptr<UIView> SearchPromptView_iPhone::emptyHeader() const {
    return make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, tableView_->bounds().size.width, kNothing));
}

void SearchPromptView_iPhone::dropRequestOperation() {
    if (!requestOperation_) return;
    // The member is emptied before cancel runs, and the local pointer keeps the operation alive
    // meanwhile. Should cancelling report back at once, the delegate is already gone and the
    // operation no longer matches requestOperation_.
    const auto operation = std::move(requestOperation_);
    requestOperation_ = nullptr;
    operation->setDelegate({});
    operation->cancel();   // still queued or running: no answer of it may land now
}

void SearchPromptView_iPhone::loadHistory() {
    // Emptied first because the DAO returns nothing both for a user without keywords and for a
    // failed query; either way no old rows stay.
    historyList_.clear();
    if (auto history = SearchHistoryDao::dao()->selectSearchHistoryWithUserId(currentUserId()))
        historyList_ = std::move(*history);
}

// The clear button shows only under a history that has rows. loadHistory and the choice of tab
// change the two conditions, so this has to run after them.
void SearchPromptView_iPhone::updateClearFooter() {
    tableView_->setTableFooterView(!historyList_.empty() && currentType_ == kHistoryTab ? clearButtonContainer_
                                                                                          : nullptr);
}

void SearchPromptView_iPhone::refreshData() {
    // Drops completions and reads the history again before the reload, since the row counts are
    // taken from these lists.
    matchList_.clear();
    loadHistory();
    updateClearFooter();
    tableView_->reloadData();
}

void SearchPromptView_iPhone::setBackgroundImage(std::shared_ptr<UIImage> image) {
    // Compares the pointers, not the pictures, which spares the costly blur when the same image
    // object is set again.
    if (image == backgroundImage_) return;
    backgroundImage_ = std::move(image);
    const auto blurred = backgroundImage_ ? KZLibraries::glassBlurWithRadius(backgroundImage_, 20, 5, UIColor::whiteColor())
                                          : nullptr;
    backgroundImageView_->setImage(blurred);
    // The view takes the size of the blurred picture from the top left corner; without a picture
    // it shrinks to nothing.
    const CGSize size = blurred ? blurred->size() : CGSizeZero;
    backgroundImageView_->setFrame(CGRectMake(0, 0, size.width, size.height));
}

void SearchPromptView_iPhone::setKeyword(const std::string& keyword) {
    // A chosen row has already stored its word in keyword_, so an owner that passes the same word
    // back here starts no completion request.
    if (keyword == keyword_) return;
    keyword_ = keyword;
    // Done before anything else, so that a late reply for the former keyword cannot fill the list
    // of the new one.
    dropRequestOperation();

    // Back to the resting state: completions go, the history returns with its clear button if that
    // applies, and the tabs reappear if this type has them.
    if (keyword_.empty()) {
        matchList_.clear();
        loadHistory();
        updateClearFooter();
        tableView_->setTableHeaderView(supportedType_ == 1 ? tabBarView_ : emptyHeader());
        tableView_->reloadData();
        return;
    }

    const auto operation = std::make_shared<GoodsApi>()->autoSeachCompletion(keyword_, goodsSourceType_, storeCode_);
    // Without an operation requestOperation_ stays null after the drop above, and no reply is
    // accepted.
    if (operation) {
        operation->setDelegate(std::weak_ptr<KZRequestOperationDelegate>(sharedAs<SearchPromptView_iPhone>()));
        requestOperation_ = operation;
    }
    // The resting lists are emptied, but matchList_ is not: the completions of the former keyword
    // stay visible until a reply replaces them, so the list does not go blank at each typed
    // letter.
    hotGoodsList_ = Value();
    hotChannelList_ = Value();
    recommendGoodsList_ = Value();
    historyList_.clear();
    // Tabs and clear button belong to the resting lists and would make no sense above and below
    // completions.
    tableView_->setTableHeaderView(emptyHeader());
    tableView_->setTableFooterView(nullptr);
    tableView_->reloadData();
}

void SearchPromptView_iPhone::didFinishWithResponse(const std::shared_ptr<KZRequestOperation>& operation,
                                                    const NSHTTPURLResponse& /*response*/, const NSData& receiveData) {
    // Only the latest request counts. After a drop requestOperation_ is null, so a stray reply
    // fails this test as well.
    if (operation != requestOperation_) return;
    const Value reply = KZLibraries::jsonObject(std::string_view(reinterpret_cast<const char*>(receiveData.data()),
                                                                 receiveData.size()));
    // A reply with another code leaves the completions that are on view. With the right code the
    // list is emptied even when "matches" is no array, which then means no completions.
    if (reply["code"].longLongValue() == kSuccessCode) {
        matchList_.clear();
        const Value matches = reply["matches"];
        if (matches.isArray()) {
            for (NSUInteger i = 0; i < matches.count(); ++i) matchList_.push_back(matches[i]);
        }
    }
    tableView_->reloadData();
}

// A failed request changes nothing on screen; the next change of keyword replaces its operation.
void SearchPromptView_iPhone::didFailWithError(const std::shared_ptr<KZRequestOperation>& /*operation*/,
                                               const NSError& /*error*/) {}

// Type 1 offers the hot and history tabs; any other type shows no tabs.
void SearchPromptView_iPhone::setSupportedType(int32_t type) {
    if (type == supportedType_) return;
    supportedType_ = type;
    // Every change of type starts on the history tab. Without tabs there would be no button to
    // leave the hot one.
    currentType_ = kHistoryTab;
    tableView_->reloadData();
    if (supportedType_ != 1) {
        tableView_->setTableHeaderView(emptyHeader());
        return;
    }

    // The buttons are made afresh, so the ones from an earlier switch to type 1 must go or they
    // would pile up in the bar.
    KZLibraries::removeAllSubviews(*tabBarView_);
    hotTabButton_ = nullptr;
    historyTabButton_ = nullptr;
    const CGFloat half = tableView_->bounds().size.width / 2;
    // Centres an underline of 60 below each title. In a table 320 wide, half is 160 and the inset
    // on each side is (160 - 60) / 2 = 50.
    const CGFloat inset = (half - kTabUnderlineWidth) / 2;
    const std::weak_ptr<SearchPromptView_iPhone> weakSelf = sharedAs<SearchPromptView_iPhone>();
    for (const NSInteger tag : {kHotTab, kHistoryTab}) {
        auto button = UnderLineButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(tag == kHotTab ? 0 : half, 0, half, kTabBarHeight));
        button->setTag(tag);
        button->setTitle(NSLocalizedString(tag == kHotTab ? "HotSearch" : "SearchHistory"), UIControlStateNormal);
        button->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
        button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
        button->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateSelected);
        button->setUnderLineColor(UIColor::clearColor());
        button->setHighlightUnderLineColor(UIColor::clearColor());
        button->setUnderlineHeight(kUnderlineHeight);
        button->setUnderLineInsets(UIEdgeInsets{0, inset, 0, inset});
        button->addTarget(
            weakSelf, [weakSelf](UIControl& sender) {
                if (auto self = weakSelf.lock()) self->tabButtonAction(sender);
            },
            UIControlEventTouchUpInside);
        tabBarView_->addSubview(button);
        (tag == kHotTab ? hotTabButton_ : historyTabButton_) = std::move(button);
    }
    // Keeps the marked button in step with currentType_, which was set to the history tab above.
    historyTabButton_->setSelected(true);
    // Stands where the two buttons meet and is added after them, so they do not cover it.
    auto divider = make<UIView>(&UIView::initWithFrame,
                                CGRectMake(half, kTabDividerTop, kTabDividerSize.width, kTabDividerSize.height));
    divider->setBackgroundColor(KZLibraries::colorWithHex(kSeparatorHex));
    tabBarView_->addSubview(divider);
    tableView_->setTableHeaderView(tabBarView_);
}

void SearchPromptView_iPhone::tabButtonAction(UIControl& sender) { selectTab(sender.tag()); }

void SearchPromptView_iPhone::selectTab(NSInteger tag) {
    // The buttons exist only once type 1 has been set; before that there is nothing to switch.
    if (!hotTabButton_ || !historyTabButton_) return;
    hotTabButton_->setSelected(tag == kHotTab);
    historyTabButton_->setSelected(tag != kHotTab);
    if (tag == kHistoryTab) {
        // Set before the reload, because the row counts and header heights depend on it.
        currentType_ = kHistoryTab;
        tableView_->reloadData();
        tableView_->setSeparatorColor(KZLibraries::colorWithHex(kSeparatorHex));
        updateClearFooter();
    } else if (tag == kHotTab) {
        currentType_ = kHotTab;
        tableView_->reloadData();
        // The hot rows hold buttons and tiles, so the lines between history rows are hidden here
        // and brought back by the other branch.
        tableView_->setSeparatorColor(UIColor::clearColor());
        tableView_->setTableFooterView(nullptr);
    }
}

void SearchPromptView_iPhone::clearButtonAction(UIControl& /*sender*/) {
    // The rows leave the screen only after the database has dropped them. If that fails, the
    // history stays on view with its clear button, and the user can try again.
    if (SearchHistoryDao::dao()->clearSearchHistoryWithUserId(currentUserId())) {
        historyList_.clear();
        tableView_->reloadData();
        tableView_->setTableFooterView(nullptr);
        return;
    }
    updateClearFooter();
}

void SearchPromptView_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    // Any button other than cancel counts as consent and takes the same path as a tap on the clear
    // button.
    if (buttonIndex == alertView.cancelButtonIndex()) return;
    clearButtonAction(*clearButton_);
}

// Lists.

std::vector<std::string> SearchPromptView_iPhone::hotWords() const {
    std::vector<std::string> words;
    // Entry i of the list becomes word i. didSelectCellWithIndex relies on this when it turns a
    // tapped position back into an entry, so no entry may be skipped here.
    for (NSUInteger i = 0; hotGoodsList_.isArray() && i < hotGoodsList_.count(); ++i)
        words.push_back(hotGoodsList_[i].stringValue());
    return words;
}

std::vector<std::string> SearchPromptView_iPhone::hotChannelWords() const {
    std::vector<std::string> words;
    // Channels are records rather than plain texts: "word" is shown, and openHotChannel later
    // takes "href" from the same position.
    for (NSUInteger i = 0; hotChannelList_.isArray() && i < hotChannelList_.count(); ++i)
        words.push_back(hotChannelList_[i]["word"].stringValue());
    return words;
}

// Row counts, header heights and header contents of the hot sections all ask this, so a section
// without a row has no visible header either.
bool SearchPromptView_iPhone::hotListShown(const Value& list) const {
    return currentType_ == kHotTab && list.isArray() && list.count() > 0;
}

NSInteger SearchPromptView_iPhone::numberOfSectionsInTableView(UITableView&) { return kSectionCount; }

NSInteger SearchPromptView_iPhone::numberOfRowsInSection(UITableView&, NSInteger section) {
    // Hot sections put their whole list into a single row; history and matches have one row per
    // entry. Matches do not depend on the tab, only on matchList_ being empty in the resting
    // state.
    switch (section) {
        case HotWords: return hotListShown(hotGoodsList_) ? 1 : 0;
        case History: return currentType_ == kHistoryTab ? static_cast<NSInteger>(historyList_.size()) : 0;
        case Matches: return static_cast<NSInteger>(matchList_.size());
        case HotChannels: return hotListShown(hotChannelList_) ? 1 : 0;
        case RecommendedGoods: return hotListShown(recommendGoodsList_) ? 1 : 0;
        default: return 0;
    }
}

std::shared_ptr<UITableViewCell> SearchPromptView_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                const NSIndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row());
    switch (indexPath.section()) {
        case HotWords:
        case HotChannels: {
            // The cast gives null when the pool has no cell to offer, and a new one is made and
            // set up once.
            auto cell = std::dynamic_pointer_cast<SearchItemTableViewCell_iPhone>(
                tableView.dequeueReusableCellWithIdentifier(kWordsCellIdentifier));
            if (!cell) {
                cell = make<SearchItemTableViewCell_iPhone>(&SearchItemTableViewCell_iPhone::initWithStyle,
                                                            UITableViewCellStyle::Default, kWordsCellIdentifier);
                cell->setBackgroundColor(UIColor::clearColor());
                cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
                cell->setDelegate(std::weak_ptr<SearchItemTableViewCell_iPhoneDelegate>(sharedAs<SearchPromptView_iPhone>()));
            }
            const bool hot = indexPath.section() == HotWords;
            // Both sections draw from one pool, so the tag is set on each use. It is how
            // didSelectCellWithIndex tells words from channels.
            cell->setTag(hot ? kHotWordsRowTag : kHotChannelsRowTag);
            cell->setDataSource(hot ? hotWords() : hotChannelWords());
            return cell;
        }
        case History: {
            auto cell = tableView.dequeueReusableCellWithIdentifier(kHistoryCellIdentifier);
            if (!cell) {
                cell = make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default,
                                             kHistoryCellIdentifier);
                cell->setBackgroundColor(UIColor::clearColor());
                cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
                cell->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
                cell->textLabel()->setHighlightedTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
            }
            // A row beyond the list gets an empty text instead of reading past the end; a reused
            // cell thus also loses its former word.
            cell->textLabel()->setText(row < historyList_.size() ? historyList_[row]->content() : std::string());
            return cell;
        }
        case Matches: {
            auto cell = tableView.dequeueReusableCellWithIdentifier(kMatchCellIdentifier);
            if (!cell) {
                cell = make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Value1,
                                             kMatchCellIdentifier);
                cell->setBackgroundColor(UIColor::clearColor());
                cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
                cell->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
                cell->textLabel()->setHighlightedTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
                cell->detailTextLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
                cell->detailTextLabel()->setTextColor(StyleGuide_iPhone::darkTextColor()->colorWithAlphaComponent(0.5));
            }
            // A row beyond the list falls back to an empty value, and both labels are written
            // again on each use.
            const Value match = row < matchList_.size() ? matchList_[row] : Value();
            cell->textLabel()->setText(match["word"].stringValue());
            cell->detailTextLabel()->setText(
                NSString::stringWithFormat(NSLocalizedString("SearchCounts"), static_cast<long>(match["count"].integerValue())));
            return cell;
        }
        default: {
            auto cell = std::dynamic_pointer_cast<ScrollGoodsInfoTableViewCell_iPhone>(
                tableView.dequeueReusableCellWithIdentifier(kGoodsCellIdentifier));
            if (!cell) {
                cell = make<ScrollGoodsInfoTableViewCell_iPhone>(&ScrollGoodsInfoTableViewCell_iPhone::initWithStyle,
                                                                 UITableViewCellStyle::Default, kGoodsCellIdentifier);
                cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
                // Must come before setGoodsData, which builds the tiles and reads this flag while
                // doing so.
                cell->setShowNoStockTip(false);
            }
            cell->setGoodsData(recommendGoodsList_);
            return cell;
        }
    }
}

std::optional<CGFloat> SearchPromptView_iPhone::heightForRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
    switch (indexPath.section()) {
        // Width 0 and no font are the values the cell itself has when nobody sets them, as is the
        // case here. If the cell were given others, the same ones would be needed here, or the
        // buttons would not fit the row.
        case HotWords: return SearchItemTableViewCell_iPhone::cellHeightForData(hotWords(), 0, nullptr);
        case HotChannels: return SearchItemTableViewCell_iPhone::cellHeightForData(hotChannelWords(), 0, nullptr);
        case RecommendedGoods:
            return recommendGoodsList_.isArray() && recommendGoodsList_.count() > 0 ? kGoodsRowHeight : kNothing;
        default: return kRowHeight;
    }
}

std::optional<CGFloat> SearchPromptView_iPhone::heightForHeaderInSection(UITableView&, NSInteger section) {
    switch (section) {
        case HotWords: return hotListShown(hotGoodsList_) ? kSectionHeaderHeight : kNothing;
        case HotChannels: return hotListShown(hotChannelList_) ? kSectionHeaderHeight : kNothing;
        case RecommendedGoods: return hotListShown(recommendGoodsList_) ? kSectionHeaderHeight : kNothing;
        default: return kNothing;
    }
}

std::optional<CGFloat> SearchPromptView_iPhone::heightForFooterInSection(UITableView&, NSInteger) { return kNothing; }

std::shared_ptr<UIView> SearchPromptView_iPhone::viewForHeaderInSection(UITableView& tableView, NSInteger section) {
    // Holds the key of the localized text; it is looked up only when the label is filled.
    std::string title;
    bool shown = false;
    switch (section) {
        case HotWords: title = "HotGoods", shown = hotListShown(hotGoodsList_); break;
        case HotChannels: title = "HotChannel", shown = hotListShown(hotChannelList_); break;
        case RecommendedGoods: title = "ThinkWhatYouThink", shown = hotListShown(recommendGoodsList_); break;
        default: return make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, tableView.bounds().size.width, kNothing));
    }
    auto header = make<UIView>(&UIView::initWithFrame,
                               CGRectMake(0, 0, tableView.bounds().size.width, shown ? kSectionHeaderHeight : kNothing));
    header->setBackgroundColor(UIColor::clearColor());
    auto icon = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_hot"));
    const CGSize iconSize = icon->frame().size;
    // Centred on x 28 whatever the picture's size. An icon 20 wide starts at 18, and the label
    // follows at 18 + 20 + 5 = 43.
    icon->setFrame(CGRectMake(kHotIconCentreX - iconSize.width / 2, (kSectionHeaderHeight - iconSize.height) / 2,
                              iconSize.width, iconSize.height));
    header->addSubview(icon);
    auto label = make<UILabel>(&UILabel::initWithFrame,
                               CGRectMake(CGRectGetMaxX(icon->frame()) + kHeaderLabelGap, 0, kHeaderLabelWidth,
                                          kSectionHeaderHeight));
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(StyleGuide_iPhone::darkTextColor());
    label->setTextAlignment(NSTextAlignment::Left);
    label->setText(NSLocalizedString(title));
    header->addSubview(label);
    // Recommended goods have no icon. The hidden one still serves as the mark for the left edge,
    // so the title moves into its place.
    if (section == RecommendedGoods) {
        icon->setHidden(true);
        CGRect frame = label->frame();
        frame.origin.x = icon->frame().origin.x;
        label->setFrame(frame);
    }
    // A view does not clip its children by default, so in a header of almost no height they would
    // still be drawn over the rows.
    if (!shown) {
        icon->setHidden(true);
        label->setHidden(true);
    }
    return header;
}

std::shared_ptr<UIView> SearchPromptView_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger) {
    return make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, tableView.bounds().size.width, kNothing));
}

void SearchPromptView_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, false);
    const auto row = static_cast<size_t>(indexPath.row());
    if (indexPath.section() == History && row < historyList_.size()) {
        // Written directly and not through setKeyword, so choosing a row starts no request and
        // leaves the lists alone. The delegate then reads the choice from this view.
        keyword_ = historyList_[row]->content();
    } else if (indexPath.section() == Matches && row < matchList_.size()) {
        keyword_ = matchList_[row]["word"].stringValue();
    } else {
        // The rows of words and tiles end here, since their buttons handle the touches themselves.
        return;
    }
    if (const auto d = delegate()) d->searchPromptViewDidSelect(*this);
}

void SearchPromptView_iPhone::didSelectCellWithIndex(SearchItemTableViewCell_iPhone& cell, NSInteger index) {
    // Tested first because the comparisons below cast the index to an unsigned type.
    if (index < 0) return;
    if (cell.tag() == kHotWordsRowTag) {
        if (!hotGoodsList_.isArray() || static_cast<NSUInteger>(index) >= hotGoodsList_.count()) return;
        keyword_ = hotGoodsList_[static_cast<NSUInteger>(index)].stringValue();
        if (const auto d = delegate()) d->searchPromptViewDidSelect(*this);
    } else if (cell.tag() == kHotChannelsRowTag) {
        // A channel is no search word: keyword_ stays as it is and the delegate hears nothing.
        openHotChannel(index);
    }
}

std::string SearchPromptView_iPhone::hotChannelLink(const std::string& href) {
    // The same rule as the home page's links: a secure address stays an address too.
    return ModuleLink::linkWithText(href);
}

void SearchPromptView_iPhone::openHotChannel(NSInteger index) {
    // The position comes from a button, so it is checked against the list as it is now, which may
    // have been emptied since.
    if (!hotChannelList_.isArray() || static_cast<NSUInteger>(index) >= hotChannelList_.count()) return;
    // Forces the keyboard away whichever view in the window holds it, before another screen opens.
    // This happens even when the channel turns out to have no address.
    if (const auto window = applicationWindow()) window->endEditing(true);
    const std::string href = hotChannelList_[static_cast<NSUInteger>(index)]["href"].stringValue();
    if (href.empty()) return;
    // Opened as the home page's modules open theirs: through the router, else in a web page screen.
    ModuleLink::openLink(hotChannelLink(href));
}
