#pragma once

#include "StandinHttpServer.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace speechstandin {

// One upload as the stand-in decoded it.
struct DecodedUpload {
    std::string path;                 // "/index.htm" or "/speech-api/v1/recognize"
    std::string query;
    std::string contentType;
    bool decoded = false;             // a FLAC stream of 2 channels, 16 bits, 16000 Hz
    std::uint64_t totalSamples = 0;   // as the stream information states
    std::vector<std::uint8_t> pcm;    // interleaved 16-bit little-endian samples
    std::string answeredText;         // empty when nothing was recognised
};

// The speech services of the assistant on two loopback ports:
//  - the voice-semantics service (POST /norvotesk/semanticrecognization): checks the "tty_pass"
//    digest with digest code of its own and maps "asr_text" to keywords by a table;
//  - the speech services: the speech-cloud recognition (POST /index.htm?appid=...), the
//    alternative recognition (POST /speech-api/v1/recognize?...) and the speech download
//    (GET /translate_tts?tl=zh-TW&q=TEXT, an MP3 with Range and hit counts).
// Recognition decodes each FLAC upload with libFLAC and answers the text of its audio key (the
// SHA-256 of the samples with trailing digital silence cut), else the scripted answer.
class SpeechStandin {
public:
    // Drip: a well-formed reply of kDripReplyBytes sent one byte every 100 ms (a minute in
    // all); Oversized: a reply of kOversizedReplyBytes whose keyword list never ends.
    enum class SemanticsMode { Normal, BadPass, NoAsrResult, NotXml, Silence, Drip, Oversized };
    static constexpr std::size_t kOversizedReplyBytes = 4 * 1024 * 1024;
    static constexpr std::chrono::milliseconds kDripInterval{100};
    static constexpr std::size_t kDripReplyBytes = 600;

    SpeechStandin();
    ~SpeechStandin();
    SpeechStandin(const SpeechStandin&) = delete;
    SpeechStandin& operator=(const SpeechStandin&) = delete;

    bool start(const std::string& host, std::uint16_t semanticsPort, std::uint16_t speechPort);
    void stop();
    std::uint16_t semanticsPort() const;
    std::uint16_t speechPort() const;

    // Credentials the semantics service checks, and the speech-cloud application id.
    void setCredentials(const std::string& developerId, const std::string& communicationPassword);
    void setAppId(const std::string& appId);
    void setSemanticsMode(SemanticsMode mode);
    // Text -> keyword list; a text not in the table gives the keyword list [text].
    void addKeywords(const std::string& text, const std::vector<std::string>& keywords);
    // Audio key -> recognised text; and the answer for audio of no key ("" = nothing heard).
    void addRecognition(const std::string& audioKey, const std::string& text);
    void setScriptedAnswer(const std::string& text);
    // The MP3 served for every speech text.
    void setSpeechFile(const std::string& mp3Path);
    // How long a speech download takes to answer (a slow link; none at first).
    void setSpeechDelay(std::chrono::milliseconds delay);
    // The fixed default tables of the run command: the requests the assistant knows.
    void addDefaultKeywords();

    // The key of interleaved 16-bit samples: hex SHA-256 of them without trailing zero samples.
    static std::string audioKey(const std::vector<std::uint8_t>& pcm);
    // The pass a client must send: hex SHA-256 of mac + hex MD5(password) + developer id + time.
    static std::string expectedPass(const std::string& mac, const std::string& password,
                                    const std::string& developerId, const std::string& time);

    // What arrived so far.
    std::vector<cloudstandin::HttpRequest> semanticsRequests() const;
    std::vector<DecodedUpload> uploads() const;
    // Speech downloads per text, and the Range headers they came with ("" for none).
    int speechHits(const std::string& text) const;
    std::vector<std::string> speechRanges() const;

private:
    cloudstandin::HttpResponse semantics(const cloudstandin::HttpRequest& request);
    cloudstandin::HttpResponse speech(const cloudstandin::HttpRequest& request);
    cloudstandin::HttpResponse recognition(const cloudstandin::HttpRequest& request, const std::string& path,
                                           const std::string& query);
    cloudstandin::HttpResponse speechDownload(const cloudstandin::HttpRequest& request, const std::string& query);

    mutable std::mutex m_mutex;
    std::string m_developerId;
    std::string m_password;
    std::string m_appId;
    SemanticsMode m_mode = SemanticsMode::Normal;
    std::map<std::string, std::vector<std::string>> m_keywords;
    std::map<std::string, std::string> m_recognitions;
    std::string m_scripted;
    std::string m_speechFile;
    std::chrono::milliseconds m_speechDelay{0};
    std::vector<cloudstandin::HttpRequest> m_semanticsRequests;
    std::vector<DecodedUpload> m_uploads;
    std::map<std::string, int> m_speechHits;
    std::vector<std::string> m_speechRanges;
    cloudstandin::StandinHttpServer m_semanticsServer;
    cloudstandin::StandinHttpServer m_speechServer;
};

}  // namespace speechstandin
