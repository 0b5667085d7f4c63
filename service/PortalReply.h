#pragma once

#include <optional>

#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"

// The in-store Wi-Fi portal's SOAP reply, read with libxml2: the text of its first "return" element
// holds a JSON object. The reply's bytes come from a network the app does not control.
class PortalReply {
public:
    // The JSON of the "return" element; nil when there is none or it is no JSON. A reply that is not
    // XML gives nil and sets the error (domain "libxml2", libxml2's code and message).
    static Value read(const NSData& bytes, std::optional<NSError>* error);
};
