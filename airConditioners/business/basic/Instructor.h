#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Attribute codes with their new values, in the order the caller gives them.
using AttributeValues = std::vector<std::pair<std::string, std::string>>;

// One unit command: a command text ("20e001:30e002,END") with its serial number and the
// number of sends it has left.
class Instructor {
public:
    static constexpr uint8_t kNewCommandSends = 2;

    Instructor(std::string text, int32_t sn);
    Instructor(const Instructor& other) = default;
    Instructor& operator=(const Instructor& other) = default;
    Instructor(Instructor&& other) noexcept = default;
    Instructor& operator=(Instructor&& other) noexcept = default;

    // Changes values inside the text; codes that are not there go in before "END".
    void ModifyValue(const AttributeValues& values);

    // The reserved serial number for keep-alives and status queries, else a random one.
    static int32_t snForCommand(const std::string& code);
    static bool isQueryCode(const std::string& code);

    int32_t cmdSN() const { return m_cmdSN; }
    void setCmdSN(int32_t sn) { m_cmdSN = sn; }
    const std::string& m_Cmd() const { return m_text; }
    void setM_Cmd(std::string text) { m_text = std::move(text); }
    uint8_t cnt() const { return m_cnt; }
    void setCnt(uint8_t cnt) { m_cnt = cnt; }
    bool bAcceCmd() const { return m_bAcceCmd; }
    void setBAcceCmd(bool access) { m_bAcceCmd = access; }

private:
    int32_t m_cmdSN;
    std::string m_text;
    uint8_t m_cnt = kNewCommandSends;
    bool m_bAcceCmd = false;
};
