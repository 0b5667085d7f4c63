#pragma once

#include <string>

// What a special link hands the overseas-goods page (HaiTaoViewController_iPhone, found by that name),
// besides the title it takes as a web view screen. The page adopts it with its own setter.
class OverseasGoodsPage {
public:
    virtual ~OverseasGoodsPage() = default;

    virtual void setLinkString(const std::string& linkString) = 0;
};
