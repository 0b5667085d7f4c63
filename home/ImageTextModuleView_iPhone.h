#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "home/ModuleView_iPhone.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIScrollViewDelegate.h"

class KZButton;
class PictureGrid;
class UIControl;
class UIFont;
class UIImageView;
class UILabel;

// The base of the picture modules of a content page: a row of pictures, each a URL button with an
// optional title and description under it, whose tap opens the picture's link (ModuleLink). One view
// shows one row of one module record; the row cell makes it at the row's height, tells it its row,
// then gives it the record, and its layout places the pictures and loads them.
//
// A module's pictures are the array under "data" then "data", or under "data" then "pictures" when the
// former is absent. A record without such an array, or with an empty one, shows nothing and has no
// rows. Made with make() and initWithFrame; main thread only.
class ImageTextModuleView_iPhone : public ModuleView_iPhone, public UIScrollViewDelegate {
public:
    using ButtonList = std::vector<std::shared_ptr<KZButton>>;
    using LabelList = std::vector<std::shared_ptr<UILabel>>;

    // A white view.
    void initWithFrame(CGRect frame) override;
    // Keeps the record (the base's rule) and empties dataSource, which a subclass then fills with the
    // pictures of its row before building its subviews.
    void setModuleInfo(const Value& moduleInfo) override;

    // The height-to-width ratio by which the pictures of a row are drawn.
    static double imageRatioForModuleInfo(const Value& moduleInfo, NSUInteger rowIndex);

    // Sets the labels' texts and heights; the base has no labels of its own.
    virtual void loadModuleTextData() {}
    // Starts loading the row's pictures; the base has none of its own.
    virtual void loadModuleImageData() {}
    // Opens the link of a picture record; nothing for a record that names none.
    virtual void showImageTextDetail(const Value& picture);
    // Opens the picture at the button's tag, when the row has one there.
    virtual void imageButtonAction(UIControl& sender);

    // The module's pictures: "data"."data", else "data"."pictures"; nil when neither is an array.
    static Value pictureListForData(const Value& moduleInfo);
    // "height" / "width" of a picture record when both are finite and above 0 and so is their ratio
    // (read in single precision).
    static std::optional<double> pictureRatio(const Value& picture);

    const ButtonList& imageButtonList() const { return imageButtonList_; }
    void setImageButtonList(ButtonList list) { imageButtonList_ = std::move(list); }
    const LabelList& titleLabelList() const { return titleLabelList_; }
    void setTitleLabelList(LabelList list) { titleLabelList_ = std::move(list); }
    const LabelList& descLabelList() const { return descLabelList_; }
    void setDescLabelList(LabelList list) { descLabelList_ = std::move(list); }
    // Pictures in a full row of this module; 0 while the record has no pictures.
    NSInteger itemCount() const { return itemCount_; }
    void setItemCount(NSInteger count) { itemCount_ = count; }

    // The text of a key of a record; the empty text for a missing key or a container.
    static std::string textOf(const Value& record, const char* key);
    // The text of the first key the record has ("pic_name", else "title"); empty when it has neither.
    static std::string textOfFirstKey(const Value& record, const char* key, const char* fallbackKey);
    // A hairline between pictures: an image view of a solid image (white 0.95) of `imageSize`, at
    // `frame`, drawn with `mode`.
    static std::shared_ptr<UIImageView> hairlineView(CGRect frame, CGSize imageSize, UIViewContentMode mode);
    // The main screen's width, which the class operations size rows by.
    static CGFloat screenWidth();
    // A length rounded up to a whole point, taken in single precision first.
    static CGFloat roundedUp(double length);

    // The row's picture records (dataSource) as an array; nil-safe.
    NSUInteger pictureCount() const;
    Value pictureAtIndex(NSUInteger index) const;

protected:
    // Empties the three lists and removes every subview of `container` (the view itself by default).
    void clearRow(UIView* container = nullptr);
    // Makes picture i's button (tag i, the tap wired to imageButtonAction) with its title and
    // description labels, all at `frame`, adds them to `container` and to the three lists.
    void addPictureViews(NSUInteger index, CGRect frame, UIView& container);
    // Sets a label's text and height: 0 for an empty text, else the text's height within
    // (width, cap) in the label's font and line-break mode, rounded up, at least `minimum`.
    static void loadLabel(UILabel& label, const std::string& text, CGFloat width, CGFloat cap, CGFloat minimum);
    // Puts picture i's non-empty labels right below its button, the title first; a label with an empty
    // text keeps its place.
    void placeLabelsBelowButton(NSUInteger index);
    // Loads picture i's address (escaped as a whole address) into its button over the placeholder.
    void loadPictureAtIndex(NSUInteger index, const std::string& address);

private:
    // The equal-column grids and the mixed layouts share the per-picture mechanics.
    friend class PictureGrid;

    ButtonList imageButtonList_;
    LabelList titleLabelList_;
    LabelList descLabelList_;
    NSInteger itemCount_ = 0;
};
