#pragma once

#include <memory>
#include <string>
#include <vector>

#include "KZLibraries/KZMaskView.h"
#include "KZLibraries/KZView.h"
#include "common/AlertView_iPhoneDelegate.h"
#include "common/TouchBlock.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

class UIViewController;

// The application's modal alert: over a half-black mask that takes every touch, a white box 290 wide
// with an icon by type and a title (or a title view of the caller's), a separator, a message (or a
// content view of the caller's) and at most two buttons, laid out anew at every show. It pops in and
// out with a tween, moves up while a keyboard is shown, and tells its delegate which button was
// pressed. Everything is set before show; the alert keeps itself up until it is dismissed, so its
// creator may let it go after show.
//
// While a tween runs, and while a dismissal waits for the keyboard to go down, the whole application
// takes no touches. That block is the alert's own: it ends when the alert's work is done, when the
// alert leaves its window or when it is freed, and never lifts a block that someone else holds. Made
// with make() or alertView(); main thread only.
class AlertView_iPhone : public KZMaskView {
public:
    static constexpr double kContainerWidth = 290;
    static constexpr double kAnimationDuration = 0.3;
    // The card springs from half its size.
    static constexpr double kSmallCardScale = 0.5;

    ~AlertView_iPhone() override;
    // The frame is not used: the alert always covers the main screen.
    void initWithFrame(CGRect frame) override;

    // The press of a button: the alert goes with the button's tag as the index.
    void buttonAction(UIControl& sender);
    void keyboardWillShowNotification(const NSNotification& notification);
    void keyboardWillHideNotification(const NSNotification& notification);
    // Lays the box out for what is set; show runs it.
    void prepareForShow();
    NSInteger numberOfButtons() const { return static_cast<NSInteger>(buttonTitleList_.size()); }

    // A new alert.
    static std::shared_ptr<AlertView_iPhone> alertView();
    // Buttons are numbered from 0 in the order added; a third is refused with NO.
    bool addButtonWithTitle(const std::string& title);
    // Goes, then tells the delegate the index. With a text field of the content view editing, the
    // keyboard goes down first and both follow 0.3 s later.
    void dismissWithButtonIndex(NSInteger buttonIndex);
    void show() override;
    void dismiss() override;

    // The icon: 0 notice, 1 warning (the default), 2 error, 3 success; another value sets no picture.
    NSInteger alertViewType() const { return alertViewType_; }
    void setAlertViewType(NSInteger type) { alertViewType_ = type; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    // Replaces the title row, icon and separator included.
    const std::shared_ptr<UIView>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<UIView> view) { titleView_ = std::move(view); }
    const std::string& message() const { return message_; }
    void setMessage(std::string message) { message_ = std::move(message); }
    // Replaces the message.
    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    void setContentView(std::shared_ptr<UIView> view) { contentView_ = std::move(view); }
    // A stretched picture behind the box in place of its border.
    const std::string& containerBgImageNamed() const { return containerBgImageNamed_; }
    void setContainerBgImageNamed(std::string name) { containerBgImageNamed_ = std::move(name); }
    // The buttons' pictures in place of the grey and red ones; a pressed picture counts only with
    // its button's normal one.
    const std::string& cancelButtonBgImageNamed() const { return cancelButtonBgImageNamed_; }
    void setCancelButtonBgImageNamed(std::string name) { cancelButtonBgImageNamed_ = std::move(name); }
    const std::string& highlightedCancelButtonBgImageNamed() const { return highlightedCancelButtonBgImageNamed_; }
    void setHighlightedCancelButtonBgImageNamed(std::string name) { highlightedCancelButtonBgImageNamed_ = std::move(name); }
    const std::string& confirmButtonBgImageNamed() const { return confirmButtonBgImageNamed_; }
    void setConfirmButtonBgImageNamed(std::string name) { confirmButtonBgImageNamed_ = std::move(name); }
    const std::string& highlightedConfirmButtonBgImageNamed() const { return highlightedConfirmButtonBgImageNamed_; }
    void setHighlightedConfirmButtonBgImageNamed(std::string name) {
        highlightedConfirmButtonBgImageNamed_ = std::move(name);
    }
    // The grey, dark-lettered button; NSIntegerMax (the default) for none.
    NSInteger cancelButtonIndex() const { return cancelButtonIndex_; }
    void setCancelButtonIndex(NSInteger index) { cancelButtonIndex_ = index; }
    std::shared_ptr<AlertView_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<AlertView_iPhoneDelegate>& delegate) { delegate_ = delegate; }
    const Value& userInfo() const { return userInfo_; }
    void setUserInfo(Value userInfo) { userInfo_ = std::move(userInfo); }

    // The box and its standing parts, for tests and callers that place things relative to them.
    const std::shared_ptr<KZView>& containerView() const { return containerView_; }
    const std::shared_ptr<UIImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIView>& separatorView() const { return separatorView_; }
    const std::shared_ptr<UILabel>& contentLabel() const { return contentLabel_; }
    const std::vector<std::string>& buttonTitleList() const { return buttonTitleList_; }

    // Out of its window, the alert can no longer be seen or answered: whatever it blocked is lifted.
    void willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) override;

    // The screen is about to go out of sight (a screen pushed over it, a link's screen, a tab or a
    // login taking its place): each alert shown over it goes, without a choice, so that none stays
    // over what comes and none acts afterwards for a screen no longer shown. A link goes through them
    // as through every panel laid over a screen (ShownPanels), whatever screen it opens. An alert is a
    // screen's when it shows over it, unless its delegate is neither a view nor a screen (the
    // application's own alerts, a push's or the update's, stay whatever screen comes).
    static void screenWillGoOutOfSight(const UIViewController& screen);

private:
    void addButtons(double y);
    bool contentViewIsEditing() const;
    void finishDismissal(NSInteger buttonIndex);
    void liftTouchBlocks();

    // The screen it shows over, when it is a screen's; set at every show.
    std::weak_ptr<UIViewController> screen_;
    // Its way out has begun: a screen going out of sight dismisses it no more, and a button's delayed
    // dismissal tells nobody.
    bool leaving_ = false;

    NSInteger alertViewType_ = 1;
    std::string title_;
    std::shared_ptr<UIView> titleView_;
    std::string message_;
    std::shared_ptr<UIView> contentView_;
    std::string containerBgImageNamed_;
    std::string cancelButtonBgImageNamed_;
    std::string highlightedCancelButtonBgImageNamed_;
    std::string confirmButtonBgImageNamed_;
    std::string highlightedConfirmButtonBgImageNamed_;
    NSInteger cancelButtonIndex_ = NSIntegerMax;
    std::weak_ptr<AlertView_iPhoneDelegate> delegate_;
    Value userInfo_;

    std::shared_ptr<KZView> containerView_;
    std::shared_ptr<UIImageView> iconView_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIView> separatorView_;
    std::shared_ptr<UILabel> contentLabel_;
    std::vector<std::string> buttonTitleList_;

    // Held while a pop-in or pop-out runs, and while a dismissal waits for the keyboard.
    TouchBlock animationTouchBlock_;
    TouchBlock pendingDismissalTouchBlock_;
};
