#pragma once

// A show-more footer below a scroll view's content. Its class operation, the drag distance (the
// footer's height, the bottom inset and how near the bottom the next page is asked for), is given
// when the class is registered with KZShowMoreViewClass.
class KZShowMoreViewDelegate {
public:
    virtual ~KZShowMoreViewDelegate() = default;

    virtual void startLoading() = 0;
    virtual void stopLoading() = 0;
};
