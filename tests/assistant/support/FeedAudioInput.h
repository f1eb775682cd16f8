#pragma once

#include "AudioInput.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The microphone of the tests: hands over the PCM it was given, one buffer per deliver call
// (the buffer size the recorder asked for; the last one shorter), then silence when asked to
// go on like a quiet room. Knows whether it is started, so tests can wait on it.
class FeedAudioInput : public AudioInput {
public:
    bool available = true;
    bool failStart = false;
    bool silenceAfterEnd = false;

    void feed(std::vector<std::uint8_t> pcm);
    // A microphone plugged in (true) or out (false), told to whoever follows the devices.
    void plug(bool present)
    {
        available = present;
        availabilityChanged();
    }

    // The microphone being recorded from pulled out while another one stays plugged in: no more
    // sound comes from it, and whoever follows the devices is told.
    void pullOutDeviceInUse()
    {
        m_startedDeviceLeft = m_started;
        availabilityChanged();
    }

    bool isInputAvailable() const override { return available; }
    bool startedDeviceLeft() const override { return m_startedDeviceLeft; }
    double hardwareSampleRate() const override { return 44100.0; }
    int inputChannelCount() const override { return 1; }
    bool start(const AudioStreamDescription& format, std::size_t bufferBytes, BufferHandler handler) override;
    void stop() override;

    // Hands over the next buffer; false when stopped or nothing is left to hand over.
    bool deliverNext();
    // Hands over every buffer of the fed PCM.
    void deliverAll();

    bool isStarted() const { return m_started; }
    int startCount() const { return m_startCount; }
    std::size_t bufferBytes() const { return m_bufferBytes; }
    AudioStreamDescription startedFormat() const { return m_format; }
    bool fedAllPcm() const { return m_offset >= m_pcm.size(); }
    // Bytes handed over since the last start, silence included.
    std::size_t deliveredBytes() const { return m_delivered; }
    // Every byte handed over since the last start, silence included.
    const std::vector<std::uint8_t>& deliveredPcm() const { return m_deliveredPcm; }

private:
    std::vector<std::uint8_t> m_pcm;
    std::size_t m_offset = 0;
    std::size_t m_delivered = 0;
    std::vector<std::uint8_t> m_deliveredPcm;
    std::size_t m_bufferBytes = 0;
    AudioStreamDescription m_format;
    BufferHandler m_handler;
    bool m_started = false;
    bool m_startedDeviceLeft = false;
    int m_startCount = 0;
};
