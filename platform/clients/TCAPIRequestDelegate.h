#pragma once

class APIResponse;
class TCAPIRequest;

// Hears QQ's answer to a request of its open interface, on the main thread.
class TCAPIRequestDelegate {
public:
    virtual ~TCAPIRequestDelegate() = default;
    // The response carries the request's sequence number and QQ's return codes.
    virtual void didResponse(TCAPIRequest& request, const APIResponse& response) = 0;
};
