#pragma once

#include "AppDelegate.h"

// What the app plugs into its delegate: the login screen and the screens of the features that
// are built, behind the menu's and the control screens' makers. The executable and the
// end-to-end tests start the app from the same parts.
class AppParts {
public:
    AppParts() = delete;

    static AppDelegate::Parts make();
};
