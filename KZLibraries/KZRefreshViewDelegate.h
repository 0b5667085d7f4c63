#pragma once

// A refresh header above a scroll view's content. The scroll-view extension tells it what the pull
// and the refresh are doing; the header only shows it. A header class also answers two class
// operations (how far the content must be pulled, and its own height), given when the class is
// registered with KZRefreshViewClass.
class KZRefreshViewDelegate {
public:
    virtual ~KZRefreshViewDelegate() = default;

    // Idle, or pulled less than the drag distance.
    virtual void canRefresh() = 0;
    // Pulled at least the drag distance: releasing now refreshes.
    virtual void willRefresh() = 0;
    // The list is reloading.
    virtual void inRefresh() = 0;
    // The reload has finished.
    virtual void endRefresh() = 0;
    // Released before the drag distance; the content springs back by itself.
    virtual void cancelRefresh() = 0;
};
