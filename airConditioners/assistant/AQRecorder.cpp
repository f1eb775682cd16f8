/*
 * Sound flows from the AudioInput into a WAVE file, and at the end into a rebuilt copy and a FLAC
 * file. BeginRecording sets the format, opens the file and starts the input, whose buffers reach
 * handleInputBuffer until a stop. FinishRecording then closes, rebuilds and encodes in that order,
 * each step running only if the one before succeeded. An open m_recordFile is what lets a buffer
 * be written, so it is closed only after the input has stopped.
 */
#include "AQRecorder.h"

#include "AssistantPaths.h"
#include "AudioInput.h"
#include "WaveFileHeader.h"
#include "WaveToFlac.h"

#include "util/Log.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Shared by all recorders of the process: any BeginRecording sets it back to zero, and
// FinishRecording hands it to the FLAC encoder as the length of the samples.
std::atomic<std::uint32_t> AQRecorder::s_recordedBytes{0};

namespace {

constexpr double kRecordSampleRate = 16000.0;
constexpr std::uint32_t kRecordChannels = 2;
constexpr std::uint32_t kRecordBits = 16;
constexpr std::size_t kCopyChunk = 4096;

void reportError(const char* what)
{
    Log::error("Error: %s", what);
}

}  // namespace

AQRecorder::AQRecorder(AudioInput& input)
    : m_input(input)
{
}

AQRecorder::~AQRecorder()
{
    // The observer and the buffer handler both capture this, so both must end before the recorder
    // goes; the input outlives it. A recording still running is closed here without being rebuilt
    // or encoded.
    stopObservingInputs();
    if (m_running)
        m_input.stop();
    if (m_recordFile)
        std::fclose(m_recordFile);
}

std::size_t AQRecorder::computeRecordBufferSize(const AudioStreamDescription& format, double seconds)
{
    // Rounded up, so a fraction of a frame still gets room. With 0.5 s at 16000 Hz this is 8000
    // frames, and at 4 bytes a frame 32000 bytes.
    const auto frames = static_cast<std::size_t>(std::ceil(seconds * format.sampleRate));
    if (format.bytesPerFrame > 0)
        return frames * format.bytesPerFrame;
    // Packets of a variable size: as many of the largest packets as the frames fill.
    if (format.bytesPerPacket == 0) {
        reportError("couldn't get queue's maximum output packet size");
        return 0;
    }
    std::size_t packets = format.framesPerPacket > 0 ? frames / format.framesPerPacket : frames;
    // A short time may not fill one packet: 160 frames with 1024 to a packet divide to 0, and a
    // buffer must hold at least one.
    if (packets == 0)
        packets = 1;
    return packets * format.bytesPerPacket;
}

void AQRecorder::setupAudioFormat()
{
    m_recordFormat = {};
    // The device's own rate and channels are read, then replaced: the services take 16 kHz stereo.
    Log::debug("input hardware: %g Hz, %d channels", m_input.hardwareSampleRate(), m_input.inputChannelCount());
    m_recordFormat.formatId = AudioStreamDescription::kLinearPcm;
    m_recordFormat.sampleRate = kRecordSampleRate;
    m_recordFormat.channelsPerFrame = kRecordChannels;
    m_recordFormat.formatFlags = AudioStreamDescription::kSignedIntegerPacked;
    m_recordFormat.bitsPerChannel = kRecordBits;
    // Uncompressed sound has one frame to a packet, so both sizes are the same: 2 bytes for each
    // of 2 channels, 4 in all.
    m_recordFormat.bytesPerFrame = m_recordFormat.bytesPerPacket = (kRecordBits / 8) * kRecordChannels;
    m_recordFormat.framesPerPacket = 1;
}

bool AQRecorder::BeginRecording(const std::string& fileName)
{
    // A recording still under way is finished first, encoding included, so its file is closed
    // before the members are set anew.
    if (m_running)
        FinishRecording();
    m_fileName = fileName;
    s_recordedBytes = 0;
    m_level = 0;
    setupAudioFormat();
    m_recordPacket = 0;

    // A failed recording must not leave an earlier request's FLAC file to be sent.
    if (const std::string flacPath = AssistantPaths::temporaryPath(kFlacFileName); !flacPath.empty())
        std::remove(flacPath.c_str());
    m_filePath = AssistantPaths::temporaryPath(fileName);
    m_recordFile = m_filePath.empty() ? nullptr : std::fopen(m_filePath.c_str(), "w+b");
    if (!m_recordFile) {
        reportError("couldn't create the recording file");
        m_fileName.clear();
        return false;
    }
    // The header goes in before any sample; its sizes are filled in by closeRecordingFile, once
    // the length is known.
    write_wave_header(m_recordFile, static_cast<int>(m_recordFormat.channelsPerFrame),
                      static_cast<int>(m_recordFormat.sampleRate), static_cast<int>(m_recordFormat.bitsPerChannel));

    const std::size_t bufferBytes = computeRecordBufferSize(m_recordFormat, kBufferSeconds);
    m_running = true;
    if (!m_input.start(m_recordFormat, bufferBytes,
                       [this](const std::uint8_t* bytes, std::size_t size) { handleInputBuffer(bytes, size); })) {
        reportError("couldn't start the audio input");
        m_running = false;
        std::fclose(m_recordFile);
        m_recordFile = nullptr;
        m_fileName.clear();
        return false;
    }
    // Observed only after the input has started, so the failure paths above have no observation to
    // end.
    m_inputsObserver = m_input.observeAvailability([this](bool available) { inputsChanged(available); });
    return true;
}

