#include "common/TelephoneAddress.h"

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSString.h"

std::string TelephoneAddress::addressOf(std::string_view number) {
    static const NSCharacterSet dialled = NSCharacterSet::characterSetWithCharactersInString("0123456789+-");
    // Bytes that are no UTF-8 are escaped one by one like the rest, so the escaping always answers.
    return "tel:" + NSString::stringByAddingPercentEncodingWithAllowedCharacters(KZLibraries::trim(number), dialled)
                        .value_or(std::string());
}

std::string TelephoneAddress::dashedNumber(std::string_view number) {
    std::string dashed = KZLibraries::trim(number);
    if (const auto blank = dashed.find(' '); blank != std::string::npos) dashed[blank] = '-';
    return dashed;
}
