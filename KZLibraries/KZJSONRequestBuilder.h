/*
 * Declares the request builder that writes parameters as JSON, with the writing options as its
 * only added state.
 */
#pragma once

#include <memory>

#include "KZLibraries/KZRequestBuilder.h"

// Sends the parameters as a JSON body, whatever the method.
class KZJSONRequestBuilder : public KZRequestBuilder {
public:
    // Pretty-printed output.
    static std::shared_ptr<KZJSONRequestBuilder> builder();
    static std::shared_ptr<KZJSONRequestBuilder> builderWithWritingOptions(NSUInteger writingOptions);

    // Changes the request passed in and returns that same one, on failure too.
    std::shared_ptr<NSURLRequest> bindData(std::shared_ptr<NSURLRequest> request, const Value& parameters,
                                           std::optional<NSError>* error) override;

    NSUInteger writingOptions() const { return writingOptions_; }
    void setWritingOptions(NSUInteger options) { writingOptions_ = options; }

private:
    // Holds for a builder made without the factories as well.
    NSUInteger writingOptions_ = NSJSONWritingPrettyPrinted;
};
