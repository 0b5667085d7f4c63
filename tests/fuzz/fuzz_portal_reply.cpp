// The in-store Wi-Fi portal's SOAP reply, read by libxml2 for its "return" element's JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "service/PortalReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<NSError> error;
    const Value reply = PortalReply::read(NSData(data, data + size), &error);
    if (error && !reply.isNil()) std::abort();   // a reply that is no XML gives nothing
    (void)reply.description();
    return 0;
}
