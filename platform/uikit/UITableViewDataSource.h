#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UITableViewCell.h"

class UITableView;

// What a table view asks for its rows: the counts, then a cell for each row that comes into view
// (usually one it gives back through dequeueReusableCellWithIdentifier).
class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;

    virtual NSInteger numberOfSectionsInTableView(UITableView&) { return 1; }
    virtual NSInteger numberOfRowsInSection(UITableView&, NSInteger section) = 0;
    virtual std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) = 0;

    // No answer: the section has no title (and, in the plain style, no header unless the delegate gives
    // one a height).
    virtual std::optional<std::string> titleForHeaderInSection(UITableView&, NSInteger /*section*/) { return std::nullopt; }

    // Swipe to delete is offered on a row only when this answers yes (the phone offers it to every row
    // of a data source that commits edits; here a data source says so row by row) and the delegate's
    // editing style for it is delete.
    virtual std::optional<bool> canEditRowAtIndexPath(UITableView&, const NSIndexPath& /*indexPath*/) { return std::nullopt; }
    // The delete button of a row was tapped: the data source removes the row from its model and from
    // the table.
    virtual void commitEditingStyle(UITableView&, UITableViewCellEditingStyle /*style*/, const NSIndexPath& /*indexPath*/) {}
};
