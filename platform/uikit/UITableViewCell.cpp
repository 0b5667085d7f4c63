/*
 * Builds a table row from stacked subviews and gives them their frames: backgrounds at the bottom,
 * then the content view with image and labels, then the separator, accessory and delete button.
 * Setters mostly store a value and ask for layout, and layoutSubviews works out each position from
 * the cell's bounds and hands the inside of the content view to layoutStyleViews. Selection and
 * highlight share one path, updateSelectionLooks, which fades a background view and passes the
 * state on to the labels and image. One of the initWith methods has to run first, since layout
 * uses the content view and separator without checking them.
 */
#include "platform/uikit/UITableViewCell.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// The line under a row has a class of its own, as on the phone, so that a cell drawing its own look
// can find it by name among its subviews.
class UITableViewCellSeparatorView : public UIView {};

constexpr CGFloat kMargin = 15;
// Kept between the content view and the accessory, and also between the text and the detail in the
// Value1 style.
constexpr CGFloat kAccessoryGap = 10;
constexpr CGFloat kValue2TextWidth = 67;
constexpr CGFloat kDeleteButtonWidth = 82;
constexpr double kSelectionFade = 0.25;

// The component is written 122.0 so that the division is not done in integers, which would give 0
// instead of about 0.478.
std::shared_ptr<UIColor> tintBlue() { return UIColor::colorWithRed(0, 122.0 / 255, 1, 1); }
std::shared_ptr<UIColor> detailGrey() { return UIColor::colorWithWhite(0.56, 1); }

// The marks of the built-in accessory types, drawn as the phone draws them.
class AccessoryMark : public UIView {
public:
    void initWithType(UITableViewCellAccessoryType type) {
        UIView::initWithFrame(CGRectMake(0, 0, sizeFor(type).width, sizeFor(type).height));
        type_ = type;
        setOpaque(false);
        setBackgroundColor(UIColor::clearColor());
        // Only the detail button takes taps; the chevron and the check let the row have them.
        setUserInteractionEnabled(type == UITableViewCellAccessoryType::DetailDisclosureButton);
    }

    // Types without a mark of their own get an empty size.
    static CGSize sizeFor(UITableViewCellAccessoryType type) {
        switch (type) {
            case UITableViewCellAccessoryType::DisclosureIndicator: return {8, 13};
            case UITableViewCellAccessoryType::Checkmark: return {14, 11};
            case UITableViewCellAccessoryType::DetailDisclosureButton: return {40, 22};
            default: return {0, 0};
        }
    }

    void drawRect(CGContext& context, CGRect) override {
        context.setLineWidth(1.5);
        context.setLineCap(CGLineCap::Round);
        context.setLineJoin(CGLineJoin::Round);
        const CGSize size = bounds().size;
        if (type_ == UITableViewCellAccessoryType::Checkmark) {
            context.setStrokeColor(tintBlue());
            context.beginPath();
            context.moveToPoint(1, size.height / 2);
            context.addLineToPoint(size.width * 0.38, size.height - 1);
            context.addLineToPoint(size.width - 1, 1);
            context.strokePath();
            return;
        }
        // No return here: the detail button is the circled "i" followed by the same chevron that
        // the disclosure indicator draws.
        if (type_ == UITableViewCellAccessoryType::DetailDisclosureButton) {
            context.setStrokeColor(tintBlue());
            context.strokeEllipseInRect(CGRectMake(1, 1, 20, 20));
            context.setFillColor(tintBlue());
            context.fillEllipseInRect(CGRectMake(10, 5, 2, 2));
            context.fillRect(CGRectMake(10, 9, 2, 8));
        }
        // The chevron, at the right edge.
        context.setStrokeColor(UIColor::colorWithWhite(0.78, 1));
        // For the 8 by 13 indicator both are 0. For the 40 by 22 detail button left is 32 and top
        // is 4.5, which centres the chevron beside the circle.
        const CGFloat left = size.width - 8, top = (size.height - 13) / 2;
        context.beginPath();
        context.moveToPoint(left + 1, top + 1);
        context.addLineToPoint(left + 7, top + 6.5);
        context.addLineToPoint(left + 1, top + 12);
        context.strokePath();
    }

private:
    UITableViewCellAccessoryType type_ = UITableViewCellAccessoryType::None;
};

}  // namespace

void UITableViewCell::initWithFrame(CGRect frame) {
    initWithStyle(UITableViewCellStyle::Default, "");
    // The cell starts out at 320 by 44. Made inside an animation block, it would otherwise be seen
    // growing from that size to the frame asked for.
    UIView::performWithoutAnimation([&] { setFrame(frame); });
}

