/*
 * Implements a tagged value: each constructor sets the kind and fills only the member belonging to
 * it, and copies are deep, nested maps included.
 */
#include "FieldValue.h"

#include "FieldMap.h"

FieldValue::FieldValue(std::string text) : m_kind(Kind::Text), m_text(std::move(text)) {}
// A null pointer becomes an empty text, not the null marker.
FieldValue::FieldValue(const char* text) : m_kind(Kind::Text), m_text(text ? text : "") {}
FieldValue::FieldValue(long long number) : m_kind(Kind::Integer), m_integer(number) {}
FieldValue::FieldValue(int number) : m_kind(Kind::Integer), m_integer(number) {}
FieldValue::FieldValue(long number) : m_kind(Kind::Integer), m_integer(number) {}
FieldValue::FieldValue(NullMarker) : m_kind(Kind::Null) {}
FieldValue::FieldValue(FieldMap map) : m_kind(Kind::Map), m_map(std::make_unique<FieldMap>(std::move(map))) {}
FieldValue::FieldValue(std::vector<FieldValue> list) : m_kind(Kind::List), m_list(std::move(list)) {}

FieldValue FieldValue::null() { return FieldValue(NullMarker{}); }

FieldValue::FieldValue(const FieldValue& other)
    : m_kind(other.m_kind)
    , m_text(other.m_text)
    , m_integer(other.m_integer)
    , m_map(other.m_map ? std::make_unique<FieldMap>(*other.m_map) : nullptr)
    , m_list(other.m_list)
{
}

FieldValue& FieldValue::operator=(const FieldValue& other)
{
    if (this != &other) {
        // Copying first leaves this value intact if an allocation throws, and allows assigning
        // from an element nested inside this value.
        FieldValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

FieldValue::~FieldValue() = default;

const FieldMap& FieldValue::map() const
{
    // A value without a map, such as one of another kind or one moved from, yields this shared
    // empty map.
    static const FieldMap kEmpty;
    return m_map ? *m_map : kEmpty;
}
