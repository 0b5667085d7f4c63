/*
 * Declares one controller that is data source and delegate to both of its lists and also answers
 * the search field, the banner and the search prompt, so their callbacks meet in a single object.
 * Two values feed the lists, one for the column and one for the grid, next to a selected index and
 * a banner height. The list callbacks get the asking view as a parameter. Private helpers switch
 * the navigation bar between its normal and its search items and start a search from a keyword.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KZLibraries/KZBannerViewDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "goods/SearchPromptView_iPhoneDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UICollectionViewDataSource.h"
#include "platform/uikit/UICollectionViewDelegateFlowLayout.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITextFieldDelegate.h"

// Only pointers and references to these types occur below, so the declarations are enough here;
// code that calls into one of them has to include its header.
class KZBannerInfo;
class KZBannerView;
class SearchPromptView_iPhone;
class UICollectionView;
class UIControl;
class UITableView;
class UITextField;

// A two-pane category screen laid out for the quick-delivery mode: main categories in a column on the
// left, a grid of sections under a banner on the right, and the goods search in the navigation bar.
// It shows fixed sample content and asks the server for nothing; no link or menu opens it. Made with
// make(); main thread only.
class TavioClassificationViewController_iPhone : public BaseViewController_iPhone,
                                                 public UITableViewDataSource,
                                                 public UITableViewDelegate,
                                                 public UICollectionViewDataSource,
                                                 public UICollectionViewDelegateFlowLayout,
                                                 public UITextFieldDelegate,
                                                 public KZBannerViewDelegate,
                                                 public SearchPromptView_iPhoneDelegate {
public:
    // These are compile-time constants and public, so other code can lay out against the same
    // numbers without making a controller.
    static constexpr CGFloat kMainTableWidth = 80;
    static constexpr CGFloat kSpacing = 5;
    static constexpr CGFloat kHeaderHeight = 30;
    static constexpr CGFloat kBannerMargin = 8;

    ~TavioClassificationViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;

    // Both take the sending control by reference, the shape of a control event handler, so a
    // direct caller must have a real control to pass.
    void cancelButtonAction(UIControl& sender);
    void searchTextDidChanged(UIControl& sender);

    // The main column.
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    // The grid.
    NSInteger numberOfSectionsInCollectionView(UICollectionView& collectionView) override;
    NSInteger numberOfItemsInSection(UICollectionView& collectionView, NSInteger section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& collectionView, const NSIndexPath& indexPath) override;
    // The kind is a string because a collection view asks for headers and footers through this one
    // method.
    std::shared_ptr<UICollectionReusableView> viewForSupplementaryElementOfKind(UICollectionView& collectionView,
                                                                              const std::string& kind,
                                                                              const NSIndexPath& indexPath) override;
    // The optional result leaves room for giving no size, while a returned size applies to the
    // single item at this index path.
    std::optional<CGSize> sizeForItemAtIndexPath(UICollectionView& collectionView, UICollectionViewLayout& layout,
                                                 const NSIndexPath& indexPath) override;
    std::optional<CGSize> referenceSizeForHeaderInSection(UICollectionView& collectionView, UICollectionViewLayout& layout,
                                                          NSInteger section) override;

    void searchPromptViewDidSelect(SearchPromptView_iPhone& searchPromptView) override;
    bool textFieldShouldBeginEditing(UITextField& textField) override;
    // Returns nothing and so cannot refuse the end of editing, unlike the three neighbouring
    // callbacks whose bool decides whether the field goes on.
    void textFieldDidEndEditing(UITextField& textField) override;
    bool textFieldShouldClear(UITextField& textField) override;
    bool textFieldShouldReturn(UITextField& textField) override;
    // No swipe back while the field is edited.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

    NSInteger selectedIndex() const { return selectedIndex_; }
    CGFloat bannerHeight() const { return bannerHeight_; }
    // Hands out a reference into the controller; take a copy to keep the content beyond the
    // controller's life or a later change of the list.
    const Value& mainDataSource() const { return mainDataSource_; }
    const Value& subDataSource() const { return subDataSource_; }
    // The view pointers start out null, so before the views are built this and the accessors below
    // return an empty pointer to test first.
    const std::shared_ptr<UITableView>& mainTableView() const { return mainTableView_; }
    const std::shared_ptr<UICollectionView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<KZBannerView>& bannerView() const { return bannerView_; }
    const std::shared_ptr<UITextField>& searchTextField() const { return searchTextField_; }
    const std::shared_ptr<SearchPromptView_iPhone>& searchPromptView() const { return searchPromptView_; }

    // The sample content.
    static Value sampleMainList();
    static Value sampleSubList();
    static Value sampleExtraSection();
    // Static and returned by value: callers get a vector of their own, though its elements are
    // shared pointers.
    static std::vector<std::shared_ptr<KZBannerInfo>> sampleBanners();

private:
    void showBanner(bool shown);
    void showNavigationItems();
    void showSearchItems();
    void removeSearchPrompt();
    void searchWithKeyword(const std::string& keyword);

    Value mainDataSource_;
    Value subDataSource_;
    std::vector<std::shared_ptr<KZBannerInfo>> bannerList_;
    // Starts at 0, the first position, so the index has a defined value before anybody taps a row.
    NSInteger selectedIndex_ = 0;
    CGFloat bannerHeight_ = 0;

    std::shared_ptr<UITableView> mainTableView_;
    std::shared_ptr<UICollectionView> collectionView_;
    std::shared_ptr<KZBannerView> bannerView_;
    // The one view member without an accessor, so outside code cannot reach it through this class.
    std::shared_ptr<UIView> searchTitleView_;
    std::shared_ptr<UITextField> searchTextField_;
    std::shared_ptr<SearchPromptView_iPhone> searchPromptView_;
};
