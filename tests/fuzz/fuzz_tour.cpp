// Tour files, as a person writes them for the plumora program: any text is read into commands or
// refused with the line that is not one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"
#include "tools/runner/Tour.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto tour = Tour::parse(text, error);
    if (!tour) {
        if (!error.starts_with("line ")) std::abort();
        return 0;
    }
    // A flag is one word of PLUMORA_DEMO_FLAGS's comma-separated list.
    for (const auto& flag : tour->demoFlags()) {
        if (flag.empty() || flag.find_first_of(", \t\r\n\"") != std::string::npos) std::abort();
    }
    int line = 0;
    for (const auto& command : tour->commands()) {
        if (command.line <= line || command.source.empty()) std::abort();
        line = command.line;
        // A shot names a file in the folder of shots and nothing else.
        if (command.kind == TourCommand::Kind::Shot &&
            (command.text.empty() || command.text.front() == '.' || command.text.find('/') != std::string::npos))
            std::abort();
        if (command.kind == TourCommand::Kind::Wait && !(command.seconds >= 0 && command.seconds <= 3600)) std::abort();
        // A push hands the app a JSON object and nothing else.
        if (command.kind == TourCommand::Kind::Push && !Value::JSONObjectWithData(command.text).isDictionary())
            std::abort();
    }
    return 0;
}
