#pragma once
// How a record lists its fields once. A record's fields are written as one
// X-macro list, X(type, name[, default]), and QELVO_RECORD turns it into
//   - the record: a plain struct with those members, in that order;
//   - its change set, `<Record>Changes`: one optional per field, a present
//     one replacing the record's field (for an optional field of the record
//     an inner nullopt makes it absent);
//   - its description, `describe(const Record*)`: each field's name (also its
//     name in the stored and wire forms) with its member and its change.
// Everything that goes over a record's fields (the JSON forms, merging a
// change set, comparing two versions) is written once, over the description.
//
// A field holding a shared record (`Shared<T>`) stands inline: its fields sit
// beside the record's own, and it is held only when one of them differs from
// T's defaults. (A line's kept ASS columns: few lines have any.)

#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace qelvo::records {

// Immutable shared values: a snapshot holds them without copying.
template <class T>
using Shared = std::shared_ptr<const T>;

template <class T>
Shared<T> share(T value) {
    return std::make_shared<const T>(std::move(value));
}

template <class Record, class Type, class Changes>
struct Field {
    using type = Type;
    std::string_view name;
    Type Record::*member;
    std::optional<Type> Changes::*change;
};

template <class T>
concept Described = requires {
    describe(static_cast<const T*>(nullptr));
};

// Calls `visit(field)` for every field of T, in the order listed.
template <Described T, class Visit>
constexpr void forEachField(Visit&& visit) {
    constexpr auto fields = describe(static_cast<const T*>(nullptr));
    std::apply([&](const auto&... field) { (visit(field), ...); }, fields);
}

template <class Record, class Type, class Changes>
Changes changesOf(const Field<Record, Type, Changes>&);

// The change set of T.
template <Described T>
using ChangesOf = decltype(changesOf(std::get<0>(describe(static_cast<const T*>(nullptr)))));

// Whether a field's type is a shared record, standing inline.
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<const T>> : std::true_type {
    using type = T;
};

// The field's value when it stands inline: the shared record, or its defaults.
template <class T>
T inlineValue(const Shared<T>& value) {
    return value ? *value : T{};
}

}  // namespace qelvo::records

#define QELVO_RECORD_MEMBER(type, name, ...) type name{__VA_ARGS__};
#define QELVO_RECORD_CHANGE(type, name, ...) std::optional<type> name{};
#define QELVO_RECORD_FIELD(type, name, ...) \
    ::qelvo::records::Field<Self, type, SelfChanges>{#name, &Self::name, &SelfChanges::name},

#define QELVO_RECORD(Record, FIELDS)                   \
    struct Record {                                    \
        FIELDS(QELVO_RECORD_MEMBER)                    \
    };                                                 \
    struct Record##Changes {                           \
        FIELDS(QELVO_RECORD_CHANGE)                    \
    };                                                 \
    constexpr auto describe(const Record*) {           \
        using Self = Record;                           \
        using SelfChanges = Record##Changes;           \
        return std::tuple{FIELDS(QELVO_RECORD_FIELD)}; \
    }
