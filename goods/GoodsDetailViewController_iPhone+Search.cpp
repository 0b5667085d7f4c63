// The goods detail's navigation bar: back, share and the menu, and the search it turns into.
#include <algorithm>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "common/PopoverView.h"
#include "common/ScanningScreen.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIButton+Addition.h"
#include "goods/GoodsDetailViewController_iPhone+Helpers.h"
#include "goods/GoodsDetailViewController_iPhone.h"
#include "goods/GoodsSearchField.h"
#include "goods/SearchPromptView_iPhone.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITextField.h"
#include "platform/foundation/NSBundle.h"

using namespace GoodsDetailHelpers;

namespace {

// Switches the navigation bar between its normal items and the search, and runs the search and the
// drop-down menu. Starting to edit the field brings in the search items and the prompt; ending it
// restores the normal items and removes the prompt, whichever way it ended. A keyword from the
// return key or the prompt is stripped of slashes and goes through searchWithKeyword, which adds
// the store code and shopping mode. The menu has its own row order, so rows handled by the base
// class are translated first.
constexpr CGFloat kBarButtonWidening = 6;

// Grows the view to the right, leaving its origin; used on the custom views of the bar buttons.
void widen(UIView& view, CGFloat by) {
    CGRect frame = view.frame();
    frame.size.width += by;
    view.setFrame(frame);
}

}  // namespace

// Sets title view, left and right items afresh, so it can be called repeatedly and in any state of
// the bar.
void GoodsDetailViewController_iPhone::loadNavigationItems() {
    const auto item = navigationItem();
    item->setTitleView(nullptr);
    const std::weak_ptr<GoodsDetailViewController_iPhone> weakSelf = sharedAs<GoodsDetailViewController_iPhone>();
    const std::weak_ptr<void> target = weak_from_this();
    // The handlers hold the screen weakly: the screen owns the items through its navigation item,
    // and a strong capture would keep both alive.
    auto back = Addition::backButtonWithTarget(target, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->backButtonAction(&sender);
    });
    item->setLeftBarButtonItems(back ? std::vector<std::shared_ptr<UIBarButtonItem>>{back}
                                     : std::vector<std::shared_ptr<UIBarButtonItem>>{});

    std::vector<std::shared_ptr<UIBarButtonItem>> right;
    if (auto more = moreBarButtonItem()) {
        if (more->customView()) widen(*more->customView(), kBarButtonWidening);
        // The first item of the list sits at the outer right edge, so the menu is outermost with
        // share beside it. An item that could not be made is left out.
        right.push_back(more);
    }
    if (auto share = Addition::barButtonItemWithImageNamed("icon_nav_share", target, [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->shareButtonAction(&sender);
        })) {
        if (share->customView()) widen(*share->customView(), kBarButtonWidening);
        right.push_back(share);
    }
    item->setRightBarButtonItems(right, false);
}

// The counterpart of loadNavigationItems. The container is given the view's current width before
// it becomes the title view, and the left items are emptied to leave it room.
void GoodsDetailViewController_iPhone::loadSearchItems() {
    const auto item = navigationItem();
    CGRect frame = searchContainer_->frame();
    frame.size.width = view()->bounds().size.width;
    searchContainer_->setFrame(frame);
    item->setTitleView(searchContainer_);
    item->setLeftBarButtonItems({});
    const std::weak_ptr<GoodsDetailViewController_iPhone> weakSelf = sharedAs<GoodsDetailViewController_iPhone>();
    auto cancel = Addition::barButtonItemWithTitle(NSLocalizedString("Cancel"), weak_from_this(), [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->cancelButtonAction(sender);
    });
    item->setRightBarButtonItems(cancel ? std::vector<std::shared_ptr<UIBarButtonItem>>{cancel}
                                        : std::vector<std::shared_ptr<UIBarButtonItem>>{},
                                 false);
}

