/*
 * Lets through only absolute http and https addresses with a host, then hands them to the
 * installed handler or, when that is empty, to the desktop.
 */
#include "URLOpener.h"

#include "util/Log.h"

#include <QDesktopServices>

namespace {

URLOpener::Handler& installedHandler()
{
    // Empty until setHandler() fills it; it is built on first use.
    static URLOpener::Handler handler;
    return handler;
}

}  // namespace

bool URLOpener::canOpenURL(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.isRelative() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

bool URLOpener::openURL(const QUrl& url)
{
    if (!canOpenURL(url)) {
        Log::warn("%s: refused an address that is not http or https", __func__);
        return false;
    }
    if (const Handler& handler = installedHandler())
        return handler(url);
    return QDesktopServices::openUrl(url);
}

void URLOpener::setHandler(Handler handler)
{
    installedHandler() = std::move(handler);
}
