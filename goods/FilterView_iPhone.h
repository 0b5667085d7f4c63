#pragma once

#include <memory>
#include <string>
#include <vector>

#include "goods/SearchItemTableViewCell_iPhoneDelegate.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIView.h"

class FilterViewDelegate_iPhone;
class UIButton;
class UIImageView;
class UITableView;

// A drop-down panel under a list's filter button: a white sheet with a row of filter words on top,
// the categories under it and, with filter words, a bar with Reset and Done; the window under the
// sheet is dimmed, and a touch anywhere outside the sheet closes the panel. What the user marks
// while the panel is open stays pending; it becomes the committed choice, and is reported, only when
// the panel closes with a change. The panel knows only texts and positions. Made with make() over the
// window's bounds and added to the window; main thread only.
class FilterView_iPhone : public UIView,
                          public UITableViewDataSource,
                          public UITableViewDelegate,
                          public SearchItemTableViewCell_iPhoneDelegate {
public:
    static constexpr CGFloat kMaximumSheetHeight = 340;
    static constexpr CGFloat kButtonBarHeight = 60;
    static constexpr CGFloat kDefaultCellHeight = 34;
    static constexpr double kAnimationDuration = 0.3;

    void initWithFrame(CGRect frame) override;

    const std::vector<std::string>& categoryList() const { return categoryList_; }
    void setCategoryList(std::vector<std::string> categoryList);
    const std::vector<std::string>& filterList() const { return filterList_; }
    void setFilterList(std::vector<std::string> filterList);
    std::shared_ptr<FilterViewDelegate_iPhone> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<FilterViewDelegate_iPhone>& delegate) { delegate_ = delegate; }
    // Where the sheet begins: the bottom of the owner's filter button, in the window.
    CGFloat touchPointY() const { return touchPointY_; }
    void setTouchPointY(CGFloat touchPointY);
    // The committed choice; setting one also makes it the pending one.
    NSInteger selectedCategoryIndex() const { return selectedCategoryIndex_; }
    void setSelectedCategoryIndex(NSInteger index);
    NSInteger selectedFilterIndex() const { return selectedFilterIndex_; }
    void setSelectedFilterIndex(NSInteger index);
    // A category row's height; 0 or less means 34.
    CGFloat cellHeight() const { return cellHeight_; }
    void setCellHeight(CGFloat cellHeight) { cellHeight_ = cellHeight; }

    // Opens the panel (nothing before any list was given, or while it is open).
    void show();
    // Closes it, reporting a result when one is due.
    void dismiss();

    // What the user has marked since the panel opened.
    NSInteger currentCategoryIndex() const { return currentCategoryIndex_; }
    NSInteger currentFilterIndex() const { return currentFilterIndex_; }

    const std::shared_ptr<UIView>& dimView() const { return dimView_; }
    const std::shared_ptr<UIView>& containerView() const { return containerView_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIView>& buttonBar() const { return buttonBar_; }
    const std::shared_ptr<UIButton>& resetButton() const { return resetButton_; }
    const std::shared_ptr<UIButton>& doneButton() const { return doneButton_; }

    // Table.
    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    // The filter row.
    void didSelectCellWithIndex(SearchItemTableViewCell_iPhone& cell, NSInteger index) override;

private:
    enum class State { Hidden, Opening, Open, Closing };

    void closeButtonAction();
    void resetButtonAction();
    void doneButtonAction();
    CGFloat categoryRowHeight() const { return cellHeight_ > 0 ? cellHeight_ : kDefaultCellHeight; }
    CGFloat filterRowHeight() const;
    CGFloat itemWidth() const;
    void setContainerHeight(CGFloat height);
    void didClose(CGFloat openHeight);

    std::vector<std::string> categoryList_;
    std::vector<std::string> filterList_;
    bool listsGiven_ = false;
    std::weak_ptr<FilterViewDelegate_iPhone> delegate_;
    CGFloat touchPointY_ = 0;
    NSInteger selectedCategoryIndex_ = 0;
    NSInteger selectedFilterIndex_ = 0;
    CGFloat cellHeight_ = 0;

    NSInteger currentCategoryIndex_ = 0;
    NSInteger currentFilterIndex_ = 0;
    bool isNeedToRefresh_ = false;
    State state_ = State::Hidden;

    std::shared_ptr<UIView> dimView_;
    std::shared_ptr<UIButton> closeButton_;
    std::shared_ptr<UIView> containerView_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIView> buttonBar_;
    std::shared_ptr<UIButton> resetButton_;
    std::shared_ptr<UIButton> doneButton_;
};
