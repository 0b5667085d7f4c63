#pragma once

// A request to the QQ application; the kinds derive from it.
class QQBaseReq {
public:
    virtual ~QQBaseReq() = default;

    int type() const { return type_; }
    void setType(int type) { type_ = type; }

private:
    int type_ = 0;
};
