#pragma once

#include <memory>
#include <string>

#include "platform/uikit/CAAnimation.h"

extern const std::string kCATransitionFade;        // "fade"
extern const std::string kCATransitionMoveIn;      // "moveIn"
extern const std::string kCATransitionPush;        // "push"
extern const std::string kCATransitionReveal;      // "reveal"
extern const std::string kCATransitionFromRight;   // "fromRight"
extern const std::string kCATransitionFromLeft;    // "fromLeft"
extern const std::string kCATransitionFromTop;     // "fromTop"
extern const std::string kCATransitionFromBottom;  // "fromBottom"

// A change of a layer's whole look over time: the type ("fade", "moveIn", "push", "reveal", or a name
// such as "cube") and the side it comes from. Added without a key it goes under "transition".
class CATransition : public CAAnimation {
public:
    static std::shared_ptr<CATransition> animation() { return std::make_shared<CATransition>(); }

    const std::string& type() const { return type_; }
    void setType(std::string type) { type_ = std::move(type); }
    const std::string& subtype() const { return subtype_; }
    void setSubtype(std::string subtype) { subtype_ = std::move(subtype); }

private:
    std::string type_ = "fade";
    std::string subtype_;
};
