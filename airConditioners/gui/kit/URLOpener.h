#pragma once

#include <QUrl>

#include <functional>

// Hands a web address to whatever shows web pages outside the app: the desktop's handler
// (the default browser). Only absolute http and https addresses leave the app; anything else
// (a file, a script, another app's scheme) is refused. Tests install a recorder instead of
// the desktop's handler. Main thread only.
class URLOpener {
public:
    // Opens the address; true when it was handed on and the handler took it.
    using Handler = std::function<bool(const QUrl& url)>;

    URLOpener() = delete;

    // Whether the address is one the app hands on: absolute http or https with a host.
    static bool canOpenURL(const QUrl& url);
    // False, and nothing is opened, when canOpenURL() says no or the handler fails.
    static bool openURL(const QUrl& url);
    // Replaces the desktop's handler; an empty handler puts it back.
    static void setHandler(Handler handler);
};
