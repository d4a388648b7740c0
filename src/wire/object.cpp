/*
 * Stores an object's entries in a flat vector and finds them by linear search. Writers go through
 * Put, which replaces an existing key in place and so keeps keys unique; FromUniqueEntries
 * bypasses that and trusts its caller. Typed getters go through GetAs, which answers null unless
 * the stored alternative is exactly the one asked for. Comparison and printing walk the same list
 * and recurse into nested objects, which are held by shared pointers to const.
 */
#include "wire/object.h"

#include <algorithm>

namespace wire {

const char* ValueTypeName(ValueType type) {
    switch (type) {
        case ValueType::Bool:
            return "bool";
        case ValueType::Short:
            return "short";
        case ValueType::Int:
            return "int";
        case ValueType::Long:
            return "long";
        case ValueType::UtfString:
            return "utf";
        case ValueType::IntArray:
            return "int[]";
        case ValueType::UtfStringArray:
            return "utf[]";
        case ValueType::Object:
            return "object";
    }
    return "?";
}

// A nested object has index 7 and so gets tag 8; reordering the variant or the enum alone would
// break this match.
ValueType TypeOf(const Value& value) {
    // The variant's alternatives are listed in tag order, starting at Bool.
    return static_cast<ValueType>(value.index() + 1);
}

// A replaced key keeps its position in the list, a new one goes to the end. Returning the object
// lets calls be chained.
Object& Object::Put(std::string_view key, Value value) {
    for (Entry& e : entries_) {
        if (e.key == key) {
            e.value = std::move(value);
            return *this;
        }
    }
    entries_.push_back({std::string(key), std::move(value)});
    return *this;
}

Object& Object::PutBool(std::string_view key, bool value) {
    return Put(key, Value(value));
}
// The parameter's exact type picks the variant alternative, and with it the type tag: the same
// number stored by PutInt would be an int, which GetShort does not find.
Object& Object::PutShort(std::string_view key, int16_t value) {
    return Put(key, Value(value));
}
Object& Object::PutInt(std::string_view key, int32_t value) {
    return Put(key, Value(value));
}
Object& Object::PutLong(std::string_view key, int64_t value) {
    return Put(key, Value(value));
}
Object& Object::PutUtfString(std::string_view key, std::string value) {
    return Put(key, Value(std::move(value)));
}
Object& Object::PutIntArray(std::string_view key, std::vector<int32_t> value) {
    return Put(key, Value(std::move(value)));
}
Object& Object::PutUtfStringArray(std::string_view key, std::vector<std::string> value) {
    return Put(key, Value(std::move(value)));
}
// The object is moved into a shared const one, so copying the outer object later copies only a
// pointer to the nested one.
Object& Object::PutObject(std::string_view key, Object value) {
    return Put(key, Value(std::make_shared<const Object>(std::move(value))));
}

// Skips Put's search for each key, which would make building n entries quadratic. With a repeated
// key, Find would see only the first entry, and the one-way check in operator== would no longer
// hold.
Object Object::FromUniqueEntries(std::vector<Entry> entries) {
    Object o;
    o.entries_ = std::move(entries);
    return o;
}

// The pointer refers into the entry list, so adding or removing a key may invalidate it; the
// getters that return pointers pass on the same limit.
const Value* Object::Find(std::string_view key) const {
    for (const Entry& e : entries_)
        if (e.key == key) return &e.value;
    return nullptr;
}

template <class T>
const T* Object::GetAs(std::string_view key) const {
    const Value* v = Find(key);
    // No widening takes place: a key holding the short 5 is absent to GetInt.
    return v ? std::get_if<T>(v) : nullptr;
}

std::optional<bool> Object::GetBool(std::string_view key) const {
    const bool* v = GetAs<bool>(key);
    return v ? std::optional<bool>(*v) : std::nullopt;
}
std::optional<int16_t> Object::GetShort(std::string_view key) const {
    const int16_t* v = GetAs<int16_t>(key);
    return v ? std::optional<int16_t>(*v) : std::nullopt;
}
std::optional<int32_t> Object::GetInt(std::string_view key) const {
    const int32_t* v = GetAs<int32_t>(key);
    return v ? std::optional<int32_t>(*v) : std::nullopt;
}
std::optional<int64_t> Object::GetLong(std::string_view key) const {
    const int64_t* v = GetAs<int64_t>(key);
    return v ? std::optional<int64_t>(*v) : std::nullopt;
}
const std::string* Object::GetUtfString(std::string_view key) const {
    return GetAs<std::string>(key);
}
const std::vector<int32_t>* Object::GetIntArray(std::string_view key) const {
    return GetAs<std::vector<int32_t>>(key);
}
const std::vector<std::string>* Object::GetUtfStringArray(std::string_view key) const {
    return GetAs<std::vector<std::string>>(key);
}
// Null can mean a missing key, another type, or a stored null pointer. The result is borrowed from
// the entry's shared pointer.
const Object* Object::GetObject(std::string_view key) const {
    const ObjectPtr* v = GetAs<ObjectPtr>(key);
    return v ? v->get() : nullptr;
}

// The fallback also applies when the key holds another type, not only when it is missing: GetIntOr
// on a short 7 returns the fallback.
bool Object::GetBoolOr(std::string_view key, bool fallback) const {
    return GetBool(key).value_or(fallback);
}
int32_t Object::GetIntOr(std::string_view key, int32_t fallback) const {
    return GetInt(key).value_or(fallback);
}
int64_t Object::GetLongOr(std::string_view key, int64_t fallback) const {
    return GetLong(key).value_or(fallback);
}
// Returns a copy, so unlike GetUtfString the result stays valid when the object changes.
std::string Object::GetUtfStringOr(std::string_view key, std::string_view fallback) const {
    const std::string* v = GetUtfString(key);
    return v ? *v : std::string(fallback);
}

std::optional<ValueType> Object::TypeOfKey(std::string_view key) const {
    const Value* v = Find(key);
    return v ? std::optional<ValueType>(TypeOf(*v)) : std::nullopt;
}

bool Object::Remove(std::string_view key) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.key == key; });
    if (it == entries_.end()) return false;
    // Erasing one entry is enough because keys are unique; the remaining entries keep their order.
    entries_.erase(it);
    return true;
}

