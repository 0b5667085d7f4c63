/*
 * Defines the strings that name a transition's types and sides; CATransition stores its type and
 * subtype as strings like these.
 */
#include "platform/uikit/CATransition.h"

const std::string kCATransitionFade = "fade";
const std::string kCATransitionMoveIn = "moveIn";
const std::string kCATransitionPush = "push";
const std::string kCATransitionReveal = "reveal";
const std::string kCATransitionFromRight = "fromRight";
const std::string kCATransitionFromLeft = "fromLeft";
const std::string kCATransitionFromTop = "fromTop";
const std::string kCATransitionFromBottom = "fromBottom";
