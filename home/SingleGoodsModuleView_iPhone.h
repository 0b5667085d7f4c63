#pragma once

#include <memory>

#include "home/GoodsModuleView_iPhone.h"

class UIImageView;

// One wide goods card per row ("goods:2"); a hairline under every row but the module's last, which the
// row cell asks for. Made with make() and initWithFrame.
class SingleGoodsModuleView_iPhone : public GoodsModuleView_iPhone {
public:
    // A white view.
    void initWithFrame(CGRect frame) override;
    void layoutSubviews() override;
    void setModuleInfo(const Value& moduleInfo) override;

    bool isShowHorizontalSeparator() const { return isShowHorizontalSeparator_; }
    void setIsShowHorizontalSeparator(bool show);

    static NSUInteger moduleRowCountForData(const Value& moduleInfo);
    static double moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex);

private:
    std::shared_ptr<UIImageView> horizontalSeparatorView_;
    bool isShowHorizontalSeparator_ = false;
};
