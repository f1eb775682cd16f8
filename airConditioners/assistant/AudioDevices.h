#pragma once

class AudioInput;
class AudioOutput;

// The app's one microphone and one loudspeaker. They are made on first use from the media
// library (Qt Multimedia), so that the sound stack stays out of the start; tests install
// their own before anything asks.
class AudioDevices {
public:
    static constexpr const char* kMakeInputSymbol = "norvo_air_make_audio_input";
    static constexpr const char* kMakeOutputSymbol = "norvo_air_make_audio_output";

    AudioDevices() = delete;

    // Never null: without the media library they are devices that have nothing to record or play.
    static AudioInput& input();
    static AudioOutput& output();
    // Borrowed; nullptr goes back to the media library's devices.
    static void install(AudioInput* input, AudioOutput* output);
};
