/*
 * Lays out and draws a bar 44 points high for the last of a stack of navigation items. Changes to
 * the items, the look or the frame lead to layOutItems(), which works out afresh which views
 * belong on the bar, places side items and back button first, gives the title what room is left,
 * and then adds or removes subviews to match. Looks are resolved on reading: the bar's own value,
 * then the shared look, then a built-in default. Drawing is left to three nested views, one for
 * the background, one for the title and one for drawn items and the back button. Taps go from an
 * item view to its item's action, or from the back button to the navigation controller.
 */
#include "platform/uikit/UINavigationBar.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"

namespace {

constexpr CGFloat kBarHeight = 44;
constexpr CGFloat kEdgeMargin = 16;
constexpr CGFloat kBackButtonMargin = 8;
constexpr CGFloat kItemSpacing = 8;
// Room below the bar for its shadow line.
constexpr CGFloat kShadowRoom = 1;
constexpr CGFloat kChevronWidth = 15;

std::shared_ptr<UIColor> systemTint() { return UIColor::colorWithRed(0, 122.0 / 255, 1, 1); }

// Built on first use and kept until the program ends. It is an ordinary bar whose fields serve
// other bars as defaults through fallback().
std::shared_ptr<UINavigationBar>& sharedLook() {
    static auto bar = make<UINavigationBar>();
    return bar;
}

// Works on a copy and replaces whatever paragraph style the caller passed, so bar text is cut at
// the tail even when the app's title attributes carry a style of their own.
NSAttributedString attributed(const std::string& text, const NSTextAttributes& attributes) {
    NSTextAttributes complete = attributes;
    NSParagraphStyle style;
    style.lineBreakMode = NSLineBreakMode::ByTruncatingTail;
    complete.paragraphStyle = style;
    return NSAttributedString(text, complete);
}

}  // namespace

// The background, reaching up behind the status bar and down over the shadow line.
class UINavigationBar::BackgroundView : public UIView {
public:
    // Holds the bar weakly because the bar owns this view; a strong pointer would form a cycle and
    // neither would be freed.
    void initWithBar(std::weak_ptr<UINavigationBar> bar) {
        UIView::initWithFrame(CGRectZero);
        bar_ = std::move(bar);
        setUserInteractionEnabled(false);
        setOpaque(false);
    }

    void drawRect(CGContext& context, CGRect /*rect*/) override {
        auto bar = bar_.lock();
        if (!bar) return;
        const CGRect bounds = this->bounds();
        // layOutItems() makes this view kShadowRoom taller than what is to be filled. With a top
        // extension of 20 the view is 65 high, the fill covers 0 to 64 and the shadow starts at
        // 64.
        const CGRect area = CGRectMake(0, 0, bounds.size.width, bounds.size.height - kShadowRoom);
        if (auto image = bar->backgroundImageForBarMetrics(UIBarMetrics::Default)) {
            image->drawInRect(area);
        } else {
            auto color = bar->barTintColor();
            context.setFillColor(color ? color : UIColor::colorWithWhite(0.97, 1));
            context.fillRect(area);
        }
        const CGFloat bottom = CGRectGetMaxY(area);
        // Three outcomes: with no shadow image set anywhere, a half-point grey line; with an image
        // of some height, that image; with nullptr or an empty image set, nothing.
        if (bar->drawsDefaultShadow()) {
            context.setFillColor(UIColor::colorWithWhite(0, 0.3));
            context.fillRect(CGRectMake(0, bottom, bounds.size.width, 0.5));
        } else if (auto shadow = bar->shadowImage(); shadow && shadow->size().height > 0) {
            // The height is capped at the one point of room: an image 3 high is drawn 1 high, one
            // of 0.5 keeps its height.
            shadow->drawInRect(CGRectMake(0, bottom, bounds.size.width, std::min(shadow->size().height, kShadowRoom)));
        }
    }

private:
    std::weak_ptr<UINavigationBar> bar_;
};

// The top item's title, centred, cut with an ellipsis when the room is short.
class UINavigationBar::TitleView : public UIView {
public:
    void initWithFrame(CGRect frame) override {
        UIView::initWithFrame(frame);
        setUserInteractionEnabled(false);
        setOpaque(false);
    }

    void setText(NSAttributedString text) {
        text_ = std::move(text);
        setNeedsDisplay();
    }
    // Measured with no width given, unlike the layout in drawRect(), so layOutItems() learns what
    // the text wants before deciding what it gets.
    CGSize textSize() const { return TextLayout(text_).size(); }

