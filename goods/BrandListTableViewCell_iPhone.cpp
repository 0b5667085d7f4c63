/*
 * Builds three logo buttons and five hairlines once, then shows, hides and refills them as the row
 * is reused. Everything but the white band starts hidden; setBrandList() loads the logos and
 * decides which buttons and lines appear, while setIsLastRow() decides about the bottom lines
 * alone. Both work from the stored list and the stored last-row flag, so the owner may call them
 * in either order.
 */
#include "goods/BrandListTableViewCell_iPhone.h"

#include "KZLibraries/KZButton.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

constexpr CGFloat kInset = 8;
constexpr CGFloat kHairline = 0.5;

// A line one point thick whose visible half point lies at the top left (vertical) or the bottom left
// (horizontal) of its frame.
std::shared_ptr<UIView> hairline(CGRect frame, bool vertical) {
    auto line = make<UIView>(&UIView::initWithFrame, frame);
    line->setBackgroundColor(UIColor::clearColor());
    line->setUserInteractionEnabled(false);
    // In a horizontal frame 1 point high the ink starts at 1 − 0.5 = 0.5 and so fills the lower
    // half.
    const CGRect drawn = vertical ? CGRectMake(0, 0, kHairline, frame.size.height)
                                  : CGRectMake(0, frame.size.height - kHairline, frame.size.width, kHairline);
    auto ink = make<UIView>(&UIView::initWithFrame, drawn);
    ink->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    line->addSubview(ink);
    return line;
}

}  // namespace

void BrandListTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    // On a screen 320 points wide a logo gets (320 − 16) / 3 ≈ 101.3 points by about 50.7. The
    // layout follows the screen's width and not the cell's, so the owner's row height has to come
    // to the same figure.
    const CGFloat buttonWidth = (width - 2 * kInset) / 3;
    const CGFloat buttonHeight = buttonWidth / 2;

    auto band = make<UIView>(&UIView::initWithFrame, CGRectMake(kInset, 0, width - 2 * kInset, buttonHeight));
    band->setBackgroundColor(UIColor::whiteColor());
    contentView()->addSubview(band);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        auto button = make<KZButton>(&UIView::initWithFrame,
                                     CGRectMake(kInset + buttonWidth * static_cast<CGFloat>(i), 0, buttonWidth, buttonHeight));
        button->setBeforeContentMode(UIViewContentMode::ScaleAspectFit);
        button->setEndContentMode(UIViewContentMode::ScaleAspectFit);
        button->setExclusiveTouch(true);
        button->setHidden(true);
        contentView()->addSubview(button);
        buttons_[i] = button;
    }
    for (size_t i = 0; i < 2; ++i) {
        lines_[i] = hairline(CGRectMake(kInset + buttonWidth * static_cast<CGFloat>(i + 1), 0, 1, buttonHeight), true);
    }
    for (size_t i = 0; i < 3; ++i) {
        lines_[2 + i] = hairline(CGRectMake(kInset + buttonWidth * static_cast<CGFloat>(i), buttonHeight - 1, buttonWidth, 1), false);
    }
    // Added after the buttons so that the lines lie over the logos' edges.
    for (const auto& line : lines_) {
        line->setHidden(true);
        contentView()->addSubview(line);
    }
}

bool BrandListTableViewCell_iPhone::hasBrand(size_t position) const {
    return brandList_.isArray() && position < brandList_.count();
}

void BrandListTableViewCell_iPhone::setBrandList(const Value& brandList) {
    // A recycled cell that gets an equal list keeps its logos and does not ask for them again.
    if (brandList == brandList_) return;
    brandList_ = brandList;
    for (const auto& line : lines_) line->setHidden(true);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const auto& button = buttons_[i];
        if (!hasBrand(i)) {
            button->setHidden(true);
            continue;
        }
        const Value logo = brandList_[i]["brand_logo"];
        button->setHidden(false);
        button->setImageWithURL(NSURL::URLWithString(logo.isString() ? logo.stringValue() : std::string()),
                                UIImage::imageNamed("image_shopping_default"));
        if (i < 2) lines_[i]->setHidden(false);
        lines_[2 + i]->setHidden(isLastRow_);
    }
}

void BrandListTableViewCell_iPhone::setIsLastRow(bool isLastRow) {
    isLastRow_ = isLastRow;
    for (size_t i = 0; i < 3; ++i) lines_[2 + i]->setHidden(isLastRow_ || !hasBrand(i));
}
