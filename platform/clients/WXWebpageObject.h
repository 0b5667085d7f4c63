/*
 * Holds the address of a shared web page as plain text, stored exactly as the caller gives it.
 */
#pragma once

#include <memory>
#include <string>

// A web page shared into WeChat.
class WXWebpageObject {
public:
    static std::shared_ptr<WXWebpageObject> object() { return std::make_shared<WXWebpageObject>(); }

    const std::string& webpageUrl() const { return webpageUrl_; }
    void setWebpageUrl(std::string webpageUrl) { webpageUrl_ = std::move(webpageUrl); }

private:
    std::string webpageUrl_;
};