    void drawRect(CGContext& context, CGRect /*rect*/) override {
        const CGRect bounds = this->bounds();
        // Laid out against the view's real width; when layOutItems() granted less than textSize(),
        // the tail truncation from attributed() takes effect here.
        TextLayout layout(text_, CGSizeMake(bounds.size.width, 0), 1);
        const CGSize size = layout.size();
        context.drawTextLayout(layout, CGPointMake((bounds.size.width - size.width) / 2, (bounds.size.height - size.height) / 2));
    }

private:
    NSAttributedString text_;
};

// A title or image item, or the back button (a chevron before the title).
class UINavigationBar::ItemView : public UIView {
public:
    void initWithFrame(CGRect frame) override {
        UIView::initWithFrame(frame);
        setOpaque(false);
    }

    std::string text;
    std::shared_ptr<UIImage> image;
    std::shared_ptr<UIFont> font;
    std::shared_ptr<UIColor> color;
    bool chevron = false;
    bool enabled = true;
    std::function<void()> onTap;

    // An image takes the place of the text, as in drawRect(). The chevron adds 15 to the width and
    // the height is at least 30: a back title measuring 40 by 20 gives 55 by 30.
    CGSize contentSize() const {
        CGSize size = image ? image->size() : TextLayout(label()).size();
        if (chevron) size.width += kChevronWidth;
        size.height = std::max<CGFloat>(size.height, 30);
        return size;
    }

    void drawRect(CGContext& context, CGRect /*rect*/) override {
        const CGRect bounds = this->bounds();
        const CGFloat middle = bounds.size.height / 2;
        CGFloat x = 0;
        if (chevron) {
            context.setStrokeColor(shownColor());
            context.setLineWidth(3);
            context.beginPath();
            // At the minimum height of 30 the middle is 15, so the stroke runs (11, 5), (2, 15),
            // (11, 25) and stays inside the 15 points contentSize() reserves. Changing these
            // points means checking kChevronWidth too.
            context.moveToPoint(11, middle - 10);
            context.addLineToPoint(2, middle);
            context.addLineToPoint(11, middle + 10);
            context.strokePath();
            x = kChevronWidth;
        }
        if (image) {
            const CGSize size = image->size();
            image->drawInRect(CGRectMake(x, middle - size.height / 2, size.width, size.height), CGBlendMode::Normal,
                              enabled ? 1 : 0.35);
            return;
        }
        // Only the width right of the chevron is offered, so a label in an item with a small fixed
        // width is shortened instead of running past the view.
        TextLayout layout(label(), CGSizeMake(bounds.size.width - x, 0), 1);
        context.drawTextLayout(layout, CGPointMake(x, middle - layout.size().height / 2));
    }

    // Taps end here rather than travelling on to the bar's controller.
    void touchesBegan(const UITouchSet&, UIEvent*) override {}
    void touchesMoved(const UITouchSet&, UIEvent*) override {}
    void touchesCancelled(const UITouchSet&, UIEvent*) override {}
    void touchesEnded(const UITouchSet& touches, UIEvent*) override {
        // Besides serving the hit test, this strong pointer keeps the view alive until the method
        // returns, even if the action makes the bar drop it.
        const auto me = sharedAs<UIView>();
        const bool inside = std::any_of(touches.begin(), touches.end(), [&](const auto& touch) {
            return CGRectContainsPoint(bounds(), touch->locationInView(me));
        });
        if (inside && enabled && onTap) {
            // The copy matters: the action may cause a new layout, and placeItem() then assigns
            // onTap again. Calling the member directly could destroy the function while it is
            // running.
            auto tap = onTap;
            tap();
        }
    }

private:
    std::shared_ptr<UIColor> shownColor() const {
        return enabled ? color : UIColor::colorWithWhite(0.5, 0.5);
    }
    NSAttributedString label() const {
        NSTextAttributes attributes;
        attributes.font = font;
        attributes.foregroundColor = shownColor();
        return attributed(text, attributes);
    }
};

void UINavigationBar::init() {
    initWithFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, kBarHeight));
}

// Only the background becomes a subview here, and first, so that views added later lie above it.
// The title view and the back button are created once and reused; layOutItems() adds them when the
// top item calls for them.
void UINavigationBar::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    backgroundView_ = make<BackgroundView>(&BackgroundView::initWithBar, sharedAs<UINavigationBar>());
    addSubview(backgroundView_);
    titleLabel_ = make<TitleView>();
    backButton_ = make<ItemView>();
    backButton_->chevron = true;
    // The bar owns the button and the button owns this closure, so capturing the bar strongly
    // would keep it alive for good.
    std::weak_ptr<UINavigationBar> weakSelf = sharedAs<UINavigationBar>();
    backButton_->onTap = [weakSelf] {
        if (auto bar = weakSelf.lock()) bar->backButtonTapped();
    };
}