bool GoodsDetailViewController_iPhone::backButtonAction(UIControl* sender) {
    // A null sender pops without animation, so code can go back at once while a tap animates. The
    // result is true even when there is no navigation controller to pop.
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

void GoodsDetailViewController_iPhone::cancelButtonAction(UIControl& /*sender*/) {
    searchTextField_->resignFirstResponder();
    searchTextField_->setText("");
    // Resigning restores the bar through textFieldDidEndEditing only if the field was being
    // edited; this call covers the case where it was not.
    loadNavigationItems();
}

// The search field and its prompt.

std::string GoodsDetailViewController_iPhone::trimmedSearchText() const { return KZLibraries::trim(searchTextField_->text()); }

bool GoodsDetailViewController_iPhone::textFieldShouldBeginEditing(UITextField& /*textField*/) {
    loadSearchItems();
    // The prompt opens with the text already in the field, not with an empty keyword.
    GoodsSearchField::showPrompt(*view(), searchPromptView_, trimmedSearchText());
    return true;
}

void GoodsDetailViewController_iPhone::searchTextDidChanged(UIControl& /*sender*/) {
    // Text still being composed by an input method is marked and not yet final, so the prompt
    // waits until it is committed.
    if (searchTextField_->markedTextRange()) return;
    // Only a prompt on screen is updated; showPrompt passes the current text when it is opened.
    if (searchPromptView_->superview()) searchPromptView_->setKeyword(trimmedSearchText());
}

bool GoodsDetailViewController_iPhone::textFieldShouldClear(UITextField& /*textField*/) {
    // The prompt is emptied here along with the field, without waiting for a text change to be
    // reported.
    searchPromptView_->setKeyword("");
    return true;
}

bool GoodsDetailViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    // Trimmed a second time because taking slashes away can expose blanks: "/ tea" becomes " tea"
    // and then "tea", while "/ /" ends up empty and starts no search.
    if (&textField != searchTextField_.get()) return false;
    // Slashes and blanks alone are no keyword.
    const std::string keyword = KZLibraries::trim(GoodsSearchField::withoutSlashes(trimmedSearchText()));
    if (!keyword.empty()) {
        searchTextField_->resignFirstResponder();
        searchWithKeyword(keyword);
        AnalyticsClient::event("EVENT_SEARCH_GOODS");
    }
    // False in both cases, as the field's own return handling is not wanted; with an empty keyword
    // the field simply keeps the focus.
    return false;
}

void GoodsDetailViewController_iPhone::textFieldDidEndEditing(UITextField& /*textField*/) {
    loadNavigationItems();
    removeSearchPrompt();
}

void GoodsDetailViewController_iPhone::removeSearchPrompt() { GoodsSearchField::dismissPrompt(searchPromptView_); }

void GoodsDetailViewController_iPhone::searchPromptViewDidSelect(SearchPromptView_iPhone& searchPromptView) {
    // The keyword is copied out before the field resigns, because the end of editing dismisses the
    // prompt. Trimming serves only as a test here; the word itself is searched with its outer
    // blanks.
    const std::string keyword = GoodsSearchField::withoutSlashes(searchPromptView.keyword());
    // A word of slashes and blanks alone is no keyword.
    if (!KZLibraries::trim(keyword).empty()) searchWithKeyword(keyword);
    searchTextField_->resignFirstResponder();
}

void GoodsDetailViewController_iPhone::searchWithKeyword(const std::string& keyword) {
    GoodsSearchField::searchWithKeyword(*this, keyword, goodsDict_["store_code"].stringValue(), shoppingMode());
    // Cleared after each search, so that the field is empty when the user comes back to this
    // screen.
    searchTextField_->setText("");
}

// Showing and hiding run the same fit, since the keyboard's target rectangle alone tells them
// apart; duration and curve let the prompt move along with the keyboard.
void GoodsDetailViewController_iPhone::keyboardWillShowFromRect(CGRect /*fromRect*/, CGRect toRect, double duration,
                                                                NSInteger curve) {
    GoodsSearchField::fitPromptAboveKeyboard(*view(), searchPromptView_, toRect, applicationWindow(), duration, curve);
}

