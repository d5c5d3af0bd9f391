#pragma once
// Records written straight to compact JSON text over their descriptions,
// without building a JSON tree first: the state is written on every change,
// and the tree alone cost several times the encryption and the write
// together. Invalid UTF-8 inside a text (a broken file imported as it was)
// is written as U+FFFD. Whole numbers have no fraction ("1000", not
// "1000.0"); numbers that are not finite are written as null.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "lib/text/json_string.h"
#include "records/describe.h"
#include "records/shared_list.h"

namespace qelvo::records {

struct TextWriter {
    std::string& out;

    void text(std::string_view s) { qelvo::text::appendJsonString(out, s); }

    void number(double v) {
        if (!std::isfinite(v)) {
            out.append("null");
        } else if (v == std::trunc(v) && std::fabs(v) < 9007199254740992.0) {
            integer(static_cast<std::int64_t>(v));
        } else {
            char buffer[32];
            auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
            out.append(buffer, end);
        }
    }

    void integer(std::int64_t v) {
        char buffer[24];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
        out.append(buffer, end);
    }

    void boolean(bool v) { out.append(v ? "true" : "false"); }
};

inline void put(TextWriter& w, const std::string& v) { w.text(v); }
inline void put(TextWriter& w, double v) { w.number(v); }
inline void put(TextWriter& w, int v) { w.integer(v); }
inline void put(TextWriter& w, std::int64_t v) { w.integer(v); }
inline void put(TextWriter& w, bool v) { w.boolean(v); }
template <Described T>
void put(TextWriter& w, const T& record);
template <class T>
void put(TextWriter& w, const std::vector<T>& items);
template <class T>
void put(TextWriter& w, const SharedList<T>& items);
template <class T>
void put(TextWriter& w, const Shared<T>& value);

// An object being written: fields in the order given, absent optionals left
// out (or written as null when asked), a shared record's fields inline.
class TextObject {
public:
    explicit TextObject(TextWriter& w, bool absentAsNull = false) : w_(w), absentAsNull_(absentAsNull) {
        w_.out.push_back('{');
    }
    ~TextObject() { w_.out.push_back('}'); }
    TextObject(const TextObject&) = delete;
    TextObject& operator=(const TextObject&) = delete;

    template <class T>
    TextObject& field(std::string_view key, const T& value) {
        if (!first_) w_.out.push_back(',');
        first_ = false;
        w_.out.push_back('"');
        w_.out.append(key);  // our own field names: nothing to escape
        w_.out.append("\":");
        put(w_, value);
        return *this;
    }

    template <class T>
    TextObject& field(std::string_view key, const std::optional<T>& value) {
        if (value)
            field(key, *value);
        else if (absentAsNull_)
            field(key, nullptr);
        return *this;
    }

    template <Described T>
    TextObject& fields(const T& record) {
        forEachField<T>([&](const auto& f) {
            const auto& value = record.*f.member;
            using V = std::remove_cvref_t<decltype(value)>;
            if constexpr (IsShared<V>::value) {
                if (value)
                    fields(*value);
                else if (absentAsNull_)
                    fields(typename IsShared<V>::type{});
            } else {
                field(f.name, value);
            }
        });
        return *this;
    }

private:
    TextWriter& w_;
    bool absentAsNull_;
    bool first_ = true;
};

inline void put(TextWriter& w, std::nullptr_t) { w.out.append("null"); }

template <Described T>
void put(TextWriter& w, const T& record) {
    TextObject(w).fields(record);
}

template <class List>
void putList(TextWriter& w, const List& items) {
    w.out.push_back('[');
    bool first = true;
    for (const auto& item : items) {
        if (!first) w.out.push_back(',');
        first = false;
        put(w, item);
    }
    w.out.push_back(']');
}

template <class T>
void put(TextWriter& w, const std::vector<T>& items) {
    putList(w, items);
}

template <class T>
void put(TextWriter& w, const SharedList<T>& items) {
    putList(w, items);
}

template <class T>
void put(TextWriter& w, const Shared<T>& value) {
    if (value)
        put(w, *value);
    else
        put(w, T{});
}

// The stored form of one record.
template <Described T>
std::string recordText(const T& record) {
    std::string out;
    TextWriter w{out};
    put(w, record);
    return out;
}

// The wire form of one record: every field, an absent optional one as null.
template <Described T>
std::string wireText(const T& record) {
    std::string out;
    TextWriter w{out};
    TextObject(w, true).fields(record);
    return out;
}

}  // namespace qelvo::records
