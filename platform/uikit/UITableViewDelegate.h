#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIScrollViewDelegate.h"
#include "platform/uikit/UITableViewCell.h"

class UITableView;
class UIView;

// What a table view asks of and tells its delegate, besides the scroll view's calls. Heights are asked
// on every reload, before any cell; a height not answered is the table's rowHeight,
// sectionHeaderHeight or sectionFooterHeight (see UITableView for the header and footer rules).
// Shared virtually, so that one object may serve a table and a collection view.
class UITableViewDelegate : public virtual UIScrollViewDelegate {
public:
    virtual std::optional<CGFloat> heightForRowAtIndexPath(UITableView&, const NSIndexPath& /*indexPath*/) { return std::nullopt; }
    virtual std::optional<CGFloat> heightForHeaderInSection(UITableView&, NSInteger /*section*/) { return std::nullopt; }
    virtual std::optional<CGFloat> heightForFooterInSection(UITableView&, NSInteger /*section*/) { return std::nullopt; }
    // Asked when the header or footer comes into view; none: the title's default header, or nothing.
    virtual std::shared_ptr<UIView> viewForHeaderInSection(UITableView&, NSInteger /*section*/) { return nullptr; }
    virtual std::shared_ptr<UIView> viewForFooterInSection(UITableView&, NSInteger /*section*/) { return nullptr; }

    virtual void willDisplayCell(UITableView&, const std::shared_ptr<UITableViewCell>& /*cell*/, const NSIndexPath& /*indexPath*/) {}

    // A tap selects the row answered (the tapped one by default), or nothing with no answer.
    virtual std::optional<NSIndexPath> willSelectRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) { return indexPath; }
    virtual void didSelectRowAtIndexPath(UITableView&, const NSIndexPath& /*indexPath*/) {}
    virtual void didDeselectRowAtIndexPath(UITableView&, const NSIndexPath& /*indexPath*/) {}

    virtual UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView&, const NSIndexPath& /*indexPath*/) {
        return UITableViewCellEditingStyle::Delete;
    }
    // No answer: "Delete".
    virtual std::optional<std::string> titleForDeleteConfirmationButtonForRowAtIndexPath(UITableView&, const NSIndexPath& /*indexPath*/) {
        return std::nullopt;
    }
};
