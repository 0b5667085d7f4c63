#pragma once

#include <memory>
#include <string>

#include "account/NickNameViewController_iPhoneDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "platform/uikit/UITextFieldDelegate.h"

class UIScrollView;
class UITextField;

// One field for the nickname; "Save" hands the trimmed text to the delegate, which saves it and closes
// the screen on success. Made with make(); main thread only.
class NickNameViewController_iPhone : public BaseViewController_iPhone, public UITextFieldDelegate {
public:
    void viewDidLoad() override;

    const std::string& currentNickName() const { return currentNickName_; }
    void setCurrentNickName(const std::string& nickName) { currentNickName_ = nickName; }
    void setDelegate(const std::weak_ptr<NickNameViewController_iPhoneDelegate>& delegate) { delegate_ = delegate; }

    void saveButtonAction(UIControl& sender);
    bool backButtonAction(UIControl* sender) override;
    bool textFieldShouldReturn(UITextField& textField) override;

    const std::shared_ptr<UITextField>& nickNameTextField() const { return nickNameTextField_; }

private:
    std::string currentNickName_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UITextField> nickNameTextField_;
    std::weak_ptr<NickNameViewController_iPhoneDelegate> delegate_;
};
