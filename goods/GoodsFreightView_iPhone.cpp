/*
 * Shows a card in the middle of a mask that covers the screen, with a title, a scrolling list of
 * texts and at most two buttons. Title, rows and button titles have to be in place before show(),
 * because the card is measured and its buttons are built there, afresh for each showing. The rows
 * arrive as HTML and are reduced to plain text when their cells are filled. A pressed button
 * starts the closing animation and then reports its index to the delegate. Showing, closing and
 * leaving the window share one touch block, which is held while an animation runs.
 */
#include "goods/GoodsFreightView_iPhone.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "KZLibraries/KZViewUtils.h"
#include "common/SheetPresenter.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIButton+Addition.h"
#include "common/UIImage+Addition.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"

namespace {

// Registers the class under its name during static initialization, so it can be looked up by that
// string. Nothing reads the variable; it exists for the call that initializes it.
[[maybe_unused]] const bool registered = Class::registerClass<GoodsFreightView_iPhone>("GoodsFreightView_iPhone");

const std::string kCellIdentifier = "couponCellIdentifier";
constexpr double kButtonWidth = 100;
constexpr double kButtonHeight = 35;
// Taller than the button itself: of these 50 points the button takes 35, and the other 15 stay
// free between it and the card's lower edge.
constexpr double kButtonRowHeight = 50;
constexpr double kSideGap = 25;
constexpr double kGapBelowTable = 15;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
// The cast matters for UTF-8 text: its bytes above 127 are negative where char is signed, and
// passing a negative value to isalpha is undefined.
bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

std::string lowercased(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Where the tag that opens at `from` (its "<") closes: the ">" outside quoted attribute values, or npos.
size_t tagEnd(std::string_view html, size_t from) {
    // Holds the quote character that is open, or 0 outside quotes. Only the same character closes
    // it, so in <a title="x>y"> the first ">" is passed over and the last one is returned.
    char quote = 0;
    for (size_t i = from + 1; i < html.size(); ++i) {
        const char c = html[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

// Elements that start and end lines of their own when a page shows them.
bool breaksLines(std::string_view name) {
    // The comparison is exact, so callers pass the name in lower case. The array size has to match
    // the list: a spare slot would be an empty string, which would match the empty name of a tag
    // such as <!DOCTYPE>.
    static constexpr std::array<std::string_view, 15> kBlocks = {"p",  "div", "li", "tr", "h1", "h2", "h3", "h4",
                                                                 "h5", "h6",  "ul", "ol", "table", "dt", "dd"};
    return std::find(kBlocks.begin(), kBlocks.end(), name) != kBlocks.end();
}

}  // namespace

// Walks the markup once, dropping tags, folding runs of white space into one space and turning
// block borders into single line breaks. "<p>Free  over 99</p><p>Else 10</p>" becomes "Free over
// 99", a line break and "Else 10": </p> adds the break, the following <p> finds it already there,
// and the break after the last paragraph is trimmed.
std::string GoodsFreightView_iPhone::displayTextFromHTML(const std::string& html) {
    const std::string_view in(html);
    std::string out;
    bool pendingSpace = false;
    const auto breakLine = [&] {
        while (!out.empty() && out.back() == ' ') out.pop_back();
        if (!out.empty() && out.back() != '\n') out += '\n';
        pendingSpace = false;
    };

    size_t i = 0;
    while (i < in.size()) {
        const char c = in[i];
        // Tested before the tag branch, which also accepts "<!" and would end the comment at the
        // first ">" inside it. A comment without an end drops the rest of the text.
        if (c == '<' && in.substr(i, 4) == "<!--") {
            const size_t close = in.find("-->", i + 4);
            if (close == std::string_view::npos) break;
            i = close + 3;
            continue;
        }
        const char next = i + 1 < in.size() ? in[i + 1] : '\0';
        // A "<" counts as a tag only before a letter, "/", "!" or "?". In "weight < 5" or "<5 kg"
        // it stays visible text.
        if (c == '<' && (isLetter(next) || next == '/' || next == '!' || next == '?')) {
            const size_t end = tagEnd(in, i);
            if (end == std::string_view::npos) break;   // an unfinished tag hides the rest, as on a page
            const bool closing = next == '/';
            size_t nameStart = i + (closing ? 2 : 1);
            size_t nameEnd = nameStart;
            while (nameEnd < end && std::isalnum(static_cast<unsigned char>(in[nameEnd]))) ++nameEnd;
            const std::string name = lowercased(in.substr(nameStart, nameEnd - nameStart));
            i = end + 1;
            if (!closing && (name == "script" || name == "style")) {
                // Their content is code, never text.
                const std::string rest = lowercased(in.substr(i));
                // Lowercasing keeps the length, so a position found in this copy is valid in the
                // input once i is added. The copy lets </SCRIPT> close <script>.
                const size_t close = rest.find("</" + name);
                if (close == std::string::npos) break;
                const size_t closeEnd = tagEnd(in, i + close);
                if (closeEnd == std::string_view::npos) break;
                i = closeEnd + 1;
                continue;
            }
            if (name == "br" || breaksLines(name)) breakLine();
            continue;
        }
        if (isSpace(c)) {
            // The space is only noted here and written before the next visible character, so none
            // ends up at the start of the text or next to a line break.
            pendingSpace = true;
            ++i;
            continue;
        }
        if (pendingSpace && !out.empty() && out.back() != '\n') out += ' ';
        pendingSpace = false;
        out += c;
        ++i;
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
    // Entities are decoded last. Done earlier, "&lt;b&gt;" would turn into a tag and vanish
    // instead of being shown as <b>.
    return KZLibraries::unEscapeHTML(out);
}

// The card's block ends with its member.
GoodsFreightView_iPhone::~GoodsFreightView_iPhone() = default;

// The given frame is ignored, since the mask takes the whole screen. The card starts at title
// height only; prepareForShow() gives it its real height.
void GoodsFreightView_iPhone::initWithFrame(CGRect /*frame*/) {
    KZMaskView::initWithFrame(UIScreen::mainScreen()->bounds());
    setUserInteractionEnabled(true);
    setMaskType(kMaskTypeBlack);

    containerView_ = make<KZView>(&KZView::initWithFrame, CGRectMake(0, 0, kContainerWidth, kTitleHeight));
    containerView_->setBackgroundColor(UIColor::whiteColor());
    containerView_->layer()->setCornerRadius(4);
    containerView_->layer()->setBorderWidth(0.5);
    containerView_->layer()->setBorderColor(KZLibraries::colorWithHex(0xDADADA));
    containerView_->setClipsToBounds(true);
    addSubview(containerView_);

    titleLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, kContainerWidth, kTitleHeight));
    titleLabel_->setBackgroundColor(UIColor::clearColor());
    titleLabel_->setTextAlignment(NSTextAlignment::Center);
    titleLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    titleLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    titleLabel_->setNumberOfLines(1);
    containerView_->addSubview(titleLabel_);

    separatorView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, kTitleHeight, kContainerWidth, 0.5));
    separatorView_->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    containerView_->addSubview(separatorView_);

    contentTableView_ = make<UITableView>(&UITableView::initWithFrameStyle,
                                          CGRectMake(0, kTitleHeight, kContainerWidth, kTableHeight),
                                          UITableViewStyle::Plain);
    // The table starts at the separator's height and lies above it, so both it and its cells are
    // clear to let the line show through.
    contentTableView_->setBackgroundColor(UIColor::clearColor());
    contentTableView_->setShowsHorizontalScrollIndicator(false);
    contentTableView_->setRowHeight(kRowHeight);
    contentTableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(sharedAs<GoodsFreightView_iPhone>()));
    containerView_->addSubview(contentTableView_);
}

