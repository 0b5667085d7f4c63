#pragma once

// Application-wide touch blocking held on behalf of one owner. The application's blocking nests, so
// an owner that ends more than it began lifts a block someone else still needs (a pending logout, a
// push being routed), and one that forgets an end leaves the application deaf. This keeps the levels
// one owner began, so it can end exactly those: level by level, all at once when its work is over,
// and whatever is left when the owner goes. Main thread only.
class TouchBlock {
public:
    TouchBlock() = default;
    ~TouchBlock() { endAll(); }
    TouchBlock(const TouchBlock&) = delete;
    TouchBlock& operator=(const TouchBlock&) = delete;

    // One more level of blocking.
    void begin();
    // One of the levels this owner holds; nothing when it holds none.
    void end();
    void endAll();

    int levels() const { return levels_; }
    bool isHeld() const { return levels_ > 0; }

private:
    int levels_ = 0;
};