// With equal sizes and unique keys, finding each of this object's keys in the other proves that
// both key sets match, so no reverse pass is needed.
bool Object::operator==(const Object& other) const {
    if (entries_.size() != other.entries_.size()) return false;
    for (const Entry& e : entries_) {
        const Value* v = other.Find(e.key);
        // Comparing the indexes first guarantees that the std::get below finds the same
        // alternative and cannot throw.
        if (!v || v->index() != e.value.index()) return false;
        // Comparing two shared pointers only compares addresses, so nested objects are
        // dereferenced and compared by content.
        if (const ObjectPtr* mine = std::get_if<ObjectPtr>(&e.value)) {
            const ObjectPtr& theirs = std::get<ObjectPtr>(*v);
            if (!*mine || !theirs) {
                // At least one pointer is null here, so they are equal only if both are.
                if (*mine != theirs) return false;
            } else if (!(**mine == *theirs)) {
                return false;
            }
        } else if (!(e.value == *v)) {
            return false;
        }
    }
    return true;
}

namespace {

void AppendQuoted(std::string& out, const std::string& text) {
    out += '"';
    out += text;
    out += '"';
}

}  // namespace

std::string Object::ToString() const {
    std::string out = "{";
    bool first = true;
    for (const Entry& e : entries_) {
        if (!first) out += ", ";
        first = false;
        AppendQuoted(out, e.key);
        out += ':';
        out += ValueTypeName(TypeOf(e.value));
        out += ' ';
        // The branch is chosen at compile time for each alternative. Bool needs its own, since
        // std::to_string would print 1 or 0; the last branch serves the three integer widths. A
        // key "uis" holding 4 and 7 prints as "uis":int[] [4,7].
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, bool>) {
                    out += v ? "true" : "false";
                } else if constexpr (std::is_same_v<T, std::string>) {
                    AppendQuoted(out, v);
                } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
                    out += '[';
                    for (size_t i = 0; i < v.size(); ++i) {
                        if (i) out += ',';
                        out += std::to_string(v[i]);
                    }
                    out += ']';
                } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                    out += '[';
                    for (size_t i = 0; i < v.size(); ++i) {
                        if (i) out += ',';
                        AppendQuoted(out, v[i]);
                    }
                    out += ']';
                } else if constexpr (std::is_same_v<T, ObjectPtr>) {
                    // Nested objects print recursively, and a null pointer prints like an empty
                    // object.
                    out += v ? v->ToString() : "{}";
                } else {
                    out += std::to_string(v);
                }
            },
            e.value);
    }
    out += '}';
    return out;
}

}  // namespace wire
