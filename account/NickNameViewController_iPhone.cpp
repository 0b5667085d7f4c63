/*
 * Builds the nickname form and passes its result on. viewDidLoad sets up the bar buttons and one
 * text field, filled from the name given beforehand. Save trims and checks the text and calls the
 * delegate, which decides what happens next; nothing here stores the name or closes the screen
 * after a save. Going back pops the screen without telling the delegate.
 */
#include "account/NickNameViewController_iPhone.h"

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "account/LoginFormControls.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"

namespace {

// Runs during static initialization, so the class is registered by name before any screen is asked
// for; the bool is there only to trigger the call and is never read.
[[maybe_unused]] const bool registered = Class::registerClass<NickNameViewController_iPhone>("NickNameViewController_iPhone");

}  // namespace

void NickNameViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    // The buttons and the field get a shared pointer to this controller, so it must already be
    // owned by one when the view loads.
    const auto self = sharedAs<NickNameViewController_iPhone>();
    setTitle(NSLocalizedString("NickName"));
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(self, LoginFormControls::backAction(self)));
    navigationItem()->setRightBarButtonItem(Addition::barButtonItemWithTitle(
        NSLocalizedString("Save"), self, LoginFormControls::action(self, &NickNameViewController_iPhone::saveButtonAction)));
    setKeyboardEventListenersEnabled(true);

    scrollView_ = make<UIScrollView>(&UIView::initWithFrame, view()->bounds());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(scrollView_);

    // Leaves a margin of 15 on either side: a scroll view 320 wide gives a field 290 wide.
    nickNameTextField_ = make<UITextField>(&UIView::initWithFrame,
                                           CGRectMake(15, 15, scrollView_->bounds().size.width - 30, 36));
    nickNameTextField_->setBackgroundColor(UIColor::whiteColor());
    nickNameTextField_->layer()->setBorderWidth(0.5);
    nickNameTextField_->layer()->setBorderColor(KZLibraries::colorWithHex(0xDADADA));
    nickNameTextField_->layer()->setCornerRadius(3);
    nickNameTextField_->setFont(StyleGuide_iPhone::normalFontStyle());
    nickNameTextField_->setTextColor(StyleGuide_iPhone::darkTextColor());
    nickNameTextField_->setAutocorrectionType(UITextAutocorrectionType::No);
    nickNameTextField_->setAutocapitalizationType(UITextAutocapitalizationType::None);
    nickNameTextField_->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    nickNameTextField_->setReturnKeyType(UIReturnKeyType::Done);
    nickNameTextField_->setPlaceholder(NSLocalizedString("PleaseInputNickName"));
    // An empty view 5 wide keeps the text off the border; the Always mode below keeps it there
    // whether or not the field is being edited.
    nickNameTextField_->setLeftView(make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 5, 36)));
    nickNameTextField_->setLeftViewMode(UITextFieldViewMode::Always);
    nickNameTextField_->setDelegate(self);
    // The name is read only here, so setCurrentNickName has to be called before the view loads to
    // show in the field.
    if (!currentNickName_.empty()) nickNameTextField_->setText(currentNickName_);
    scrollView_->addSubview(nickNameTextField_);
}

void NickNameViewController_iPhone::saveButtonAction(UIControl& /*sender*/) {
    // "  Ann " is passed on as "Ann"; a text of spaces alone becomes empty and gets the error tip,
    // so the delegate never sees a blank name.
    const std::string nickName = KZLibraries::trim(nickNameTextField_->text());
    if (nickName.empty()) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString("NickNameCanNotBeEmpty"), TipsHUD_iPhone::kTipsTypeError);
        return;
    }
    // The delegate is held weakly; if it is gone, Save does nothing.
    if (const auto delegate = delegate_.lock()) delegate->didModifyWithNickName(*this, nickName);
}

// Return only closes the keyboard; saving takes the Save button.
bool NickNameViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    textField.resignFirstResponder();
    return true;
}

// Editing ends before the pop, so the keyboard is dismissed first. The pop is animated only when a
// control triggered it.
bool NickNameViewController_iPhone::backButtonAction(UIControl* sender) {
    view()->endEditing(true);
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}
