#pragma once

#include <optional>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/Value.h"

// What a form-data callback may add to a multipart request body.
class KZMultipartFormDataAppendProtocol {
public:
    virtual ~KZMultipartFormDataAppendProtocol() = default;

    // Plain fields; a later value replaces an earlier one of the same name (keeping its place).
    virtual void appendPartWithParameters(const Value& parameters) = 0;
    // A file part named after the URL's last path component, typed "application/octet-stream".
    virtual bool appendPartWithFileURL(const NSURL& fileURL, const std::string& name,
                                       std::optional<NSError>* error) = 0;
    // Fails (NO, nothing added, error code -1000 in "Molvanecn.KZNetworkKit.Error") when the URL is
    // not a file URL or names nothing that exists. The file is read when the body is written.
    virtual bool appendPartWithFileURL(const NSURL& fileURL, const std::string& name, const std::string& fileName,
                                       const std::string& mimeType, std::optional<NSError>* error) = 0;
    // A data part with the file name "file".
    virtual void appendPartWithData(const NSData& data, const std::string& name) = 0;
    // A data part typed "application/octet-stream".
    virtual void appendPartWithData(const NSData& data, const std::string& name, const std::string& fileName) = 0;
    virtual void appendPartWithFileData(const NSData& data, const std::string& name, const std::string& fileName,
                                        const std::string& mimeType) = 0;
    // Raw bytes that, when any are given, become the whole body: no framing, no parts, and no
    // Content-Type or Content-Length of the form's own.
    virtual void appendPartWithPlainText(const NSData& text) = 0;
};
