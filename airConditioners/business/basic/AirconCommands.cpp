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
#include "util/BlockingCalls.h"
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

// Command texts are shorter than this.
constexpr size_t kMaxCommandText = 512;

bool isSingleAttributeCode(const char* code)
{
    for (const char* single : kSingleAttributeCodes)
        if (std::strcmp(code, single) == 0)
            return true;
    return false;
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
    if (linkFd() <= 0 || !cmd || isLetGo()) {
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
    // The command leaves first: the log line wakes the log's thread, which would otherwise
    // take the processor before the send.
    if (m_cmdSender)
        m_cmdSender->issueCommand(*cmd);
    Log::info("[%s] issue command:sn:%d cmd:%s ", mac.c_str(), cmd->cmdSN(), cmd->m_Cmd().c_str());
    if (!isLocalMachine()) {
        BlockingCalls::note(kRelayIssuePause);
        std::this_thread::sleep_for(LinkTimings::unitRelayIssuePause());
    }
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

void Aircon::copyTarget(_dev_st& target) const
{
    std::lock_guard lock(m_linkMutex);
    std::memcpy(target.mac, m_dev->mac, sizeof target.mac);
    std::memcpy(target.session, m_dev->session, sizeof target.session);
    std::memcpy(target.type_id, m_dev->type_id, sizeof target.type_id);
    target.direct = m_dev->direct;
}

Aircon::RestWrite Aircon::writeUnsentRestLocked(const SocketLease& lease)
{
    if (m_unsentRest.empty())
        return RestWrite::nothing;
    RestWrite outcome = RestWrite::dropped;
    if (lease.fd > 0 && lease.generation == m_unsentRestGeneration)
        outcome = unitproto::writeRest(lease.fd, m_unsentRest) == result::ok ? RestWrite::written : RestWrite::failed;
    Log::info("exe_oper %s [%s] (its rest)", outcome == RestWrite::written ? "ok" : "err", m_unsentRestText.c_str());
    m_unsentRest.clear();
    m_unsentRestText.clear();
    m_lastRestWrite = outcome;
    return outcome;
}

Aircon::SendResult Aircon::sendText(const std::string& text, int32_t sn, int* code)
{
    *code = result::failed;
    if (text.size() >= kMaxCommandText)
        return SendResult::NotSent;
    // Who the command goes to, copied so that nothing is held while it is framed and written.
    _dev_st target{};
    copyTarget(target);
    // Parsed and framed once; a text that no frame can carry never reaches the link, so the
    // link is not to blame.
    unitproto::FramedCommand command =
        unitproto::frameCommand(text.c_str(), unitproto::targetOf(target), sn, indexList().c_str());
    if (command.bytes.empty())
        return SendResult::NotSent;
    const auto relayDevice = TransmitDevice::existingDevice();
    const int relay = relayDevice ? relayDevice->getConnection() : -1;
    const SocketLease lease = leaseSocket();
    if (lease.fd < 1)
        return SendResult::LinkFailed;
    if (lease.direct != (target.direct == 1)) {
        // The link changed kind since the copy: the message is framed for the one in hand.
        copyTarget(target);
        command = unitproto::frameCommand(text.c_str(), unitproto::targetOf(target), sn, indexList().c_str());
    }
    int rc = result::failed;
    if (!lease.direct || lease.fd == relay) {
        // Units on the relay share its socket. The relay may have closed it meanwhile (it lets
        // go of the number before it closes it), and the number may be another socket's by
        // now: written only while it is still the relay's.
        std::lock_guard writer(TransmitDevice::relayWriteMutex());
        if (relayDevice && relayDevice->getConnection() == lease.fd)
            rc = unitproto::writeCommand(lease.fd, command);
    } else {
        // One message at a time on a socket; held for this one write (and the rest of one
        // sent in part before it), which the send time-out bounds.
        std::lock_guard writer(m_writeMutex);
        if (writeUnsentRestLocked(lease) != RestWrite::failed)
            rc = unitproto::writeCommand(lease.fd, command);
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

GroupCommandIssueDelegate::ImmediateSend Aircon::sendAtOnce(const Instructor& command)
{
    using Outcome = ImmediateSend;
    const std::string& text = command.m_Cmd();
    const int32_t sn = command.cmdSN();
    // The commands sent twice with a pause, demo units and the relay keep the command thread.
    if (isVirtualDevice() || !isLocalMachine() || text == kAlarmStatusText || sn == unitproto::serial::kResent
        || text.size() >= kMaxCommandText)
        return Outcome::handedOver;
    std::unique_lock send(m_sendMutex, std::try_to_lock);
    if (!send)
        return Outcome::handedOver;
    _dev_st target{};
    copyTarget(target);
    if (target.direct != 1)
        return Outcome::handedOver;
    const unitproto::FramedCommand framed =
        unitproto::frameCommand(text.c_str(), unitproto::targetOf(target), sn, indexList().c_str());
    if (framed.bytes.empty())
        return Outcome::handedOver;  // the command thread tells why
    const SocketLease lease = leaseSocket();
    if (lease.fd < 1 || !lease.direct) {
        returnSocket(lease);
        return Outcome::handedOver;
    }
    Outcome outcome = Outcome::handedOver;
    {
        std::unique_lock writer(m_writeMutex, std::try_to_lock);
        if (writer && m_unsentRest.empty()) {
            const long put = unitproto::writeCommandNow(lease.fd, framed);
            if (put == static_cast<long>(framed.bytes.size())) {
                outcome = Outcome::sent;
            } else if (put > 0) {
                m_unsentRest.assign(framed.bytes.begin() + put, framed.bytes.end());
                m_unsentRestGeneration = lease.generation;
                m_unsentRestText = text;
                outcome = Outcome::partlySent;
            }
        }
    }
    returnSocket(lease);
    if (outcome == Outcome::handedOver)
        return outcome;
    m_bSkipHeatCheck.store(true);
    // One line for the send: each line costs its formatting on the sending thread, before the
    // next unit of a group gets its command.
    Log::info("[%s] \nexec GroupOper attr:%s\nSN:%d%s", WiFiMac().c_str(), text.c_str(), sn,
              outcome == Outcome::sent ? " exe_oper ok" : " (in part)");
    return outcome;
}

int Aircon::finishPartlySent()
{
    std::lock_guard send(m_sendMutex);
    const SocketLease lease = leaseSocket();
    RestWrite rest = RestWrite::nothing;
    {
        std::lock_guard writer(m_writeMutex);
        rest = writeUnsentRestLocked(lease);
        // Another writer may have met the rest first.
        if (rest == RestWrite::nothing)
            rest = m_lastRestWrite;
    }
    returnSocket(lease);
    if (rest == RestWrite::failed) {
        // The stream to the unit ends inside a message: the link is of no further use.
        Log::info("[%s] failed to send the rest of a command", WiFiMac().c_str());
        dropOwnSocket();
        setAirconAsRemoteDevice();
    }
    // Not out: the command's second send goes on whatever link the unit has now.
    return rest == RestWrite::written ? result::ok : result::failed;
}

int Aircon::execGroupOper(const Instructor& command)
{
    if (isVirtualDevice())
        return 0;
    const std::string mac = WiFiMac();
    const int32_t sn = command.cmdSN();
    if (isLetGo()) {
        // Issued before the unit was let go: neither its link nor the relay's carries it now.
        Log::info("[%s] let go, command [%s] dropped", mac.c_str(), command.m_Cmd().c_str());
        return result::failed;
    }
    Log::info("[%s] \nexec GroupOper attr:%s\nSN:%d", mac.c_str(), command.m_Cmd().c_str(), sn);
    std::unique_lock send(m_sendMutex);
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
            // Other commands to the unit may go out during the pause.
            send.unlock();
            std::this_thread::sleep_for(LinkTimings::unitSecondSendDelay());
            send.lock();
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
