#pragma once

#include "AudioStreamDescription.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// A source of recorded sound: the microphone through Qt Multimedia in the app, a WAVE file in
// tests. It hands over filled buffers of the size asked for; the last buffer before a stop may
// be shorter. Buffers arrive on the thread that owns the input (the main thread in the app).
class AudioInput {
public:
    using BufferHandler = std::function<void(const std::uint8_t* bytes, std::size_t size)>;

    virtual ~AudioInput() = default;

    // Whether an input device is there to record from.
    virtual bool isInputAvailable() const = 0;
    // The device's own rate and channel count (read before the recorder asks for its own).
    virtual double hardwareSampleRate() const = 0;
    virtual int inputChannelCount() const = 0;
    // Starts handing over buffers of bufferBytes in the given format; false when the device
    // cannot start. No buffer is handed over after stop() returns.
    virtual bool start(const AudioStreamDescription& format, std::size_t bufferBytes, BufferHandler handler) = 0;
    // Stops at once; buffers still queued are dropped.
    virtual void stop() = 0;
    // Whether the device the input was started on has left the system's inputs since (a
    // headset pulled out while another microphone stays); false while not started.
    virtual bool startedDeviceLeft() const { return false; }

    // Input devices come and go (a headset plugged in or out): the handler hears, on the main
    // thread, whether one is there after each change, until the returned id is given back.
    using AvailabilityHandler = std::function<void(bool available)>;
    std::uint64_t observeAvailability(AvailabilityHandler handler)
    {
        m_observers.emplace(++m_lastObserver, std::move(handler));
        return m_lastObserver;
    }
    void stopObservingAvailability(std::uint64_t id) { m_observers.erase(id); }

protected:
    // For the devices: the set of inputs changed.
    void availabilityChanged()
    {
        const bool available = isInputAvailable();
        std::vector<std::uint64_t> ids;
        for (const auto& entry : m_observers)
            ids.push_back(entry.first);
        // A handler may stop its own or another's observation.
        for (std::uint64_t id : ids) {
            const auto found = m_observers.find(id);
            if (found != m_observers.end()) {
                const AvailabilityHandler handler = found->second;
                handler(available);
            }
        }
    }

private:
    std::map<std::uint64_t, AvailabilityHandler> m_observers;
    std::uint64_t m_lastObserver = 0;
};
