#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

class UIActionSheetDelegate;
class UIButton;
class UILabel;

// A list of choices that slides up from the bottom of the screen. Buttons are numbered in the order they
// were added: the destructive title, the other titles, then the cancel title of initWithTitle, then
// those of addButtonWithTitle (so a sheet made with only a cancel title has it at index 0). The cancel
// button is drawn apart at the bottom, the destructive one in red.
//
// showInView puts the sheet, over a dimmed screen, in a window of alert level that it keeps until it is
// dismissed; the sheet lives until then. Each button is a real button (buttonAtIndex) that the user, or
// the UI driver, taps: the delegate hears clicked and will dismiss at once, and did dismiss once the
// 0.25 s fade-out has passed on the clock.
class UIActionSheet : public UIView {
public:
    void initWithFrame(CGRect frame) override;
    virtual void initWithTitle(std::string title, const std::weak_ptr<UIActionSheetDelegate>& delegate,
                               std::optional<std::string> cancelButtonTitle,
                               std::optional<std::string> destructiveButtonTitle,
                               std::vector<std::string> otherButtonTitles);

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    std::shared_ptr<UIActionSheetDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<UIActionSheetDelegate>& delegate) { delegate_ = delegate; }

    // The new button's index.
    NSInteger addButtonWithTitle(std::string title);
    // Empty for an index that has no button.
    std::string buttonTitleAtIndex(NSInteger index) const;
    NSInteger numberOfButtons() const { return static_cast<NSInteger>(titles_.size()); }
    // -1 when there is none.
    NSInteger cancelButtonIndex() const { return cancelButtonIndex_; }
    void setCancelButtonIndex(NSInteger index) { cancelButtonIndex_ = index; }
    NSInteger destructiveButtonIndex() const { return destructiveButtonIndex_; }
    void setDestructiveButtonIndex(NSInteger index) { destructiveButtonIndex_ = index; }
    NSInteger firstOtherButtonIndex() const { return firstOtherButtonIndex_; }

    bool isVisible() const { return visible_; }
    // The view only says which screen: the sheet always covers the main screen's bottom.
    void showInView(const std::shared_ptr<UIView>& view);
    void dismissWithClickedButtonIndex(NSInteger index, bool animated);
    // While shown, the button of an index.
    std::shared_ptr<UIButton> buttonAtIndex(NSInteger index) const;

    // Between tests: every shown sheet goes, its delegate not told.
    static void resetForTesting();

private:
    void buildButtons();
    void buttonPressed(NSInteger index);
    void finishDismissal(NSInteger index);

    std::string title_;
    std::weak_ptr<UIActionSheetDelegate> delegate_;
    std::vector<std::string> titles_;
    NSInteger cancelButtonIndex_ = -1;
    NSInteger destructiveButtonIndex_ = -1;
    NSInteger firstOtherButtonIndex_ = -1;
    bool visible_ = false;
    std::shared_ptr<UIWindow> window_;
    std::vector<std::shared_ptr<UIButton>> buttons_;
};