void GoodsDetailViewController_iPhone::keyboardWillHideFromRect(CGRect /*fromRect*/, CGRect toRect, double duration,
                                                                NSInteger curve) {
    GoodsSearchField::fitPromptAboveKeyboard(*view(), searchPromptView_, toRect, applicationWindow(), duration, curve);
}

bool GoodsDetailViewController_iPhone::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    // Pans are refused while the search field has the focus, so a drag cannot move the screen
    // during typing. Other recognizers may begin.
    if (dynamic_cast<UIPanGestureRecognizer*>(&recognizer)) return !searchTextField_->isFirstResponder();
    return true;
}

// The menu.

NSInteger GoodsDetailViewController_iPhone::popViewSuperIndex(NSInteger row) {
    switch (row) {
        case kSearchMenuRow: return kRowSearch;
        case kScanMenuRow: return kRowScan;
        case kHomeMenuRow: return kRowHome;
        default: return row;
    }
}

NSInteger GoodsDetailViewController_iPhone::numberOfRowsInPopoverView(PopoverView& /*popoverView*/) { return kMenuRowCount; }

std::shared_ptr<UIView> GoodsDetailViewController_iPhone::viewForRowAtIndex(PopoverView& popoverView, NSInteger row) {
    // The base class draws the entries it knows; only the service row is built here.
    if (row != kServiceMenuRow) return BaseViewController_iPhone::viewForRowAtIndex(popoverView, popViewSuperIndex(row));
    auto button = Addition::buttonWithTitle(NSLocalizedString("Service"), StyleGuide_iPhone::normalFontStyle(), {}, nullptr);
    // A long translation shrinks to fit the row, down to kPopoverTitleMinimumScale, instead of
    // being cut.
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    button->titleLabel()->setMinimumScaleFactor(kPopoverTitleMinimumScale);
    button->setImage(UIImage::imageNamed("icon_details_tel"), UIControlStateNormal);
    button->setFrame(CGRectMake(0, 0, popoverView.contentSize().width, kPopoverRowHeight));
    button->setContentEdgeInsets(UIEdgeInsetsMake(0, 10, 0, 10));
    // The extra left inset keeps a gap of 10 between icon and title, both aligned to the left.
    button->setTitleEdgeInsets(UIEdgeInsetsMake(0, 10, 0, 0));
    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    return button;
}

void GoodsDetailViewController_iPhone::didSelectRowAtIndex(PopoverView& popoverView, NSInteger row) {
    switch (row) {
        case kSearchMenuRow:
            // The search items are put in the bar before the field asks for focus, as a field
            // outside the window cannot take it. Beginning to edit loads them again, which only
            // sets the same values.
            loadSearchItems();
            searchTextField_->becomeFirstResponder();
            break;
        case kScanMenuRow: {
            // The base class opens the scanner first; only afterwards can it be found on top of
            // the stack and given the store code.
            BaseViewController_iPhone::didSelectRowAtIndex(popoverView, kRowScan);
            const auto navigation = navigationController();
            if (shoppingMode() == kQuickDeliveryMode && navigation) {
                const auto top = navigation->topViewController();
                auto* scanner = dynamic_cast<ScanningScreen*>(top.get());
                // The store code is passed on only in the quick-delivery mode, and only if the top
                // screen is the scanner. If it did not open, another screen is on top and nothing
                // is set.
                if (scanner && top->isKindOfClass("QRDetectViewController_iPhone"))
                    scanner->setStoreCode(goodsDict_["store_code"].stringValue());
            }
            break;
        }
        case kServiceMenuRow: contactCustomerServiceHandler(); break;
        case kHomeMenuRow: BaseViewController_iPhone::didSelectRowAtIndex(popoverView, kRowHome); break;
        default: break;
    }
}

void GoodsDetailViewController_iPhone::popoverViewDidDismiss(PopoverView& /*popoverView*/) {}
