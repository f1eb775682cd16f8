/*
 * Keeps the temperature box in step with the focused unit. update() paints the cached value at
 * once and starts a fetch when the focused MAC differs from the last one asked for; pushed() takes
 * values that arrive unasked. Both the fetch's reply and a push write the manager's cache first
 * and touch the widgets only if that MAC is still the focused one.
 */
#include "CommunityTemperatureBox.h"

#include "CommunityTemperature.h"

#include "kit/Label.h"
#include "kit/View.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "network/User.h"
#include "util/AppState.h"

#include <cstdlib>

namespace {

std::shared_ptr<Aircon> focusedUnit()
{
    AirconMng* manager = AppState::shared().pAirconMng();
    return manager ? manager->getSelectedDevice() : nullptr;
}

std::optional<std::string> cached(const std::string& mac)
{
    AirconMng* manager = AppState::shared().pAirconMng();
    if (!manager)
        return std::nullopt;
    const auto all = manager->aroundTempDict();
    const auto found = all.find(mac);
    if (found == all.end())
        return std::nullopt;
    return found->second;
}

}  // namespace

CommunityTemperatureBox::CommunityTemperatureBox(QWidget* box, Label* value) : m_box(box), m_value(value) {}

// Parsing stops at the first character that is not part of a whole number: "23.6" gives 23, "-3.5"
// gives -3, and a text without a leading number gives 0.
int CommunityTemperatureBox::wholeValue(const std::string& text)
{
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

void CommunityTemperatureBox::hide()
{
    if (m_box)
        View::setViewHidden(m_box, true);
}

void CommunityTemperatureBox::show(int temperature)
{
    if (!m_box || !m_value)
        return;
    // The limit itself is still shown: -99 appears, -100 hides the box.
    View::setViewHidden(m_box, temperature < CommunityTemperature::kLowestShown);
    m_value->setText(QString::number(temperature));
}

void CommunityTemperatureBox::update()
{
    const auto unit = focusedUnit();
    if (!unit)
        return;
    const std::string mac = unit->WiFiMac();
    // The demo branch returns before the MAC is remembered, so a real user's later update() for
    // the same unit still fetches.
    if (!User::isRealUser() && User::getLoginUser()) {
        if (m_box && m_value) {
            View::setViewHidden(m_box, false);
            m_value->setText(kDemoTemperature);
        }
        return;
    }
    if (const auto value = cached(mac))
        show(wholeValue(*value));
    else
        hide();
    if (mac == m_aroundTempDeviceMac)
        return;
    // Remembered before the request goes out, so repeated calls while it is pending send no second
    // one. After a failure, the same unit is asked for again only once another MAC has been
    // focused in between.
    m_aroundTempDeviceMac = mac;
    // The handler captures guarded widget pointers and the MAC instead of this object, which may
    // be gone when the reply comes.
    QPointer<QWidget> box = m_box;
    QPointer<Label> label = m_value;
    CommunityTemperature::fetchCommunityTemperatureWithMac(mac, [box, label, mac](bool success, int temperature) {
        if (!success || !box || !label)
            return;
        if (AirconMng* manager = AppState::shared().pAirconMng())
            manager->setAroundTemp(mac, QString::number(temperature).toStdString());
        // The focus may have moved to another unit while the service was asked: its box is not
        // this unit's any more.
        const auto unit = focusedUnit();
        if (!unit || unit->WiFiMac() != mac)
            return;
        View::setViewHidden(box, temperature < CommunityTemperature::kLowestShown);
        label->setText(QString::number(temperature));
    });
}

void CommunityTemperatureBox::pushed(const std::string& mac, const std::string& temp, bool applies)
{
    AirconMng* manager = AppState::shared().pAirconMng();
    // Cached even when the box does not apply, so a later update() finds the value.
    if (manager && !mac.empty())
        manager->setAroundTemp(mac, temp);
    if (!applies)
        return;
    const auto unit = focusedUnit();
    if (!unit || unit->WiFiMac() != mac)
        return;
    if (const auto value = cached(mac))
        show(wholeValue(*value));
}
