#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "KZLibraries/KZRequestOperationDelegate.h"
#include "KZLibraries/KZView.h"
#include "common/AlertView_iPhoneDelegate.h"
#include "goods/SearchItemTableViewCell_iPhoneDelegate.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class KZRequestOperation;
class SearchHistoryEntity;
class SearchPromptView_iPhoneDelegate;
class UIButton;
class UIControl;
class UIImage;
class UIImageView;
class UITableView;
class UnderLineButton;

// The overlay a screen with a search field lays over its content while the field is edited. With an
// empty field it lists the user's search history with a button that clears it (and, in the tab
// layout, the hot words, hot channels and recommended goods its host hands it); while text is typed
// it lists the server's completions of the text with their result counts. A chosen word goes to the
// delegate, which runs the search; a hot channel or a recommended goods the prompt opens itself.
//
// At most one completion request runs: a new text, an emptied field or the prompt's end cancels the
// one before. Made with make(&SearchPromptView_iPhone::initWithFrame, frame); main thread only.
class SearchPromptView_iPhone : public KZView,
                                public UITableViewDataSource,
                                public UITableViewDelegate,
                                public AlertView_iPhoneDelegate,
                                public KZRequestOperationDelegate,
                                public SearchItemTableViewCell_iPhoneDelegate {
public:
    // The table's sections, top to bottom.
    enum Section : NSInteger { HotWords = 0, History = 1, Matches = 2, HotChannels = 3, RecommendedGoods = 4 };
    static constexpr NSInteger kSectionCount = 5;
    static constexpr NSInteger kHotWordsRowTag = 10000;
    static constexpr NSInteger kHotChannelsRowTag = 20000;
    // The tab buttons' tags: the current type each selects.
    static constexpr NSInteger kHistoryTab = 0;
    static constexpr NSInteger kHotTab = 1;
    static constexpr CGFloat kRowHeight = 40;
    static constexpr CGFloat kSectionHeaderHeight = 30;
    static constexpr CGFloat kGoodsRowHeight = 140;
    static constexpr CGFloat kTabBarHeight = 36;
    static constexpr CGFloat kClearContainerHeight = 80;
    static constexpr CGSize kClearButtonSize{144, 30};
    static constexpr CGFloat kClearButtonTop = 25;
    static constexpr CGFloat kNothing = 0.01;

    ~SearchPromptView_iPhone() override;
    void initWithFrame(CGRect frame) override;
    // Also lets go the blurred picture.
    void removeFromSuperview() override;

    // Empties both lists, loads the user's history and shows it.
    void refreshData();

    // A picture shown blurred behind the lists; an equal picture changes nothing.
    const std::shared_ptr<UIImage>& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<UIImage> image);
    // A non-empty text asks for its completions; the empty text shows the history again. The same
    // text again changes nothing.
    const std::string& keyword() const { return keyword_; }
    void setKeyword(const std::string& keyword);
    const std::string& storeCode() const { return storeCode_; }
    void setStoreCode(const std::string& storeCode) { storeCode_ = storeCode; }
    // The shopping mode sent with completions: the application's at the prompt's making.
    int64_t goodsSourceType() const { return goodsSourceType_; }
    void setGoodsSourceType(int64_t type) { goodsSourceType_ = type; }
    // 1: two tabs, hot lists and history; anything else: the history alone.
    int32_t supportedType() const { return supportedType_; }
    void setSupportedType(int32_t type);
    // Hot words (texts), hot channels ({"word", "href"}) and recommended goods, as the host has them;
    // they show at the next reload.
    const Value& hotGoodsList() const { return hotGoodsList_; }
    void setHotGoodsList(const Value& list) { hotGoodsList_ = list.copy(); }
    const Value& hotChannelList() const { return hotChannelList_; }
    void setHotChannelList(const Value& list) { hotChannelList_ = list.copy(); }
    const Value& recommendGoodsList() const { return recommendGoodsList_; }
    void setRecommendGoodsList(const Value& list) { recommendGoodsList_ = list.copy(); }
    std::shared_ptr<SearchPromptView_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<SearchPromptView_iPhoneDelegate>& delegate) { delegate_ = delegate; }

    // Clears the user's history at once, without asking.
    void clearButtonAction(UIControl& sender);
    void tabButtonAction(UIControl& sender);

    // The table.
    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    // A hot word or a hot channel.
    void didSelectCellWithIndex(SearchItemTableViewCell_iPhone& cell, NSInteger index) override;
    // Any button but the cancel button clears the history.
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;
    // The completions of the running request.
    void didFinishWithResponse(const std::shared_ptr<KZRequestOperation>& operation, const NSHTTPURLResponse& response,
                               const NSData& receiveData) override;
    void didFailWithError(const std::shared_ptr<KZRequestOperation>& operation, const NSError& error) override;

    // The parts, for hosts and for whoever checks what the prompt shows.
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIView>& tabBarView() const { return tabBarView_; }
    const std::shared_ptr<UIView>& clearButtonContainer() const { return clearButtonContainer_; }
    const std::shared_ptr<UIButton>& clearButton() const { return clearButton_; }
    const std::shared_ptr<UIImageView>& backgroundImageView() const { return backgroundImageView_; }
    const std::shared_ptr<KZRequestOperation>& requestOperation() const { return requestOperation_; }
    const std::vector<std::shared_ptr<SearchHistoryEntity>>& historyList() const { return historyList_; }
    // {"word", "count"} of the last accepted completions.
    const std::vector<Value>& matchList() const { return matchList_; }
    NSInteger currentType() const { return currentType_; }

    // What a hot channel's link opens: a web address (http or https) as it stands, a bare query under
    // the service's special-link page.
    static std::string hotChannelLink(const std::string& href);

private:
    // The running completion request loses the prompt and stops.
    void dropRequestOperation();
    void loadHistory();
    // The clear button under the history, when there is one to clear.
    void updateClearFooter();
    std::vector<std::string> hotWords() const;
    std::vector<std::string> hotChannelWords() const;
    bool hotListShown(const Value& list) const;
    std::shared_ptr<UIView> emptyHeader() const;
    void openHotChannel(NSInteger index);
    void selectTab(NSInteger tag);

    std::shared_ptr<UIImage> backgroundImage_;
    std::string keyword_;
    std::string storeCode_;
    int64_t goodsSourceType_ = 0;
    int32_t supportedType_ = 0;
    Value hotGoodsList_;
    Value hotChannelList_;
    Value recommendGoodsList_;
    std::weak_ptr<SearchPromptView_iPhoneDelegate> delegate_;

    std::shared_ptr<UIImageView> backgroundImageView_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIView> tabBarView_;
    std::shared_ptr<UnderLineButton> hotTabButton_;
    std::shared_ptr<UnderLineButton> historyTabButton_;
    std::shared_ptr<UIView> clearButtonContainer_;
    std::shared_ptr<UIButton> clearButton_;
    std::vector<std::shared_ptr<SearchHistoryEntity>> historyList_;
    std::vector<Value> matchList_;
    std::shared_ptr<KZRequestOperation> requestOperation_;
    NSInteger currentType_ = kHistoryTab;
};
