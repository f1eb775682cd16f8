/*
 * Keeps one set of message ids for the whole process, so that an alert can learn that another
 * already holds its message. An alert claims an id, and a button click or its destruction gives it
 * back.
 */
#include "InfoAlertView.h"

#include <mutex>
#include <set>

namespace {

std::mutex g_registryMutex;
std::set<std::string>& registry()
{
    static std::set<std::string> ids;
    return ids;
}

}  // namespace

InfoAlertView::~InfoAlertView()
{
    unregister();
}

bool InfoAlertView::checkAndInsertMsgWithID(const std::string& messageId)
{
    // Test and insertion share one lock, so two threads cannot both claim an id.
    std::lock_guard lock(g_registryMutex);
    if (registry().count(messageId))
        return true;
    registry().insert(messageId);
    m_registeredId = messageId;
    setDelegate(this);
    return false;
}

bool InfoAlertView::isRegistered(const std::string& messageId)
{
    std::lock_guard lock(g_registryMutex);
    return registry().count(messageId) != 0;
}

void InfoAlertView::alertViewClickedButtonAtIndex(AlertView*, int)
{
    unregister();
}

void InfoAlertView::unregister()
{
    std::lock_guard lock(g_registryMutex);
    if (!m_registeredId.empty())
        registry().erase(m_registeredId);
    // Once cleared, a later destructor call cannot erase an id that another alert has claimed
    // since.
    m_registeredId.clear();
}
