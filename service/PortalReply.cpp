#include "service/PortalReply.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include <climits>
#include <string>

#include "KZLibraries/Additions/NSString+KZLibraries.h"

namespace {

// The domain of the error a portal reply that is not XML gives; the code and message are libxml2's.
const std::string kXMLParserErrorDomain = "libxml2";

// libxml2 reports parse errors on standard error unless told otherwise; the app logs nothing, and
// the error reaches the caller through the failure callback instead.
class QuietXMLErrors {
public:
    QuietXMLErrors() : previous_(xmlStructuredError), previousContext_(xmlStructuredErrorContext) {
        xmlSetStructuredErrorFunc(nullptr, [](void*, xmlErrorPtr) {});
    }
    ~QuietXMLErrors() { xmlSetStructuredErrorFunc(previousContext_, previous_); }
    QuietXMLErrors(const QuietXMLErrors&) = delete;
    QuietXMLErrors& operator=(const QuietXMLErrors&) = delete;

private:
    xmlStructuredErrorFunc previous_;
    void* previousContext_;
};

NSError lastXMLError() {
    const xmlError* error = xmlGetLastError();
    const int code = error ? error->code : XML_ERR_DOCUMENT_EMPTY;
    std::string message = error && error->message ? error->message : "the reply is not an XML document";
    message = KZLibraries::trim(message);
    return NSError(kXMLParserErrorDomain, code, Value::dictionary({{NSLocalizedDescriptionKey, Value(message)}}));
}

// The string value of the first "return" element, nothing when there is none.
std::optional<std::string> portalReturnText(xmlDocPtr document) {
    std::optional<std::string> text;
    xmlXPathContextPtr context = xmlXPathNewContext(document);
    if (!context) return text;
    context->node = xmlDocGetRootElement(document);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST "//return", context);
    if (result && result->nodesetval && result->nodesetval->nodeNr > 0) {
        if (xmlChar* value = xmlXPathCastNodeToString(result->nodesetval->nodeTab[0])) {
            text = reinterpret_cast<const char*>(value);
            xmlFree(value);
        }
    }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return text;
}

}  // namespace

Value PortalReply::read(const NSData& bytes, std::optional<NSError>* error) {
    xmlDocPtr document = nullptr;
    {
        QuietXMLErrors quiet;
        xmlResetLastError();
        if (bytes.size() <= INT_MAX) {
            document = xmlReadMemory(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                                     nullptr, "UTF-8", 0);
        }
        if (!document) {
            if (error) *error = lastXMLError();
            xmlResetLastError();
            return {};
        }
    }
    const std::optional<std::string> text = portalReturnText(document);
    xmlFreeDoc(document);
    return text ? KZLibraries::jsonObject(*text) : Value();
}
