#pragma once

#include <memory>

#include "platform/uikit/UITableView.h"

class UIView;

// A screen's list that fills its view and reloads on a pull: see-through, resizing with the view,
// answered by the screen, with the app's pull-down header (PullDownRefreshView_iPhone), which arms
// only while the network is up. The screen adds its own separators, cells and extras.
class PullDownRefreshTable {
public:
    // The table, already in `view`.
    static std::shared_ptr<UITableView> tableInView(UIView& view, UITableViewStyle style,
                                                    const std::weak_ptr<UITableViewDataSource>& dataSource,
                                                    const std::weak_ptr<UITableViewDelegate>& delegate);
};
