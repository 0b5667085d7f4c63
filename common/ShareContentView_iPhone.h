#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/ShareContentView_iPhoneDelegate.h"
#include "platform/uikit/UIView.h"

class UIButton;
class UIControl;
class UILabel;

// The bottom sheet in which the user picks where to share: a grid of the targets' icons with their
// names on a rounded card, a title and a cancel button, over a dimmed screen. It only reports the
// picked target's index to its delegate; the screen that opened it builds and sends the content.
//
// A caller makes it over the whole screen (the tab shell's bounds), sets the delegate and the targets
// to leave out, adds it to the shell's view and calls show; the delegate dismisses it, and so does a
// link that opens a screen. A tap outside the sheet does nothing. Made with make(); main thread only.
class ShareContentView_iPhone : public UIView {
public:
    // The targets, by their fixed index: the item's tag and what the delegate hears.
    enum ShareTarget : NSInteger {
        PlumoraFriends = 0,
        WechatFriends = 1,
        WechatFriendsCircle = 2,
        QQFriends = 3,
        SinaWeibo = 4,
        TencentWeibo = 5,
        QZone = 6,
        LocalSave = 7,
    };
    static constexpr NSInteger kTargetCount = 8;
    // Each target's icon ("%@_default" normal, "%@_pressed" highlighted) and the key of its name.
    static const std::vector<std::string>& iconNameList();
    static const std::vector<std::string>& nameList();
    // What every screen of the application leaves out: the application's own friends, Tencent Weibo and
    // saving to the phone always; the QQ targets when QQ is missing or too old for its interface, the
    // WeChat ones likewise.
    static std::set<NSInteger> standardDisableIndexSets();
    // What every sharing screen does with it: made over the whole host (the tab shell's view),
    // reporting to the delegate, the standard targets left out, added and shown.
    static void showOver(UIView& host, const std::weak_ptr<ShareContentView_iPhoneDelegate>& delegate);

    // The frame is the whole screen over which the sheet lies.
    void initWithFrame(CGRect frame) override;

    // Dismisses.
    void cancelButtonAction(UIControl& sender);
    // Tells the delegate the item's index; ignored once the sheet is going.
    void itemButtonAction(UIControl& sender);
    // Lays the targets not left out on the card, four to a row, and sizes the sheet to them: 320 high
    // for more than four, 220 otherwise, placed just below the screen until shown.
    void reloadShareItems();
    // Lays the targets out the first time, fades the dim in (0.1 s) and slides the sheet up (0.3 s).
    void show();
    // Slides the sheet down (0.3 s), fades out (0.1 s) and leaves the superview. Once only.
    void dismiss();

    // The localised "SelectWayForSharing" at first.
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    // The localised "Cancel" at first.
    const std::string& cancelButtonName() const { return cancelButtonName_; }
    void setCancelButtonName(std::string name);
    // Read by the first show only.
    const std::set<NSInteger>& disableIndexSets() const { return disableIndexSets_; }
    void setDisableIndexSets(std::set<NSInteger> indexes) { disableIndexSets_ = std::move(indexes); }
    std::shared_ptr<ShareContentView_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<ShareContentView_iPhoneDelegate>& delegate) { delegate_ = delegate; }

    // The sheet, the card of icons on it, its title and the cancel button under the card.
    const std::shared_ptr<UIView>& containerView() const { return containerView_; }
    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIButton>& cancelButton() const { return cancelButton_; }

private:
    std::string title_;
    std::string cancelButtonName_;
    std::set<NSInteger> disableIndexSets_;
    std::weak_ptr<ShareContentView_iPhoneDelegate> delegate_;
    std::shared_ptr<UIView> containerView_;
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIButton> cancelButton_;
    bool dismissing_ = false;
};
