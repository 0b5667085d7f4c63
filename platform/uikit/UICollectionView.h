#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/ReusableViewQueue.h"
#include "platform/uikit/UICollectionReusableView.h"
#include "platform/uikit/UICollectionViewCell.h"
#include "platform/uikit/UICollectionViewLayout.h"
#include "platform/uikit/UIScrollView.h"

class UICollectionViewDataSource;
class UICollectionViewDelegate;

// Where scrollToItemAtIndexPath puts the item (one vertical and one horizontal choice, combined with
// |), with the phone's bits.
using UICollectionViewScrollPosition = NSUInteger;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionNone = 0;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionTop = 1 << 0;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionCenteredVertically = 1 << 1;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionBottom = 1 << 2;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionLeft = 1 << 3;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionCenteredHorizontally = 1 << 4;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionRight = 1 << 5;

// Items of sections placed by a layout. Asking, in this order: on a reload the data source's section
// and item counts; then the layout prepares (asking the delegate its sizes); when laying out, a cell
// for each item in view (from the frame and the content offset) and a view for each supplementary view
// in view. Cells and supplementary views that leave the view go to reuse queues by identifier (by kind
// and identifier for supplementary views), from which the dequeue calls hand them out again, or make
// new ones of the class registered for the identifier.
//
// Touch: a tap on an item selects it (shouldSelect, then the old item's didDeselect, then didSelect);
// the item is highlighted while the finger is down, until it moves more than 10 points.
class UICollectionView : public UIScrollView {
public:
    ~UICollectionView() override;
    // Without a layout nothing is shown until one is set.
    void initWithFrame(CGRect frame) override;
    virtual void initWithFrameCollectionViewLayout(CGRect frame, std::shared_ptr<UICollectionViewLayout> layout);

    const std::shared_ptr<UICollectionViewLayout>& collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(std::shared_ptr<UICollectionViewLayout> layout);

    std::shared_ptr<UICollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::weak_ptr<UICollectionViewDataSource>& dataSource);
    // The scroll view's delegate, as a collection delegate (null when it is not one).
    std::shared_ptr<UICollectionViewDelegate> delegate() const;
    void setDelegate(const std::weak_ptr<UICollectionViewDelegate>& delegate);

    // Reuse.
    template <class Cell>
    void registerClass(const std::string& identifier) {
        reusableCells_.registerFactory(identifier, [identifier]() -> std::shared_ptr<UICollectionViewCell> {
            std::shared_ptr<UICollectionViewCell> cell = make<Cell>(&UIView::initWithFrame, CGRectZero);
            cell->reuseIdentifier_ = identifier;
            return cell;
        });
    }
    template <class View>
    void registerClass(const std::string& kind, const std::string& identifier) {
        reusableSupplementary_[kind].registerFactory(identifier, [identifier]() -> std::shared_ptr<UICollectionReusableView> {
            std::shared_ptr<UICollectionReusableView> view = make<View>(&UIView::initWithFrame, CGRectZero);
            view->reuseIdentifier_ = identifier;
            return view;
        });
    }
    // Nothing when the queue is empty and no class is registered for the identifier.
    std::shared_ptr<UICollectionViewCell> dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                                 const NSIndexPath& indexPath);
    std::shared_ptr<UICollectionReusableView> dequeueReusableSupplementaryViewOfKind(const std::string& kind,
                                                                                     const std::string& identifier,
                                                                                     const NSIndexPath& indexPath);

    // Reloading: the counts are asked again and the layout prepares again; the cells of what is
    // reloaded are asked for again at once.
    void reloadData();
    void reloadSections(const std::vector<NSInteger>& sections);
    void reloadItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths);

    NSInteger numberOfSections();
    NSInteger numberOfItemsInSection(NSInteger section);

    // The items in view (laid out first when they have to be).
    std::vector<std::shared_ptr<UICollectionViewCell>> visibleCells();
    std::vector<NSIndexPath> indexPathsForVisibleItems();
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(const NSIndexPath& indexPath);
    std::optional<NSIndexPath> indexPathForCell(const std::shared_ptr<UICollectionViewCell>& cell);
    // In the content's coordinates.
    std::optional<NSIndexPath> indexPathForItemAtPoint(CGPoint point);
    std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath);

    void scrollToItemAtIndexPath(const NSIndexPath& indexPath, UICollectionViewScrollPosition position, bool animated);

    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    // Selection made in code tells the delegate nothing.
    void selectItemAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated, UICollectionViewScrollPosition position);
    void deselectItemAtIndexPath(const NSIndexPath& indexPath, bool animated);
    std::vector<NSIndexPath> indexPathsForSelectedItems() const;

    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

protected:
    void dragWillBegin() override;

private:
    using SupplementaryKey = std::pair<std::string, NSIndexPath>;

    void loadIfNeeded();
    void askForCounts();
    void prepareLayoutIfNeeded();
    void enqueueCell(const std::shared_ptr<UICollectionViewCell>& cell);
    void enqueueSupplementary(const std::string& kind, const std::shared_ptr<UICollectionReusableView>& view);
    void reloadWhere(const std::function<bool(const NSIndexPath&)>& reloaded, bool supplementaryToo);
    void tile();
    void selectItemFromTouch(const NSIndexPath& indexPath);
    void endPress();

    std::shared_ptr<UICollectionViewLayout> layout_;
    std::weak_ptr<UICollectionViewDataSource> dataSource_;
    bool needsReload_ = true;
    std::vector<NSInteger> counts_;
    CGFloat preparedWidth_ = -1;
    CGFloat preparedHeight_ = -1;

    std::map<NSIndexPath, std::shared_ptr<UICollectionViewCell>> visible_;
    std::map<SupplementaryKey, std::shared_ptr<UICollectionReusableView>> visibleSupplementary_;
    ReusableViewQueue<UICollectionViewCell> reusableCells_;
    std::map<std::string, ReusableViewQueue<UICollectionReusableView>> reusableSupplementary_;   // by kind

    bool allowsSelection_ = true;
    std::optional<NSIndexPath> selected_;
    std::optional<NSIndexPath> pressed_;
    std::weak_ptr<UITouch> pressingTouch_;
    CGPoint pressStart_;
};
