#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/ReusableViewQueue.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableViewCell.h"

class UISwipeGestureRecognizer;
class UITableViewDataSource;
class UITableViewDelegate;

enum class UITableViewStyle : int { Plain = 0, Grouped = 1 };
enum class UITableViewScrollPosition : int { None = 0, Top = 1, Middle = 2, Bottom = 3 };
// Changes are applied at once whatever animation is asked for.
enum class UITableViewRowAnimation : int { Fade = 0, Right = 1, Left = 2, Top = 3, Bottom = 4, None = 5, Middle = 6, Automatic = 100 };

// A vertical list of sections of rows. From top to bottom the content holds the table header view,
// then each section's header, rows and footer, then the table footer view; the content size follows
// from those heights.
//
// Asking, in this order: on a reload the data source's section count, each section's row count, then
// the delegate's heights (each section's header, its footer, then its rows); when laying out, a cell
// for each row in view (from the frame and the content offset) and, as they come into view, the
// section headers and footers. Rows that leave the view go to a reuse queue by identifier, from which
// dequeueReusableCellWithIdentifier hands them out again. The first layout (or any question about rows)
// loads the data once; after that only reloads and updates ask again.
//
// Header and footer heights not answered by the delegate: in the plain style a section's header is
// sectionHeaderHeight (22) high when the data source titles it, and absent otherwise, and its footer
// absent; in the grouped style both are sectionHeaderHeight and sectionFooterHeight (10 each), and an
// answer of 0 also means the default there, as on the phone (which is why 0.01 is used for "none").
// Plain-style headers stick to the top of the view while their section passes under it, footers to
// the bottom.
//
// Touch: a tap on a row selects it (willSelect, then the old row's didDeselect, then didSelect); the
// row is highlighted while the finger is down, until it moves more than 10 points. A left swipe on a row that may be deleted reveals its
// delete button, whose tap commits the delete; any other touch on the table, or a drag, hides it.
class UITableView : public UIScrollView {
public:
    UITableView();
    ~UITableView() override;
    // The plain style.
    void initWithFrame(CGRect frame) override;
    virtual void initWithFrameStyle(CGRect frame, UITableViewStyle style);

    UITableViewStyle style() const { return style_; }

    std::shared_ptr<UITableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::weak_ptr<UITableViewDataSource>& dataSource);
    // The scroll view's delegate, as a table delegate (null when it is not one).
    std::shared_ptr<UITableViewDelegate> delegate() const;
    void setDelegate(const std::weak_ptr<UITableViewDelegate>& delegate);

    CGFloat rowHeight() const { return rowHeight_; }
    void setRowHeight(CGFloat height);
    CGFloat sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(CGFloat height);
    CGFloat sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(CGFloat height);

    // Their heights are read when they are set: set the view again after changing its height.
    const std::shared_ptr<UIView>& tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(std::shared_ptr<UIView> view);

    UITableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle style);
    const std::shared_ptr<UIColor>& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(std::shared_ptr<UIColor> color);
    // 15 points from the left by default.
    UIEdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(UIEdgeInsets insets);

    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool allows) { allowsSelectionDuringEditing_ = allows; }
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated = false);

    // Reuse. A registered cell class makes a new cell when the queue of its identifier is empty;
    // otherwise nothing comes back then.
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    template <class Cell>
    void registerClass(const std::string& identifier) {
        reusableCells_.registerFactory(identifier, [identifier] {
            return make<Cell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, identifier);
        });
    }

    // Reloading and updates. Deletions and reloads name rows and sections as they were, insertions as
    // they will be; between beginUpdates and endUpdates they wait and go together, deletions first.
    void reloadData();
    void reloadSections(const std::vector<NSInteger>& sections, UITableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation animation);
    void insertRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation animation);
    void insertSections(const std::vector<NSInteger>& sections, UITableViewRowAnimation animation);
    void deleteSections(const std::vector<NSInteger>& sections, UITableViewRowAnimation animation);
    void beginUpdates();
    void endUpdates();

    // Geometry, in the content's coordinates (the natural place of a header that sticks).
    NSInteger numberOfSections();
    NSInteger numberOfRowsInSection(NSInteger section);
    CGRect rectForSection(NSInteger section);
    CGRect rectForHeaderInSection(NSInteger section);
    CGRect rectForFooterInSection(NSInteger section);
    CGRect rectForRowAtIndexPath(const NSIndexPath& indexPath);
    std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint point);

    // The rows in view (laid out first when they have to be).
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(const NSIndexPath& indexPath);
    std::optional<NSIndexPath> indexPathForCell(const std::shared_ptr<UITableViewCell>& cell);
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells();
    std::vector<NSIndexPath> indexPathsForVisibleRows();

    // None: only as far as needed to show the whole row.
    void scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position, bool animated);

    // Selection made in code tells the delegate nothing.
    void selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated, UITableViewScrollPosition position);
    void deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated);
    std::optional<NSIndexPath> indexPathForSelectedRow() const { return selected_; }

    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

