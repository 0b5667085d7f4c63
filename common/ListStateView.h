#pragma once

#include <memory>
#include <string>

#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIControl.h"

class UIButton;
class UIImageView;
class UILabel;
class UIView;

// What a list shows in place of its rows when it has none: a picture a little above the middle, a line
// of text under it and, offline, a grey Reload button under that. Built once per showing; the screen
// puts view() in its table (or over itself). Main thread only.
class ListStateView {
public:
    // `size` is the state's whole area; the picture is centred `pictureLift` points above its middle.
    ListStateView(CGSize size, const std::string& imageName, CGFloat pictureLift);

    // The text of `textKey` centred 27 points under the picture's bottom, `width` wide.
    const std::shared_ptr<UILabel>& addText(const std::string& textKey, CGFloat width);
    // The grey Reload button under the text, sending `action`.
    std::shared_ptr<UIButton> addReloadButton(const std::weak_ptr<void>& target, const UIControl::Action& action);

    // The offline state every list and page shares: the no-network picture, "NoNetworkTip" and Reload.
    static std::shared_ptr<UIView> noNetworkView(CGSize size, const std::weak_ptr<void>& target, const UIControl::Action& reload);

    const std::shared_ptr<UIView>& view() const { return view_; }
    const std::shared_ptr<UIImageView>& pictureView() const { return pictureView_; }
    const std::shared_ptr<UILabel>& label() const { return label_; }

private:
    std::shared_ptr<UIView> view_;
    std::shared_ptr<UIImageView> pictureView_;
    std::shared_ptr<UILabel> label_;
};
