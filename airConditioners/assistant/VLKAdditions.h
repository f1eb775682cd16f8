#pragma once

#include <QString>

// Digests of a text's UTF-8 bytes in lower-case hex, and this machine's MAC text: the helpers
// the keyword request signs with.
class VLKAdditions {
public:
    VLKAdditions() = delete;

    static QString md5(const QString& text);
    static QString sha256(const QString& text);
    // The hardware address of the [device] wifi_interface as "%02X:%02X:%02X:%02X:%02X:%02X";
    // on failure the failure's text ("if_nametoindex failure" when there is no such interface,
    // "sysctl msgBuffer failure" when its address cannot be read) in place of the address.
    static QString getMacAddress();
};
