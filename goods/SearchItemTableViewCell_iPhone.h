#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/graphics/CGGeometry.h"

class SearchItemTableViewCell_iPhoneDelegate;
class UIButton;
class UIFont;

// A table row of words as rounded buttons, left to right, wrapping onto further lines, at most one of
// them marked as selected. The lines break against the width of the main screen, not of the row, so
// that a table can ask for the row's height (cellHeightForData) before it has a row. A tap reports the
// word's position; marking it is the owner's choice. Made with make(); main thread only.
class SearchItemTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;

    const std::vector<std::string>& dataSource() const { return dataSource_; }
    // Makes one button a word; the same words again keep the buttons there are.
    void setDataSource(std::vector<std::string> dataSource);
    int64_t selectedIndex() const { return selectedIndex_; }
    // Marks the button at that position only; a position outside the words marks none.
    void setSelectedIndex(int64_t selectedIndex);
    // A fixed width for every button; 0 or less sizes each button to its word.
    CGFloat itemWith() const { return itemWith_; }
    void setItemWith(CGFloat itemWith) { itemWith_ = itemWith; }
    // Null: the style guide's normal font.
    const std::shared_ptr<UIFont>& textFont() const { return textFont_; }
    void setTextFont(std::shared_ptr<UIFont> textFont) { textFont_ = std::move(textFont); }
    std::shared_ptr<SearchItemTableViewCell_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<SearchItemTableViewCell_iPhoneDelegate>& delegate) { delegate_ = delegate; }

    const std::vector<std::shared_ptr<UIButton>>& buttons() const { return buttons_; }

    // The height of a row of these words at that width and font: 0.01 for none.
    static CGFloat cellHeightForData(const std::vector<std::string>& data, CGFloat itemWidth,
                                     const std::shared_ptr<UIFont>& textFont);
    // Where each word's button goes in such a row.
    static std::vector<CGRect> frameForItems(const std::vector<std::string>& data, CGFloat itemWidth,
                                             const std::shared_ptr<UIFont>& textFont);

private:
    void buttonAction(UIButton& button);

    std::vector<std::string> dataSource_;
    int64_t selectedIndex_ = -1;
    CGFloat itemWith_ = 0;
    std::shared_ptr<UIFont> textFont_;
    std::weak_ptr<SearchItemTableViewCell_iPhoneDelegate> delegate_;
    std::vector<std::shared_ptr<UIButton>> buttons_;
};