void UITableViewCell::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    UIView::initWithFrame(CGRectMake(0, 0, 320, 44));
    style_ = style;
    reuseIdentifier_ = std::move(reuseIdentifier);
    setBackgroundColor(UIColor::whiteColor());

    // The content view is added before the separator, so the line stays above it; background views
    // are later inserted by index underneath both.
    contentView_ = make<UITableViewCellContentView>(&UIView::initWithFrame, bounds());
    contentView_->setBackgroundColor(UIColor::clearColor());
    addSubview(contentView_);

    imageView_ = make<UIImageView>();
    contentView_->addSubview(imageView_);

    textLabel_ = make<UILabel>();
    textLabel_->setBackgroundColor(UIColor::clearColor());
    if (style_ == UITableViewCellStyle::Value2) {
        textLabel_->setFont(UIFont::boldSystemFontOfSize(12));
        textLabel_->setTextColor(tintBlue());
        textLabel_->setTextAlignment(NSTextAlignment::Right);
    } else {
        textLabel_->setFont(UIFont::systemFontOfSize(17));
    }
    textLabel_->setHighlightedTextColor(UIColor::blackColor());
    contentView_->addSubview(textLabel_);

    // The Default style has no detail label and the pointer stays null, so code touching it has to
    // check first.
    if (style_ != UITableViewCellStyle::Default) {
        detailTextLabel_ = make<UILabel>();
        detailTextLabel_->setBackgroundColor(UIColor::clearColor());
        switch (style_) {
            case UITableViewCellStyle::Value1:
                detailTextLabel_->setFont(UIFont::systemFontOfSize(17));
                detailTextLabel_->setTextColor(detailGrey());
                detailTextLabel_->setTextAlignment(NSTextAlignment::Right);
                break;
            case UITableViewCellStyle::Value2: detailTextLabel_->setFont(UIFont::systemFontOfSize(14)); break;
            default: detailTextLabel_->setFont(UIFont::systemFontOfSize(12)); break;
        }
        contentView_->addSubview(detailTextLabel_);
    }

    separator_ = make<UITableViewCellSeparatorView>();
    separator_->setHidden(true);
    addSubview(separator_);
}

UITableViewCell::~UITableViewCell() = default;

// Clears only the passing state, with no fade. Texts, image, accessory and selection style stay as
// the last row left them, so whoever reuses the cell has to set them again.
void UITableViewCell::prepareForReuse() {
    hideDeleteConfirmation();
    setHighlighted(false, false);
    setSelected(false, false);
}

void UITableViewCell::setBackgroundView(std::shared_ptr<UIView> view) {
    if (view == backgroundView_) return;
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    // Index 0 puts it below a selected background already in place, which moves up to 1. The order
    // is therefore the same whichever of the two views comes first.
    if (backgroundView_) insertSubview(backgroundView_, 0);
    setNeedsLayout();
}

void UITableViewCell::setSelectedBackgroundView(std::shared_ptr<UIView> view) {
    if (view == selectedBackgroundView_) return;
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    ownSelectedBackground_ = false;
    // The new view is not added here; updateSelectionLooks inserts it and gives it the right
    // alpha. If null is set while the cell is shown as selected, a grey view is made there at
    // once.
    updateSelectionLooks(false);
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type) {
    if (type == accessoryType_) return;
    accessoryType_ = type;
    if (accessoryMark_) accessoryMark_->removeFromSuperview();
    // The mark gets its superview in the next layout, and only if accessoryShown picks it.
    accessoryMark_ =
        type == UITableViewCellAccessoryType::None ? nullptr : make<AccessoryMark>(&AccessoryMark::initWithType, type);
    setNeedsLayout();
}

void UITableViewCell::setAccessoryView(std::shared_ptr<UIView> view) {
    if (view == accessoryView_) return;
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    setNeedsLayout();
}

// A custom view wins over the built-in mark, which is kept and comes back when the custom view is
// set to null. Null when there is neither.
std::shared_ptr<UIView> UITableViewCell::accessoryShown() { return accessoryView_ ? accessoryView_ : accessoryMark_; }

void UITableViewCell::setSelectionStyle(UITableViewCellSelectionStyle style) {
    selectionStyle_ = style;
    updateSelectionLooks(false);
}

void UITableViewCell::setSelected(bool selected, bool animated) {
    selected_ = selected;
    updateSelectionLooks(animated);
}

void UITableViewCell::setHighlighted(bool highlighted, bool animated) {
    highlighted_ = highlighted;
    updateSelectionLooks(animated);
}