bool GoodsFreightView_iPhone::addButtonWithTitle(const std::string& title) {
    // Two is the limit of the layout: addButtons() places the first on the left and any later one
    // on the right, where a third would cover the second. A refused title leaves the list
    // unchanged.
    if (buttonTitleList_.size() >= 2) return false;
    buttonTitleList_.push_back(title);
    return true;
}

// The tag is the button's position in the title list, set in addButtons().
void GoodsFreightView_iPhone::buttonAction(UIControl& sender) { dismissWithButtonIndex(sender.tag()); }

void GoodsFreightView_iPhone::dismissWithButtonIndex(NSInteger buttonIndex) {
    const auto keepAlive = sharedAs<GoodsFreightView_iPhone>();   // the delegate may let the card go
    // This only starts the animation, so the delegate hears of the choice while the card is still
    // on screen.
    dismiss();
    if (auto delegate = delegate_.lock()) delegate->didDismissWithButtonIndex(*this, buttonIndex);
}

// Lays the card out from top to bottom, with y as the lower edge of what is placed so far. With
// rows and buttons the height comes to the title's height, kTableHeight, 15 and 50.
void GoodsFreightView_iPhone::prepareForShow() {
    // The buttons of an earlier showing.
    for (const auto& view : containerView_->subviews()) {
        // Only the three lasting views stay. Without this, showing the card again would stack new
        // buttons on the old ones.
        if (view != titleLabel_ && view != separatorView_ && view != contentTableView_) view->removeFromSuperview();
    }
    containerView_->layer()->setCornerRadius(4);
    containerView_->layer()->setBorderWidth(0.5);
    const double cardWidth = containerView_->bounds().size.width;

    titleLabel_->setText(title_);
    // An empty title is hidden but keeps its space, because y is taken from the label's frame
    // either way.
    titleLabel_->setHidden(title_.empty());
    CGRect separator = separatorView_->frame();
    separator.origin.y = CGRectGetMaxY(titleLabel_->frame());
    separatorView_->setFrame(separator);
    separatorView_->setHidden(false);
    double y = CGRectGetMaxY(titleLabel_->frame());

    // Without rows the table is hidden and adds no height, so the buttons move up to just below
    // the title.
    if (dataSource_.isArray() && dataSource_.count() > 0) {
        contentTableView_->setFrame(CGRectMake(0, y, contentTableView_->frame().size.width, kTableHeight));
        contentTableView_->setHidden(false);
        contentTableView_->reloadData();
        y += kTableHeight + kGapBelowTable;
    } else {
        contentTableView_->setHidden(true);
    }

    if (!buttonTitleList_.empty()) {
        addButtons(y);
        y += kButtonRowHeight;
    }

    containerView_->setBounds(CGRectMake(0, 0, cardWidth, y));
    containerView_->setCenter(CGPointMake(CGRectGetMidX(bounds()), CGRectGetMidY(bounds())));
}

