#pragma once
// Records as JSON, over their descriptions: the tolerant reader of the stored
// form, and the wire form (a record as {field: value}, every field named,
// which a sync change sets field by field). Both are written as text by
// record_text.h.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/describe.h"
#include "records/field_changes.h"
#include "records/record_text.h"
#include "records/shared_list.h"

namespace qelvo::records {

using Json = nlohmann::json;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};
template <class T>
struct IsList<SharedList<T>> : std::true_type {};

// Whether `j` has the JSON type of a value of type V (null for an optional).
template <class V>
bool holdsType(const Json& j) {
    if constexpr (IsOptional<V>::value) {
        return j.is_null() || holdsType<typename V::value_type>(j);
    } else if constexpr (std::is_same_v<V, std::string>) {
        return j.is_string();
    } else if constexpr (std::is_same_v<V, bool>) {
        return j.is_boolean();
    } else if constexpr (std::is_arithmetic_v<V>) {
        return j.is_number();
    } else if constexpr (IsList<V>::value) {
        return j.is_array();
    } else {
        return j.is_object();  // a record, or a shared one
    }
}

template <Described T>
void readFields(const Json& object, T& record);

// Reads `j` into `v`; false, leaving `v` as it was, when `j` holds another
// type or a number out of the field's range. Lists skip items that are not
// objects (texts read as "" instead); null makes an optional absent.
template <class V>
bool readValue(const Json& j, V& v) {
    if (!holdsType<V>(j)) return false;
    if constexpr (IsOptional<V>::value) {
        if (j.is_null()) {
            v.reset();
            return true;
        }
        typename V::value_type inner{};
        if (!readValue(j, inner)) return false;
        v = std::move(inner);
    } else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, bool>) {
        v = j.get<V>();
    } else if constexpr (std::is_arithmetic_v<V>) {
        double d = j.get<double>();
        if (!std::isfinite(d)) return false;
        if constexpr (std::is_same_v<V, int>) {
            v = static_cast<int>(std::fmin(std::fmax(std::round(d), std::numeric_limits<int>::min()),
                                           std::numeric_limits<int>::max()));
        } else if constexpr (std::is_same_v<V, std::int64_t>) {
            if (std::fabs(d) >= 9.2e18) return false;
            v = static_cast<std::int64_t>(std::llround(d));
        } else {
            v = d;
        }
    } else if constexpr (IsList<V>::value) {
        using Item = typename V::value_type;
        std::vector<Item> items;
        items.reserve(j.size());
        for (const auto& item : j) {
            if constexpr (std::is_same_v<Item, std::string>) {
                items.push_back(item.is_string() ? item.get<std::string>() : std::string());
            } else if (item.is_object()) {
                readFields(item, items.emplace_back());
            }
        }
        v = V(std::move(items));
    } else if constexpr (IsShared<V>::value) {
        typename IsShared<V>::type record{};
        readFields(j, record);
        v = share(std::move(record));
    } else {
        V record{};
        readFields(j, record);
        v = std::move(record);
    }
    return true;
}

// Each field that `object` holds with the field's type replaces the
// record's; the others stay.
template <Described T>
void readFields(const Json& object, T& record) {
    forEachField<T>([&](const auto& field) {
        auto& value = record.*field.member;
        using V = std::remove_cvref_t<decltype(value)>;
        if constexpr (IsShared<V>::value) {
            auto inner = inlineValue(value);
            readFields(object, inner);
            value = shareIfSet(std::move(inner));
        } else if (auto it = object.find(field.name); it != object.end()) {
            readValue(*it, value);
        }
    });
}

// The stored form's reader: `base` with every field `j` holds with its type.
template <Described T>
T recordFromJson(const Json& j, T base = {}) {
    if (j.is_object()) readFields(j, base);
    return base;
}

// The wire form: every field, an absent optional one as null (so setting
// the whole form over an older version clears it too).
template <Described T>
Json toWire(const T& record) {
    return Json::parse(wireText(record));
}

// The wire form of the fields that differ from `before` to `after`, with
// the values of `after`: the change an edit makes.
template <Described T>
Json wireChanges(const T& before, const T& after) {
    Json all = toWire(after);
    Json changed = Json::object();
    for (const std::string& name : differingFields(before, after)) changed[name] = std::move(all[name]);
    return changed;
}

namespace detail {

// Sets the field named `name` from `value`; nothing when no field has that
// name. False when the field is known but `value` does not fit it.
template <Described T>
bool setWireField(T& record, const std::string& name, const Json& value, bool& known) {
    bool fits = true;
    forEachField<T>([&](const auto& field) {
        if (known) return;
        auto& member = record.*field.member;
        using V = std::remove_cvref_t<decltype(member)>;
        if constexpr (IsShared<V>::value) {
            auto inner = inlineValue(member);
            fits = setWireField(inner, name, value, known);
            if (known && fits) member = shareIfSet(std::move(inner));
        } else if (field.name == name) {
            known = true;
            fits = readValue(value, member);
        }
    });
    return fits;
}

}  // namespace detail

// Sets every field `fields` names over `record`. Gives the name of the first
// field that is unknown or of the wrong type (the record is then unchanged;
// "" when `fields` is not an object); nothing when all were set. A field may be given null only when
// optional.
template <Described T>
std::optional<std::string> fromWire(const Json& fields, T& record) {
    if (!fields.is_object()) return std::string();
    T changed = record;
    for (const auto& [name, value] : fields.items()) {
        bool known = false;
        if (!detail::setWireField(changed, name, value, known) || !known) return name;
    }
    record = std::move(changed);
    return std::nullopt;
}

}  // namespace qelvo::records
