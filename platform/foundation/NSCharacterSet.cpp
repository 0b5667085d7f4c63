/*
 * Builds immutable sets of Unicode code points on top of ICU. Each set starts as a mutable
 * icu::UnicodeSet, filled from a pattern, a UTF-8 text or a range, and is frozen before an
 * NSCharacterSet holds it through a shared pointer. Operations that derive a set thaw a copy,
 * change that and freeze the result, so the sets they start from stay as they were. The standard
 * sets are built on first use and handed out as copies that share one ICU set.
 */
#include "platform/foundation/NSCharacterSet.h"

#include <unicode/uniset.h>
#include <unicode/unistr.h>

namespace {

// Frozen sets are read-only and may be shared between threads.
std::shared_ptr<const icu::UnicodeSet> freeze(std::unique_ptr<icu::UnicodeSet> set) {
    // Freezing must come last: ICU ignores changes to a frozen set without reporting an error.
    set->freeze();
    return std::shared_ptr<const icu::UnicodeSet>(std::move(set));
}

// Adds each code point on its own, so "a-z" gives the three members a, - and z, not a range; only
// fromPattern understands ranges. Malformed UTF-8 is decoded as U+FFFD, which then becomes a
// member.
std::unique_ptr<icu::UnicodeSet> codePointsOf(std::string_view characters) {
    auto set = std::make_unique<icu::UnicodeSet>();
    set->addAll(icu::UnicodeString::fromUTF8(icu::StringPiece(characters.data(), int32_t(characters.size()))));
    return set;
}

// A frozen set cannot change; building a new set starts from a thawed copy.
std::unique_ptr<icu::UnicodeSet> thawed(const icu::UnicodeSet& set) {
    return std::unique_ptr<icu::UnicodeSet>(set.cloneAsThawed());
}

}  // namespace

// An empty set is allocated instead of leaving a null pointer, because the other methods
// dereference set_ without checking it.
NSCharacterSet::NSCharacterSet() : set_(freeze(std::make_unique<icu::UnicodeSet>())) {}

// The shared sets are never destroyed: jobs on background queues may still use them while the process
// exits.
NSCharacterSet NSCharacterSet::fromPattern(const char16_t* pattern) {
    // The doubled backslashes in the callers' patterns leave escapes such as \p{Zs} for ICU to
    // parse. A pattern ICU rejects gives an empty set, with no error for the caller.
    UErrorCode status = U_ZERO_ERROR;
    auto set = std::make_unique<icu::UnicodeSet>(icu::UnicodeString(pattern), status);
    if (U_FAILURE(status)) set = std::make_unique<icu::UnicodeSet>();
    return NSCharacterSet(freeze(std::move(set)));
}

// The standard sets never change, so each is built once and then shared.
NSCharacterSet NSCharacterSet::whitespaceCharacterSet() {
    static const NSCharacterSet& set = *new NSCharacterSet(fromPattern(u"[\\p{Zs}\\u0009]"));
    return set;
}

NSCharacterSet NSCharacterSet::whitespaceAndNewlineCharacterSet() {
    // \p{Z} covers the line and paragraph separators U+2028 and U+2029 too, so this set contains
    // all of newlineCharacterSet.
    static const NSCharacterSet& set = *new NSCharacterSet(fromPattern(u"[\\p{Z}\\u0009-\\u000D\\u0085]"));
    return set;
}

NSCharacterSet NSCharacterSet::newlineCharacterSet() {
    static const NSCharacterSet& set = *new NSCharacterSet(fromPattern(u"[\\u000A-\\u000D\\u0085\\u2028\\u2029]"));
    return set;
}

NSCharacterSet NSCharacterSet::decimalDigitCharacterSet() {
    static const NSCharacterSet& set = *new NSCharacterSet(fromPattern(u"[\\p{Nd}]"));
    return set;
}

NSCharacterSet NSCharacterSet::letterCharacterSet() {
    static const NSCharacterSet& set = *new NSCharacterSet(fromPattern(u"[\\p{L}\\p{M}]"));
    return set;
}

NSCharacterSet NSCharacterSet::alphanumericCharacterSet() {
    // \p{N} is wider than the \p{Nd} of decimalDigitCharacterSet: the fraction ½ is a member here
    // but not there.
    static const NSCharacterSet& set = *new NSCharacterSet(fromPattern(u"[\\p{L}\\p{M}\\p{N}]"));
    return set;
}