void GoodsFreightView_iPhone::addButtons(double y) {
    const double cardWidth = containerView_->bounds().size.width;
    const auto count = static_cast<NSInteger>(buttonTitleList_.size());
    // The card owns the buttons and they own their handlers, so a strong reference here would form
    // a cycle and keep the card alive.
    std::weak_ptr<GoodsFreightView_iPhone> weakSelf = sharedAs<GoodsFreightView_iPhone>();
    for (NSInteger i = 0; i < count; ++i) {
        auto button = Addition::buttonWithTitle(buttonTitleList_[i], StyleGuide_iPhone::normalFontStyle(), weakSelf,
                                                [weakSelf](UIControl& sender) {
                                                    if (auto self = weakSelf.lock()) self->buttonAction(sender);
                                                });
        button->setTag(i);
        // On a card 300 wide, a single button sits at 100; of two, the first sits at 25 and the
        // second at 175.
        const double x = count == 1 ? (cardWidth - kButtonWidth) / 2
                                    : (i == 0 ? kSideGap : cardWidth - kSideGap - kButtonWidth);
        button->setFrame(CGRectMake(x, y, kButtonWidth, kButtonHeight));
        // An index that matches no button leaves them all in the red style.
        const bool cancel = i == cancelButtonIndex_;
        button->setTitleColor(cancel ? StyleGuide_iPhone::darkTextColor() : StyleGuide_iPhone::lightTextColor(),
                              UIControlStateNormal);
        button->setTitleColor(cancel ? StyleGuide_iPhone::highlightedDarkTextColor()
                                     : StyleGuide_iPhone::highlightedLightTextColor(),
                              UIControlStateHighlighted);
        button->setBackgroundImage(Addition::resizeableImageNamed(cancel ? "bt_grey_default" : "bt_red_default"),
                                   UIControlStateNormal);
        button->setBackgroundImage(Addition::resizeableImageNamed(cancel ? "bt_grey_pressed" : "bt_red_pressed"),
                                   UIControlStateHighlighted);
        containerView_->addSubview(button);
    }
}