protected:
    void dragWillBegin() override;

private:
    class DeleteSwipe;
    struct Section {
        NSInteger rows = 0;
        CGFloat headerHeight = 0;
        CGFloat footerHeight = 0;
        std::vector<CGFloat> rowHeights;
        std::optional<std::string> title;
        CGFloat top = 0;                 // where the header starts
        std::vector<CGFloat> rowTops;
        CGFloat bottom = 0;              // where the footer ends
    };
    struct Update {
        enum class Kind { ReloadRows, DeleteRows, InsertRows, ReloadSections, DeleteSections, InsertSections } kind;
        std::vector<NSIndexPath> rows;
        std::vector<NSInteger> sections;
    };

    void loadIfNeeded();
    void askForSections();
    void placeSections();
    void clampOffsetIfIdle();
    void enqueue(const std::shared_ptr<UITableViewCell>& cell);
    void dropSupplementaryViews();
    void tile();
    void showCell(const NSIndexPath& indexPath, const std::shared_ptr<UITableViewCell>& cell, bool isNew);
    void tileSupplementary(std::map<NSInteger, std::shared_ptr<UIView>>& shown, bool headers, CGRect visible);
    CGRect stickyRect(NSInteger section, bool header, CGRect visible) const;
    void queueUpdate(Update update);
    void applyUpdates(const std::vector<Update>& updates);
    bool mayDeleteBySwipe(const NSIndexPath& indexPath);
    void showDeleteConfirmation(const NSIndexPath& indexPath);
    void hideDeleteConfirmation();
    void commitDeleteFromButton();
    void selectRowFromTouch(const NSIndexPath& indexPath);
    bool selectionAllowed() const { return editing_ ? allowsSelectionDuringEditing_ : allowsSelection_; }

    UITableViewStyle style_ = UITableViewStyle::Plain;
    std::weak_ptr<UITableViewDataSource> dataSource_;
    CGFloat rowHeight_ = 44;
    CGFloat sectionHeaderHeight_ = 0;
    CGFloat sectionFooterHeight_ = 0;
    std::shared_ptr<UIView> tableHeaderView_;
    std::shared_ptr<UIView> tableFooterView_;
    CGFloat tableHeaderHeight_ = 0;
    CGFloat tableFooterHeight_ = 0;
    UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyle::SingleLine;
    std::shared_ptr<UIColor> separatorColor_;
    UIEdgeInsets separatorInset_{0, 15, 0, 0};
    bool allowsSelection_ = true;
    bool allowsSelectionDuringEditing_ = false;
    bool editing_ = false;

    bool needsReload_ = true;
    std::vector<Section> sections_;
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> visible_;
    std::map<NSInteger, std::shared_ptr<UIView>> headerViews_;
    std::map<NSInteger, std::shared_ptr<UIView>> footerViews_;
    ReusableViewQueue<UITableViewCell> reusableCells_;
    int updateDepth_ = 0;
    std::vector<Update> pendingUpdates_;

    std::optional<NSIndexPath> selected_;
    std::optional<NSIndexPath> pressed_;
    std::weak_ptr<UITouch> pressingTouch_;
    CGPoint pressStart_;
    std::optional<NSIndexPath> deleteConfirmation_;
    std::shared_ptr<UISwipeGestureRecognizer> deleteSwipe_;
};
