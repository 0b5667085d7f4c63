#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "goods/CategoriesFilterViewDelegate_iPhone.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIView.h"

class UIButton;
class UITableView;

// The category list's sub-category chooser: a sheet dropping down from the window's touchPointY, a
// fixed heading on the left and the sub-categories on the right. A sub-category other than the marked
// one is reported (and marked) once the sheet has closed; the marked one or the dimmed rest closes it
// without a result. Made with the window's bounds by make(); main thread only.
class CategoriesFilterView_iPhone : public UIView, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr CGFloat kMaximumSheetHeight = 280;
    static constexpr CGFloat kLeftColumnWidth = 88;
    static constexpr CGFloat kRowHeight = 34;
    static constexpr double kAnimationDuration = 0.3;

    void initWithFrame(CGRect frame) override;

    int64_t categoryId() const { return categoryId_; }
    void setCategoryId(int64_t categoryId) { categoryId_ = categoryId; }
    const Value& subCateList() const { return subCateList_; }
    void setSubCateList(const Value& list) { subCateList_ = list; }
    std::shared_ptr<CategoriesFilterViewDelegate_iPhone> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CategoriesFilterViewDelegate_iPhone> delegate) { delegate_ = std::move(delegate); }
    CGFloat touchPointY() const { return touchPointY_; }
    void setTouchPointY(CGFloat touchPointY);

    void show();
    void dismiss();
    void closeButtonAction();

    NSInteger currentSelectedIndex() const { return currentSelectedIndex_; }
    const std::shared_ptr<UIView>& containerView() const { return containerView_; }
    const std::shared_ptr<UITableView>& leftTableView() const { return leftTableView_; }
    const std::shared_ptr<UITableView>& rightTableView() const { return rightTableView_; }

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

private:
    enum class State { Hidden, Opening, Open, Closing };
    CGFloat openHeight() const;
    void didClose(CGRect frame);

    int64_t categoryId_ = 0;
    Value subCateList_;
    std::weak_ptr<CategoriesFilterViewDelegate_iPhone> delegate_;
    CGFloat touchPointY_ = 0;
    std::vector<std::string> names_;
    NSInteger currentSelectedIndex_ = 0;
    bool isNeedToRefresh_ = false;
    State state_ = State::Hidden;

    std::shared_ptr<UIView> dimView_;
    std::shared_ptr<UIButton> closeButton_;
    std::shared_ptr<UIView> containerView_;
    std::shared_ptr<UITableView> leftTableView_;
    std::shared_ptr<UITableView> rightTableView_;
};