UINavigationBar& UINavigationBar::appearance() { return *sharedLook(); }

// Clears the fields directly and starts no layout; other bars see the cleared values when they
// next lay out or draw.
void UINavigationBar::resetAppearance() {
    auto& look = *sharedLook();
    look.tintColor_.reset();
    look.barTintColor_.reset();
    look.translucent_.reset();
    look.backgroundImages_.clear();
    look.shadowImage_.reset();
    look.titleTextAttributes_.reset();
}

// Returns nullptr for the shared look itself, so a getter called on it goes on to the built-in
// default and does not consult its own fields twice.
const UINavigationBar* UINavigationBar::fallback() const {
    const UINavigationBar* look = sharedLook().get();
    return look == this ? nullptr : look;
}

// Items -----------------------------------------------------------------------------------------------

void UINavigationBar::setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool /*animated*/) {
    // Old links are dropped before new ones are set, so an item present in both lists ends up
    // linked. An item that has meanwhile been given to another bar keeps that bar's link. Entries
    // must not be null, here or in the new list.
    for (const auto& item : items_) {
        if (item->bar_.lock().get() == this) item->bar_.reset();
    }
    items_ = std::move(items);
    // A link to this bar can only be handed out while a shared_ptr owns it; otherwise the items
    // are stored without one.
    if (!weak_from_this().expired()) {
        const auto me = sharedAs<UINavigationBar>();
        for (const auto& item : items_) item->bar_ = me;
    }
    itemsDidChange();
}

std::shared_ptr<UINavigationItem> UINavigationBar::topItem() const { return items_.empty() ? nullptr : items_.back(); }

