#pragma once

#include <optional>
#include <string>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIView.h"

class ImageTextModuleView_iPhone;

// What the picture grids share: rows of N pictures, 8 points apart and from the edges, each picture
// with its title and description under it; a style names what sets each grid apart. Also the halves
// layouts, edge to edge: one tall picture beside two stacked ones, either way round. And what every
// picture module asks of its rows: which pictures a row holds, how many rows there are, and the size
// and captions that set a row's height.
class PictureGrid {
public:
    struct Style {
        NSUInteger columns = 1;
        // Room above the pictures; 8 below them in every grid.
        CGFloat top = 0;
        // The ratio of a row whose pictures carry no size.
        double defaultRatio = 1;
        // Titles fall back on "title", descriptions on "desc", addresses on "cover".
        bool fallbackKeys = false;
        // Buttons are made at the width the screen gives a column rather than the view.
        bool buttonsFromScreenWidth = false;
    };

    // What a run of a row's pictures holds: the ratio of the first that carries a size, and whether
    // any has a title, and any a description.
    struct Band {
        std::optional<double> ratio;
        bool hasTitle = false;
        bool hasDesc = false;

        // The room of the band's captions under its pictures: 20 with a title, 15 with a description.
        CGFloat captionsHeight() const;
    };

    static NSUInteger rowCount(const Value& moduleInfo, const Style& style);
    // A module that shows all its pictures on one row: one row while it has pictures.
    static NSUInteger oneRowCount(const Value& moduleInfo);
    // The pictures of row `rowIndex` of a module of `itemCount` pictures a row (fewer on its last).
    static Value rowPictures(const Value& moduleInfo, NSUInteger rowIndex, NSUInteger itemCount);
    // Pictures [from, to) of `pictures` (a row or a module's list; past its end nothing), their
    // captions under `titleKey` and `descKey`.
    static Band band(const Value& pictures, NSUInteger from, NSUInteger to, const char* titleKey = "pic_name",
                     const char* descKey = "pic_desc");
    // The ratio of the first picture of the module with a size, else `defaultRatio`.
    static double moduleRatio(const Value& moduleInfo, double defaultRatio);
    // The first picture of the row with a size gives the ratio.
    static double rowRatio(const Value& moduleInfo, NSUInteger rowIndex, const Style& style);
    // The row's picture height from its ratio and the screen width, and the room of the module's
    // captions (20 when any picture has a title, 15 when any has a description).
    static double rowHeight(const Value& moduleInfo, NSUInteger rowIndex, const Style& style);

    static std::string title(const Value& picture, const Style& style);
    static std::string desc(const Value& picture, const Style& style);
    static std::string address(const Value& picture, const Style& style);

    // The row's pictures into the view's dataSource (itemCount N while the module has pictures),
    // its subviews and lists emptied. Answers the number of pictures of the row.
    static NSUInteger pickRow(ImageTextModuleView_iPhone& view, NSUInteger itemCount);
    // Every picture of the module into the view's one row (itemCount all of them), the subviews of
    // `container` (the view itself by default) and the lists emptied. Answers the number of pictures.
    static NSUInteger pickAll(ImageTextModuleView_iPhone& view, UIView* container = nullptr);
    // A button and two labels for each picture of the view's row, all at `frame`, in `container`; the
    // placeholder is drawn with `placeholderMode`, the picture with `pictureMode`.
    static void addButtons(ImageTextModuleView_iPhone& view, UIView& container, CGRect frame, UIViewContentMode placeholderMode,
                           UIViewContentMode pictureMode);
    // The view's row: its pictures into dataSource, a button and two labels for each.
    static void build(ImageTextModuleView_iPhone& view, const Style& style);
    static void layout(ImageTextModuleView_iPhone& view, const Style& style);
    static void loadTexts(ImageTextModuleView_iPhone& view, const Style& style);
    // The same with captions measured at `labelWidth`, for rows whose columns are not the grid's.
    static void loadTexts(ImageTextModuleView_iPhone& view, const Style& style, double labelWidth);
    static void loadImages(ImageTextModuleView_iPhone& view, const Style& style);

    // A column's width for a total width: (width − 8 × (N + 1)) / N.
    static double columnWidth(double width, NSUInteger columns) {
        return (width - 8.0 * static_cast<double>(columns + 1)) / static_cast<double>(columns);
    }
    // Whether any picture of the module has a title, and any a description.
    static void scanCaptions(const Value& pictures, const Style& style, bool& hasTitle, bool& hasDesc);

    // Halves layouts (three pictures a row, captions from "title" and "desc"). `stackedLeft`: the two
    // stacked pictures are the row's first two, on the left; otherwise they are on the right.
    static double halvesRatio(const Value& moduleInfo, NSUInteger rowIndex, bool stackedLeft);
    static double halvesRowHeight(const Value& moduleInfo, NSUInteger rowIndex, bool stackedLeft);
    static void buildHalves(ImageTextModuleView_iPhone& view, bool stackedLeft);
    static void layoutHalves(ImageTextModuleView_iPhone& view, bool stackedLeft);
    static void loadHalvesTexts(ImageTextModuleView_iPhone& view);
    static void loadHalvesImages(ImageTextModuleView_iPhone& view);
};
