// The restaurant-queueing service's reply: percent-encoded text that decodes to JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "stores/QueueApi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Value reply = QueueApi::formatResponseData(NSData(data, data + size));
    if (!reply.isNil() && !reply.isDictionary() && !reply.isArray()) std::abort();   // an object, or nothing
    (void)reply["errno"].stringValue();
    (void)reply["result"]["shops"][0]["name"].stringValue();
    return 0;
}
