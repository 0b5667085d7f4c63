#pragma once

#include <memory>
#include <string>
#include <vector>

class UIBarButtonItem;
class UINavigationBar;
class UIView;

// What a navigation bar shows for one controller: a title (or a title view), the items on either
// side, and how the controller below is offered as "back". A change shows at once on the bar that
// holds the item.
class UINavigationItem {
public:
    UINavigationItem() = default;
    explicit UINavigationItem(std::string title) : title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    // Shown in place of the title, centred in the room the side items leave (narrowed to fit it).
    const std::shared_ptr<UIView>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<UIView> view);

    // Left items go from the left edge inwards, right items from the right edge inwards; the single
    // item accessors are the first of their side. The animated flag is accepted; changes show at once.
    std::shared_ptr<UIBarButtonItem> leftBarButtonItem() const;
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated = false);
    const std::vector<std::shared_ptr<UIBarButtonItem>>& leftBarButtonItems() const { return leftItems_; }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);
    std::shared_ptr<UIBarButtonItem> rightBarButtonItem() const;
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated = false);
    const std::vector<std::shared_ptr<UIBarButtonItem>>& rightBarButtonItems() const { return rightItems_; }
    void setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);

    // The back button shows when this item is on top of another, hides no back button and has no left
    // items.
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides, bool animated = false);
    // What the back button shows while this item is the one below the top (its title; else this item's
    // title; else "Back").
    const std::shared_ptr<UIBarButtonItem>& backBarButtonItem() const { return backItem_; }
    void setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item);

private:
    friend class UINavigationBar;
    void changed();

    std::string title_;
    std::shared_ptr<UIView> titleView_;
    std::vector<std::shared_ptr<UIBarButtonItem>> leftItems_;
    std::vector<std::shared_ptr<UIBarButtonItem>> rightItems_;
    bool hidesBackButton_ = false;
    std::shared_ptr<UIBarButtonItem> backItem_;
    std::weak_ptr<UINavigationBar> bar_;
};
