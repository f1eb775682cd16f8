#pragma once

#include <string>

// What a login reports to the screen that started it (the login screen, the main menu's
// re-login), always on the main thread and exactly once per attempt. Both operations are
// optional: a delegate that does not override one hears nothing of it.
class userLoginDelegate {
public:
    virtual ~userLoginDelegate() = default;

    // 1: the service accepted the login and the account is stored. 0: the login was refused
    // or the reply was not valid; "netWorkError" has already been posted.
    virtual void requestDataDidFinish(int result) {}
    // The login request failed in transport: 1 connection failure, 2 time-out, 4 cancelled
    // (other codes pass through from the client).
    virtual void requestDataError(int code, const std::string& description) {}
};
