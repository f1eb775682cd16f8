#include "EspeakVoice.h"

#include <link.h>

#include <atomic>
#include <string>

namespace {

// Whether the process has espeak-ng's library loaded.
bool espeakLoaded()
{
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && std::string(info->dlpi_name).find("libespeak-ng") != std::string::npos)
                *static_cast<bool*>(data) = true;
            return 0;
        },
        &found);
    return found;
}

// espeak-ng and the sound libraries behind it are not part of the process until the assistant
// first speaks; then it speaks Mandarin from them.
TEST(EspeakSynthesisTest, EspeakIsLoadedOnlyWhenTheAssistantFirstSpeaks)
{
    EXPECT_FALSE(espeakLoaded());
    const std::atomic<bool> never{false};
    const EspeakSynthesis::Result result = EspeakSynthesis::synthesize("你好，欢迎使用", "xiaoyan", 5, 100, never);
    EXPECT_TRUE(result.ok);
    EXPECT_GT(result.samples.size(), size_t(EspeakSynthesis::kSampleRate / 10));
    EXPECT_TRUE(espeakLoaded());
}

}  // namespace
