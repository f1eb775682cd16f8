/*
 * Hands the manager's answers on to the screen: each of the four methods calls its namesake on the
 * screen with the arguments unchanged. The screen is looked up through the weak reference when an
 * answer arrives, not when the request was made, so a null lookup ends the call there. Nothing is
 * stored, so a dropped answer is not repeated later.
 */
#include "WeektimingAnswerRelay.h"

void WeektimingAnswerRelay::weektimingManagerGetWeektimingSucceed(WeektimingManager& manager, bool succeed,
                                                                  const std::optional<std::vector<WeektimingInfo::Ptr>>& list,
                                                                  const std::string& resultError)
{
    if (WeektimingManagerDelegate* screen = m_screen.get())
        screen->weektimingManagerGetWeektimingSucceed(manager, succeed, list, resultError);
}

void WeektimingAnswerRelay::weektimingManagerSetWeektimingSucceed(WeektimingManager& manager, bool succeed,
                                                                  const std::string& resultError)
{
    if (WeektimingManagerDelegate* screen = m_screen.get())
        screen->weektimingManagerSetWeektimingSucceed(manager, succeed, resultError);
}

// The error is optional here and in the delete answer; it is passed on as it came, absent or not.
void WeektimingAnswerRelay::weektimingManagerChangeWeektimingStatusSucceed(WeektimingManager& manager, bool succeed,
                                                                           const std::optional<std::string>& resultError)
{
    if (WeektimingManagerDelegate* screen = m_screen.get())
        screen->weektimingManagerChangeWeektimingStatusSucceed(manager, succeed, resultError);
}

void WeektimingAnswerRelay::weektimingManagerDeleteWeektimingSucceed(WeektimingManager& manager, bool succeed,
                                                                     const std::optional<std::string>& resultError)
{
    if (WeektimingManagerDelegate* screen = m_screen.get())
        screen->weektimingManagerDeleteWeektimingSucceed(manager, succeed, resultError);
}