// Brings the looks in line with selected_, highlighted_ and the selection style. Either flag is
// enough to show them, so lifting the finger from a selected row changes nothing visible, while
// the None style hides them without clearing the flags.
void UITableViewCell::updateSelectionLooks(bool animated) {
    const bool shown = (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyle::None;
    if (shown && !selectedBackgroundView_) {
        selectedBackgroundView_ = make<UIView>();
        selectedBackgroundView_->setBackgroundColor(UIColor::colorWithWhite(0.85, 1));
        ownSelectedBackground_ = true;
    }
    if (selectedBackgroundView_) {
            if (!selectedBackgroundView_->superview()) {
            insertSubview(selectedBackgroundView_, backgroundView_ ? 1 : 0);
            selectedBackgroundView_->setFrame(bounds());
            // Starts transparent so that the first showing can fade in like later ones. After that
            // the view stays in the cell and only its alpha changes.
            selectedBackgroundView_->setAlpha(0);
        }
        // The block holds its own pointer, so it does not depend on the member, which may be given
        // another view.
        const auto view = selectedBackgroundView_;
        const CGFloat alpha = shown ? 1 : 0;
        if (animated && view->alpha() != alpha) {
            UIView::animateWithDuration(kSelectionFade, [view, alpha] { view->setAlpha(alpha); });
        } else {
            view->setAlpha(alpha);
        }
    }
    if (textLabel_) textLabel_->setHighlighted(shown);
    if (detailTextLabel_) detailTextLabel_->setHighlighted(shown);
    if (imageView_) imageView_->setHighlighted(shown);
}

void UITableViewCell::setEditing(bool editing, bool /*animated*/) {
    editing_ = editing;
    if (!editing) hideDeleteConfirmation();
    setNeedsLayout();
}

void UITableViewCell::setSeparator(bool shown, std::shared_ptr<UIColor> color, UIEdgeInsets insets) {
    separator_->setHidden(!shown);
    separator_->setBackgroundColor(std::move(color));
    separatorInsets_ = insets;
    setNeedsLayout();
    // Laid out at once because the line also changes the height of the content: at scale 2 a 44
    // point row leaves 43.5 with the line shown and 44 without it.
    layoutIfNeeded();
}

void UITableViewCell::setSeparatorInset(UIEdgeInsets insets) {
    // Stored apart from the insets passed to setSeparator, so a later call there does not
    // overwrite it.
    ownSeparatorInset_ = insets;
    setNeedsLayout();
}

void UITableViewCell::showDeleteConfirmation(const std::string& title, std::function<void()> onTap) {
    // Removes an earlier button first, so the cell holds one at most. A tap only runs onTap; the
    // button itself stays until hideDeleteConfirmation is called.
    hideDeleteConfirmation();
    deleteButton_ = make<UIButton>();
    deleteButton_->setBackgroundColor(UIColor::colorWithRed(1, 59.0 / 255, 48.0 / 255, 1));
    deleteButton_->setTitle(title, UIControlStateNormal);
    deleteButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    deleteButton_->addTarget({}, [onTap = std::move(onTap)](UIControl&) { onTap(); }, UIControlEventTouchUpInside);
    addSubview(deleteButton_);
    setNeedsLayout();
    layoutIfNeeded();
}

void UITableViewCell::hideDeleteConfirmation() {
    // Without a button this returns before any layout, so prepareForReuse and setEditing can call
    // it freely.
    if (!deleteButton_) return;
    deleteButton_->removeFromSuperview();
    deleteButton_.reset();
    setNeedsLayout();
    layoutIfNeeded();
}

void UITableViewCell::layoutSubviews() {
    const CGRect b = bounds();
    const CGFloat hairline = 1 / UIScreen::mainScreen()->scale();
    const CGFloat separatorHeight = separator_->isHidden() ? 0 : hairline;
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);

    CGFloat contentWidth = b.size.width;
    CGFloat contentLeft = 0;
    if (deleteButton_) {
        // At least 82 wide, more for a long title: a fitted width of 40 gives 82, one of 60 gives
        // 90. Content and accessory then move left by that width and keep their sizes, while the
        // separator stays where it is.
        const CGFloat width = std::max(kDeleteButtonWidth, deleteButton_->sizeThatFits(b.size).width + 30);
        deleteButton_->setFrame(CGRectMake(b.size.width - width, 0, width, b.size.height - separatorHeight));
        contentLeft = -width;
    }
    const auto accessory = accessoryShown();
    // A custom view has taken over, so the mark still in the cell from an earlier layout is taken
    // out.
    if (accessoryMark_ && accessoryMark_ != accessory && accessoryMark_->superview().get() == this) {
        accessoryMark_->removeFromSuperview();
    }
    if (accessory) {
        if (!accessory->superview()) addSubview(accessory);
        const CGSize size = accessory->frame().size;
        // An accessory keeps its own size and is only moved. With the 8 by 13 chevron in a 320 by
        // 44 row without separator or delete button, x is 297, y is floor(15.5) = 15, and the
        // content narrows by 33 to 287.
        accessory->setFrame(CGRectMake(contentLeft + b.size.width - kMargin - size.width,
                                       std::floor((b.size.height - separatorHeight - size.height) / 2), size.width, size.height));
        contentWidth -= size.width + kMargin + kAccessoryGap;
    }
    contentView_->setFrame(CGRectMake(contentLeft, 0, contentWidth, b.size.height - separatorHeight));
    const UIEdgeInsets inset = separatorInset();
    separator_->setFrame(CGRectMake(inset.left, b.size.height - hairline, b.size.width - inset.left - inset.right, hairline));
    // An accessory first added in this layout goes on top of the stack, so the button is raised
    // again.
    if (deleteButton_) bringSubviewToFront(deleteButton_);
    layoutStyleViews(contentView_->bounds());
}

