#pragma once

#include <memory>
#include <vector>

#include "platform/uikit/UIView.h"

class UIPickerViewDataSource;
class UIPickerViewDelegate;

// Wheels of rows side by side, one per component, the selected row of each in the middle band. The data
// source is asked for the counts when the picker first needs them and again on reload; the delegate for
// sizes, and for each row's view or title whenever the shown rows are laid out (the rows that reach into
// the bounds). A selection is kept within the rows (-1 for a column without rows).
//
// selectRow is the code's choice and tells no one; userSelectRow is the user's turn of a wheel (how the UI
// driver turns one) and tells the delegate.
class UIPickerView : public UIView {
public:
    // The screen's width and the phone's picker height, at the origin.
    void init() override;
    void initWithFrame(CGRect frame) override;

    std::shared_ptr<UIPickerViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::weak_ptr<UIPickerViewDataSource>& dataSource);
    std::shared_ptr<UIPickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<UIPickerViewDelegate>& delegate);
    bool showsSelectionIndicator() const { return showsSelectionIndicator_; }
    void setShowsSelectionIndicator(bool shows);

    NSInteger numberOfComponents() const;
    NSInteger numberOfRowsInComponent(NSInteger component) const;
    CGSize rowSizeForComponent(NSInteger component) const;
    void reloadAllComponents();
    void reloadComponent(NSInteger component);

    void selectRow(NSInteger row, NSInteger component, bool animated);
    NSInteger selectedRowInComponent(NSInteger component) const;
    void userSelectRow(NSInteger row, NSInteger component);
    // The view showing the row, while it is shown.
    std::shared_ptr<UIView> viewForRow(NSInteger row, NSInteger component) const;

    // The phone's picker height (216) at the given width, or at the screen's when none is given.
    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;
    void drawRect(CGContext& context, CGRect rect) override;

private:
    struct Column {
        NSInteger rows = 0;
        NSInteger selected = 0;
        std::shared_ptr<UIView> wheel;
        std::vector<std::pair<NSInteger, std::shared_ptr<UIView>>> shown;
    };

    void loadIfNeeded() const;
    void loadColumn(size_t component) const;
    CGFloat rowHeight(NSInteger component) const;
    std::vector<CGFloat> columnWidths() const;
    Column* column(NSInteger component) const;

    std::weak_ptr<UIPickerViewDataSource> dataSource_;
    std::weak_ptr<UIPickerViewDelegate> delegate_;
    bool showsSelectionIndicator_ = false;
    mutable std::vector<Column> columns_;
    std::vector<std::shared_ptr<UIView>> wheels_;   // as last laid out
    mutable bool loaded_ = false;
};
