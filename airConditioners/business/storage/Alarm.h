/*
 * Holds one history entry as plain values, with getters and setters that check nothing. The three
 * texts are optional, so an absent value stays distinct from an empty one, while the status flag
 * has no absent state and reads false until set.
 */
#pragma once

#include <optional>
#include <string>

// One alarm of a unit's alarm history on the cloud service.
class Alarm {
public:
    const std::optional<std::string>& Code() const { return m_code; }
    void setCode(std::optional<std::string> value) { m_code = std::move(value); }
    const std::optional<std::string>& Level() const { return m_level; }
    void setLevel(std::optional<std::string> value) { m_level = std::move(value); }
    const std::optional<std::string>& time() const { return m_time; }
    void setTime(std::optional<std::string> value) { m_time = std::move(value); }
    bool status() const { return m_status; }
    void setStatus(bool value) { m_status = value; }

private:
    std::optional<std::string> m_code;
    std::optional<std::string> m_level;
    std::optional<std::string> m_time;
    bool m_status = false;
};
