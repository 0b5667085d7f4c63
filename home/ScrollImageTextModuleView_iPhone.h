#pragma once

#include <memory>

#include "home/ImageTextModuleView_iPhone.h"

class UIScrollView;

// A horizontally scrolling strip of picture cards ("category:5", "theme:1"), 3.2 cards to a screen
// width, with captions under the pictures and hairlines between the cards. Only cards in view load
// their pictures; the others show the placeholder. Made with make() and initWithFrame.
class ScrollImageTextModuleView_iPhone : public ImageTextModuleView_iPhone {
public:
    ~ScrollImageTextModuleView_iPhone() override;
    void initWithFrame(CGRect frame) override;
    void layoutSubviews() override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void setModuleInfo(const Value& moduleInfo) override;
    void loadModuleTextData() override;
    void loadModuleImageData() override;

    static NSUInteger moduleRowCountForData(const Value& moduleInfo);
    static double moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex);
    static double imageRatioForModuleInfo(const Value& moduleInfo, NSUInteger rowIndex);

    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }

private:
    std::shared_ptr<UIScrollView> scrollView_;
};
