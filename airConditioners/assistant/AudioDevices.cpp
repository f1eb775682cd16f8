#include "AudioDevices.h"

#include "AudioInput.h"
#include "AudioOutput.h"

#include "kit/MediaLibrary.h"

#include <memory>

namespace {

// The devices of a machine without sound, or of a broken install.
class MissingInput : public AudioInput {
public:
    bool isInputAvailable() const override { return false; }
    double hardwareSampleRate() const override { return 0; }
    int inputChannelCount() const override { return 0; }
    bool start(const AudioStreamDescription&, std::size_t, BufferHandler) override { return false; }
    void stop() override {}
};

class MissingOutput : public AudioOutput {
public:
    bool isOutputAvailable() const override { return false; }
    void play(std::vector<std::int16_t>, int, int, FinishedHandler finished) override
    {
        // The handler still runs, before play returns, so a caller waiting for the end of the
        // sound is not left hanging.
        if (finished)
            finished(false);
    }
    void playFile(const std::string&, FinishedHandler finished) override
    {
        if (finished)
            finished(false);
    }
    void stop() override {}
};

AudioInput* g_installedInput = nullptr;
AudioOutput* g_installedOutput = nullptr;

template <typename Device, typename Missing>
Device& made(const char* symbol)
{
    static std::unique_ptr<Device> device = [symbol]() -> std::unique_ptr<Device> {
        using Make = Device* (*)();
        if (const auto make = reinterpret_cast<Make>(MediaLibrary::resolve(symbol)))
            if (Device* d = make())
                return std::unique_ptr<Device>(d);
        return std::make_unique<Missing>();
    }();
    return *device;
}

}  // namespace

AudioInput& AudioDevices::input()
{
    return g_installedInput ? *g_installedInput : made<AudioInput, MissingInput>(kMakeInputSymbol);
}

AudioOutput& AudioDevices::output()
{
    return g_installedOutput ? *g_installedOutput : made<AudioOutput, MissingOutput>(kMakeOutputSymbol);
}

void AudioDevices::install(AudioInput* input, AudioOutput* output)
{
    g_installedInput = input;
    g_installedOutput = output;
}
