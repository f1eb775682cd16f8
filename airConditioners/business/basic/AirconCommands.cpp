// The unit's commands: making command texts, the setters, the alarm test, and the send on
// the unit's command thread.
#include "Aircon.h"

#include "CmdSender.h"
#include "CommandText.h"
#include "LinkTimings.h"
#include "Status.h"
#include "TransmitDevice.h"
#include "protocol/AttributeCodes.h"
#include "protocol/ProtocolTypes.h"
#include "protocol/SerialFrames.h"
#include "protocol/SerialNumbers.h"
#include "protocol/UnitLink.h"
#include "protocol/WireBytes.h"
#include "util/Log.h"
#include "util/MainQueue.h"

#include <cstring>
#include <thread>

using unitproto::loadFd;
using unitproto::storeFd;
namespace result = unitproto::result;

namespace {

// Codes whose command carries that one attribute alone.
constexpr const char* kSingleAttributeCodes[] = {"20e001", "20e0ZW", "60e0ZZ", Aircon::kAlarmStatusCode, "0000ZZ",
                                                 "0000ZW"};
constexpr const char* kPowerOnText = "20e001:30e002,END";
constexpr const char* kPowerOffText = "20e001:30e001,END";
constexpr const char* kAirQualityOnText = "20e001:30e002,20e007:30e0M4,20e004:30e0W4,20e00c:30e002,END";
constexpr const char* kPurifierIndex = "0,END";
constexpr const char* kUnitIndex = "1,END";

// Units on the relay share its socket: their messages go out one at a time.
std::mutex g_relayWriteMutex;
// Command texts are shorter than this.
constexpr size_t kMaxCommandText = 512;

bool isSingleAttributeCode(const char* code)
{
    for (const char* single : kSingleAttributeCodes)
        if (std::strcmp(code, single) == 0)
            return true;
    return false;
}

bool isSpecialEntry(const _attr_st& entry)
{
    const std::string code = unitproto::fieldText(entry.code);
    if (code.size() < 6)
        return false;
    const std::string tail = code.substr(3, 3);
    return tail == "0ZX" || tail == "0ZY" || tail == "0ZZ" || tail == "0ZW";
}

}  // namespace

// ---- Making commands.

std::optional<Instructor> Aircon::produceCommand(const char* code, const char* value, int32_t sn)
{
    const std::optional<std::string> codeText = code ? std::optional<std::string>(code) : std::nullopt;
    const std::optional<std::string> valueText = value ? std::optional<std::string>(value) : std::nullopt;
    if (code && isSingleAttributeCode(code))
        return CmdSender::getNewCommand(nullptr, codeText, valueText, sn);
    std::lock_guard lock(m_recordMutex);
    return CmdSender::getNewCommand(m_dev.get(), codeText, valueText, sn);
}

std::optional<Instructor> Aircon::produceCommand(const AttributeValues& commands, int32_t sn)
{
    if (commands.empty())
        return std::nullopt;
    std::lock_guard lock(m_recordMutex);
    return CmdSender::getNewCommand(m_dev.get(), commands, sn);
}

// ---- Setters: the value is for the demo units; a real unit sends the command it is given.

#define AIRCON_SETTER(name)                                            \
    void Aircon::name(int, const std::optional<Instructor>& cmd)       \
    {                                                                  \
        if (linkFd() <= 0)                                             \
            Log::info("aircon did not connected ");                    \
        else if (!cmd)                                                 \
            Log::info("invalid cmd ");                                 \
        else                                                           \
            issueCommand(cmd);                                         \
    }

AIRCON_SETTER(setPower)
AIRCON_SETTER(setRunMode)
AIRCON_SETTER(setSpeed)
AIRCON_SETTER(setTemp)
AIRCON_SETTER(setUDSolidWind)
AIRCON_SETTER(setLRSolidWind)
AIRCON_SETTER(setNewWind)
AIRCON_SETTER(delJiaquan)
AIRCON_SETTER(setHealth)
AIRCON_SETTER(setElecHot)
AIRCON_SETTER(setElecLock)
AIRCON_SETTER(setAutoClean)
AIRCON_SETTER(setRealAct)
AIRCON_SETTER(setWetAdditionStat)
#undef AIRCON_SETTER

// ---- Issuing.

void Aircon::issueCommand(const std::optional<Instructor>& cmd)
{
    const std::string mac = WiFiMac();
    if (linkFd() <= 0 || !cmd) {
        Log::info("[%s] did not connected or cmd invalid", mac.c_str());
        return;
    }
    if (cmd->m_Cmd() != kAlarmStatusText && !canSendCommand2Aircon(cmd->m_Cmd())) {
        MainQueue::after(LinkTimings::unitRefusalAnswerDelay(), [weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->NotifyNoStsChangeMsg();
        });
        return;
    }
    Log::info("[%s] issue command:sn:%d cmd:%s ", mac.c_str(), cmd->cmdSN(), cmd->m_Cmd().c_str());
    if (m_cmdSender)
        m_cmdSender->issueCommand(*cmd);
    if (!isLocalMachine())
        std::this_thread::sleep_for(LinkTimings::unitRelayIssuePause());
}

