#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/service_stand_in/StandInParameters.h"

// One request as the service stand-in received it, recorded before any handler runs.
struct StandInRequest {
    size_t index = 0;              // order of arrival, from 0
    double arrivedAt = 0;          // the installed clock's time when the request was read
    int remotePort = 0;            // the client's end of its connection
    size_t onConnection = 0;       // the requests that came on its connection before it (0: a fresh one)
    std::string method;
    std::string target;            // path and query exactly as sent
    std::string path;              // the target before '?'
    std::string query;             // the target after '?', empty when there is none
    StandInParameters queryParameters;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;              // the raw bytes

    // Opening of a sealed body. It is tried whenever "x-client-pubkey" or "x-client-nonce" is present;
    // a request with neither is simply unsealed (sealed false, no error), as the app sends a request
    // without parameters.
    bool sealed = false;           // the body opened with the stand-in's secret key
    std::string sealError;         // why a sealed body did not open; empty otherwise
    std::string parameterText;     // the opened text, byte for byte
    StandInParameters parameters;  // the opened text parsed, values decoded

    // Header lookup ignores case; a missing header gives the empty text.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
    size_t headerCount(std::string_view name) const;
};
