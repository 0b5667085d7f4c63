#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "KZLibraries/KZLabelDelegate.h"
#include "common/AlertView_iPhoneDelegate.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/NSRange.h"
#include "platform/foundation/Value.h"

class KZLabel;
class UIButton;

// One step of a coupon refund: its name and time on a line, its explanation below. Steps already
// reached have a red name, the current one an orange name, later ones are grey. An explanation may
// mark one telephone number (between <font color="red"> and </font>), drawn red and underlined, that
// the user can call from the row. The current step of a refund that can still be withdrawn carries
// the withdraw button under its explanation. Made with make(); main thread only.
class RefundDetailTableViewCell_iPhone : public BaseTableViewCell_iPhone,
                                         public KZLabelDelegate,
                                         public AlertView_iPhoneDelegate {
public:
    static constexpr double kLeftInset = 50;
    static constexpr double kNameTop = 14;
    static constexpr double kLineHeight = 20;
    static constexpr double kDescriptionGap = 16;
    static constexpr double kCancelButtonGap = 6;
    static constexpr double kCancelButtonHeight = 26;
    static constexpr double kCancelButtonWidth = 80;
    // Room the withdraw button takes under the explanation.
    static constexpr double kCancelButtonRoom = kCancelButtonGap + kCancelButtonHeight + 4;

    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    void layoutSubviews() override;

    // The step record ("name", "time", "desc"); an equal record changes nothing. Set the step count and
    // the row first.
    const Value& dataSource() const { return dataSource_; }
    void setDataSource(const Value& dataSource);
    // The number of steps reached, and this row's index: together they colour the row.
    int64_t currentStep() const { return currentStep_; }
    void setCurrentStep(int64_t currentStep);
    int64_t currentRow() const { return currentRow_; }
    void setCurrentRow(int64_t currentRow);

    // Whether this row offers the withdrawal: the current step of a refund between its first and its
    // last step.
    static bool showsCancelButton(int64_t row, int64_t step) { return row == step && step >= 1 && step < 3; }
    // The withdraw button, made on first use; shown only as above. Its target is the screen's.
    const std::shared_ptr<UIButton>& cancelRefundButton();

    // The marked number's text, with the tags replaced by single blanks, and the range of the number;
    // the text unchanged and no range when there is no opening tag followed by a closing one.
    struct MarkedText {
        std::string text;
        std::optional<NSRange> numberRange;   // UTF-16 units of text
        std::string number;                   // the marked text trimmed of its blanks
    };
    static MarkedText markedText(const std::string& description);

    // A tap on the marked number offers to call it.
    void underLineDidPressWithLinkInfo(KZLabel& label, const Value& linkInfo) override;
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;

    const std::shared_ptr<KZLabel>& refundNameLabel() const { return refundNameLabel_; }
    const std::shared_ptr<KZLabel>& refundCompletionTimeLabel() const { return refundCompletionTimeLabel_; }
    const std::shared_ptr<KZLabel>& refundDescriptionLabel() const { return refundDescriptionLabel_; }
    const std::shared_ptr<UIButton>& existingCancelRefundButton() const { return cancelRefundButton_; }

private:
    void applyColours();
    void placeCancelButton();

    Value dataSource_;
    int64_t currentStep_ = 0;
    int64_t currentRow_ = 0;
    std::shared_ptr<KZLabel> refundNameLabel_;
    std::shared_ptr<KZLabel> refundCompletionTimeLabel_;
    std::shared_ptr<KZLabel> refundDescriptionLabel_;
    std::shared_ptr<UIButton> cancelRefundButton_;
};
