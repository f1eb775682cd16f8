/*
 * Hashes a text's UTF-8 bytes to hex, and formats the configured network interface's hardware
 * address, giving back a failure text where no address can be had.
 */
#include "VLKAdditions.h"

#include "util/DeviceInfoProvider.h"
#include "util/Log.h"
#include "util/Settings.h"
#include "util/Util.h"

#include <QCryptographicHash>

#include <net/if.h>

QString VLKAdditions::md5(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString VLKAdditions::sha256(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString VLKAdditions::getMacAddress()
{
    QString failure;
    // if_nametoindex gives 0 for an unknown name, so the address is asked for only when the
    // interface exists.
    if (if_nametoindex(Settings::shared().wifiInterface().c_str()) == 0) {
        failure = QStringLiteral("if_nametoindex failure");
    } else if (const auto address = Util::deviceInfoProvider()->wifiHardwareAddress(); !address || address->size() != 6) {
        failure = QStringLiteral("sysctl msgBuffer failure");
    } else {
        const auto& b = *address;
        const QString mac = QString::asprintf("%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
        Log::info("Mac Address: %s", mac.toUtf8().constData());
        return mac;
    }
    Log::warn("Error: %s", failure.toUtf8().constData());
    // The result is never empty, so only its text tells a failure from an address.
    return failure;
}
