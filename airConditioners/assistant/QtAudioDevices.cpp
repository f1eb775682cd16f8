/*
 * Captures microphone samples and plays sounds through Qt Multimedia. For input, start opens the
 * default device, readAvailable gathers arriving bytes in m_pending and passes them on in
 * fixed-size buffers, and stop discards the rest. For output, play uses an audio sink and playFile
 * a media player, but both share m_finished and end in finish, which tears down whichever is
 * active and calls the handler at most once. The exported C functions create the two devices.
 */
#include "QtAudioDevices.h"


#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QBuffer>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace {

QAudioFormat pcm16(int sampleRate, int channels)
{
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

}  // namespace

QtAudioInput::QtAudioInput()
    : m_devices(new QMediaDevices(this))
{
    connect(m_devices, &QMediaDevices::audioInputsChanged, this, [this] { availabilityChanged(); });
}

QtAudioInput::~QtAudioInput() { stop(); }

bool QtAudioInput::isInputAvailable() const { return !QMediaDevices::defaultAudioInput().isNull(); }

double QtAudioInput::hardwareSampleRate() const
{
    // With no input device the preferred format is an empty one, and the rate comes out as 0.
    return QMediaDevices::defaultAudioInput().preferredFormat().sampleRate();
}

int QtAudioInput::inputChannelCount() const
{
    return QMediaDevices::defaultAudioInput().preferredFormat().channelCount();
}

bool QtAudioInput::start(const AudioStreamDescription& format, std::size_t bufferBytes, BufferHandler handler)
{
    // An earlier capture is ended first, so a start that then fails leaves the input stopped.
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    const QAudioFormat wanted = pcm16(static_cast<int>(format.sampleRate), static_cast<int>(format.channelsPerFrame));
    // A size of zero is refused because the loop in readAvailable would never run out of full
    // buffers.
    if (device.isNull() || !device.isFormatSupported(wanted) || bufferBytes == 0)
        return false;
    m_source = std::make_unique<QAudioSource>(device, wanted);
    m_deviceInUse = device;
    // Asks for room for three buffers: a bufferBytes of 3200 requests 9600.
    m_source->setBufferSize(static_cast<qsizetype>(bufferBytes * 3));
    m_bufferBytes = bufferBytes;
    m_handler = std::move(handler);
    // The returned device belongs to the source, so it is never deleted here and must not be used
    // after the source is reset.
    m_device = m_source->start();
    if (!m_device) {
        m_source.reset();
        m_deviceInUse = QAudioDevice();
        return false;
    }
    connect(m_device, &QIODevice::readyRead, this, &QtAudioInput::readAvailable);
    return true;
}

void QtAudioInput::readAvailable()
{
    if (!m_device)
        return;
    m_pending += m_device->readAll();
    // Passes on full buffers only and keeps the remainder. With 3200-byte buffers, 1000 pending
    // bytes plus 6000 new ones give two calls and leave 600 for the next read.
    while (m_handler && static_cast<std::size_t>(m_pending.size()) >= m_bufferBytes) {
        const QByteArray buffer = m_pending.left(static_cast<qsizetype>(m_bufferBytes));
        m_pending.remove(0, static_cast<qsizetype>(m_bufferBytes));
        m_handler(reinterpret_cast<const std::uint8_t*>(buffer.constData()), static_cast<std::size_t>(buffer.size()));
    }
}

void QtAudioInput::stop()
{
    m_handler = nullptr;
    // Disconnected before the source stops, so that no further readyRead arrives during the
    // teardown.
    if (m_device)
        disconnect(m_device, nullptr, this, nullptr);
    m_device = nullptr;
    if (m_source)
        m_source->stop();
    m_source.reset();
    m_deviceInUse = QAudioDevice();
    m_pending.clear();
}

bool QtAudioInput::startedDeviceLeft() const
{
    // Compares the device remembered at start, not the current default, which may have changed
    // since. False when nothing is being captured.
    return m_source && !QMediaDevices::audioInputs().contains(m_deviceInUse);
}

