#pragma once

#include <string>

// A request the app sends to WeChat; the kinds derive from it.
class BaseReq {
public:
    virtual ~BaseReq() = default;

    int type() const { return type_; }
    void setType(int type) { type_ = type; }
    const std::string& openID() const { return openID_; }
    void setOpenID(std::string openID) { openID_ = std::move(openID); }

private:
    int type_ = 0;
    std::string openID_;
};
