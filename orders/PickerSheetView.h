#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KZLibraries/KZView.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIPickerViewDataSource.h"
#include "platform/uikit/UIPickerViewDelegate.h"

class PickerSheetViewDelegate;
class UIButton;
class UIColor;
class UIControl;
class UIPickerView;

// A dimmed full-screen sheet whose bottom panel holds a two-column wheel with Cancel and Confirm. The
// rows of the second column depend on the row chosen in the first: a delivery day, then its two-hour
// slots. The caller sets the lists and the current choice, shows it and lets it go; the application
// window keeps it until it is dismissed. The dimmed area takes no taps: only the buttons close it.
// Made with make(); main thread only.
class PickerSheetView : public KZView, public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    // Covers the main screen whatever the frame.
    void initWithFrame(CGRect frame) override;

    std::shared_ptr<PickerSheetViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<PickerSheetViewDelegate>& delegate) { delegate_ = delegate; }
    // The rows of the first column, texts; copied.
    const Value& firstDataSource() const { return firstDataSource_; }
    void setFirstDataSource(const Value& list) { firstDataSource_ = list.copy(); }
    // One list of rows of the second column for each row of the first; copied.
    const Value& secondDataSource() const { return secondDataSource_; }
    void setSecondDataSource(const Value& lists) { secondDataSource_ = lists.copy(); }
    // nullptr: the style guide's dark text colour. A different colour reloads the columns.
    const std::shared_ptr<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::shared_ptr<UIColor> color);

    // The current choice, one decimal row a column: replaces the selection when given, then turns the
    // wheels there. Without a list it turns them to the selection held; with neither it does nothing.
    void selectItems(const std::optional<std::vector<std::string>>& items);
    // Into the application window: the dim fades in, then the panel rises.
    void show();
    // The panel sinks, the dim fades, and the sheet leaves the window.
    void dismiss();
    void cancelButtonAction(UIControl& sender);
    void confirmButtonAction(UIControl& sender);

    NSInteger numberOfComponentsInPickerView(UIPickerView& picker) override;
    NSInteger numberOfRowsInComponent(UIPickerView& picker, NSInteger component) override;
    std::optional<CGFloat> widthForComponent(UIPickerView& picker, NSInteger component) override;
    std::optional<CGFloat> rowHeightForComponent(UIPickerView& picker, NSInteger component) override;
    std::shared_ptr<UIView> viewForRow(UIPickerView& picker, NSInteger row, NSInteger component,
                                       const std::shared_ptr<UIView>& reusingView) override;
    void didSelectRow(UIPickerView& picker, NSInteger row, NSInteger component) override;

    const std::vector<std::string>& selection() const { return selectedArray_; }
    int64_t firstIndex() const { return firstIndex_; }
    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    const std::shared_ptr<UIPickerView>& pickerView() const { return pickerView_; }
    const std::shared_ptr<UIButton>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<UIButton>& confirmButton() const { return confirmButton_; }

private:
    // The second column's rows while the first shows row firstIndex_; nil when there are none.
    Value secondRows() const;

    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UIPickerView> pickerView_;
    std::shared_ptr<UIButton> cancelButton_;
    std::shared_ptr<UIButton> confirmButton_;
    std::vector<std::string> selectedArray_;
    int64_t firstIndex_ = 0;
    std::weak_ptr<PickerSheetViewDelegate> delegate_;
    Value firstDataSource_;
    Value secondDataSource_;
    std::shared_ptr<UIColor> textColor_;
};