QtAudioOutput::QtAudioOutput() = default;
QtAudioOutput::~QtAudioOutput()
{
    // Forgetting the handler first means that destruction does not report an end to a caller who
    // may be gone.
    m_finished = nullptr;
    stop();
}

bool QtAudioOutput::isOutputAvailable() const { return !QMediaDevices::defaultAudioOutput().isNull(); }

void QtAudioOutput::play(std::vector<std::int16_t> samples, int sampleRate, int channels, FinishedHandler finished)
{
    // Must come before the new handler is stored: stop reports false to the previous sound's
    // handler, and would otherwise report it to the new one.
    stop();
    m_finished = std::move(finished);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    const QAudioFormat format = pcm16(sampleRate, channels);
    if (device.isNull() || !device.isFormatSupported(format) || samples.empty()) {
        // The failure is reported before play returns, so callers must be ready for the handler to
        // run inside their own call.
        finish(false);
        return;
    }
    // QBuffer reads these bytes through a pointer, so they are kept in a member that lasts as long
    // as the playback.
    m_bytes = QByteArray(reinterpret_cast<const char*>(samples.data()),
                         static_cast<qsizetype>(samples.size() * sizeof(std::int16_t)));
    m_buffer = std::make_unique<QBuffer>(&m_bytes);
    m_buffer->open(QIODevice::ReadOnly);
    m_sink = std::make_unique<QAudioSink>(device, format);
    connect(m_sink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        // Idle means the sink has run out of data, so the sound is over. A stopped state counts
        // only when it comes with an error.
        if (state == QAudio::IdleState)
            finish(true);
        else if (state == QAudio::StoppedState && m_sink && m_sink->error() != QAudio::NoError)
            finish(false);
    });
    m_sink->start(m_buffer.get());
}

void QtAudioOutput::playFile(const std::string& path, FinishedHandler finished)
{
    stop();
    m_finished = std::move(finished);
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        finish(false);
        return;
    }
    m_player = std::make_unique<QMediaPlayer>();
    m_playerOutput = std::make_unique<QAudioOutput>();
    m_player->setAudioOutput(m_playerOutput.get());
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            finish(true);
        else if (status == QMediaPlayer::InvalidMedia)
            finish(false);
    });
    // One bad file can raise both this signal and InvalidMedia; the first finish disconnects the
    // player and empties the handler, so the handler hears of it once.
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this, [this] { finish(false); });
    m_player->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    m_player->play();
}

void QtAudioOutput::stop()
{
    if (m_sink) {
        disconnect(m_sink.get(), nullptr, this, nullptr);
        m_sink->stop();
    }
    // Harmless when nothing is playing, as finish then has no handler to call.
    finish(false);
}

void QtAudioOutput::finish(bool played)
{
    if (m_player) {
        disconnect(m_player.get(), nullptr, this, nullptr);
        m_player->stop();
        // finish often runs inside a signal from this very player or sink, so deletion is left to
        // the event loop.
        m_player.release()->deleteLater();
        m_playerOutput.release()->deleteLater();
    }
    if (m_sink) {
        disconnect(m_sink.get(), nullptr, this, nullptr);
        m_sink->stop();
        m_sink.release()->deleteLater();
    }
    // The handler is taken out of the member before it is called, so it can start another sound
    // whose own handler is stored there without being lost.
    if (auto handler = std::move(m_finished)) {
        m_finished = nullptr;
        handler(played);
    }
}

// C linkage and default visibility keep the plain name visible outside a shared library, so it can
// be looked up at run time. The caller receives a newly allocated object.
extern "C" __attribute__((visibility("default"))) AudioInput* norvo_air_make_audio_input()
{
    return new QtAudioInput();
}

extern "C" __attribute__((visibility("default"))) AudioOutput* norvo_air_make_audio_output()
{
    return new QtAudioOutput();
}
