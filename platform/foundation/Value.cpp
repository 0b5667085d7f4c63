/*
 * Implements a dynamically typed value as a handle to a shared object, where an empty handle is
 * nil. The object pairs a type tag with a variant payload, and the accessors check the tag before
 * they read the payload. Copying a Value shares its object, so a write through one handle to a
 * mutable container shows through the others; copy() and mutableCopy() are what separate them.
 * Containers never hold nil, which lets a nil result mean "not there". Description, equality and
 * JSON writing walk containers recursively under one depth limit, while JSON reading builds them
 * from parser events with a stack of its own.
 */
#include "platform/foundation/Value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <unordered_map>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/foundation/NSString.h"

namespace {

// Deeper structures than this are refused by the JSON reader and cut short by description, equality
// and the JSON writer, so neither a hostile reply nor a container that holds itself can exhaust the
// stack.
constexpr int kMaxDepth = 512;

// The transparent hash, together with std::equal_to<>, lets the index be searched by string_view
// without building a std::string for each lookup.
struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Casting a double outside the target's range is undefined, so the ends are handled before the
// cast. The upper literal rounds to 2^63 as a double, which is why the test is >= and not >: 2^63
// itself does not fit.
int64_t clampDouble(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775807.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(d);
}

// Narrows by saturating: 5000000000 becomes 2147483647 for a 32-bit int, where a plain cast would
// keep only the low bits.
template <class T>
T clampInteger(long long v) {
    return static_cast<T>(std::clamp<long long>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The shared object

struct Value::Object {
    // Insertion-ordered entries with an index by key.
    struct Dictionary {
        // entries holds the order and the values, and index maps each key to its position there.
        // The two must change together: each key has one entry and one index item.
        std::vector<std::pair<std::string, Value>> entries;
        std::unordered_map<std::string, size_t, KeyHash, std::equal_to<>> index;

        // The pointer leads into entries, so it lasts only until the dictionary is next changed.
        const Value* find(std::string_view key) const {
            const auto it = index.find(key);
            return it == index.end() ? nullptr : &entries[it->second].second;
        }
        // A known key keeps its place in the order and only its value changes; a new key goes to
        // the end.
        void set(std::string key, Value v) {
            const auto it = index.find(std::string_view(key));
            if (it != index.end()) {
                entries[it->second].second = std::move(v);
                return;
            }
            // The index takes its copy of the key first, because the next line moves the key away.
            // The size before the append is the position the new entry will get.
            index.emplace(key, entries.size());
            entries.emplace_back(std::move(key), std::move(v));
        }
        bool remove(std::string_view key) {
            const auto it = index.find(key);
            if (it == index.end()) return false;
            // The position is read before the iterator is erased, since erasing makes it invalid.
            const size_t at = it->second;
            index.erase(it);
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
            // Entries after the gap have moved down by one, so their positions are rewritten:
            // removing b from a, b, c changes c from 2 to 1. Removal therefore costs time in
            // proportion to what follows the key.
            for (size_t k = at; k < entries.size(); ++k) index[entries[k].first] = k;
            return true;
        }
        void clear() {
            entries.clear();
            index.clear();
        }
    };
    using Array = std::vector<Value>;
    using Payload = std::variant<std::monostate, int64_t, double, bool, std::string, NSData, NSDate, Array, Dictionary>;

    // The type and the payload's alternative must agree, since the accessors choose the std::get
    // by the type alone and a mismatch would throw.
    Object(Type t, Payload p, bool isMutable = false) : type(t), mutableContainer(isMutable), payload(std::move(p)) {}

    Type type = Type::Null;
    bool mutableContainer = false;
    bool madeFromFloat = false;   // printed with a float's precision
    Payload payload;

    // Gives a null pointer when the payload is of another kind, which callers use as their test
    // for an array. The dictionary accessors work the same way.
    Array* array() { return std::get_if<Array>(&payload); }
    const Array* array() const { return std::get_if<Array>(&payload); }
    Dictionary* dictionary() { return std::get_if<Dictionary>(&payload); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&payload); }
};

namespace {

using Object = Value::Object;

// Goes through set() so that the index is built too. When a key is repeated the last value wins
// but stays at the first one's position; pairs with a nil value are left out.
Object::Dictionary makeDictionary(std::vector<std::pair<std::string, Value>> entries) {
    Object::Dictionary d;
    d.entries.reserve(entries.size());
    for (auto& [key, value] : entries) {
        if (!value.isNil()) d.set(std::move(key), std::move(value));
    }
    return d;
}

// Keeps the rule that arrays hold no nil, at the cost of shifting later items down: 1, nil, 2
// becomes a list of two.
Object::Array withoutNil(std::vector<Value> items) {
    std::erase_if(items, [](const Value& v) { return v.isNil(); });
    return items;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Making values

Value::Value(bool b) : object_(std::make_shared<Object>(Type::Boolean, b)) {}
Value::Value(int i) : Value(static_cast<long long>(i)) {}
Value::Value(long i) : Value(static_cast<long long>(i)) {}
Value::Value(long long i) : object_(std::make_shared<Object>(Type::Integer, static_cast<int64_t>(i))) {}
Value::Value(unsigned int i) : Value(static_cast<long long>(i)) {}
Value::Value(unsigned long i) : Value(static_cast<unsigned long long>(i)) {}
// Integers are stored as signed 64-bit numbers, so anything above INT64_MAX is held at INT64_MAX
// instead of wrapping to a negative number.
Value::Value(unsigned long long i) : Value(static_cast<long long>(std::min<unsigned long long>(i, INT64_MAX))) {}
Value::Value(double d) : object_(std::make_shared<Object>(Type::Floating, d)) {}
// Stored as a double, but marked so that description prints seven digits: 0.1f then reads 0.1, not
// 0.1000000014901161.
Value::Value(float f) : object_(std::make_shared<Object>(Type::Floating, static_cast<double>(f))) {
    object_->madeFromFloat = true;
}
// A null pointer leaves the handle empty, so the result is nil and not an empty string. The test
// must come first, because std::string cannot be built from a null pointer.
Value::Value(const char* s) {
    if (s) object_ = std::make_shared<Object>(Type::String, std::string(s));
}
Value::Value(std::string s) : object_(std::make_shared<Object>(Type::String, std::move(s))) {}
Value::Value(std::string_view s) : object_(std::make_shared<Object>(Type::String, std::string(s))) {}
Value::Value(NSDate date) : object_(std::make_shared<Object>(Type::Date, date)) {}

Value Value::null() {
    // One null object, as the phone has one NSNull.
    // Never destroyed: jobs on background queues may still use it while the process exits.
    static const auto& theNull = *new std::shared_ptr<Object>(std::make_shared<Object>(Type::Null, std::monostate{}));
    return Value(theNull);
}

Value Value::data(NSData bytes) { return Value(std::make_shared<Object>(Type::Data, std::move(bytes))); }

Value Value::array(std::initializer_list<Value> items) { return array(std::vector<Value>(items)); }
Value Value::array(std::vector<Value> items) {
    return Value(std::make_shared<Object>(Type::Array, withoutNil(std::move(items)), false));
}
Value Value::mutableArray(std::initializer_list<Value> items) { return mutableArray(std::vector<Value>(items)); }
Value Value::mutableArray(std::vector<Value> items) {
    return Value(std::make_shared<Object>(Type::Array, withoutNil(std::move(items)), true));
}

Value Value::dictionary(std::initializer_list<std::pair<std::string, Value>> entries) {
    return dictionary(std::vector<std::pair<std::string, Value>>(entries));
}
Value Value::mutableDictionary(std::initializer_list<std::pair<std::string, Value>> entries) {
    return mutableDictionary(std::vector<std::pair<std::string, Value>>(entries));
}
Value Value::dictionary(std::vector<std::pair<std::string, Value>> entries) {
    return Value(std::make_shared<Object>(Type::Dictionary, makeDictionary(std::move(entries)), false));
}
Value Value::mutableDictionary(std::vector<std::pair<std::string, Value>> entries) {
    return Value(std::make_shared<Object>(Type::Dictionary, makeDictionary(std::move(entries)), true));
}

// ---------------------------------------------------------------------------------------------------
// Kind

Value::Type Value::type() const { return object_ ? object_->type : Type::Nil; }
// Null is a real object that can be stored in a container, whereas nil is the lack of an object.
// This is false for nil.
bool Value::isNull() const { return type() == Type::Null; }
// Booleans count as numbers here, and so also in stringValue() and equality.
bool Value::isNumber() const {
    const Type t = type();
    return t == Type::Integer || t == Type::Floating || t == Type::Boolean;
}
bool Value::isString() const { return type() == Type::String; }
bool Value::isData() const { return type() == Type::Data; }
bool Value::isDate() const { return type() == Type::Date; }
bool Value::isArray() const { return type() == Type::Array; }
bool Value::isDictionary() const { return type() == Type::Dictionary; }
// Implies that object_ is set, so the writing methods may follow the pointer once this has
// returned true.
bool Value::isMutable() const { return object_ && object_->mutableContainer; }

// ---------------------------------------------------------------------------------------------------
// Conversions

long long Value::longLongValue() const {
    // Nil, null, data, dates and containers all read as 0, so a caller that must tell a missing
    // number from a zero has to check the type first.
    switch (type()) {
    case Type::Integer: return std::get<int64_t>(object_->payload);
    case Type::Floating: return clampDouble(std::get<double>(object_->payload));
    case Type::Boolean: return std::get<bool>(object_->payload) ? 1 : 0;
    case Type::String: return NSString::longLongValue(std::get<std::string>(object_->payload));
    default: return 0;
    }
}

NSInteger Value::integerValue() const { return static_cast<NSInteger>(longLongValue()); }

int Value::intValue() const {
    // Text goes to the int parser directly; other kinds are read as 64-bit and then saturated.
    if (isString()) return NSString::intValue(std::get<std::string>(object_->payload));
    return clampInteger<int>(longLongValue());
}

NSUInteger Value::unsignedIntegerValue() const {
    if (type() == Type::Floating) {
        const double d = std::get<double>(object_->payload);
        // The literal rounds to 2^64 as a double, the first value that no longer fits.
        if (d >= 18446744073709551615.0) return UINT64_MAX;
        // Values from 2^63 up to 2^64 fit an unsigned integer but not a signed one. Without this
        // case, longLongValue() would cut them down to INT64_MAX.
        if (d >= 9223372036854775808.0) return static_cast<NSUInteger>(d);
    }
    return static_cast<NSUInteger>(longLongValue());   // a negative number keeps its bits, as on the phone
}

double Value::doubleValue() const {
    switch (type()) {
    case Type::Integer: return static_cast<double>(std::get<int64_t>(object_->payload));
    case Type::Floating: return std::get<double>(object_->payload);
    case Type::Boolean: return std::get<bool>(object_->payload) ? 1 : 0;
    case Type::String: return NSString::doubleValue(std::get<std::string>(object_->payload));
    default: return 0;
    }
}

float Value::floatValue() const {
    const double d = doubleValue();
    // Too large a magnitude becomes infinity explicitly, because casting a double beyond a float's
    // range is undefined. NaN fails both comparisons and passes through the cast as NaN.
    if (d > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (d < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

bool Value::boolValue() const {
    switch (type()) {
    case Type::Integer: return std::get<int64_t>(object_->payload) != 0;
    // NaN is unequal to 0 and therefore counts as true.
    case Type::Floating: return std::get<double>(object_->payload) != 0;
    case Type::Boolean: return std::get<bool>(object_->payload);
    case Type::String: return NSString::boolValue(std::get<std::string>(object_->payload));
    default: return false;
    }
}

// Numbers are given as their description, so a Boolean reads "1" or "0". Other kinds, nil
// included, give an empty string.
std::string Value::stringValue() const {
    if (isString()) return std::get<std::string>(object_->payload);
    if (isNumber()) return description();
    return {};
}

// Returns a reference into the shared object, not a copy, so it must not be used after the last
// Value holding that object is gone. Other kinds share one empty buffer.
const NSData& Value::dataValue() const {
    // Never destroyed: jobs on background queues may still use it while the process exits.
    static const NSData& empty = *new NSData;
    return isData() ? std::get<NSData>(object_->payload) : empty;
}

NSDate Value::dateValue() const { return isDate() ? std::get<NSDate>(object_->payload) : NSDate{}; }

// ---------------------------------------------------------------------------------------------------
// Description

namespace {

std::string numberDescription(const Object& o) {
    char buffer[64];
    switch (o.type) {
    case Value::Type::Integer:
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(std::get<int64_t>(o.payload)));
        break;
    case Value::Type::Boolean: return std::get<bool>(o.payload) ? "1" : "0";
    default:
        // Sixteen digits hide the usual rounding noise: 0.1 + 0.2 prints as 0.3. They do not
        // always restore the exact double, which is why writeNumber formats floating numbers in
        // its own way.
        std::snprintf(buffer, sizeof buffer, o.madeFromFloat ? "%.7g" : "%.16g", std::get<double>(o.payload));
        break;
    }
    return buffer;
}

std::string dateDescription(NSDate date) {
    // A damaged archive can hold a date of NaN or infinite seconds, which is no time at all.
    if (!std::isfinite(date.timeIntervalSince1970)) return "(null)";
    // Rounds down and not toward zero, so half a second before 1970 falls in 23:59:59 of the day
    // before and not at midnight.
    const double seconds = std::floor(date.timeIntervalSince1970);
    std::tm parts{};
    // The clamp keeps the cast to a 64-bit time_t within range for very large finite dates.
    const auto t = static_cast<time_t>(std::clamp(seconds, -6.7e16, 6.7e16));
    // gmtime_r fails when the year does not fit its int; the plain number of seconds is then
    // printed.
    if (!gmtime_r(&t, &parts)) return std::to_string(date.timeIntervalSince1970);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &parts);
    return buffer;
}

std::string dataDescription(const NSData& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "<";
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A space goes before each group of four bytes except the first: 01 02 03 04 05 prints as
        // <01020304 05>.
        if (i && i % 4 == 0) out += ' ';
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0x0F];
    }
    return out + ">";
}

// Texts inside a container are quoted unless they are plain words, as in the phone's
// property-list descriptions.
std::string quotedIfNeeded(const std::string& s) {
    // An empty text must be quoted, or nothing would show in its place. A byte outside this set,
    // such as any part of a non-ASCII character, also brings quotes but is itself copied
    // unchanged.
    const bool plain = !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("_$./:-").find(c) != std::string_view::npos;
    });
    if (plain) return s;
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        // A line break is written as a backslash and an n, so one text cannot spread over several
        // lines of the layout.
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Appends to one buffer and writes indentation in place, so the work is linear in what is written
// at any depth.
void describe(const Value& v, std::string& out, int depth, bool nested) {
    const auto indent = [&out](int level) { out.append(static_cast<size_t>(level) * 4, ' '); };
    // This check also ends the walk for a container that can be reached from itself, which would
    // otherwise recurse without end.
    if (depth >= kMaxDepth) {
        out += "...";
        return;
    }
    switch (v.type()) {
    case Value::Type::String:
        // A string on its own prints as it is; only one inside a container may be quoted.
        out += nested ? quotedIfNeeded(v.stringValue()) : v.stringValue();
        return;
    case Value::Type::Array: {
        out += "(\n";
        const auto items = v.allValues();
        for (size_t i = 0; i < items.size(); ++i) {
            indent(depth + 1);
            describe(items[i], out, depth + 1, true);
            // Commas stand between array items with none after the last, whereas each dictionary
            // entry below ends with a semicolon. A dictionary of a = 1 prints as an opening brace,
            // an indented "a = 1;" and a closing brace, each on its own line.
            out += i + 1 < items.size() ? ",\n" : "\n";
        }
        indent(depth);
        out += ")";
        return;
    }
    case Value::Type::Dictionary:
        out += "{\n";
        for (const auto& [key, item] : v.entries()) {
            indent(depth + 1);
            out += quotedIfNeeded(key);
            out += " = ";
            describe(item, out, depth + 1, true);
            out += ";\n";
        }
        indent(depth);
        out += "}";
        return;
    default:
        // Only kinds without children arrive here. description() handles those without calling
        // describe(), so the two functions do not call each other in a loop.
        out += v.description();
    }
}

}  // namespace

std::string Value::description() const {
    switch (type()) {
    case Type::Nil: return "(null)";
    case Type::Null: return "<null>";
    case Type::Integer:
    case Type::Floating:
    case Type::Boolean: return numberDescription(*object_);
    case Type::String: return std::get<std::string>(object_->payload);
    case Type::Data: return dataDescription(std::get<NSData>(object_->payload));
    case Type::Date: return dateDescription(std::get<NSDate>(object_->payload));
    case Type::Array:
    case Type::Dictionary: break;
    }
    std::string out;
    describe(*this, out, 0, false);
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Containers

NSUInteger Value::count() const {
    // Only arrays and dictionaries have a count; strings, data and nil give 0.
    if (const auto* a = object_ ? object_->array() : nullptr) return a->size();
    if (const auto* d = object_ ? object_->dictionary() : nullptr) return d->entries.size();
    return 0;
}

// A nil result means the key is absent or this is no dictionary. A stored null comes back as the
// null object, so the two cases can be told apart.
Value Value::objectForKey(std::string_view key) const {
    const auto* d = object_ ? object_->dictionary() : nullptr;
    if (!d) return {};
    const Value* found = d->find(key);
    return found ? *found : Value();
}

Value Value::objectAtIndex(NSUInteger index) const {
    const auto* a = object_ ? object_->array() : nullptr;
    // An index past the end gives nil and does not throw, which also covers firstObject() on an
    // empty array.
    return a && index < a->size() ? (*a)[index] : Value();
}

Value Value::firstObject() const { return objectAtIndex(0); }

Value Value::lastObject() const {
    // The count is taken only for arrays and tested before the subtraction, since n - 1 would wrap
    // round for an unsigned 0.
    const NSUInteger n = isArray() ? count() : 0;
    return n ? objectAtIndex(n - 1) : Value();
}

std::vector<std::string> Value::allKeys() const {
    std::vector<std::string> keys;
    if (const auto* d = object_ ? object_->dictionary() : nullptr) {
        keys.reserve(d->entries.size());
        for (const auto& entry : d->entries) keys.push_back(entry.first);
    }
    return keys;
}

// Works for arrays and dictionaries, in order. The returned vector is a snapshot: later writes to
// the container do not affect it, but its items still share their objects with the container.
std::vector<Value> Value::allValues() const {
    if (const auto* a = object_ ? object_->array() : nullptr) return *a;
    std::vector<Value> values;
    if (const auto* d = object_ ? object_->dictionary() : nullptr) {
        values.reserve(d->entries.size());
        for (const auto& entry : d->entries) values.push_back(entry.second);
    }
    return values;
}

// Returns a copy, so a caller can change the dictionary while looping over the result.
std::vector<std::pair<std::string, Value>> Value::entries() const {
    const auto* d = object_ ? object_->dictionary() : nullptr;
    return d ? d->entries : std::vector<std::pair<std::string, Value>>{};
}

bool Value::containsObject(const Value& v) const { return indexOfObject(v) != NSNotFound; }

// Compares by value and not by identity, so the integer 1 is found where the array holds 1.0 or
// true.
NSUInteger Value::indexOfObject(const Value& v) const {
    const auto* a = object_ ? object_->array() : nullptr;
    if (!a) return NSNotFound;
    for (size_t i = 0; i < a->size(); ++i) {
        if ((*a)[i].isEqual(v)) return i;
    }
    return NSNotFound;
}

// Writes go only to mutable containers of the right kind, and a container is never put inside itself.
bool Value::setObject(Value v, std::string_view key) {
    // Compares the objects themselves, so it stops a container from being stored directly in
    // itself. A longer loop through another container is not looked for here; the depth limit
    // bounds the walks over one.
    if (!isMutable() || !isDictionary() || v.object_ == object_) return false;
    // Setting nil removes the key. The answer is true even when the key was not there: it says
    // that the write was allowed, not that something changed.
    if (v.isNil()) {
        object_->dictionary()->remove(key);
        return true;
    }
    object_->dictionary()->set(std::string(key), std::move(v));
    return true;
}

bool Value::removeObjectForKey(std::string_view key) {
    if (!isMutable() || !isDictionary()) return false;
    object_->dictionary()->remove(key);
    return true;
}

bool Value::addEntriesFromDictionary(const Value& other) {
    if (!isMutable() || !isDictionary()) return false;
    // entries() hands over a copy, so other may be this same dictionary. Values already present
    // under the same keys are replaced, and a value that is this dictionary itself is passed over.
    for (auto& [key, value] : other.entries()) {
        if (value.object_ != object_) object_->dictionary()->set(key, value);
    }
    return true;
}

bool Value::addObject(Value v) {
    // Unlike setObject(), nil is refused here, because an array has no key whose removal it could
    // mean.
    if (!isMutable() || !isArray() || v.isNil() || v.object_ == object_) return false;
    object_->array()->push_back(std::move(v));
    return true;
}

bool Value::insertObject(Value v, NSUInteger index) {
    if (!isMutable() || !isArray() || v.isNil() || v.object_ == object_) return false;
    auto& a = *object_->array();
    // An index equal to the size is allowed and appends. Replacing and removing need an existing
    // item, so they refuse that index.
    if (index > a.size()) return false;
    a.insert(a.begin() + static_cast<std::ptrdiff_t>(index), std::move(v));
    return true;
}

bool Value::replaceObjectAtIndex(NSUInteger index, Value v) {
    if (!isMutable() || !isArray() || v.isNil() || v.object_ == object_) return false;
    auto& a = *object_->array();
    if (index >= a.size()) return false;
    a[index] = std::move(v);
    return true;
}

bool Value::removeObjectAtIndex(NSUInteger index) {
    if (!isMutable() || !isArray()) return false;
    auto& a = *object_->array();
    if (index >= a.size()) return false;
    a.erase(a.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool Value::removeObject(const Value& v) {
    if (!isMutable() || !isArray()) return false;
    const Value target = v;   // v may be one of the items being removed
    // Removes all equal items, not just the first, and finding none still counts as success.
    std::erase_if(*object_->array(), [&](const Value& item) { return item.isEqual(target); });
    return true;
}

bool Value::removeLastObject() {
    if (!isMutable() || !isArray()) return false;
    auto& a = *object_->array();
    if (!a.empty()) a.pop_back();
    return true;
}

bool Value::removeAllObjects() {
    if (!isMutable()) return false;
    if (auto* a = object_->array()) a->clear();
    if (auto* d = object_->dictionary()) d->clear();
    return true;
}

bool Value::addObjectsFromArray(const Value& other) {
    if (!isMutable() || !isArray()) return false;
    // allValues() returns a copy, so an array can be appended to itself: 1, 2 becomes 1, 2, 1, 2.
    // Looping over the live vector would break as soon as push_back reallocated it.
    for (auto& item : other.allValues()) {
        // allValues() also answers for dictionaries, so this test keeps their values out.
        if (other.isArray()) object_->array()->push_back(item);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Copies

Value Value::copy() const {
    // An immutable value can be shared instead of copied, because none of the writing methods will
    // change it.
    if (!isMutable()) return *this;
    // The copy is one level deep: the new container is fixed, but a mutable container inside it is
    // still shared with the original.
    auto made = std::make_shared<Object>(object_->type, object_->payload, false);
    return Value(std::move(made));
}

Value Value::mutableCopy() const {
    switch (type()) {
    case Type::Array:
    // Always makes a new object, even from a container that is already mutable, so writes to the
    // copy do not reach the original. Items inside are shared, as with copy().
    case Type::Dictionary: return Value(std::make_shared<Object>(object_->type, object_->payload, true));
    case Type::String: return Value(std::get<std::string>(object_->payload));
    default: return *this;
    }
}

// ---------------------------------------------------------------------------------------------------
// Equality

namespace {

bool numbersEqual(const Value& a, const Value& b) {
    // Everything but floating counts as whole, so true equals 1.
    const bool aWhole = a.type() != Value::Type::Floating;
    const bool bWhole = b.type() != Value::Type::Floating;
    if (aWhole && bWhole) return a.longLongValue() == b.longLongValue();
    if (!aWhole && !bWhole) return a.doubleValue() == b.doubleValue();
    // An integer and a floating number: equal only when the floating one is exactly that integer.
    const double d = aWhole ? b.doubleValue() : a.doubleValue();
    // The whole number is not turned into a double, since large ones would lose digits:
    // 9007199254740993 would then wrongly match 9007199254740992.0.
    const long long i = aWhole ? a.longLongValue() : b.longLongValue();
    // The range test comes before the cast below, which would be undefined outside it. It is
    // written as a negation so that NaN, which fails both comparisons, is refused as well.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || d != std::trunc(d)) return false;
    return static_cast<long long>(d) == i;
}

bool equal(const Value& a, const Value& b, int depth) {
    if (a.isIdenticalTo(b)) return true;
    // Must come before the type comparison, which would make the integer 1 and the floating 1.0
    // unequal.
    if (a.isNumber() && b.isNumber()) return numbersEqual(a, b);
    // Structures still alike at the depth limit are reported as unequal, which also ends the
    // comparison of two that contain themselves.
    if (a.type() != b.type() || depth >= kMaxDepth) return false;
    switch (a.type()) {
    case Value::Type::String: return a.stringValue() == b.stringValue();
    case Value::Type::Data: return a.dataValue() == b.dataValue();
    case Value::Type::Date: return a.dateValue() == b.dateValue();
    case Value::Type::Array: {
        if (a.count() != b.count()) return false;
        const auto x = a.allValues();
        const auto y = b.allValues();
        for (size_t i = 0; i < x.size(); ++i) {
            if (!equal(x[i], y[i], depth + 1)) return false;
        }
        return true;
    }
    case Value::Type::Dictionary: {
        if (a.count() != b.count()) return false;
        // With equal counts, finding each key of a in b is enough to show that the keys are the
        // same. Order plays no part, unlike in arrays.
        for (const auto& [key, item] : a.entries()) {
            const Value other = b.objectForKey(key);
            if (other.isNil() || !equal(item, other, depth + 1)) return false;
        }
        return true;
    }
    default: return true;   // null is equal to null
    }
}

}  // namespace

bool Value::isEqual(const Value& other) const { return equal(*this, other, 0); }

// ---------------------------------------------------------------------------------------------------
// JSON

namespace {

// Builds values straight from the parser's events, so a reply is read in one pass and nesting is
// checked before it can grow.
class JSONBuilder {
public:
    using json = nlohmann::json;

    // The parser stops at the first event that returns false, so the result of add(), open() or
    // close() decides whether reading goes on. JSON null becomes the null object; a nil here would
    // be refused by an array and would remove the key from a dictionary.
    bool null() { return add(Value::null()); }
    bool boolean(bool b) { return add(Value(b)); }
    bool number_integer(json::number_integer_t i) { return add(Value(static_cast<long long>(i))); }
    // Above the signed 64-bit range an integer is kept as the floating number it comes nearest, as the
    // phone's reader does; clamped, it would read as another number (a card or code of other digits).
    bool number_unsigned(json::number_unsigned_t u) {
        if (u > static_cast<json::number_unsigned_t>(INT64_MAX)) return add(Value(static_cast<double>(u)));
        return add(Value(static_cast<long long>(u)));
    }
    bool number_float(json::number_float_t d, const json::string_t&) { return std::isfinite(d) && add(Value(d)); }
    bool string(json::string_t& s) { return add(Value(std::move(s))); }
    bool binary(json::binary_t&) { return false; }
    // Containers are made mutable because add() fills them through addObject() and setObject().
    // They are not converted afterwards, so the finished tree is mutable too.
    bool start_object(std::size_t) { return open(Value::mutableDictionary()); }
    // Keys wait on a stack because a value may itself be an object with keys. For {"a":{"b":1}}
    // the stack grows to a, b; adding 1 takes b off, and closing the inner object stores it under
    // a.
    bool key(json::string_t& k) {
        keys_.push_back(std::move(k));
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Value::mutableArray()); }
    bool end_array() { return close(); }
    // Returning false makes sax_parse report failure by its result, without an exception.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    Value result() const { return result_; }

private:
    bool add(Value v) {
        // With no container open, the value is the root of the text.
        if (stack_.empty()) {
            result_ = std::move(v);
            return true;
        }
        Value& top = stack_.back();
        if (top.isArray()) return top.addObject(std::move(v));
        if (keys_.empty()) return false;
        // The key must stay on the stack until setObject() has copied it, as it is passed as a
        // view. A repeated key replaces the earlier value, so {"a":1,"a":2} keeps 2.
        const bool added = top.setObject(std::move(v), keys_.back());
        keys_.pop_back();
        return added;
    }
    bool open(Value container) {
        // Allows 512 containers open at once and refuses the next one before the stack grows.
        if (static_cast<int>(stack_.size()) >= kMaxDepth) return false;
        stack_.push_back(std::move(container));
        return true;
    }
    bool close() {
        if (stack_.empty()) return false;
        // The finished container is taken off first, so that add() sees its parent on top, or an
        // empty stack when this was the root.
        Value done = std::move(stack_.back());
        stack_.pop_back();
        return add(std::move(done));
    }

    std::vector<Value> stack_;
    std::vector<std::string> keys_;
    Value result_;
};

void writeString(const std::string& s, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += kHex[(c >> 4) & 0x0F];
                out += kHex[c & 0x0F];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

bool writeNumber(const Value& v, std::string& out) {
    // A Boolean keeps its JSON form here, unlike in description(), where it reads 1 or 0.
    if (v.type() == Value::Type::Boolean) {
        out += v.boolValue() ? "true" : "false";
        return true;
    }
    if (v.type() == Value::Type::Integer) {
        out += std::to_string(v.longLongValue());
        return true;
    }
    const double d = v.doubleValue();
    // JSON has no NaN or infinity. The failure passes up through writeJSON, so a single such
    // number leaves the whole text unwritten.
    if (!std::isfinite(d)) return false;
    char buffer[64];
    // Whole numbers are written without a fraction; others in the shortest form that reads back.
    if (d == std::trunc(d) && std::fabs(d) < 1e15) {
        // The floating number 3.0 is written as 3, and so reads back as an integer.
        std::snprintf(buffer, sizeof buffer, "%.0f", d);
        out += buffer;
        return true;
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    // to_chars adds no terminating zero, so the length comes from the returned end pointer.
    out.append(buffer, result.ptr);
    return true;
}

bool writeJSON(const Value& v, std::string& out, bool pretty, int depth) {
    // Fails outright where describe() would cut short, since shortened JSON would pass for
    // complete data. Text already appended stays in out, and JSONString() discards it.
    if (depth >= kMaxDepth) return false;
    const auto newline = [&](int level) {
        if (!pretty) return;
        out += '\n';
        out.append(static_cast<size_t>(level) * 2, ' ');
    };
    switch (v.type()) {
    case Value::Type::Null: out += "null"; return true;
    case Value::Type::Integer:
    case Value::Type::Floating:
    case Value::Type::Boolean: return writeNumber(v, out);
    case Value::Type::String: writeString(v.stringValue(), out); return true;
    case Value::Type::Array: {
        out += '[';
        const auto items = v.allValues();
        // An empty container in pretty form gets this break and the one before its closing
        // bracket, so a blank line stands between the brackets.
        if (items.empty() && pretty) out += '\n';
        for (size_t i = 0; i < items.size(); ++i) {
            if (i) out += ',';
            newline(depth + 1);
            if (!writeJSON(items[i], out, pretty, depth + 1)) return false;
        }
        newline(depth);
        out += ']';
        return true;
    }
    case Value::Type::Dictionary: {
        out += '{';
        const auto entries = v.entries();
        if (entries.empty() && pretty) out += '\n';
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i) out += ',';
            newline(depth + 1);
            writeString(entries[i].first, out);
            out += pretty ? " : " : ":";
            if (!writeJSON(entries[i].second, out, pretty, depth + 1)) return false;
        }
        newline(depth);
        out += '}';
        return true;
    }
    default: return false;   // nil, data and dates have no JSON form
    }
}

}  // namespace

Value Value::JSONObjectWithData(std::string_view text, NSUInteger options) {
    // The byte-order mark is not part of the JSON text, so it is dropped before parsing.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // The parser takes a NUL for the end of the text and would leave the rest unread; JSON has no raw
    // NUL anywhere, so a text that holds one is no JSON.
    if (text.find('\0') != std::string_view::npos) return {};
    JSONBuilder builder;
    // The last argument makes the parser strict: anything but white space after the first complete
    // value fails the whole text.
    const bool parsed = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true);
    if (!parsed) return {};
    Value result = builder.result();
    // Without the fragments option, a bare number, string, true or null gives nil just as a syntax
    // error does. With it, the text null gives the null object, which still differs from the nil
    // of a failure.
    if (!(options & NSJSONReadingAllowFragments) && !result.isArray() && !result.isDictionary()) return {};
    return result;
}

Value Value::JSONObjectWithData(const NSData& bytes, NSUInteger options) {
    // Only views the bytes, without copying them.
    return JSONObjectWithData(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), options);
}

std::string Value::JSONString(NSUInteger options) const {
    if (!isArray() && !isDictionary()) return {};
    std::string out;
    // An empty result signals failure without ambiguity, because even an empty container writes at
    // least its two brackets.
    if (!writeJSON(*this, out, options & NSJSONWritingPrettyPrinted, 0)) return {};
    return out;
}
