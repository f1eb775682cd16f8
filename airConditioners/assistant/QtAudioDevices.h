#pragma once

#include "AudioInput.h"
#include "AudioOutput.h"

#include <QAudioDevice>
#include <QByteArray>
#include <QObject>

#include <memory>

class QAudioSink;
class QAudioSource;
class QAudioOutput;
class QBuffer;
class QMediaPlayer;
class QIODevice;
class QMediaDevices;

// The microphone on Qt Multimedia: the default input device, 16-bit samples at the asked rate
// and channel count, handed over in buffers of the asked size as they fill.
class QtAudioInput : public QObject, public AudioInput {
public:
    QtAudioInput();
    ~QtAudioInput() override;

    bool isInputAvailable() const override;
    double hardwareSampleRate() const override;
    int inputChannelCount() const override;
    bool start(const AudioStreamDescription& format, std::size_t bufferBytes, BufferHandler handler) override;
    void stop() override;
    bool startedDeviceLeft() const override;

private:
    void readAvailable();

    // Tells of input devices that come and go.
    QMediaDevices* m_devices;
    std::unique_ptr<QAudioSource> m_source;
    QAudioDevice m_deviceInUse;
    QIODevice* m_device = nullptr;
    QByteArray m_pending;
    std::size_t m_bufferBytes = 0;
    BufferHandler m_handler;
};

// The loudspeaker on Qt Multimedia: plays one sound at a time from memory.
class QtAudioOutput : public QObject, public AudioOutput {
public:
    QtAudioOutput();
    ~QtAudioOutput() override;

    bool isOutputAvailable() const override;
    void play(std::vector<std::int16_t> samples, int sampleRate, int channels, FinishedHandler finished) override;
    void playFile(const std::string& path, FinishedHandler finished) override;
    void stop() override;

private:
    void finish(bool played);

    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<QBuffer> m_buffer;
    QByteArray m_bytes;
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_playerOutput;
    FinishedHandler m_finished;
};
