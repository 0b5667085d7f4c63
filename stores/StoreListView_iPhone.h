#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIView.h"
#include "stores/StoreListView_iPhoneDelegate.h"

class UIButton;
class UIColor;
class UIControl;

// A grid of store buttons, three to a row, each titled with the store's "name": the located store,
// the hot stores and a city's stores in the store chooser. Made with make() and initWithFrame; main
// thread only.
class StoreListView_iPhone : public UIView {
public:
    static constexpr int kColumns = 3;
    static constexpr CGFloat kGap = 8;
    static constexpr CGFloat kButtonHeight = 30;

    void initWithFrame(CGRect frame) override;
    void layoutSubviews() override;

    // The height the grid needs for the stores: 0 for none, else 30 a row and 8 around and between
    // the rows.
    static CGFloat cellHeightForStoreList(const Value& storeList);

    const Value& storeList() const { return storeList_; }
    // An equal list changes nothing; another one makes the buttons anew. Anything but an array counts as
    // no stores.
    void setStoreList(const Value& storeList);
    const std::shared_ptr<UIColor>& fontColor() const { return fontColor_; }
    void setFontColor(std::shared_ptr<UIColor> color);
    std::shared_ptr<StoreListView_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<StoreListView_iPhoneDelegate>& delegate) { delegate_ = delegate; }

    void storeButtonAction(UIControl& sender);
    const std::vector<std::shared_ptr<UIButton>>& buttons() const { return buttons_; }

private:
    Value storeList_;
    std::shared_ptr<UIColor> fontColor_;
    std::weak_ptr<StoreListView_iPhoneDelegate> delegate_;
    std::vector<std::shared_ptr<UIButton>> buttons_;
};
