#pragma once

#include <memory>
#include <string>
#include <vector>

class FieldMap;

// One value of a request's field map: a text, an integer, the null marker (an element
// with no content), a nested field map, or a list (only its field-map entries are written).
class FieldValue {
public:
    enum class Kind { Text, Integer, Null, Map, List };
    struct NullMarker {};

    FieldValue(std::string text);
    FieldValue(const char* text);
    FieldValue(long long number);
    FieldValue(int number);
    FieldValue(long number);
    FieldValue(NullMarker);
    FieldValue(FieldMap map);
    FieldValue(std::vector<FieldValue> list);
    static FieldValue null();

    FieldValue(const FieldValue& other);
    FieldValue& operator=(const FieldValue& other);
    FieldValue(FieldValue&&) noexcept = default;
    FieldValue& operator=(FieldValue&&) noexcept = default;
    ~FieldValue();

    Kind kind() const { return m_kind; }
    const std::string& text() const { return m_text; }
    long long integer() const { return m_integer; }
    const FieldMap& map() const;  // only for Kind::Map
    const std::vector<FieldValue>& list() const { return m_list; }

private:
    Kind m_kind = Kind::Null;
    std::string m_text;
    long long m_integer = 0;
    std::unique_ptr<FieldMap> m_map;
    std::vector<FieldValue> m_list;
};