// The item below the top, whose title names the back button: for items A, B, C it is B. With fewer
// than two items there is nothing to go back to.
std::shared_ptr<UINavigationItem> UINavigationBar::backItem() const {
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

void UINavigationBar::itemsDidChange() { layOutItems(); }

// Only asks the controller to pop; the items change when the controller calls setItems(). A bar
// without a living controller ignores the tap.
void UINavigationBar::backButtonTapped() {
    if (auto controller = controller_.lock()) controller->backButtonTapped();
}

// Looks -----------------------------------------------------------------------------------------------

std::shared_ptr<UIColor> UINavigationBar::tintColor() const {
    if (tintColor_) return tintColor_;
    if (auto look = fallback(); look && look->tintColor_) return look->tintColor_;
    return systemTint();
}

void UINavigationBar::setTintColor(std::shared_ptr<UIColor> color) {
    tintColor_ = std::move(color);
    lookDidChange();
}

// nullptr means that neither this bar nor the shared look has a colour; BackgroundView then picks
// its light grey.
std::shared_ptr<UIColor> UINavigationBar::barTintColor() const {
    if (barTintColor_) return barTintColor_;
    auto look = fallback();
    return look ? look->barTintColor_ : nullptr;
}

void UINavigationBar::setBarTintColor(std::shared_ptr<UIColor> color) {
    barTintColor_ = std::move(color);
    lookDidChange();
}

bool UINavigationBar::isTranslucent() const {
    // The optional keeps "set to false" apart from "not set", so a bar can be opaque although the
    // shared look is translucent.
    if (translucent_) return *translucent_;
    if (auto look = fallback(); look && look->translucent_) return *look->translucent_;
    return true;
}

void UINavigationBar::setTranslucent(bool translucent) {
    translucent_ = translucent;
    lookDidChange();
}

std::shared_ptr<UIImage> UINavigationBar::backgroundImageForBarMetrics(UIBarMetrics metrics) const {
    // Presence in the map decides, not the pointer: a bar that stored nullptr for these metrics
    // gets no image, even if the shared look has one.
    if (auto it = backgroundImages_.find(metrics); it != backgroundImages_.end()) return it->second;
    if (auto look = fallback()) {
        if (auto it = look->backgroundImages_.find(metrics); it != look->backgroundImages_.end()) return it->second;
    }
    return nullptr;
}

void UINavigationBar::setBackgroundImage(std::shared_ptr<UIImage> image, UIBarMetrics metrics) {
    backgroundImages_[metrics] = std::move(image);
    lookDidChange();
}

std::shared_ptr<UIImage> UINavigationBar::shadowImage() const {
    // The outer optional says whether a shadow was set, the inner pointer may still be null. A
    // null set here therefore hides the shared look's image.
    if (shadowImage_) return *shadowImage_;
    if (auto look = fallback(); look && look->shadowImage_) return *look->shadowImage_;
    return nullptr;
}

// Setting any shadow image, nullptr included, replaces the default line.
void UINavigationBar::setShadowImage(std::shared_ptr<UIImage> image) {
    shadowImage_ = std::move(image);
    lookDidChange();
}

bool UINavigationBar::drawsDefaultShadow() const {
    if (shadowImage_) return false;
    auto look = fallback();
    return !(look && look->shadowImage_);
}

NSTextAttributes UINavigationBar::titleTextAttributes() const {
    // Attributes come whole from one source and are not merged. A bar that sets only a colour does
    // not take the shared look's font; layOutItems() fills the gap with bold system 17.
    if (titleTextAttributes_) return *titleTextAttributes_;
    if (auto look = fallback(); look && look->titleTextAttributes_) return *look->titleTextAttributes_;
    return {};
}

void UINavigationBar::setTitleTextAttributes(NSTextAttributes attributes) {
    titleTextAttributes_ = std::move(attributes);
    lookDidChange();
}

// The background needs its own repaint because a new colour or image leaves its frame unchanged.
// The layout passes fresh colours and attributes to the items and title. Called on the shared
// look, this updates that bar alone.
void UINavigationBar::lookDidChange() {
    if (backgroundView_) backgroundView_->setNeedsDisplay();
    layOutItems();
}

// Layout ----------------------------------------------------------------------------------------------

CGSize UINavigationBar::sizeThatFits(CGSize size) const {
    return CGSizeMake(size.width > 0 ? size.width : bounds().size.width, kBarHeight);
}

void UINavigationBar::setTopExtension(CGFloat extension) {
    if (extension == topExtension_) return;
    topExtension_ = extension;
    layOutItems();
}

void UINavigationBar::layoutSubviews() { layOutItems(); }

// On the way in, x is the edge where the next view may start. From the left, x = 16 and a width of
// 40 fill 16 to 56 and leave x at 64. From the right on a bar 320 wide, x = 304 gives 264 to 304
// and leaves x at 256.
void UINavigationBar::placeItem(const std::shared_ptr<UIBarButtonItem>& item, CGFloat& x, bool fromLeft,
                                std::vector<std::shared_ptr<UIView>>& placed) {
    if (!item) return;
    item->bar_ = sharedAs<UINavigationBar>();
    // A spacer shifts x by its width and yields no view and no extra kItemSpacing. A negative
    // width pulls the next item closer to the edge: from the left, 16 with -10 becomes 6.
    if (item->systemItem_ == UIBarButtonSystemItem::FixedSpace) {
        x += fromLeft ? item->width_ : -item->width_;
        return;
    }
    std::shared_ptr<UIView> view = item->customView_;
    CGSize size;
    // An app's custom view keeps the size it came with; only its position is set.
    if (view) {
        size = view->frame().size;
    } else {
        // Reuses the view layOutItems() carried over for this item, or makes one. All properties
        // are written again each time, as the item may have changed since.
        auto& drawn = drawnItemViews_[item.get()];
        if (!drawn) drawn = make<ItemView>();
        drawn->text = item->title_;
        drawn->image = item->image_;
        drawn->font = item->style_ == UIBarButtonItemStyle::Done ? UIFont::boldSystemFontOfSize(17) : UIFont::systemFontOfSize(17);
        drawn->color = item->tintColor_ ? item->tintColor_ : tintColor();
        drawn->enabled = item->enabled_;
        // Weak, so that a view still held by the bar does not keep its item alive.
        std::weak_ptr<UIBarButtonItem> weakItem = item;
        drawn->onTap = [weakItem] {
            if (auto item = weakItem.lock()) item->sendAction();
        };
        drawn->setNeedsDisplay();
        size = drawn->contentSize();
        // A width of 0 or less means the measured one is used.
        if (item->width_ > 0) size.width = item->width_;
        view = drawn;
    }
    const CGFloat left = fromLeft ? x : x - size.width;
    view->setFrame(CGRectMake(left, (kBarHeight - size.height) / 2, size.width, size.height));
    x = fromLeft ? x + size.width + kItemSpacing : x - size.width - kItemSpacing;
    placed.push_back(view);
}

// Safe to repeat at any moment, since each pass starts from the current items and look. It
// collects the wanted views in placed, and subviews are touched only at the end, by comparison
// with the previous pass.
void UINavigationBar::layOutItems() {
    const CGFloat width = bounds().size.width;
    // With a top extension of 20 the frame starts at -20 and is 65 high, ending at 45, one point
    // below the bar.
    backgroundView_->setFrame(CGRectMake(0, -topExtension_, width, kBarHeight + topExtension_ + kShadowRoom));

    std::vector<std::shared_ptr<UIView>> placed;
    std::map<const UIBarButtonItem*, std::shared_ptr<ItemView>> previous;
    // Empties the map so that only views of the current top item's side items are put back. The
    // keys are plain addresses, so entries must not stay behind once their items have left the
    // bar.
    previous.swap(drawnItemViews_);
    const auto top = topItem();
    const auto back = backItem();
    CGFloat left = kEdgeMargin;
    CGFloat right = width - kEdgeMargin;
    if (top) {
        // Our item views are kept while their items stay, so a tap in progress keeps its view.
        for (const auto* side : {&top->leftItems_, &top->rightItems_}) {
            for (const auto& item : *side) {
                if (auto it = previous.find(item.get()); it != previous.end()) drawnItemViews_.insert(*it);
            }
        }
        // Left items take the back button's place. UINavigationController::offersSwipeBack()
        // applies the same conditions, so button and swipe should be changed together.
        if (back && !top->hidesBackButton_ && top->leftItems_.empty()) {
            // A separate back item decides the title alone: if its title is empty the button reads
            // "Back", not the title of the item below.
            std::string title = back->backItem_ ? back->backItem_->title() : back->title();
            backButton_->text = title.empty() ? "Back" : title;
            backButton_->font = UIFont::systemFontOfSize(17);
            backButton_->color = tintColor();
            backButton_->setNeedsDisplay();
            const CGSize size = backButton_->contentSize();
            backButton_->setFrame(CGRectMake(kBackButtonMargin, (kBarHeight - size.height) / 2, size.width, size.height));
            // A button 55 wide leaves left at 8 + 55 + 8 = 71.
            left = kBackButtonMargin + size.width + kItemSpacing;
            placed.push_back(backButton_);
            if (back->backItem_) back->backItem_->bar_ = sharedAs<UINavigationBar>();
        }
        for (const auto& item : top->leftItems_) placeItem(item, left, true, placed);
        for (const auto& item : top->rightItems_) placeItem(item, right, false, placed);

        // The title in the room the sides leave, centred on the bar when it fits.
        const CGFloat roomLeft = std::max(left - kItemSpacing, kEdgeMargin);
        // Both limits take back the spacing that follows the last view, but never go past the edge
        // margin. On a bar 320 wide with a back button of 55 and no right items, the room runs
        // from 63 to 304.
        const CGFloat roomRight = std::min(right + kItemSpacing, width - kEdgeMargin);
        const CGFloat room = std::max<CGFloat>(0, roomRight - roomLeft);
        auto centred = [&](CGFloat itemWidth) {
            // In that room a title of 100 sits at 110, the true centre, while one of 220 would
            // start at 50 and is moved to 63. The inner max keeps the upper bound from falling
            // below the lower one, which std::clamp does not allow.
            return std::clamp((width - itemWidth) / 2, roomLeft, std::max(roomLeft, roomRight - itemWidth));
        };
        // A title view wins over the title text. It may lose width to fit the room, but keeps its
        // height.
        if (const auto& titleView = top->titleView_) {
            CGSize size = titleView->frame().size;
            size.width = std::min(size.width, room);
            titleView->setFrame(CGRectMake(centred(size.width), (kBarHeight - size.height) / 2, size.width, size.height));
            placed.push_back(titleView);
        } else if (!top->title_.empty()) {
            NSTextAttributes attributes = titleTextAttributes();
            if (!attributes.font) attributes.font = UIFont::boldSystemFontOfSize(17);
            if (!attributes.foregroundColor) attributes.foregroundColor = UIColor::blackColor();
            titleLabel_->setText(attributed(top->title_, attributes));
            // Rounded up so that a fraction of a point does not trigger the ellipsis: 80.3 becomes
            // 81, if there is room.
            const CGFloat titleWidth = std::min(std::ceil(titleLabel_->textSize().width), room);
            titleLabel_->setFrame(CGRectMake(centred(titleWidth), 0, titleWidth, kBarHeight));
            placed.push_back(titleLabel_);
        }
    }

    for (const auto& view : shownViews_) {
        // The superview check spares a custom view that the app has since moved elsewhere;
        // removing it here would take it out of its new place.
        if (std::find(placed.begin(), placed.end(), view) == placed.end() && view->superview().get() == this) {
            view->removeFromSuperview();
        }
    }
    for (const auto& view : placed) {
        // Views already on the bar are not added again, so a view under a finger is left
        // undisturbed.
        if (view->superview().get() != this) addSubview(view);
    }
    shownViews_ = std::move(placed);
}