void GoodsFreightView_iPhone::show() {
    // The check keeps a call made during a running animation from taking a second hold.
    if (!animationTouchBlock_.isHeld()) animationTouchBlock_.begin();
    // Clears the shift left by an earlier showing, so the layout starts from an unmoved card.
    containerView_->setTransform(CGAffineTransformIdentity);
    prepareForShow();
    KZMaskView::show();

    // Moves the card up by half the keyboard's height, which centres it in the space left above: a
    // keyboard of 216 lifts it by 108.
    const CGPoint translation = CGPointMake(0, -KZViewUtils::visibleKeyboardHeight() / 2);
    containerView_->setTransform(CGAffineTransformMakeTranslation(translation.x, translation.y));
    containerView_->setAlpha(0);
    std::weak_ptr<GoodsFreightView_iPhone> weakSelf = sharedAs<GoodsFreightView_iPhone>();
    SheetPresenter::growCard(*containerView_, kSmallCardScale, translation, kAnimationDuration, [weakSelf] {
        if (auto self = weakSelf.lock()) self->animationTouchBlock_.end();
    });
}

void GoodsFreightView_iPhone::dismiss() {
    if (!animationTouchBlock_.isHeld()) animationTouchBlock_.begin();
    // The shift is read back from the card rather than computed again, so it shrinks where it
    // stands even if the keyboard has come or gone since.
    const CGAffineTransform transform = containerView_->transform();
    const CGPoint translation = CGPointMake(transform.tx, transform.ty);
    std::weak_ptr<GoodsFreightView_iPhone> weakSelf = sharedAs<GoodsFreightView_iPhone>();
    SheetPresenter::shrinkCard(*containerView_, kSmallCardScale, translation, kAnimationDuration, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        // The mask goes only once the card has shrunk. The call names the base class because a
        // plain dismiss() would start this animation again.
        self->KZMaskView::dismiss();
        self->animationTouchBlock_.end();
    });
}

NSInteger GoodsFreightView_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    // Gives 0 for anything but an array, which also keeps the row index within range in
    // cellForRowAtIndexPath().
    return dataSource_.isArray() ? static_cast<NSInteger>(dataSource_.count()) : 0;
}

std::shared_ptr<UITableViewCell> GoodsFreightView_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                const NSIndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    // Everything the rows have in common is set once, when a cell is made; a reused cell needs
    // only its text replaced.
    if (!cell) {
        cell = make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, kCellIdentifier);
        cell->setBackgroundColor(UIColor::clearColor());
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->textLabel()->setNumberOfLines(0);
        cell->textLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
        cell->textLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
    }
    const Value entry = dataSource_.objectAtIndex(static_cast<NSUInteger>(indexPath.row()));
    cell->textLabel()->setText(displayTextFromHTML(entry["disPlayName"].stringValue()));
    return cell;
}

void GoodsFreightView_iPhone::willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) {
    KZMaskView::willMoveToWindow(newWindow);
    // Leaving the window can cut an animation short, so whatever is still held is released here
    // and touches do not stay blocked.
    if (!newWindow) animationTouchBlock_.endAll();
}
