/*
 * Builds the search field shown in a navigation bar and prepares what is typed there for searching
 * and for the search history. A screen creates the bar first and keeps the returned field. When a
 * search starts, it passes the raw text through keywordOf and hands a non-empty result to
 * remember, which stores one history entry for the current user. No state is kept between the
 * calls.
 */
#include "goods/CategorySearchField.h"

#include <algorithm>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "account/SessionRecord.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "goods/SearchHistoryDao.h"
#include "goods/SearchHistoryEntity.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITextField.h"

namespace CategorySearchField {

std::shared_ptr<UIView> makeTitleView(CGFloat width, const std::weak_ptr<UITextFieldDelegate>& delegate,
                                      std::shared_ptr<UITextField>& field) {
    auto bar = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, 30));
    bar->setBackgroundColor(UIColor::clearColor());
    field = make<UITextField>(&UITextField::initWithFrame, CGRectMake(10, 0, width - 20, 30));
    field->setBackgroundColor(UIColor::whiteColor());
    field->setBackground(Addition::resizeableImageNamed("eidt_bg"));
    field->layer()->setCornerRadius(2);
    field->setPlaceholder(NSBundle::mainBundle()->localizedStringForKey("SearchPlaceholder", std::string()));
    field->setFont(StyleGuide_iPhone::normalFontStyle());
    field->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    field->setAutocapitalizationType(UITextAutocapitalizationType::None);
    field->setAutocorrectionType(UITextAutocorrectionType::No);
    field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    field->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    field->setLeftView(make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_nav_search")));
    field->setLeftViewMode(UITextFieldViewMode::Always);
    field->setReturnKeyType(UIReturnKeyType::Search);
    field->setDelegate(delegate);
    bar->addSubview(field);
    return bar;
}

// Slashes go before the trim so that spaces next to them go too: "/ milk" becomes " milk" and then
// "milk". A slash inside a word joins its halves, "a/b" giving "ab", and text of just slashes and
// spaces gives "".
std::string keywordOf(const std::string& text) {
    std::string keyword = text;
    keyword.erase(std::remove(keyword.begin(), keyword.end(), '/'), keyword.end());
    return KZLibraries::trim(keyword);
}

void remember(const std::string& keyword) {
    auto entry = std::make_shared<SearchHistoryEntity>();
    entry->setUserId(SessionRecord::userId());
    entry->setContent(keyword);
    // The time is stored as text in milliseconds since 1970, and "%f" adds six decimals. Keep this
    // form, or new entries will differ from those already stored.
    entry->setDate(NSString::stringWithFormat("%f", NSDate::date().timeIntervalSince1970 * 1000));
    SearchHistoryDao::dao()->insertSearchHistory(entry);
}

}  // namespace CategorySearchField