void Aircon::issueCommand(const std::optional<Instructor>& cmd, const AttributeValues&)
{
    issueCommand(cmd);
}

bool Aircon::canSendCommand2Aircon(const std::string& text) const
{
    const bool power = text == kPowerOnText || text == kPowerOffText;
    const std::string mac = WiFiMac();
    Log::debug("[%s] %s power on/off command", mac.c_str(), power ? "is" : "is not");
    const int fd = linkFd();
    if ((alarmNum() <= 0 || power) && fd > 0)
        return true;
    Log::info("can't issue command to [%s], Online[%d] alarm[%d]", mac.c_str(), fd, alarmNum());
    return false;
}

bool Aircon::isWaitingFor(int32_t sn) const
{
    return m_cmdSender && m_cmdSender->isWaitingFor(sn);
}

void Aircon::waitingForCloudResponse()
{
    if (m_cmdSender)
        m_cmdSender->setWaitSN(unitproto::serial::kResent);
}

void Aircon::sendStopAlarmCommand()
{
    issueCommand(Instructor(isAirPurifier() ? "0000ZX,END" : "20e0ZX,END", 0));
}

// ---- Sending.

std::string Aircon::indexList() const
{
    return isAirPurifier() ? kPurifierIndex : kUnitIndex;
}

bool Aircon::textIsFrameable(const std::string& text) const
{
    _attr_st entries[unitproto::kOperListCapacity] = {};
    int count = 0;
    parse_oper_list(text.c_str(), entries, &count);
    if (count < 1)
        return false;
    const bool purifier = unitproto::isPurifierType(m_dev->type_id, sizeof m_dev->type_id);
    const std::string index = indexList();
    uint8_t frame[unitproto::kFrameBufferSize];
    int length = 0;
    int refused = 1;
    if (count > 1) {
        refused = purifier ? set_cl_e_group_cmd(entries, count, frame, &length)
                           : set_ac_group_cmd(entries, count, frame, &length, index.c_str());
    } else if (isSpecialEntry(entries[0])) {
        return true;
    } else {
        refused = purifier ? get_cl_e_exeoper_buf(entries[0].code, entries[0].value, frame, &length)
                           : get_ac_exeoper_buf(entries[0].code, entries[0].value, frame, &length, index.c_str());
    }
    return refused == 0 && length > 0;
}

Aircon::SendResult Aircon::sendText(const std::string& text, int32_t sn, int* code)
{
    *code = result::failed;
    // A text that no frame can carry never reaches the link, so the link is not to blame.
    if (text.size() >= kMaxCommandText || !textIsFrameable(text))
        return SendResult::NotSent;
    const int relay = relayConnection();
    const SocketLease lease = leaseSocket();
    if (lease.fd < 1)
        return SendResult::LinkFailed;
    // The message is built from a copy of the record: no lock over the write but the
    // writer's own, held for this one message (its send time-out bounds it).
    _dev_st sender{};
    {
        std::lock_guard lock(m_linkMutex);
        std::memcpy(sender.mac, m_dev->mac, sizeof sender.mac);
        std::memcpy(sender.session, m_dev->session, sizeof sender.session);
        std::memcpy(sender.type_id, m_dev->type_id, sizeof sender.type_id);
        sender.direct = m_dev->direct;
    }
    unitproto::storeFd(sender, lease.fd);
    sender.cmd = text.c_str();
    int rc = result::failed;
    {
        std::lock_guard writer(lease.fd == relay ? g_relayWriteMutex : m_writeMutex);
        rc = exe_oper(&sender, sn, indexList().c_str());
    }
    bool replaced = false;
    {
        std::lock_guard lock(m_linkMutex);
        replaced = lease.generation != m_linkGeneration;
    }
    returnSocket(lease);
    *code = rc;
    if (rc == result::ok)
        return SendResult::Sent;
    // A socket closed under the write by whoever replaced the link is not a link failure.
    return replaced ? SendResult::LinkReplaced : SendResult::LinkFailed;
}

