#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/UIEdgeInsets.h"
#include "platform/uikit/UIView.h"

class UIButton;
class UIImageView;
class UILabel;
class UITableViewCellContentView;

enum class UITableViewCellStyle : int { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class UITableViewCellAccessoryType : int { None = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2, Checkmark = 3 };
enum class UITableViewCellSelectionStyle : int { None = 0, Blue = 1, Gray = 2, Default = 3 };
enum class UITableViewCellSeparatorStyle : int { None = 0, SingleLine = 1, SingleLineEtched = 2 };
enum class UITableViewCellEditingStyle : int { None = 0, Delete = 1, Insert = 2 };

// One row of a table view. Content goes into the content view, which fills the cell less the accessory
// on the right (its width plus 25 points) and less the separator line at the bottom. The style's
// labels and the image view are made with the cell and laid out by the style:
// - default: the image 15 points from the left, the text after it;
// - value 1: the text on the left, the detail (grey) right-aligned on the right;
// - value 2: a short right-aligned text (67 points wide), the detail after it;
// - subtitle: the text over a smaller detail.
// Selection (or a highlight) shows the selected background view, a light grey one unless set, and
// highlights the labels, unless the selection style is none.
class UITableViewCell : public UIView {
public:
    ~UITableViewCell() override;
    // The default style without a reuse identifier, then the frame.
    void initWithFrame(CGRect frame) override;
    // 320 × 44 points at the origin.
    virtual void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier);

    UITableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Called when the table hands the cell out again; subclasses reset their content and call this.
    virtual void prepareForReuse();

    std::shared_ptr<UITableViewCellContentView> contentView() const { return contentView_; }
    const std::shared_ptr<UILabel>& textLabel() const { return textLabel_; }
    // None in the default style.
    const std::shared_ptr<UILabel>& detailTextLabel() const { return detailTextLabel_; }
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }

    // Behind the content, the whole cell.
    const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<UIView> view);

    UITableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    // Shown instead of the type's mark when set.
    const std::shared_ptr<UIView>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<UIView> view);

    UITableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(UITableViewCellSelectionStyle style);
    bool isSelected() const { return selected_; }
    // Animated: the selected background fades in or out over 0.25 s.
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);

    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated = false);
    // A swipe has revealed the delete button: the content slides left to make room for it.
    bool showingDeleteConfirmation() const { return deleteButton_ != nullptr; }
    const std::shared_ptr<UIButton>& deleteConfirmationButton() const { return deleteButton_; }

    // The separator under the row runs between these insets. Until the cell is given its own, it takes
    // the table's for the row it shows; once set, the cell's own win over the table's.
    UIEdgeInsets separatorInset() const { return ownSeparatorInset_.value_or(separatorInsets_); }
    void setSeparatorInset(UIEdgeInsets insets);

    void layoutSubviews() override;

private:
    friend class UITableView;

    // Set by the table for the row it shows.
    void setSeparator(bool shown, std::shared_ptr<UIColor> color, UIEdgeInsets insets);
    void showDeleteConfirmation(const std::string& title, std::function<void()> onTap);
    void hideDeleteConfirmation();
    void updateSelectionLooks(bool animated);
    std::shared_ptr<UIView> accessoryShown();
    void layoutStyleViews(CGRect area);

    UITableViewCellStyle style_ = UITableViewCellStyle::Default;
    std::string reuseIdentifier_;
    std::shared_ptr<UITableViewCellContentView> contentView_;
    std::shared_ptr<UILabel> textLabel_;
    std::shared_ptr<UILabel> detailTextLabel_;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UIView> backgroundView_;
    std::shared_ptr<UIView> selectedBackgroundView_;
    bool ownSelectedBackground_ = false;
    UITableViewCellAccessoryType accessoryType_ = UITableViewCellAccessoryType::None;
    std::shared_ptr<UIView> accessoryView_;
    std::shared_ptr<UIView> accessoryMark_;
    UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyle::Default;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
    std::shared_ptr<UIView> separator_;
    UIEdgeInsets separatorInsets_;
    std::optional<UIEdgeInsets> ownSeparatorInset_;
    std::shared_ptr<UIButton> deleteButton_;
};
