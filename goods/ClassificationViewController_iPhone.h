#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KZLibraries/KZBannerViewDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "goods/SearchPromptView_iPhoneDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITextFieldDelegate.h"

class KZBannerInfo;
class KZBannerView;
class KZRequestOperation;
class SearchPromptView_iPhone;
class UIControl;
class UITableView;
class UITextField;

// The whole category tree: a column of top-level categories on the left and, for the chosen one, its
// banners and its second-level groups on the right, each group a grid of third-level categories with
// pictures that open their goods lists. The navigation bar holds a search field with the search prompt.
// Both lists come through the category service, which answers from its file cache while the server
// cannot, so a tree once seen stays browsable offline. Opened by name
// ("ClassificationViewController_iPhone") for links of type "all_category", without values. Made with
// make(); main thread only; one request at a time for both lists.
class ClassificationViewController_iPhone : public BaseViewController_iPhone,
                                            public UITableViewDataSource,
                                            public UITableViewDelegate,
                                            public UITextFieldDelegate,
                                            public KZBannerViewDelegate,
                                            public SearchPromptView_iPhoneDelegate {
public:
    static constexpr CGFloat kMainTableWidth = 80;
    static constexpr CGFloat kMainRowHeight = 44;
    static constexpr CGFloat kGroupHeaderHeight = 36;
    static constexpr NSInteger kSectionTagFactor = 10000;

    ~ClassificationViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;

    void loadMainClassificationData();
    void loadSubClassificationData();
    void classificationButtonAction(UIControl& sender);
    void cancelButtonAction(UIControl& sender);
    void searchTextDidChanged(UIControl& sender);

    // Both tables.
    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    void didSelectBannerAtIndex(KZBannerView& bannerView, NSInteger index) override;
    void searchPromptViewDidSelect(SearchPromptView_iPhone& searchPromptView) override;

    bool textFieldShouldBeginEditing(UITextField& textField) override;
    void textFieldDidEndEditing(UITextField& textField) override;
    bool textFieldShouldClear(UITextField& textField) override;
    bool textFieldShouldReturn(UITextField& textField) override;
    // No swipe back while the field is edited.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

    NSInteger currentSelectedIndex() const { return currentSelectedIndex_; }
    const Value& mainDataSource() const { return mainDataSource_; }
    const Value& subDataSource() const { return subDataSource_; }
    const std::vector<std::shared_ptr<KZBannerInfo>>& bannerDataSource() const { return bannerDataSource_; }
    const std::shared_ptr<UITableView>& mainTableView() const { return mainTableView_; }
    const std::shared_ptr<UITableView>& subTableView() const { return subTableView_; }
    const std::shared_ptr<KZBannerView>& bannerView() const { return bannerView_; }
    const std::shared_ptr<UIView>& bannerContainer() const { return bannerContainer_; }
    const std::shared_ptr<UITextField>& searchTextField() const { return searchTextField_; }
    const std::shared_ptr<SearchPromptView_iPhone>& searchPromptView() const { return searchPromptView_; }

private:
    void dropRequest();
    void handleMainReply(const Value& reply);
    void handleSubReply(const Value& reply);
    void handleSubFailure();
    void showNavigationItems();
    void showSearchItems();
    void removeSearchPrompt();
    void searchWithKeyword(const std::string& keyword);
    // A category's goods list; only an item of the tree opens it as one ("from" "cate" to the service).
    void openCategory(int64_t categoryId, const std::string& title, bool asTreeItem);
    Value itemsOfGroup(NSInteger section) const;
    CGFloat gridRowHeight() const;

    Value mainDataSource_;
    Value subDataSource_;
    std::vector<std::shared_ptr<KZBannerInfo>> bannerDataSource_;
    NSInteger currentSelectedIndex_ = 0;
    std::shared_ptr<KZRequestOperation> requestOperation_;

    std::shared_ptr<UITableView> mainTableView_;
    std::shared_ptr<UITableView> subTableView_;
    std::shared_ptr<KZBannerView> bannerView_;
    std::shared_ptr<UIView> bannerContainer_;
    std::shared_ptr<UIView> searchTitleView_;
    std::shared_ptr<UITextField> searchTextField_;
    std::shared_ptr<SearchPromptView_iPhone> searchPromptView_;
};
