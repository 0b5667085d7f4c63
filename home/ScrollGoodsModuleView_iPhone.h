#pragma once

#include <memory>

#include "home/GoodsModuleView_iPhone.h"
#include "platform/uikit/UIScrollViewDelegate.h"

class UIScrollView;

// A horizontally scrolling strip of small goods cards ("goods:1"); only the cards in view hold their
// goods and load pictures. Made with make() and initWithFrame.
class ScrollGoodsModuleView_iPhone : public GoodsModuleView_iPhone, public UIScrollViewDelegate {
public:
    ~ScrollGoodsModuleView_iPhone() override;
    void initWithFrame(CGRect frame) override;
    void layoutSubviews() override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void setModuleInfo(const Value& moduleInfo) override;

    static NSUInteger moduleRowCountForData(const Value& moduleInfo);
    static double moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex);

    // The offer of limited-time goods is over; the row cell sets it before the record.
    bool isTimesOver() const { return isTimesOver_; }
    void setIsTimesOver(bool over) { isTimesOver_ = over; }

    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }

private:
    std::shared_ptr<UIScrollView> scrollView_;
    bool isTimesOver_ = false;
};
