#pragma once

#include <memory>
#include <string>

#include "platform/uikit/UITableViewCell.h"

class UIImageView;

// The base of the application's table rows: transparent, with no selection highlight. On systems
// before 7.0, where the platform would draw its own grouped look, the cell lays itself out and draws
// its own thin separators: a top line on the first row of a section, a bottom line on every row, inset
// by leftSeparatorInsert and rightSeparatorInsert on all but the last row of the section. Made with
// make(); main thread only.
class BaseTableViewCell_iPhone : public UITableViewCell {
public:
    ~BaseTableViewCell_iPhone() override;
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    void layoutSubviews() override;

    double leftSeparatorInsert() const { return leftSeparatorInsert_; }
    void setLeftSeparatorInsert(double insert) { leftSeparatorInsert_ = insert; }
    double rightSeparatorInsert() const { return rightSeparatorInsert_; }
    void setRightSeparatorInsert(double insert) { rightSeparatorInsert_ = insert; }
    // Refreshed at each layout from the table's separator style (before 7.0).
    bool showSeparator() const { return showSeparator_; }
    void setShowSeparator(bool show) { showSeparator_ = show; }

    // The cell's own separator lines while it draws them.
    const std::shared_ptr<UIImageView>& topSeparator() const { return topSeparator_; }
    const std::shared_ptr<UIImageView>& bottomSeparator() const { return bottomSeparator_; }

private:
    void layoutBeforeSystem7();
    void removeSeparators();

    bool showSeparator_ = false;
    double leftSeparatorInsert_ = 0;
    double rightSeparatorInsert_ = 0;
    std::shared_ptr<UIImageView> topSeparator_;
    std::shared_ptr<UIImageView> bottomSeparator_;
    bool layingOutSeparators_ = false;
};
