#pragma once

#include <memory>
#include <string>

#include "platform/foundation/NSObjCRuntime.h"

class UIImage;
class UITabBar;

// One tab's button on a tab bar: a title under an image (the selected image while selected, when
// there is one), and a badge when badgeValue is not empty. A change shows at once on the bar.
class UITabBarItem {
public:
    UITabBarItem() = default;
    UITabBarItem(std::string title, std::shared_ptr<UIImage> image, std::shared_ptr<UIImage> selectedImage)
        : title_(std::move(title)), image_(std::move(image)), selectedImage_(std::move(selectedImage)) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::shared_ptr<UIImage>& image() const { return image_; }
    void setImage(std::shared_ptr<UIImage> image);
    const std::shared_ptr<UIImage>& selectedImage() const { return selectedImage_; }
    void setSelectedImage(std::shared_ptr<UIImage> image);
    const std::string& badgeValue() const { return badgeValue_; }
    void setBadgeValue(std::string value);
    NSInteger tag() const { return tag_; }
    void setTag(NSInteger tag) { tag_ = tag; }

private:
    friend class UITabBar;
    void changed();

    std::string title_;
    std::shared_ptr<UIImage> image_;
    std::shared_ptr<UIImage> selectedImage_;
    std::string badgeValue_;
    NSInteger tag_ = 0;
    std::weak_ptr<UITabBar> bar_;
};
