#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIView.h"

class KZLabel;

// The small two-coloured tag of a goods: its sale type (white on red, at most 2 characters) and its
// transport type (red on white, at most 6), 14 points high inside a thin red border, as wide as its
// texts. Shown after the goods name in goods detail, on the goods tiles of the lists and on the goods
// cards of the home page, each giving it the whole goods record. Made with make(); main thread only.
class GoodsSaleTypeView_iPhone : public UIView {
public:
    static constexpr double kHeight = 14;

    void initWithFrame(CGRect frame) override;

    // A copy of the goods record; shows its "sale_type_name" and "transport_type_name" and sizes the
    // view to them. Only one of them: the red label shows it. Neither: the tag is empty and 0 wide.
    const Value& saleInfo() const { return saleInfo_; }
    void setSaleInfo(const Value& saleInfo);

    // A run of "l" as wide, in the normal font, as the tag for the record: room a text can keep for
    // the tag. Empty when the tag would be empty.
    static std::string textWithInfoData(const Value& saleInfo);

    const std::shared_ptr<KZLabel>& saleTypeLabel() const { return saleTypeLabel_; }
    const std::shared_ptr<KZLabel>& transportTypeLabel() const { return transportTypeLabel_; }

private:
    struct Texts {
        std::string sale;
        std::string transport;
    };
    // The two texts as the tag shows them: trimmed and cut.
    static Texts textsOf(const Value& saleInfo);
    // The width of a label for the text in the small font: 0 for none.
    static double labelWidth(const std::string& text);

    Value saleInfo_;
    std::shared_ptr<KZLabel> saleTypeLabel_;
    std::shared_ptr<KZLabel> transportTypeLabel_;
};
