#pragma once

#include <memory>

#include "KZLibraries/KZRequestBuilder.h"

// The platform's property-list formats (the phone's values).
enum : NSUInteger {
    KZPropertyListOpenStepFormat = 1,
    KZPropertyListXMLFormat_v1_0 = 100,
    KZPropertyListBinaryFormat_v1_0 = 200,
};

// Sends the parameters as a property-list body, whatever the method. Only the XML format is
// written; any other format leaves the body empty and reports the writer's error.
class KZPropertyListRequestBuilder : public KZRequestBuilder {
public:
    // The XML format, no options.
    static std::shared_ptr<KZPropertyListRequestBuilder> builder();
    static std::shared_ptr<KZPropertyListRequestBuilder> builderWithFormat(NSUInteger format, NSUInteger writeOptions);

    std::shared_ptr<NSURLRequest> bindData(std::shared_ptr<NSURLRequest> request, const Value& parameters,
                                           std::optional<NSError>* error) override;

    NSUInteger format() const { return format_; }
    void setFormat(NSUInteger format) { format_ = format; }
    NSUInteger writeOptions() const { return writeOptions_; }
    void setWriteOptions(NSUInteger options) { writeOptions_ = options; }

private:
    NSUInteger format_ = KZPropertyListXMLFormat_v1_0;
    NSUInteger writeOptions_ = 0;
};
