#include "home/ImageTextModuleView_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZButton.h"
#include "common/StyleGuide_iPhone.h"
#include "home/ModuleLink.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UILabel.h"

void ImageTextModuleView_iPhone::initWithFrame(CGRect frame) {
    ModuleView_iPhone::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
}

void ImageTextModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    ModuleView_iPhone::setModuleInfo(moduleInfo);
    // Emptied on every call, an equal record included: a reused row may show another row of it.
    if (dataSource().isArray() && dataSource().isMutable()) {
        Value(dataSource()).removeAllObjects();
    } else {
        setDataSource(Value::mutableArray());
    }
}

double ImageTextModuleView_iPhone::imageRatioForModuleInfo(const Value&, NSUInteger) { return 1.0; }

void ImageTextModuleView_iPhone::showImageTextDetail(const Value& picture) {
    ModuleLink::openLink(ModuleLink::linkForPicture(picture));
}

void ImageTextModuleView_iPhone::imageButtonAction(UIControl& sender) {
    if (sender.tag() < 0 || static_cast<NSUInteger>(sender.tag()) >= pictureCount()) return;
    showImageTextDetail(pictureAtIndex(static_cast<NSUInteger>(sender.tag())));
}

Value ImageTextModuleView_iPhone::pictureListForData(const Value& moduleInfo) {
    const Value data = moduleInfo["data"];
    const Value pictures = data["data"] ? data["data"] : data["pictures"];
    return pictures.isArray() ? pictures : Value();
}

std::optional<double> ImageTextModuleView_iPhone::pictureRatio(const Value& picture) {
    const float width = picture["width"].floatValue();
    const float height = picture["height"].floatValue();
    // A size past what a float holds ("1e39") reads as infinity, and so may the ratio of two that fit:
    // the row would be of no height or endless. Such a picture carries no size.
    const float ratio = height / width;
    if (!(std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0 && std::isfinite(ratio) && ratio > 0))
        return std::nullopt;
    return static_cast<double>(ratio);
}

NSUInteger ImageTextModuleView_iPhone::pictureCount() const { return dataSource().isArray() ? dataSource().count() : 0; }

Value ImageTextModuleView_iPhone::pictureAtIndex(NSUInteger index) const { return dataSource()[index]; }

void ImageTextModuleView_iPhone::clearRow(UIView* container) {
    imageButtonList_.clear();
    titleLabelList_.clear();
    descLabelList_.clear();
    UIView& from = container ? *container : *this;
    const auto subviews = from.subviews();
    for (const auto& subview : subviews) subview->removeFromSuperview();
}

void ImageTextModuleView_iPhone::addPictureViews(NSUInteger index, CGRect frame, UIView& container) {
    auto button = make<KZButton>(&KZButton::initWithFrame, frame);
    button->setTag(static_cast<NSInteger>(index));
    button->setBackgroundColor(UIColor::clearColor());
    button->setAdjustsImageWhenHighlighted(false);
    button->setExclusiveTouch(true);
    const std::weak_ptr<ImageTextModuleView_iPhone> weakSelf = sharedAs<ImageTextModuleView_iPhone>();
    button->addTarget(
        weakSelf,
        [weakSelf](UIControl& sender) {
            if (auto self = weakSelf.lock()) self->imageButtonAction(sender);
        },
        UIControlEventTouchUpInside);
    container.addSubview(button);
    imageButtonList_.push_back(button);

    auto makeLabel = [&](const std::shared_ptr<UIFont>& font, const std::shared_ptr<UIColor>& color) {
        auto label = make<UILabel>(&UILabel::initWithFrame, frame);
        label->setBackgroundColor(UIColor::clearColor());
        label->setFont(font);
        label->setTextColor(color);
        label->setTextAlignment(NSTextAlignment::Center);
        label->setLineBreakMode(NSLineBreakMode::ByCharWrapping);
        label->setNumberOfLines(0);
        label->setBaselineAdjustment(UIBaselineAdjustment::AlignCenters);
        container.addSubview(label);
        return label;
    };
    titleLabelList_.push_back(makeLabel(StyleGuide_iPhone::summaryFontStyle(), StyleGuide_iPhone::darkTextColor()));
    descLabelList_.push_back(makeLabel(StyleGuide_iPhone::smallFontStyle(), StyleGuide_iPhone::highlightedDarkTextColor()));
}

void ImageTextModuleView_iPhone::loadLabel(UILabel& label, const std::string& text, CGFloat width, CGFloat cap,
                                           CGFloat minimum) {
    label.setText(text);
    CGRect frame = label.frame();
    if (text.empty()) {
        frame.size.height = 0;
    } else {
        const CGSize size = sizeWithFont(text, label.font(), CGSizeMake(width, cap), label.lineBreakMode());
        frame.size.height = std::max<CGFloat>(minimum, std::ceil(static_cast<float>(size.height)));
    }
    label.setFrame(frame);
}

void ImageTextModuleView_iPhone::placeLabelsBelowButton(NSUInteger index) {
    if (index >= imageButtonList_.size() || index >= titleLabelList_.size() || index >= descLabelList_.size()) return;
    const CGRect button = imageButtonList_[index]->frame();
    UILabel& title = *titleLabelList_[index];
    UILabel& desc = *descLabelList_[index];
    const bool hasTitle = !title.text().empty();
    const bool hasDesc = !desc.text().empty();
    CGFloat top = CGRectGetMaxY(button);
    if (hasTitle) {
        title.setFrame(CGRectMake(button.origin.x, top, button.size.width, title.frame().size.height));
        top = CGRectGetMaxY(title.frame());
    }
    if (hasDesc) desc.setFrame(CGRectMake(button.origin.x, top, button.size.width, desc.frame().size.height));
}

void ImageTextModuleView_iPhone::loadPictureAtIndex(NSUInteger index, const std::string& address) {
    if (index >= imageButtonList_.size()) return;
    KZButton& button = *imageButtonList_[index];
    const auto escaped = KZLibraries::utf8StringEncoding(address);
    const auto url = escaped ? NSURL::URLWithString(*escaped) : std::nullopt;
    button.setImageWithURL(url, UIImage::imageNamed("no_picture"), button.frame().size);
}

std::string ImageTextModuleView_iPhone::textOf(const Value& record, const char* key) { return record[key].stringValue(); }

std::string ImageTextModuleView_iPhone::textOfFirstKey(const Value& record, const char* key, const char* fallbackKey) {
    return record[key] ? record[key].stringValue() : record[fallbackKey].stringValue();
}

std::shared_ptr<UIImageView> ImageTextModuleView_iPhone::hairlineView(CGRect frame, CGSize imageSize, UIViewContentMode mode) {
    auto line = make<UIImageView>(&UIImageView::initWithImage,
                                  KZLibraries::imageWithSolidColor(UIColor::colorWithWhite(0.95, 1), imageSize, 1));
    line->setFrame(frame);
    line->setContentMode(mode);
    return line;
}

CGFloat ImageTextModuleView_iPhone::screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

CGFloat ImageTextModuleView_iPhone::roundedUp(double length) { return std::ceil(static_cast<float>(length)); }
