#pragma once
// Typed key-value objects: the one data shape every message carries.
//
// An object is an unordered set of short ASCII keys, each holding one value that
// remembers its type. A getter of another type than the stored one answers "absent"
// (an empty optional or a null pointer), never a converted value.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wire {

// Type tags as they travel on the wire; the numbers are part of the protocol.
enum class ValueType : uint8_t {
    Bool = 1,
    Short = 2,           // 16-bit signed
    Int = 3,             // 32-bit signed
    Long = 4,            // 64-bit signed
    UtfString = 5,       // UTF-8 text
    IntArray = 6,        // 32-bit signed integers
    UtfStringArray = 7,  // UTF-8 texts
    Object = 8,          // a nested object
};

const char* ValueTypeName(ValueType type);

class Object;
using ObjectPtr = std::shared_ptr<const Object>;  // nested objects are shared, never changed
using Value = std::variant<bool, int16_t, int32_t, int64_t, std::string, std::vector<int32_t>,
                           std::vector<std::string>, ObjectPtr>;

ValueType TypeOf(const Value& value);

class Object {
public:
    struct Entry {
        std::string key;
        Value value;
    };

    // Writing: a key written again takes the new value and type.
    Object& PutBool(std::string_view key, bool value);
    Object& PutShort(std::string_view key, int16_t value);
    Object& PutInt(std::string_view key, int32_t value);
    Object& PutLong(std::string_view key, int64_t value);
    Object& PutUtfString(std::string_view key, std::string value);
    Object& PutIntArray(std::string_view key, std::vector<int32_t> value);
    Object& PutUtfStringArray(std::string_view key, std::vector<std::string> value);
    Object& PutObject(std::string_view key, Object value);
    Object& Put(std::string_view key, Value value);
    // An object of entries whose keys the caller knows to be unique (the decoder).
    static Object FromUniqueEntries(std::vector<Entry> entries);

    // Reading: absent when the key is missing or holds another type.
    std::optional<bool> GetBool(std::string_view key) const;
    std::optional<int16_t> GetShort(std::string_view key) const;
    std::optional<int32_t> GetInt(std::string_view key) const;
    std::optional<int64_t> GetLong(std::string_view key) const;
    const std::string* GetUtfString(std::string_view key) const;
    const std::vector<int32_t>* GetIntArray(std::string_view key) const;
    const std::vector<std::string>* GetUtfStringArray(std::string_view key) const;
    const Object* GetObject(std::string_view key) const;

    // Reading with the value used in the key's absence.
    bool GetBoolOr(std::string_view key, bool fallback) const;
    int32_t GetIntOr(std::string_view key, int32_t fallback) const;
    int64_t GetLongOr(std::string_view key, int64_t fallback) const;
    std::string GetUtfStringOr(std::string_view key, std::string_view fallback) const;

    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    std::optional<ValueType> TypeOfKey(std::string_view key) const;
    const Value* Find(std::string_view key) const;
    bool Remove(std::string_view key);

    // Room for n entries, so an object built key by key grows once.
    void Reserve(size_t n) { entries_.reserve(n); }
    size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    const std::vector<Entry>& Entries() const { return entries_; }

    // Same keys with the same typed values, in any order; nested objects by content.
    bool operator==(const Object& other) const;

    // A short human-readable form for logs and test failures: {"k":int 3, ...}.
    std::string ToString() const;

private:
    template <class T>
    const T* GetAs(std::string_view key) const;

    std::vector<Entry> entries_;  // few keys per object: a flat list beats a map
};

}  // namespace wire
