#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSObjCRuntime.h"

using NSData = std::vector<uint8_t>;

enum NSJSONReadingOptions : NSUInteger { NSJSONReadingAllowFragments = 4 };
enum NSJSONWritingOptions : NSUInteger { NSJSONWritingPrettyPrinted = 1 };

// A dynamic value with the semantics of the phone's property-list objects: a handle (nil when empty)
// to a shared object that is null, a number (integer, floating or boolean, remembering which), a
// string, data, a date, an array or a dictionary. Arrays and dictionaries are shared by reference and
// are mutable or immutable as made; copying a Value copies the handle, never the container.
// Dictionaries keep insertion order, so the order in which they yield their keys is deterministic.
//
// Conversions never throw: a missing key, nil or null give 0, NO or the empty text.
// Like the phone's collections, a container may be read from several threads at once, but one that
// is being changed belongs to one thread.
class Value {
public:
    enum class Type { Nil, Null, Integer, Floating, Boolean, String, Data, Date, Array, Dictionary };
    struct Object;  // the shared object a non-nil handle points at

    Value() = default;                  // nil
    Value(std::nullptr_t) {}            // nil
    Value(bool b);
    Value(int i);
    Value(long i);
    Value(long long i);
    Value(unsigned int i);
    Value(unsigned long i);             // clamped to the 64-bit signed range
    Value(unsigned long long i);        // clamped to the 64-bit signed range
    Value(double d);
    Value(float f);
    Value(const char* s);               // nullptr gives nil
    Value(std::string s);
    Value(std::string_view s);
    Value(NSDate date);

    static Value null();                // the null object (NSNull)
    static Value data(NSData bytes);
    static Value array(std::initializer_list<Value> items = {});                     // immutable
    static Value array(std::vector<Value> items);                                    // immutable
    static Value mutableArray(std::initializer_list<Value> items = {});
    static Value mutableArray(std::vector<Value> items);
    static Value dictionary(std::initializer_list<std::pair<std::string, Value>> entries = {});  // immutable
    static Value mutableDictionary(std::initializer_list<std::pair<std::string, Value>> entries = {});
    // A later entry with the same key replaces the earlier one's value, keeping the earlier place.
    static Value dictionary(std::vector<std::pair<std::string, Value>> entries);                 // immutable
    static Value mutableDictionary(std::vector<std::pair<std::string, Value>> entries);

    // Kind
    Type type() const;
    bool isNil() const { return !object_; }
    explicit operator bool() const { return static_cast<bool>(object_); }
    bool isNull() const;
    bool isNumber() const;              // integer, floating or boolean
    bool isString() const;
    bool isData() const;
    bool isDate() const;
    bool isArray() const;
    bool isDictionary() const;
    bool isMutable() const;             // a mutable array or dictionary

    // Conversions of numbers and of texts (texts parse a leading number: "8.5" → 8, "12ab" → 12,
    // anything else 0); every other kind gives 0.
    NSInteger integerValue() const;
    int intValue() const;               // clamped to 32 bits
    long long longLongValue() const;
    NSUInteger unsignedIntegerValue() const;
    float floatValue() const;
    double doubleValue() const;
    bool boolValue() const;             // numbers: non-zero; texts: as NSString::boolValue ("Y", "t", "1", "-02"…)
    // The text of a string, the description of a number, the empty text for anything else.
    std::string stringValue() const;
    const NSData& dataValue() const;    // empty for anything but data
    NSDate dateValue() const;           // 0 for anything but a date
    // The description the phone prints for the value ("(null)" for nil, "<null>" for null).
    std::string description() const;

    // Containers. Reads on the wrong kind give nil / 0 / empty; writes on an immutable container or
    // the wrong kind do nothing and return false.
    NSUInteger count() const;
    Value objectForKey(std::string_view key) const;
    Value operator[](std::string_view key) const { return objectForKey(key); }
    Value operator[](const char* key) const { return objectForKey(key); }
    Value operator[](const std::string& key) const { return objectForKey(key); }
    Value objectAtIndex(NSUInteger index) const;       // nil when out of range
    Value operator[](int index) const { return index < 0 ? Value() : objectAtIndex(NSUInteger(index)); }
    Value operator[](NSUInteger index) const { return objectAtIndex(index); }
    Value firstObject() const;
    Value lastObject() const;
    std::vector<std::string> allKeys() const;          // insertion order
    std::vector<Value> allValues() const;              // dictionary values in key order, or array items
    std::vector<std::pair<std::string, Value>> entries() const;  // dictionary entries in key order
    bool containsObject(const Value& v) const;         // deep equality
    NSUInteger indexOfObject(const Value& v) const;    // NSNotFound when absent

    bool setObject(Value v, std::string_view key);     // nil v removes the key
    bool removeObjectForKey(std::string_view key);
    bool addEntriesFromDictionary(const Value& other);
    bool addObject(Value v);                           // nil is refused
    bool insertObject(Value v, NSUInteger index);
    bool replaceObjectAtIndex(NSUInteger index, Value v);
    bool removeObjectAtIndex(NSUInteger index);
    bool removeObject(const Value& v);                 // every deep-equal item
    bool removeLastObject();
    bool removeAllObjects();
    bool addObjectsFromArray(const Value& other);

    // Copies: shallow, as on the phone. copy() of an immutable value is the value itself.
    Value copy() const;
    Value mutableCopy() const;

    // Deep equality (isEqual:): numbers by value whatever their kind, "1" ≠ 1, containers item by item.
    bool isEqual(const Value& other) const;
    bool operator==(const Value& other) const { return isEqual(other); }
    bool isIdenticalTo(const Value& other) const { return object_ == other.object_; }
    // The shared object's address, for tables keyed by identity (nullptr for nil). Two handles give the
    // same address exactly when isIdenticalTo holds.
    const void* identity() const { return object_.get(); }

    // JSON, as the phone's reader and writer do it. Reading gives mutable containers, and nil for
    // anything that is not JSON, for a top level that is not an array or a dictionary (unless
    // NSJSONReadingAllowFragments), for a number beyond the double range and for nesting deeper
    // than 512. Writing is compact, or indented by two spaces with NSJSONWritingPrettyPrinted;
    // "/" is written "\/"; it gives the empty text when the value cannot be written: a top level
    // that is not an array or a dictionary, or data, a date or a number that is not finite inside.
    static Value JSONObjectWithData(std::string_view text, NSUInteger options = 0);
    static Value JSONObjectWithData(const NSData& bytes, NSUInteger options = 0);
    std::string JSONString(NSUInteger options = 0) const;

private:
    explicit Value(std::shared_ptr<Object> o) : object_(std::move(o)) {}
    std::shared_ptr<Object> object_;
};
