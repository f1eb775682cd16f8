/*
 * Plays back stored PCM as microphone buffers, each one pushed to the recorder's handler by a
 * deliver call. The read position belongs to the fed sound, while the delivered count and copy
 * belong to one recording. Starting again therefore clears the record but carries on in the sound
 * where it stopped; only feeding rewinds it.
 */
#include "FeedAudioInput.h"

#include <algorithm>

void FeedAudioInput::feed(std::vector<std::uint8_t> pcm)
{
    m_pcm = std::move(pcm);
    m_offset = 0;
}

bool FeedAudioInput::start(const AudioStreamDescription& format, std::size_t bufferBytes, BufferHandler handler)
{
    if (failStart || !available)
        return false;
    m_format = format;
    m_bufferBytes = bufferBytes;
    m_handler = std::move(handler);
    m_started = true;
    m_startedDeviceLeft = false;
    m_delivered = 0;
    m_deliveredPcm.clear();
    ++m_startCount;
    return true;
}

void FeedAudioInput::stop()
{
    m_started = false;
    m_startedDeviceLeft = false;
    m_handler = nullptr;
}

bool FeedAudioInput::deliverNext()
{
    if (!m_started || m_startedDeviceLeft || m_bufferBytes == 0)
        return false;
    if (m_offset >= m_pcm.size()) {
        if (!silenceAfterEnd)
            return false;
        const std::vector<std::uint8_t> quiet(m_bufferBytes, 0);
        m_delivered += quiet.size();
        m_deliveredPcm.insert(m_deliveredPcm.end(), quiet.begin(), quiet.end());
        m_handler(quiet.data(), quiet.size());
        return true;
    }
    // Ten bytes with a buffer of 4 go out as 4, 4 and 2.
    const std::size_t size = std::min(m_bufferBytes, m_pcm.size() - m_offset);
    const std::uint8_t* at = m_pcm.data() + m_offset;
    m_offset += size;
    m_delivered += size;
    m_deliveredPcm.insert(m_deliveredPcm.end(), at, at + size);
    m_handler(at, size);
    return true;
}

void FeedAudioInput::deliverAll()
{
    // The first check ends the loop when silence follows the sound, as deliverNext would then keep
    // returning true.
    while (!fedAllPcm() && deliverNext()) {
    }
}
