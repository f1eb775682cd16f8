#pragma once

#include "AudioOutput.h"
#include "FeedAudioInput.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <vector>

// A test microphone that hands over one buffer per AssistantTimings::inputBufferInterval()
// while started, as a real one hands over 0.5 s of sound every 0.5 s. Like a real one it keeps
// time with the clock, not with the event loop: a late turn of the loop gets the buffers that
// became due meanwhile, at most as many as the recorder keeps queued (the rest is lost, as
// sound is when an app does not take it in time).
class PacedAudioInput : public QObject, public FeedAudioInput {
public:
    PacedAudioInput();
    bool start(const AudioStreamDescription& format, std::size_t bufferBytes, BufferHandler handler) override;
    void stop() override;

private:
    void deliverDue();

    QTimer m_timer;
    QElapsedTimer m_clock;
    long long m_buffersDue = 0;
};

// A test loudspeaker: keeps every sound it was given; each ends on the next turn of the event
// loop, or when the test lets it (holdPlayback).
class CapturingAudioOutput : public QObject, public AudioOutput {
public:
    bool available = true;
    bool holdPlayback = false;

    bool isOutputAvailable() const override { return available; }
    void play(std::vector<std::int16_t> samples, int sampleRate, int channels, FinishedHandler finished) override;
    // Plays a file the way a player does: an MP3 (an ID3 tag or a frame sync first) plays and
    // ends; anything else cannot be decoded and ends at once, unplayed.
    void playFile(const std::string& path, FinishedHandler finished) override;
    void stop() override;
    // Ends the sound being held.
    void finishPlayback();

    struct Sound {
        std::vector<std::int16_t> samples;
        int sampleRate;
        int channels;
    };
    std::vector<Sound> sounds;
    std::vector<std::string> playedFiles;
    std::vector<std::string> refusedFiles;
    int stops = 0;
    bool isPlaying() const { return static_cast<bool>(m_finished); }

private:
    // Holds the sound's end until the next turn of the event loop, or until the test lets it.
    void startPlayback(FinishedHandler finished);

    FinishedHandler m_finished;
    unsigned m_generation = 0;
};
