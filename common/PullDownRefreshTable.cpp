/*
 * Makes a table the size of its host view, connects it to the screen's data source and delegate,
 * sets the kit's pull-down refresh on it and only then adds it to the view.
 */
#include "common/PullDownRefreshTable.h"

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIView.h"

std::shared_ptr<UITableView> PullDownRefreshTable::tableInView(UIView& view, UITableViewStyle style,
                                                               const std::weak_ptr<UITableViewDataSource>& dataSource,
                                                               const std::weak_ptr<UITableViewDelegate>& delegate) {
    auto table = make<UITableView>(&UITableView::initWithFrameStyle, view.bounds(), style);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table->setBackgroundColor(UIColor::clearColor());
    // Both arrive as weak pointers, so passing them here does not keep them alive: the screen must
    // own them.
    table->setDataSource(dataSource);
    table->setDelegate(delegate);
    KZLibraries::setRefreshClass(*table, PullDownRefreshView_iPhone::kClassName);
    KZLibraries::setNetworkRequiredToRefresh(*table, true);
    KZLibraries::setPullDownRefreshEnabled(*table, true);
    view.addSubview(table);
    return table;
}
