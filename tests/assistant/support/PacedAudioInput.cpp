/*
 * Adds timing to the fed microphone and gives tests a loudspeaker that records what it is asked to
 * play. The microphone's timer only wakes it; the clock decides how many buffers are due. The
 * loudspeaker holds one finished handler at a time, which gets true when the sound ends by itself
 * and false when it is stopped or refused.
 */
#include "PacedAudioInput.h"

#include "AQRecorder.h"
#include "AssistantTimings.h"
#include "WaveFixture.h"

#include <algorithm>

PacedAudioInput::PacedAudioInput()
{
    connect(&m_timer, &QTimer::timeout, this, [this] { deliverDue(); });
}

bool PacedAudioInput::start(const AudioStreamDescription& format, std::size_t bufferBytes, BufferHandler handler)
{
    if (!FeedAudioInput::start(format, bufferBytes, std::move(handler)))
        return false;
    m_clock.start();
    m_buffersDue = 0;
    m_timer.start(AssistantTimings::inputBufferInterval());
    return true;
}

void PacedAudioInput::deliverDue()
{
    // A shortened interval may come out as 0 ms, and the next line divides by it.
    const long long interval = std::max<long long>(1, AssistantTimings::inputBufferInterval().count());
    const long long due = m_clock.elapsed() / interval;
    const long long waiting = std::min<long long>(due - m_buffersDue, AQRecorder::kBufferCount);
    // The count jumps to what is due even when fewer were handed over, which drops the excess for
    // good. With 4 due and 4 counted, one buffer still goes out, so the count becomes 5.
    m_buffersDue = std::max(due, m_buffersDue + 1);
    // At least one per turn, as before; a buffer may stop the input (the recording ended).
    for (long long i = 0; i < std::max(1LL, waiting); ++i)
        if (!isStarted() || !deliverNext())
            break;
}

void PacedAudioInput::stop()
{
    m_timer.stop();
    FeedAudioInput::stop();
}

void CapturingAudioOutput::play(std::vector<std::int16_t> samples, int sampleRate, int channels,
                                FinishedHandler finished)
{
    // The previous sound's handler hears false before the new sound is recorded.
    stop();
    if (!available) {
        if (finished)
            finished(false);
        return;
    }
    sounds.push_back({std::move(samples), sampleRate, channels});
    startPlayback(std::move(finished));
}

void CapturingAudioOutput::playFile(const std::string& path, FinishedHandler finished)
{
    stop();
    const auto bytes = WaveFixture::readFile(path);
    const bool mp3 = bytes.size() > 3
        && ((bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') || (bytes[0] == 0xff && (bytes[1] & 0xe0) == 0xe0));
    if (!available || !mp3) {
        refusedFiles.push_back(path);
        if (finished)
            finished(false);
        return;
    }
    playedFiles.push_back(path);
    startPlayback(std::move(finished));
}

void CapturingAudioOutput::startPlayback(FinishedHandler finished)
{
    m_finished = std::move(finished);
    // The queued end remembers its number. A stop raises the number, so an old end cannot finish a
    // newer sound.
    const unsigned generation = ++m_generation;
    if (!holdPlayback)
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation)
                finishPlayback();
        });
}

void CapturingAudioOutput::stop()
{
    ++stops;
    ++m_generation;
    // The handler is taken out and the member cleared before the call, so a handler that starts
    // another sound does not have its new handler wiped.
    if (auto handler = std::move(m_finished)) {
        m_finished = nullptr;
        handler(false);
    }
}

void CapturingAudioOutput::finishPlayback()
{
    if (auto handler = std::move(m_finished)) {
        m_finished = nullptr;
        handler(true);
    }
}
