/*
 * Puts together the search field, fades the search prompt in and out under it, and runs the
 * search. The functions keep no state: the calling screen holds the field and the prompt and hands
 * them in. A prompt goes through showPrompt, which puts it in the screen's view, then
 * fitPromptAboveKeyboard, which alters its height alone, then dismissPrompt, which takes it out
 * once faded. The search stores the keyword in the history first and then pushes the goods list.
 */
#include "goods/GoodsSearchField.h"

#include <algorithm>

#include "account/SessionRecord.h"
#include "common/GoodsListScreen.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "goods/SearchHistoryDao.h"
#include "goods/SearchHistoryEntity.h"
#include "goods/SearchPromptView_iPhone.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"

namespace {

constexpr CGFloat kFieldHeight = 30;
constexpr double kPromptFadeDuration = 0.2;

}  // namespace

namespace GoodsSearchField {

Field makeField(CGFloat width, const std::weak_ptr<UITextFieldDelegate>& delegate, const std::weak_ptr<void>& target,
                const UIControl::Action& editingChanged) {
    Field field;
    field.container = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, kFieldHeight));
    field.container->setBackgroundColor(UIColor::clearColor());
    // The container and the field share one height, so only the sides have a margin: a width of
    // 320 gives a field 300 wide starting at 10.
    const auto& text = field.textField = make<UITextField>(&UITextField::initWithFrame, CGRectMake(10, 0, width - 20, kFieldHeight));
    text->setBackgroundColor(UIColor::whiteColor());
    text->setBackground(Addition::resizeableImageNamed("eidt_bg"));
    text->layer()->setCornerRadius(2);
    text->setPlaceholder(NSBundle::mainBundle()->localizedStringForKey("SearchPlaceholder", std::string()));
    text->setFont(StyleGuide_iPhone::normalFontStyle());
    text->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    text->setDelegate(delegate);
    text->setAutocapitalizationType(UITextAutocapitalizationType::None);
    text->setAutocorrectionType(UITextAutocorrectionType::No);
    text->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    // The field stretches with the container, so the 10 point margins stay when the navigation bar
    // resizes it.
    text->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    text->setLeftView(make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_nav_search")));
    text->setLeftViewMode(UITextFieldViewMode::Always);
    text->setReturnKeyType(UIReturnKeyType::Search);
    text->addTarget(target, editingChanged, UIControlEventEditingChanged);
    field.container->addSubview(text);
    return field;
}

// The data and keyword are set while the prompt is still transparent, so old contents do not flash
// up. Calling this during a fade-out is fine: the prompt starts again from alpha 0 and ends at 1.
void showPrompt(UIView& view, const std::shared_ptr<SearchPromptView_iPhone>& prompt, const std::string& keyword) {
    prompt->refreshData();
    prompt->setKeyword(keyword);
    prompt->setAlpha(0);
    view.addSubview(prompt);
    UIView::animateWithDuration(kPromptFadeDuration, 0, UIViewAnimationOptionCurveEaseOut, [prompt] { prompt->setAlpha(1); }, nullptr);
}

void dismissPrompt(const std::shared_ptr<SearchPromptView_iPhone>& prompt) {
    if (!prompt->superview()) return;
    // The completion holds the prompt weakly: if its owner has let go of it by then, there is
    // nothing to remove.
    const std::weak_ptr<SearchPromptView_iPhone> weakPrompt = prompt;
    // alpha() gives the value last set, not the one on screen. A dismiss at 0 s sets it to 0; a
    // showPrompt at 0.1 s leaves it at 1, so the completion at 0.2 s finds 1 and keeps the prompt
    // in place.
    UIView::animateWithDuration(
        kPromptFadeDuration, 0, UIViewAnimationOptionCurveEaseIn, [prompt] { prompt->setAlpha(0); },
        [weakPrompt](bool) {
            // Unless editing began again meanwhile and brought it back.
            if (auto fading = weakPrompt.lock(); fading && fading->alpha() == 0) fading->removeFromSuperview();
        });
}

void fitPromptAboveKeyboard(const UIView& view, const std::shared_ptr<SearchPromptView_iPhone>& prompt, CGRect keyboardFrame,
                            const std::shared_ptr<UIWindow>& window, double duration, NSInteger curve) {
    // The prompt's frame is in the coordinates of `view`, its superview, so the keyboard's must be
    // brought there before the two are compared. With the keyboard's top at 352 and the prompt's
    // at 64 the height is 288; a keyboard above the prompt's top gives 0, not a negative height.
    const CGRect keyboard = view.convertRectFromView(keyboardFrame, window);
    const CGFloat height = std::max<CGFloat>(keyboard.origin.y - prompt->frame().origin.y, 0);
    // Animation options keep the curve from bit 16 up, hence the shift of the keyboard's curve
    // number. Starting from the current state lets a second keyboard change take over smoothly
    // from an unfinished one.
    UIView::animateWithDuration(duration, 0,
                                UIViewAnimationOptionBeginFromCurrentState | static_cast<UIViewAnimationOptions>(curve) << 16,
                                [prompt, height] {
                                    CGRect frame = prompt->frame();
                                    frame.size.height = height;
                                    prompt->setFrame(frame);
                                },
                                nullptr);
}

std::string withoutSlashes(std::string text) {
    // Takes out each slash, not just those at the ends: "a/b//c" becomes "abc", and a text of
    // slashes alone becomes empty.
    text.erase(std::remove(text.begin(), text.end(), '/'), text.end());
    return text;
}

// The keyword is used as given: slashes and an empty text are for the caller to deal with
// beforehand.
void searchWithKeyword(UIViewController& from, const std::string& keyword, const std::optional<std::string>& storeCode,
                       NSInteger goodsSourceType) {
    auto entry = std::make_shared<SearchHistoryEntity>();
    entry->setUserId(SessionRecord::userId());
    entry->setContent(keyword);
    // Milliseconds since 1970 as text; "%f" adds six decimals, so 1.5 seconds becomes
    // "1500.000000".
    entry->setDate(NSString::stringWithFormat("%f", NSDate::date().timeIntervalSince1970 * 1000));
    // Stored before the checks below, so the keyword is in the history even when no list can be
    // opened.
    SearchHistoryDao::dao()->insertSearchHistory(entry);

    const auto navigation = from.navigationController();
    const auto list = makeScreenNamed("GoodsListViewController_iPhone");
    if (!list || !navigation) return;
    // The list is made by its name and reached through the GoodsListScreen interface. All of this
    // is set before the push, so the list has it when its view loads. Without a store code the
    // list's own setting is left alone.
    if (auto* screen = dynamic_cast<GoodsListScreen*>(list.get())) {
        screen->setKeyword(keyword);
        if (storeCode) screen->setStoreCode(*storeCode);
        screen->setGoodsSourceType(goodsSourceType);
    }
    // Must be set before the push, which is when the navigation controller reads it.
    list->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(list, true);
}

}  // namespace GoodsSearchField
