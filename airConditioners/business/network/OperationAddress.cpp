/*
 * Joins the three parts afresh on each call, adding or removing no slash.
 */
#include "OperationAddress.h"

#include "NetworkConstants.h"
#include "util/Settings.h"

std::string operationAddress(const std::string& operationPath)
{
    return Settings::shared().cloudBaseAddress() + NetworkConstants::kServicePath + operationPath;
}
