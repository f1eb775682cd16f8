/*
 * Holds stateless helpers for the week-timer screens. They turn keys and error answers into texts
 * and alerts, make bar buttons, and read the units from the manager in AppState. With no manager
 * set, the unit lists come back empty, so callers need no check of their own.
 */
#include "WeektimingUi.h"

#include "WeektimingManager.h"

#include "kit/AlertView.h"
#include "kit/Button.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "util/AppState.h"
#include "util/LocalizedStrings.h"

QString WeektimingUi::text(const char* key)
{
    return QString::fromStdString(LocalizedStrings::text(key));
}

QString WeektimingUi::text(const std::string& key)
{
    return QString::fromStdString(LocalizedStrings::text(key));
}

std::string WeektimingUi::failureKey(const std::string& error, bool knowsUnbound)
{
    // An answer that named no error could not be read: it says as much as a failed transport.
    if (error.empty() || error == WeektimingManager::kErrorServer)
        return "workBad";
    // When the operation does not know this error, "ERROR_BIND_NULL" falls through and is itself
    // used as the text key.
    if (knowsUnbound && error == WeektimingManager::kErrorBindNull)
        return "deviceNotBind";
    return error;
}

AlertView* WeektimingUi::showFailureAlert(const std::string& messageKey)
{
    // There is no delegate, so nothing is told when the user closes the alert.
    auto* alert = new AlertView(QString(), text(messageKey), nullptr, text("sure"));
    alert->show();
    return alert;
}

Button* WeektimingUi::barButton(const QString& title, const char* objectName)
{
    Button* button = Button::createButtonOfRectType(title, kBarButtonFontSize);
    button->setObjectName(objectName);
    return button;
}

QList<BarButtonItem> WeektimingUi::itemsWith(Button* button)
{
    return {BarButtonItem::fixedSpace(kBarSpace), BarButtonItem::withCustomView(button)};
}

std::vector<WeektimingInfo::KnownUnit> WeektimingUi::knownUnits()
{
    std::vector<WeektimingInfo::KnownUnit> units;
    // Walks the groups in the manager's order and keeps that order in the result; a unit listed in
    // two groups would appear twice.
    if (AirconMng* manager = AppState::shared().pAirconMng())
        for (const auto& group : manager->airconArr())
            for (const auto& unit : group)
                units.push_back({unit->WiFiMac(), unit->nickname()});
    return units;
}

WeektimingInfo::Texts WeektimingUi::macsOfKind(int kind)
{
    WeektimingInfo::Texts macs;
    if (AirconMng* manager = AppState::shared().pAirconMng())
        for (const auto& unit : manager->devicesWithType(kind))
            macs.push_back(unit->WiFiMac());
    return macs;
}
