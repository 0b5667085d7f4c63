/*
 * Turns a parameter value into an XML property list and sets it as the request's body. bindData
 * applies the common headers, settles the Content-Type, checks the format and then lets the writer
 * walk the value recursively into one string. A failure at the format check or in the writer comes
 * back through the error argument, while the request itself is still returned, without a body from
 * this builder.
 */
#include "KZLibraries/KZPropertyListRequestBuilder.h"

#include <cmath>
#include <ctime>

#include "KZLibraries/Additions/NSData+KZLibraries.h"
#include "platform/foundation/NSString.h"

namespace {

const std::string kCocoaErrorDomain = "NSCocoaErrorDomain";
// The first code reports a format other than XML, the second a value tree that holds something the
// writer cannot express.
constexpr NSInteger kPropertyListWriteStreamError = 3851;
constexpr NSInteger kPropertyListWriteInvalidError = 3852;

// Works in one pass over the input, so the ampersands it adds are not escaped again: "a<b&c"
// becomes "a&lt;b&amp;c". Bytes of multi-byte UTF-8 characters never equal these three and pass
// through unchanged. Quotes can stay as they are because the text goes only between tags, not into
// attributes.
std::string escapedText(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped.push_back(c);
        }
    }
    return escaped;
}

std::string realText(double value) {
    // NaN and the infinities are handled before formatting, since printf's own spellings for them
    // differ from the ones written here.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "+infinity" : "-infinity";
    // Enough digits that reading the text back gives the same double.
    return NSString::stringWithFormat("%.17g", value);
}

std::string dateText(NSDate date) {
    // Rounds down rather than toward zero, so times before 1970 fall in the right second: -0.5
    // becomes -1, written as 1969-12-31T23:59:59Z.
    const auto seconds = static_cast<time_t>(std::floor(date.timeIntervalSince1970));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The XML property-list format, written element by element; a value the format has no element
// for (null) makes the whole list invalid.
class XMLPropertyListWriter {
public:
    // Appends one value to out_ at the given tab depth and calls itself for the children of arrays
    // and dictionaries. A false result travels straight up through every level and leaves out_
    // half written, so the text is usable only when the outermost call returns true.
    bool write(const Value& value, int depth) {
        const std::string indent(static_cast<size_t>(depth), '\t');
        switch (value.type()) {
        case Value::Type::String:
            out_ += indent + "<string>" + escapedText(value.stringValue()) + "</string>\n";
            return true;
        case Value::Type::Integer:
            out_ += indent + "<integer>" + value.description() + "</integer>\n";
            return true;
        case Value::Type::Floating:
            out_ += indent + "<real>" + realText(value.doubleValue()) + "</real>\n";
            return true;
        case Value::Type::Boolean:
            out_ += indent + (value.boolValue() ? "<true/>\n" : "<false/>\n");
            return true;
        case Value::Type::Date:
            out_ += indent + "<date>" + dateText(value.dateValue()) + "</date>\n";
            return true;
        case Value::Type::Data:
            out_ += indent + "<data>" + KZLibraries::base64Encoding(value.dataValue()) + "</data>\n";
            return true;
        case Value::Type::Array:
            if (value.count() == 0) {
                out_ += indent + "<array/>\n";
                return true;
            }
            out_ += indent + "<array>\n";
            for (const Value& item : value.allValues()) {
                if (!write(item, depth + 1)) return false;
            }
            out_ += indent + "</array>\n";
            return true;
        case Value::Type::Dictionary:
            if (value.count() == 0) {
                out_ += indent + "<dict/>\n";
                return true;
            }
            out_ += indent + "<dict>\n";
            // A key and its value are sibling elements, so the extra tab before the key matches
            // the depth + 1 of the value that follows it.
            for (const auto& [key, item] : value.entries()) {
                out_ += indent + "\t<key>" + escapedText(key) + "</key>\n";
                if (!write(item, depth + 1)) return false;
            }
            out_ += indent + "</dict>\n";
            return true;
        case Value::Type::Nil:
        case Value::Type::Null:
            return false;
        }
        return false;
    }

    // Assigning the header, rather than appending it, discards text from an earlier run. The
    // partial output of a failed write is dropped by returning nullopt.
    std::optional<std::string> document(const Value& root) {
        out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n";
        if (!write(root, 0)) return std::nullopt;
        out_ += "</plist>\n";
        return out_;
    }

private:
    std::string out_;
};

}  // namespace

std::shared_ptr<KZPropertyListRequestBuilder> KZPropertyListRequestBuilder::builder() {
    // The writer has only the XML format, so that is what a default builder sends.
    return builderWithFormat(KZPropertyListXMLFormat_v1_0, 0);
}

std::shared_ptr<KZPropertyListRequestBuilder> KZPropertyListRequestBuilder::builderWithFormat(NSUInteger format,
                                                                                              NSUInteger writeOptions) {
    auto builder = std::make_shared<KZPropertyListRequestBuilder>();
    builder->setFormat(format);
    builder->setWriteOptions(writeOptions);
    return builder;
}

// Changes the given request in place and returns the same pointer, which must not be null. Success
// and failure look alike in the return value, so callers have to pass an error and check it; it is
// written only on failure and should therefore be empty beforehand.
std::shared_ptr<NSURLRequest> KZPropertyListRequestBuilder::bindData(std::shared_ptr<NSURLRequest> request,
                                                                     const Value& parameters,
                                                                     std::optional<NSError>* error) {
    bindHeaders(*request);
    // Without parameters the request keeps only what bindHeaders gave it: no Content-Type is added
    // and no body is set here.
    if (parameters.isNil()) return request;

    // Runs after bindHeaders, so a Content-Type already on the request wins over this default. It
    // is also set before the format check, so it remains on the request even when writing fails.
    if (!request->valueForHTTPHeaderField("Content-Type")) {
        request->setValue(NSString::stringWithFormat("application/x-plist; charset=%@",
                                                     KZStringEncoding::IANACharsetName(stringEncoding())),
                          "Content-Type");
    }
    if (format_ != KZPropertyListXMLFormat_v1_0) {
        if (error) {
            *error = NSError(kCocoaErrorDomain, kPropertyListWriteStreamError,
                             Value::dictionary({{"NSDebugDescription",
                                                 NSString::stringWithFormat(
                                                     "Property list format %lu not supported for writing",
                                                     format_)}}));
        }
        return request;
    }
    const auto document = XMLPropertyListWriter().document(parameters);
    if (!document) {
        if (error) {
            *error = NSError(kCocoaErrorDomain, kPropertyListWriteInvalidError,
                             Value::dictionary({{"NSDebugDescription", "Property list invalid for format"}}));
        }
        return request;
    }
    request->setHTTPBody(NSData(document->begin(), document->end()));
    return request;
}
