#pragma once

#include <memory>

#include "KZLibraries/KZImageView.h"
#include "platform/foundation/Value.h"

class UIImageView;

// The picture header of one street of the brand street: the street's cover picture, filled, with the
// fold arrow at its right edge. Takes touches so that a tap can fold the street open or shut. Made
// with make(); main thread only.
class BrandHeaderView_iPhone : public KZImageView {
public:
    void initWithFrame(CGRect frame) override;

    // The street record; a record other than the current one loads its "cover_img".
    const Value& brandCateInfo() const { return brandCateInfo_; }
    void setBrandCateInfo(const Value& info);

    const std::shared_ptr<UIImageView>& arrowImageView() const { return arrowImageView_; }
    void setArrowImageView(std::shared_ptr<UIImageView> view) { arrowImageView_ = std::move(view); }

private:
    Value brandCateInfo_;
    std::shared_ptr<UIImageView> arrowImageView_;
};
