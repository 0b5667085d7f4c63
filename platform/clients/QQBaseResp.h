#pragma once

#include <string>

// The QQ application's answer; the kinds derive from it.
class QQBaseResp {
public:
    virtual ~QQBaseResp() = default;

    // "0" when it went through; "-4" cancelled by the user; anything else failed.
    const std::string& result() const { return result_; }
    void setResult(std::string result) { result_ = std::move(result); }
    const std::string& errorDescription() const { return errorDescription_; }
    void setErrorDescription(std::string errorDescription) { errorDescription_ = std::move(errorDescription); }
    int type() const { return type_; }
    void setType(int type) { type_ = type; }

private:
    std::string result_ = "0";
    std::string errorDescription_;
    int type_ = 0;
};
