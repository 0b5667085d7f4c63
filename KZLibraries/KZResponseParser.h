#pragma once

#include <memory>

#include "KZLibraries/KZResponseParsingProtocol.h"

// Format 0 reads the body as JSON with mutable containers (nil when it is not an array or a
// dictionary in JSON); any other format hands the body on as data, untouched.
class KZResponseParser : public KZResponseParsingProtocol {
public:
    static std::shared_ptr<KZResponseParser> parser() { return std::make_shared<KZResponseParser>(); }

    Value parsingWith(const NSHTTPURLResponse& response, const NSData& receiveData,
                      std::optional<NSError>* error) override;

    int32_t foramt() const { return foramt_; }
    void setForamt(int32_t format) { foramt_ = format; }

private:
    int32_t foramt_ = 0;
};