void AQRecorder::inputsChanged(bool available)
{
    // Another device coming or going leaves the recording alone as long as the one in use stays
    // and some input is available.
    if (m_running && m_interrupted && (!available || m_input.startedDeviceLeft())) {
        // The handler may finish the recording and so end this observation: it runs from a copy.
        const auto interrupted = m_interrupted;
        interrupted();
    }
}

void AQRecorder::stopObservingInputs()
{
    // Zero stands for no observation, as the input's ids begin at 1; this makes a repeated call
    // harmless.
    if (m_inputsObserver != 0)
        m_input.stopObservingAvailability(m_inputsObserver);
    m_inputsObserver = 0;
}

void AQRecorder::handleInputBuffer(const std::uint8_t* bytes, std::size_t size)
{
    if (!m_recordFile || size == 0)
        return;
    if (std::fwrite(bytes, 1, size, m_recordFile) != size) {
        reportError("writing the recording failed");
        return;
    }
    // Counts packets, not bytes: a full buffer of 32000 bytes adds 8000.
    m_recordPacket += static_cast<std::int64_t>(size / m_recordFormat.bytesPerPacket);
    s_recordedBytes += static_cast<std::uint32_t>(size);
    int peak = 0;
    // Samples are put together low byte first, and an odd last byte is left out. The peak is taken
    // over both channels; widening to int before abs lets -32768 become 32768, which gives a level
    // of exactly 1, while 16384 gives 0.5.
    for (std::size_t i = 0; i + 1 < size; i += 2)
        peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8)))));
    m_level = static_cast<float>(peak) / 32768.0f;
    m_lastBufferBytes = size;
    if (m_observer)
        m_observer(size);
}

bool AQRecorder::closeRecordingFile()
{
    if (!m_recordFile)
        return false;
    patch_wave_sizes(m_recordFile);
    // fclose writes out what is still buffered, so its failure counts as a failed recording.
    const bool closed = std::fclose(m_recordFile) == 0;
    m_recordFile = nullptr;
    return closed;
}

bool AQRecorder::rebuildRecording()
{
    std::FILE* recorded = std::fopen(m_filePath.c_str(), "rb");
    const std::string rebuiltPath = AssistantPaths::temporaryPath(kRebuiltFileName);
    std::FILE* rebuilt = rebuiltPath.empty() ? nullptr : std::fopen(rebuiltPath.c_str(), "w+b");
    bool ok = recorded && rebuilt;
    if (ok) {
        write_wave_header(rebuilt, static_cast<int>(kRecordChannels), static_cast<int>(kRecordSampleRate),
                          static_cast<int>(kRecordBits));
        // The recording's own header stays behind: the rebuilt file holds the samples once.
        std::fseek(recorded, kWaveHeaderSize, SEEK_SET);
        std::array<char, kCopyChunk> chunk{};
        std::size_t got = 0;
        while (ok && (got = std::fread(chunk.data(), 1, chunk.size(), recorded)) > 0)
            ok = std::fwrite(chunk.data(), 1, got, rebuilt) == got;
        ok = ok && patch_wave_sizes(rebuilt) == 0;
    }
    if (recorded)
        std::fclose(recorded);
    // fclose stands first so that the file is closed even when an earlier step has failed.
    if (rebuilt)
        ok = std::fclose(rebuilt) == 0 && ok;
    if (!ok)
        reportError("couldn't rebuild the recording");
    return ok;
}

bool AQRecorder::FinishRecording()
{
    // A second call finds neither a running input nor an open file and returns false without
    // touching the files.
    if (!m_running && !m_recordFile)
        return false;
    m_running = false;
    stopObservingInputs();
    // No buffer comes after stop returns, so the file can be closed next without a late write.
    m_input.stop();
    m_fileName.clear();
    bool ok = closeRecordingFile();
    ok = ok && rebuildRecording();
    if (ok) {
        const std::string flacPath = AssistantPaths::temporaryPath(kFlacFileName);
        ok = convert_wave_to_flac(AssistantPaths::temporaryPath(kRebuiltFileName), flacPath, recordedByteCount())
            == kFlacConverted;
    }
    return ok;
}