NSCharacterSet NSCharacterSet::punctuationCharacterSet() {
    static const NSCharacterSet& set = *new NSCharacterSet(fromPattern(u"[\\p{P}]"));
    return set;
}

NSCharacterSet NSCharacterSet::uppercaseLetterCharacterSet() {
    static const NSCharacterSet& set = *new NSCharacterSet(fromPattern(u"[\\p{Lu}\\p{Lt}]"));
    return set;
}

NSCharacterSet NSCharacterSet::lowercaseLetterCharacterSet() {
    static const NSCharacterSet& set = *new NSCharacterSet(fromPattern(u"[\\p{Ll}]"));
    return set;
}

NSCharacterSet NSCharacterSet::URLQueryAllowedCharacterSet() {
    // The delimiters &, = and + are members, so a single query value that may contain them needs
    // them removed from the set before it is escaped. The characters % and # are not members.
    static const NSCharacterSet& set = *new NSCharacterSet(characterSetWithCharactersInString("!$&'()*+,-./:;=?@_~")
        .unionWithCharacterSet(fromPattern(u"[A-Za-z0-9]")));
    return set;
}

NSCharacterSet NSCharacterSet::URLPathAllowedCharacterSet() {
    // Differs from the query set in lacking ; and ?, the latter of which would end the path.
    static const NSCharacterSet& set = *new NSCharacterSet(characterSetWithCharactersInString("!$&'()*+,-./:=@_~")
        .unionWithCharacterSet(fromPattern(u"[A-Za-z0-9]")));
    return set;
}

NSCharacterSet NSCharacterSet::URLHostAllowedCharacterSet() {
    // The square brackets are included for IPv6 literals, while /, ? and @, which delimit the
    // host, are left out.
    static const NSCharacterSet& set = *new NSCharacterSet(characterSetWithCharactersInString("!$&'()*+,-.:;=[]_~")
        .unionWithCharacterSet(fromPattern(u"[A-Za-z0-9]")));
    return set;
}

NSCharacterSet NSCharacterSet::URLFragmentAllowedCharacterSet() {
    return URLQueryAllowedCharacterSet();
}

NSCharacterSet NSCharacterSet::characterSetWithCharactersInString(std::string_view characters) {
    return NSCharacterSet(freeze(codePointsOf(characters)));
}

NSCharacterSet NSCharacterSet::characterSetWithRange(char32_t first, char32_t last) {
    auto set = std::make_unique<icu::UnicodeSet>();
    // Both ends are included, so '0' to '9' gives ten members. A reversed range or one ending
    // above U+10FFFF gives the empty set; checking last is enough, since first is no larger.
    if (first <= last && last <= 0x10FFFF) set->add(UChar32(first), UChar32(last));
    return NSCharacterSet(freeze(std::move(set)));
}

bool NSCharacterSet::characterIsMember(char32_t c) const {
    // The range check comes before the cast to ICU's signed type, where a very large value would
    // turn negative.
    return c <= 0x10FFFF && set_->contains(UChar32(c));
}

NSCharacterSet NSCharacterSet::invertedSet() const {
    auto set = thawed(*set_);
    // The complement is taken over U+0000 to U+10FFFF, so inverting an empty set gives every code
    // point.
    set->complement();
    return NSCharacterSet(freeze(std::move(set)));
}

NSCharacterSet NSCharacterSet::setByAddingCharactersInString(std::string_view characters) const {
    auto set = thawed(*set_);
    set->addAll(*codePointsOf(characters));
    return NSCharacterSet(freeze(std::move(set)));
}

NSCharacterSet NSCharacterSet::setByRemovingCharactersInString(std::string_view characters) const {
    auto set = thawed(*set_);
    // Characters that are not members are ignored, so removing them gives an equal set.
    set->removeAll(*codePointsOf(characters));
    return NSCharacterSet(freeze(std::move(set)));
}

NSCharacterSet NSCharacterSet::unionWithCharacterSet(const NSCharacterSet& other) const {
    auto set = thawed(*set_);
    set->addAll(*other.set_);
    return NSCharacterSet(freeze(std::move(set)));
}

NSCharacterSet NSCharacterSet::setByRemovingCharactersInSet(const NSCharacterSet& other) const {
    auto set = thawed(*set_);
    set->removeAll(*other.set_);
    return NSCharacterSet(freeze(std::move(set)));
}
