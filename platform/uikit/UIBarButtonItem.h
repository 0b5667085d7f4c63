#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/graphics/CGGeometry.h"

class UIColor;
class UIImage;
class UINavigationBar;
class UIView;

// The phone's numbers.
enum class UIBarButtonItemStyle : int { Plain = 0, Bordered = 1, Done = 2 };
enum class UIBarButtonSystemItem : int { FixedSpace = 6 };

// An item of a navigation bar: a view of the app's own (customView), or a title or an image that the
// bar draws in its tint and that sends the action when tapped, or a fixed space of `width` points
// (negative pulls the next item closer to the edge).
//
// Target-action as controls have it: the target is not owned; an action whose target has gone is
// skipped, an action given without target always runs.
class UIBarButtonItem {
public:
    using Action = std::function<void(UIBarButtonItem& sender)>;

    UIBarButtonItem() = default;
    // initWithCustomView: the view keeps its own size and takes its own touches.
    explicit UIBarButtonItem(std::shared_ptr<UIView> customView) : customView_(std::move(customView)) {}
    UIBarButtonItem(std::string title, UIBarButtonItemStyle style, const std::weak_ptr<void>& target, Action action);
    UIBarButtonItem(std::shared_ptr<UIImage> image, UIBarButtonItemStyle style, const std::weak_ptr<void>& target,
                    Action action);
    UIBarButtonItem(UIBarButtonSystemItem systemItem, const std::weak_ptr<void>& target, Action action);

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::shared_ptr<UIImage>& image() const { return image_; }
    void setImage(std::shared_ptr<UIImage> image);
    UIBarButtonItemStyle style() const { return style_; }
    void setStyle(UIBarButtonItemStyle style);
    const std::shared_ptr<UIView>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<UIView> view);
    std::optional<UIBarButtonSystemItem> systemItem() const { return systemItem_; }
    // A fixed space's width; for a title or image item, its width when above 0.
    CGFloat width() const { return width_; }
    void setWidth(CGFloat width);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // nullptr: the bar's tint.
    const std::shared_ptr<UIColor>& tintColor() const { return tintColor_; }
    void setTintColor(std::shared_ptr<UIColor> color);
    NSInteger tag() const { return tag_; }
    void setTag(NSInteger tag) { tag_ = tag; }

    void setTarget(const std::weak_ptr<void>& target);
    void setAction(Action action) { action_ = std::move(action); }
    // What a tap on the item's drawn view does.
    void sendAction();

private:
    friend class UINavigationBar;
    void changed();

    std::string title_;
    std::shared_ptr<UIImage> image_;
    UIBarButtonItemStyle style_ = UIBarButtonItemStyle::Plain;
    std::shared_ptr<UIView> customView_;
    std::optional<UIBarButtonSystemItem> systemItem_;
    CGFloat width_ = 0;
    bool enabled_ = true;
    std::shared_ptr<UIColor> tintColor_;
    NSInteger tag_ = 0;
    std::weak_ptr<void> target_;
    bool targeted_ = false;
    Action action_;
    std::weak_ptr<UINavigationBar> bar_;
};