// Works in the content view's own coordinates, so the shift for the delete button does not matter
// here. An image 30 wide moves the text start from 15 to 60.
void UITableViewCell::layoutStyleViews(CGRect area) {
    const CGFloat height = area.size.height;
    CGFloat textLeft = kMargin;
    if (imageView_ && imageView_->image()) {
        const CGSize size = imageView_->sizeThatFits(area.size);
        imageView_->setFrame(CGRectMake(kMargin, std::floor((height - size.height) / 2), size.width, size.height));
        textLeft = kMargin + size.width + kMargin;
    }
    const CGFloat right = area.size.width - kMargin;
    // A missing or empty label measures zero and so takes no room from the other one.
    auto fitted = [](const std::shared_ptr<UILabel>& label, CGFloat width) {
        if (!label || label->text().empty()) return CGSizeZero;
        CGSize size = label->sizeThatFits(CGSizeMake(width, 0));
        size.width = std::min(size.width, width);
        return size;
    };
    switch (style_) {
        case UITableViewCellStyle::Default:
            if (textLabel_) textLabel_->setFrame(CGRectMake(textLeft, 0, std::max<CGFloat>(0, right - textLeft), height));
            break;
        case UITableViewCellStyle::Value1: {
            // The detail is measured first and the text gets what remains. In an area 320 wide
            // with no image, a detail 60 wide starts at 245 and the text runs from 15 to 235; a
            // detail filling the whole width leaves the text a width of 0.
            const CGSize detail = fitted(detailTextLabel_, std::max<CGFloat>(0, right - textLeft));
            const CGFloat detailLeft = right - detail.width;
            if (detailTextLabel_) detailTextLabel_->setFrame(CGRectMake(detailLeft, 0, detail.width, height));
            const CGFloat textRight = detail.width > 0 ? detailLeft - kAccessoryGap : right;
            if (textLabel_) textLabel_->setFrame(CGRectMake(textLeft, 0, std::max<CGFloat>(0, textRight - textLeft), height));
            break;
        }
        case UITableViewCellStyle::Value2: {
            if (textLabel_) textLabel_->setFrame(CGRectMake(kMargin, 0, kValue2TextWidth, height));
            // The text column ends at 82 and the detail starts at 88, whatever the text's length,
            // so the details of successive rows line up.
            const CGFloat detailLeft = kMargin + kValue2TextWidth + 6;
            if (detailTextLabel_) detailTextLabel_->setFrame(CGRectMake(detailLeft, 0, std::max<CGFloat>(0, right - detailLeft), height));
            break;
        }
        case UITableViewCellStyle::Subtitle: {
            const CGFloat width = std::max<CGFloat>(0, right - textLeft);
            const CGSize text = fitted(textLabel_, width), detail = fitted(detailTextLabel_, width);
            // Centres the two lines as one block: heights 20 and 15 in 44 give top 4 and the
            // detail at 24. With an empty detail the text alone is centred, at 12.
            const CGFloat top = std::floor((height - text.height - detail.height) / 2);
            if (textLabel_) textLabel_->setFrame(CGRectMake(textLeft, top, width, text.height));
            if (detailTextLabel_) detailTextLabel_->setFrame(CGRectMake(textLeft, top + text.height, width, detail.height));
            break;
        }
    }
}
