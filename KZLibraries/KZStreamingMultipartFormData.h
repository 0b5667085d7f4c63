#pragma once

#include <memory>
#include <optional>
#include <string>

#include "KZLibraries/KZMultipartFormDataAppendProtocol.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/Value.h"

// The error domain and code of a file part that cannot be added.
extern const std::string KZNetworkKitErrorDomain;   // "Molvanecn.KZNetworkKit.Error"
constexpr NSInteger KZNetworkKitErrorCode = -1000;

// Collects the parts of a "multipart/form-data" body and writes the whole body into its request,
// in memory. Fields go first (in the dictionary's order), then file parts, then data parts, each in
// the order added. Plain-text bytes, when any were appended, are sent alone in place of all that.
class KZStreamingMultipartFormData : public KZMultipartFormDataAppendProtocol {
public:
    KZStreamingMultipartFormData(std::shared_ptr<NSURLRequest> request, NSUInteger stringEncoding);

    void appendPartWithParameters(const Value& parameters) override;
    bool appendPartWithFileURL(const NSURL& fileURL, const std::string& name, std::optional<NSError>* error) override;
    bool appendPartWithFileURL(const NSURL& fileURL, const std::string& name, const std::string& fileName,
                               const std::string& mimeType, std::optional<NSError>* error) override;
    void appendPartWithData(const NSData& data, const std::string& name) override;
    void appendPartWithData(const NSData& data, const std::string& name, const std::string& fileName) override;
    void appendPartWithFileData(const NSData& data, const std::string& name, const std::string& fileName,
                                const std::string& mimeType) override;
    void appendPartWithPlainText(const NSData& text) override;

    // The request with its body, and for a multipart body its Content-Type and Content-Length.
    // Files are read now; one that has gone since it was added contributes no bytes.
    std::shared_ptr<NSURLRequest> bindBodyData();

    const std::shared_ptr<NSURLRequest>& request() const { return request_; }
    void setRequest(std::shared_ptr<NSURLRequest> request) { request_ = std::move(request); }
    NSUInteger stringEncoding() const { return stringEncoding_; }
    void setStringEncoding(NSUInteger encoding) { stringEncoding_ = encoding; }
    // "KZBoundary+quil+" and 16 upper-case hexadecimal digits, random for each form.
    const std::string& boundary() const { return boundary_; }
    void setBoundary(std::string boundary) { boundary_ = std::move(boundary); }
    // Name to value.
    const Value& fieldParts() const { return fieldParts_; }
    // Dictionaries of "fileURL" (the URL's text), "name", "fileName" and "mimeType".
    const Value& fileParts() const { return fileParts_; }
    // Dictionaries of "data", "name", "fileName" and "mimeType".
    const Value& dataParts() const { return dataParts_; }
    const NSData& plainTextData() const { return plainTextData_; }

private:
    std::shared_ptr<NSURLRequest> request_;
    NSUInteger stringEncoding_;
    std::string boundary_;
    Value fieldParts_ = Value::mutableDictionary();
    Value fileParts_ = Value::mutableArray();
    Value dataParts_ = Value::mutableArray();
    NSData plainTextData_;
};
