#pragma once

#include "AudioStreamDescription.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

class AudioInput;

// Records 16-bit linear PCM at 16000 Hz in two channels from an audio input into a WAVE file of
// the assistant's private folder; when finished it rebuilds the recording as "recordedFile2.caf"
// (a fresh 44-byte header, then exactly the recorded samples) and encodes that to "dest.flac".
// One recorder records again and again; every recording overwrites the three files.
class AQRecorder {
public:
    static constexpr const char* kRebuiltFileName = "recordedFile2.caf";
    static constexpr const char* kFlacFileName = "dest.flac";
    static constexpr double kBufferSeconds = 0.5;
    static constexpr int kBufferCount = 3;

    // The input is borrowed and must outlive the recorder.
    explicit AQRecorder(AudioInput& input);
    ~AQRecorder();
    AQRecorder(const AQRecorder&) = delete;
    AQRecorder& operator=(const AQRecorder&) = delete;

    // Starts a recording into the named file of the private folder; false (with nothing left
    // running or open) when the folder, the file or the input cannot be used.
    bool BeginRecording(const std::string& fileName);
    // Stops the recording, rebuilds it and encodes "dest.flac"; returns when the FLAC file is
    // complete. False when nothing was recording or a step failed; the recorder is idle then too.
    bool FinishRecording();

    bool IsRunning() const { return m_running; }
    AudioStreamDescription DataFormat() const { return m_recordFormat; }
    // The peak level of the last buffer, 0 to 1, for a level meter.
    float currentLevel() const { return m_level; }
    std::int64_t recordPacketIndex() const { return m_recordPacket; }
    std::size_t lastBufferBytes() const { return m_lastBufferBytes; }
    // Called after each buffer is written (a level meter or a quiet detector reads the level).
    void setBufferObserver(std::function<void(std::size_t bytes)> observer) { m_observer = std::move(observer); }
    // Called on the main thread when, during a recording, the device recorded from leaves or
    // no input is left: the owner ends the recording as an interruption ends it, rather than
    // waiting for sound that will not come.
    void setInterruptionHandler(std::function<void()> handler) { m_interrupted = std::move(handler); }

    // Audio bytes written since the current recording began (one count for the process).
    static std::uint32_t recordedByteCount() { return s_recordedBytes.load(); }
    // The size of buffers holding that many seconds of the format (32000 bytes for 0.5 s here).
    static std::size_t computeRecordBufferSize(const AudioStreamDescription& format, double seconds);

private:
    void setupAudioFormat();
    void handleInputBuffer(const std::uint8_t* bytes, std::size_t size);
    bool closeRecordingFile();
    bool rebuildRecording();
    void inputsChanged(bool available);
    void stopObservingInputs();

    AudioInput& m_input;
    std::string m_fileName;
    std::string m_filePath;
    std::FILE* m_recordFile = nullptr;
    std::int64_t m_recordPacket = 0;
    AudioStreamDescription m_recordFormat;
    bool m_running = false;
    float m_level = 0;
    std::size_t m_lastBufferBytes = 0;
    std::function<void(std::size_t)> m_observer;
    std::function<void()> m_interrupted;
    std::uint64_t m_inputsObserver = 0;

    static std::atomic<std::uint32_t> s_recordedBytes;
};
