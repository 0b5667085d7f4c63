#pragma once

#include <memory>
#include <string>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIControl.h"

class UIButton;
class UIColor;
class UIFont;
class UIView;

// The sort bar over a goods list: sales (chosen at first), newest and price, the price button turning
// its triangle up (lowest first) and down at each touch, and on two of the lists a Filter drop-down
// button at its right end. Keeps which sort is chosen and gives the server's key for it. Owned by its
// screen, which puts view() in the table and answers the buttons. Main thread only.
class GoodsSortBar {
public:
    static constexpr NSInteger kNewestButtonTag = 501;
    static constexpr NSInteger kSalesButtonTag = 502;
    static constexpr NSInteger kPriceButtonTag = 503;
    static constexpr CGFloat kHeight = 34;
    static constexpr CGFloat kButtonWidth = 60;
    // The sorts the server knows; sortStatus() indexes them.
    static constexpr NSInteger kSortTimeDesc = 0;
    static constexpr NSInteger kSortPriceDesc = 2;
    static constexpr NSInteger kSortPriceAsc = 3;
    static constexpr NSInteger kSortTotalSalesDesc = 4;

    // How the lists draw the bar: the search list's has no border and the smaller type.
    struct Style {
        std::shared_ptr<UIColor> backgroundColor;
        std::shared_ptr<UIFont> font;
        bool bordered = true;
    };

    // The three sort buttons spread over a bar `width` wide, each sending `sortAction` when touched.
    GoodsSortBar(CGFloat width, const Style& style, const std::weak_ptr<void>& target, const UIControl::Action& sortAction);

    // The Filter button right of the three, to the bar's end, sending `action`; the three move left
    // to make room for it.
    const std::shared_ptr<UIButton>& addFilterButton(const std::weak_ptr<void>& target, const UIControl::Action& action);
    // For a list with nothing to filter by: the Filter button hidden and the three spread again.
    void hideFilterButton();

    // Marks the touched button chosen and takes its sort: true when the sort changed, and the list
    // loads again; a second touch on the chosen sales or newest button changes nothing, one on price
    // turns its order round.
    bool sortButtonTouched(const UIControl& sender);
    // The price button's triangle as the price sort stands.
    void changePriceSortButtonStatus();

    NSInteger sortStatus() const { return sortStatus_; }
    NSInteger priceSortStatus() const { return priceSortStatus_; }
    std::string sortKey() const { return sortKey(sortStatus_); }
    // The server's key of a sort; an unknown sort asks for the best sellers.
    static std::string sortKey(NSInteger sortStatus);

    const std::shared_ptr<UIView>& view() const { return view_; }
    const std::shared_ptr<UIButton>& salesButton() const { return salesButton_; }
    const std::shared_ptr<UIButton>& newestButton() const { return newestButton_; }
    const std::shared_ptr<UIButton>& priceButton() const { return priceButton_; }
    const std::shared_ptr<UIButton>& filterButton() const { return filterButton_; }

private:
    std::shared_ptr<UIButton> makeButton(const std::string& titleKey, NSInteger tag) const;
    void layoutSortButtons(CGFloat gap);

    std::shared_ptr<UIFont> font_;
    NSInteger sortStatus_ = kSortTotalSalesDesc;
    NSInteger priceSortStatus_ = 0;
    std::shared_ptr<UIView> view_;
    std::shared_ptr<UIButton> salesButton_;
    std::shared_ptr<UIButton> newestButton_;
    std::shared_ptr<UIButton> priceButton_;
    std::shared_ptr<UIButton> filterButton_;
};