int Aircon::execGroupOper(const Instructor& command)
{
    if (isVirtualDevice())
        return 0;
    const std::string mac = WiFiMac();
    const int32_t sn = command.cmdSN();
    Log::info("[%s] \nexec GroupOper attr:%s\nSN:%d", mac.c_str(), command.m_Cmd().c_str(), sn);
    std::lock_guard send(m_sendMutex);
    if (isLocalMachine() && linkFd() < 1)
        setAirconAsRemoteDevice();

    if (linkFd() > 0 || isLocalMachine()) {
        m_bSkipHeatCheck.store(true);
        Log::debug("[%s] local = %d", mac.c_str(), isLocalMachine() ? 1 : 0);
        int code = result::ok;
        SendResult sent = SendResult::Sent;
        std::string text = command.m_Cmd();
        std::string again;
        if (text == kAlarmStatusText) {
            text = isAirPurifier() ? "0000ZY,END" : "60e0ZY,END";
            again = isAirPurifier() ? "0000ZZ,END" : "60e0ZZ,END";
        } else if (sn == unitproto::serial::kResent) {
            again = text;
        }
        sent = sendText(text, sn, &code);
        Log::info("exe_oper %s [%s] sn[%d]", sent == SendResult::Sent ? "ok" : "err", text.c_str(), sn);
        if (sent == SendResult::Sent && !again.empty()) {
            std::this_thread::sleep_for(LinkTimings::unitSecondSendDelay());
            sent = sendText(again, sn, &code);
            Log::info("exe_oper again %s [%s] sn[%d]", sent == SendResult::Sent ? "ok" : "err", again.c_str(), sn);
        }
        if (sent == SendResult::Sent)
            return 0;
        if (sent == SendResult::NotSent) {
            Log::info("[%s] command [%s] has no frame; not sent, link kept", mac.c_str(), text.c_str());
            return code;
        }
        if (sent == SendResult::LinkReplaced) {
            Log::info("[%s] link replaced while sending [%s]", mac.c_str(), text.c_str());
            return code;
        }
        Log::info("%d line:failed to send data to [%s],SN[%d],cmd:[%s]", __LINE__, mac.c_str(), sn,
                  command.m_Cmd().c_str());
        dropOwnSocket();
        setAirconAsRemoteDevice();
        return code;
    }

    Log::info("[%s] fd[%d] invalid, can't send cmd", mac.c_str(), linkFd());
    m_isOnline.store(false);
    m_canBeConnect.store(false);
    m_isLocalMachine.store(false);
    if (WiFiIP()) {
        std::lock_guard lock(m_linkMutex);
        std::memset(m_dev->ip, 0, sizeof m_dev->ip);
    }
    setWiFiIP(std::nullopt);
    {
        std::lock_guard lock(m_linkMutex);
        m_dev->direct = 0;
    }
    return result::failed;
}

bool Aircon::powerOnForAirQuality()
{
    std::lock_guard send(m_sendMutex);
    int code = result::failed;
    return sendText(kAirQualityOnText, 0, &code) == SendResult::Sent;
}

bool Aircon::powerOffForAirQuality()
{
    std::lock_guard send(m_sendMutex);
    int code = result::failed;
    return sendText(kPowerOffText, 0, &code) == SendResult::Sent;
}

// ---- Status operations.

void Aircon::setAircon2CloudMode()
{
    constexpr int kCloudMode = 254;
    const auto current = AirconStat();
    if ((current->runMode() == 0 && current->windSpeed() == 6) || current->runMode() == kCloudMode) {
        auto changed = std::make_shared<Status>(*current);
        changed->setRunMode(kCloudMode);
        setAirconStat(changed);
        Log::info("setAircon2CloudMode:set [%s] to cloud mode", WiFiMac().c_str());
    } else {
        Log::info("[%s] is not in auto_mode and auto_wind,so isn't cloud mode", WiFiMac().c_str());
    }
}

void Aircon::copyStatus(Status& status) const
{
    const auto current = AirconStat();
    status.setTemp(current->temp());
    status.setAirQuality(current->airQuality());
    status.setOutTemp(current->outTemp());
    status.setPower(current->power());
    status.setRunMode(current->runMode());
    status.setWindSpeed(current->windSpeed());
    status.setSolidBlow(current->solidBlow());
    status.setPowerMode(current->powerMode());
    status.setHotOnoff(current->hotOnoff());
    status.setHealth(current->health());
    status.setRoundOnoff(current->roundOnoff());
    status.setSetRound(current->setRound());
    status.setSetAdd(current->setAdd());
    status.setO2Onoffl(current->o2Onoffl());
    status.setWetstat(current->wetstat());
    status.setStemp(current->stemp());
    status.setDelOnOff(current->delOnOff());
    status.setCleanOnOff(current->cleanOnOff());
    status.setLockOnOff(current->lockOnOff());
    status.setRealActOnOff(current->realActOnOff());
}

void Aircon::checkSleepCurveSts(const std::optional<std::string>& macList)
{
    if (macList)
        m_bExecCurve.store(macList->find(WiFiMac()) != std::string::npos);
}
