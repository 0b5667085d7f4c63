// A multipart form made of what callers pass on from outside: fields read from a reply's JSON, and
// data parts whose names, file names, types and bytes are any bytes. The body is written in the
// form's text encoding; no name can end a part's header early.
//
// Input: the encoding selector byte, then parts separated by NUL bytes: the fields as JSON, then
// groups of name, file name, type and data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "KZLibraries/KZStreamingMultipartFormData.h"
#include "KZLibraries/KZStringEncoding.h"
#include "platform/foundation/NSURLRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static constexpr NSUInteger kEncodings[] = {KZUTF8StringEncoding, KZASCIIStringEncoding, KZISOLatin1StringEncoding};
    const NSUInteger encoding = kEncodings[data[0] % 3];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> pieces;
    while (true) {
        const size_t end = rest.find('\0');
        pieces.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest = rest.substr(end + 1);
    }

    auto request = std::make_shared<NSURLRequest>(NSURL::URLWithString("http://127.0.0.1/upload"));
    request->setHTTPMethod("POST");
    KZStreamingMultipartFormData form(request, encoding);
    form.setBoundary("KZBoundary+quil+0123456789ABCDEF");
    form.appendPartWithParameters(Value::JSONObjectWithData(pieces[0]));
    for (size_t i = 1; i + 3 < pieces.size(); i += 4) {
        form.appendPartWithFileData(NSData(pieces[i + 3].begin(), pieces[i + 3].end()), pieces[i], pieces[i + 1],
                                    pieces[i + 2]);
    }
    const auto bound = form.bindBodyData();
    if (bound != request) std::abort();
    const NSData& body = bound->HTTPBody();
    if (form.dataParts().count() > 0) {
        const std::string text(body.begin(), body.end());
        // Every data part has its header lines (a name can neither add nor hide one) and the closing
        // boundary ends the body.
        size_t headers = 0;
        for (size_t at = text.find("\r\nContent-Transfer-Encoding: binary\r\n"); at != std::string::npos;
             at = text.find("\r\nContent-Transfer-Encoding: binary\r\n", at + 1)) {
            ++headers;
        }
        if (headers < form.dataParts().count()) std::abort();
        if (!text.ends_with("--KZBoundary+quil+0123456789ABCDEF--\r\n")) std::abort();
        if (bound->valueForHTTPHeaderField("Content-Length") != std::to_string(body.size())) std::abort();
    }
    return 0;
}
