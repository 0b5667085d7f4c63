#pragma once

#include <cstddef>

#include "platform/foundation/Value.h"

// Whether any picture of a module has a title, and any a description: a caption anywhere in the
// module gives every row of it the captions' room. The table asks the height of every row at each
// reload, so the module's pictures are read once, not once a row: what was found is kept with the
// module's list of pictures, for the few modules asked most lately. A module is read again when it
// changes: another reply's module is another list, and a list that grew or shrank is read anew.
// Main thread only.
class ModuleCaptions {
public:
    struct Found {
        bool hasTitle = false;
        bool hasDesc = false;
    };
    // One way of reading the captions of a list of pictures; each way keeps its own finding.
    using Reading = Found (*)(const Value& pictures);

    static Found of(const Value& pictures, Reading reading);
    // How many lists have been read whole since the program started: a reload reads each module once.
    static size_t readCount();
};
