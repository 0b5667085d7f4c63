#pragma once

#include "platform/foundation/Value.h"

class KZLabel;

// What a rich-text label tells about taps and drawing; every method is optional.
class KZLabelDelegate {
public:
    virtual ~KZLabelDelegate() = default;
    // A tap ended on a link: its "linkinfo".
    virtual void underLineDidPressWithLinkInfo(KZLabel& /*label*/, const Value& /*linkInfo*/) {}
    // A tap ended on no link (a link without "linkinfo" counts as none).
    virtual void labelDidPressWithoutLinkInfo(KZLabel& /*label*/) {}
    // The label has just drawn its text: the moment to place views next to it (rectForCharAtIndex
    // answers for this drawing). The next different text removes them.
    virtual void labelDidDraw(KZLabel& /*label*/) {}
};
