#pragma once

#include "basic/AirconCMDDelegate.h"

#include <functional>
#include <mutex>
#include <optional>

class QObject;

// The command runner's callback of a control page. The runner holds it weakly and calls it on
// its worker thread (the main queue after a mode command); the page owns it and detaches it
// when it goes, so a late callback never reaches a freed page. The handlers run on the calling
// thread: a page moves its view work to the main thread itself.
class PageCommandDelegate : public AirconCMDDelegate {
public:
    struct Handlers {
        std::function<void(int failed)> message;
        std::function<void()> discardAudioCommand;
    };

    explicit PageCommandDelegate(Handlers handlers) : m_handlers(std::move(handlers)) {}

    // A handler that hands the work to the main thread, where it runs only while the owner lives.
    static std::function<void()> onMainThread(QObject* owner, std::function<void()> work);
    // The message handler of a page whose wait the answer's refresh ends: only a command that
    // failed (1) runs the work, on the main thread.
    static std::function<void(int failed)> onFailure(QObject* owner, std::function<void()> work);

    void AirconCMDDelegateMessage(int failed, const void* message) override;
    void discardAudioCommand() override;
    // Only keeps the record; the page reads it on the main thread after the runner's
    // main-queue notification.
    void setCloudRunModeAlert(const std::optional<Weather>& weather) override;

    std::optional<Weather> weatherForCloud() const;
    void setWeatherForCloud(const std::optional<Weather>& weather);
    // No handler runs after this returns.
    void detach();

private:
    mutable std::mutex m_mutex;
    Handlers m_handlers;
    std::optional<Weather> m_weather;
};
