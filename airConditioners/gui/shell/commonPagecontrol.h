#pragma once

#include "kit/PageControl.h"

// The page control of the main control screen: the platform's, unchanged.
class commonPagecontrol : public PageControl {
    Q_OBJECT
public:
    using PageControl::PageControl;
};
