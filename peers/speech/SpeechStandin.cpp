/*
 * Runs two HTTP servers that imitate speech services: one turns recognised text into keywords in
 * an XML reply, the other recognises uploaded FLAC audio and hands out an MP3 file as spoken text.
 * Requests arrive through the handlers given to the servers in the constructor, semantics() and
 * speech(), and the latter passes them on by method and path. Uploads are decoded to PCM, and the
 * audioKey() of that PCM selects the scripted text. Setters, handlers and observers share their
 * state under m_mutex, so behaviour can be changed between requests while the servers run.
 */
#include "SpeechStandin.h"

#include <FLAC/stream_decoder.h>
#include <openssl/evp.h>
#include <pugixml.hpp>

#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace speechstandin {

using cloudstandin::HttpRequest;
using cloudstandin::HttpResponse;

namespace {

constexpr const char* kSemanticsPath = "/norvotesk/semanticrecognization";
constexpr const char* kCloudRecognitionPath = "/index.htm";
constexpr const char* kWebRecognitionPath = "/speech-api/v1/recognize";
constexpr const char* kSpeechPath = "/translate_tts";

// Lowercase hex, high nibble first: byte 0xA7 becomes "a7". SHA-256 gives 64 characters and MD5
// gives 32. The case matters because expectedPass() hashes the MD5 text again.
std::string hexDigest(const EVP_MD* kind, const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, kind, nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// Decodes a form-encoded query value: "%41+b" becomes "A b". A malformed or cut-off escape such as
// "%zz" or a final "%4" is copied through unchanged.
std::string percentDecoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int value = 0;
            const auto [ptr, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
            // Both digits must have been consumed; "%4g" stops after one and keeps its percent
            // sign.
            if (ec == std::errc() && ptr == text.data() + i + 3) {
                out += static_cast<char>(value);
                // Skips the two digits; the loop's own increment passes the percent sign.
                i += 2;
                continue;
            }
        }
        out += text[i] == '+' ? ' ' : text[i];
    }
    return out;
}

// The first field with the name wins, and a missing field looks the same as an empty one.
// Splitting comes before decoding, so an encoded "%26" stays inside its value.
std::string queryValue(const std::string& query, const std::string& name)
{
    std::istringstream fields(query);
    std::string field;
    while (std::getline(fields, field, '&'))
        if (field.rfind(name + "=", 0) == 0)
            return percentDecoded(field.substr(name.size() + 1));
    return {};
}

std::string jsonEscaped(const std::string& text)
{
    std::string out;
    // Bytes of multi-byte UTF-8 characters never equal a quote or backslash, so going byte by byte
    // leaves them whole.
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

HttpResponse answer(int status, std::string body, const char* type)
{
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    response.contentType = std::string(type);
    return response;
}

// libFLAC's decoder over the upload's bytes.
struct Decoding {
    // Borrowed, like out: both must outlive the decoder run.
    const std::string* bytes;
    std::size_t offset = 0;
    DecodedUpload* out;
    bool failed = false;
};

// On entry *size is the room in the decoder's buffer, on return the number of bytes supplied. The
// offset carries the position from one call to the next.
FLAC__StreamDecoderReadStatus readUpload(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* size, void* data)
{
    auto* d = static_cast<Decoding*>(data);
    const std::size_t left = d->bytes->size() - d->offset;
    if (left == 0) {
        *size = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    *size = std::min(*size, left);
    std::memcpy(buffer, d->bytes->data() + d->offset, *size);
    d->offset += *size;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus writeUpload(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                           const FLAC__int32* const channels[], void* data)
{
    auto* d = static_cast<Decoding*>(data);
    // Checked on each frame, since a FLAC frame carries its own format. Aborting also makes the
    // processing call in decodeFlac() return false.
    if (frame->header.channels != 2 || frame->header.bits_per_sample != 16 || frame->header.sample_rate != 16000) {
        d->failed = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    for (unsigned i = 0; i < frame->header.blocksize; ++i)
        for (unsigned c = 0; c < 2; ++c) {
            // Samples are interleaved, channel 0 first, as little-endian 16-bit values, four bytes
            // per stereo pair. Going through the unsigned type gives the plain bit pattern: -2 is
            // 0xFFFE and is stored as FE FF.
            const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(channels[c][i]));
            d->out->pcm.push_back(static_cast<std::uint8_t>(sample & 0xff));
            d->out->pcm.push_back(static_cast<std::uint8_t>(sample >> 8));
        }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// The total counts samples per channel as the stream header declares them; decodeFlac() compares
// it with what was really decoded.
void uploadInfo(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* data)
{
    if (block->type == FLAC__METADATA_TYPE_STREAMINFO)
        static_cast<Decoding*>(data)->out->totalSamples = block->data.stream_info.total_samples;
}

// libFLAC can resynchronise after an error and still finish successfully, so the flag keeps the
// damage on record.
void uploadError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
{
    static_cast<Decoding*>(data)->failed = true;
}

void decodeFlac(const std::string& bytes, DecodedUpload& upload)
{
    Decoding d{&bytes, 0, &upload};
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    // The four null callbacks are seek, tell, length and end-of-file, which libFLAC treats as
    // optional; the upload is read once from front to back.
    if (FLAC__stream_decoder_init_stream(decoder, readUpload, nullptr, nullptr, nullptr, nullptr, writeUpload,
                                         uploadInfo, uploadError, &d)
        == FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        const bool ok = FLAC__stream_decoder_process_until_end_of_stream(decoder);
        // The marker is checked separately because libFLAC skips a leading ID3v2 tag, which would
        // let an upload through that does not begin with "fLaC". The length test catches truncated
        // audio: 16000 samples per channel must yield 64000 bytes of PCM.
        upload.decoded = ok && !d.failed && bytes.size() >= 4 && bytes.compare(0, 4, "fLaC") == 0
            && upload.totalSamples * 4 == upload.pcm.size();
        FLAC__stream_decoder_finish(decoder);
    }
    // Needed even when initialisation failed, since the decoder object was already allocated.
    FLAC__stream_decoder_delete(decoder);
}

}  // namespace

// The handlers capture this, so the object has to stay at its address while the servers run.
SpeechStandin::SpeechStandin()
    : m_semanticsServer([this](const HttpRequest& request) { return semantics(request); })
    , m_speechServer([this](const HttpRequest& request) { return speech(request); })
{
}

SpeechStandin::~SpeechStandin() { stop(); }

// The speech server is started only if the semantics server came up. When the second start fails
// the first is not undone here; stop() or the destructor ends it.
bool SpeechStandin::start(const std::string& host, std::uint16_t semanticsPort, std::uint16_t speechPort)
{
    return m_semanticsServer.start(host, semanticsPort) && m_speechServer.start(host, speechPort);
}

void SpeechStandin::stop()
{
    m_semanticsServer.stop();
    m_speechServer.stop();
}

std::uint16_t SpeechStandin::semanticsPort() const { return m_semanticsServer.port(); }
std::uint16_t SpeechStandin::speechPort() const { return m_speechServer.port(); }

void SpeechStandin::setCredentials(const std::string& developerId, const std::string& communicationPassword)
{
    std::lock_guard lock(m_mutex);
    m_developerId = developerId;
    m_password = communicationPassword;
}

void SpeechStandin::setAppId(const std::string& appId)
{
    std::lock_guard lock(m_mutex);
    m_appId = appId;
}

void SpeechStandin::setSemanticsMode(SemanticsMode mode)
{
    std::lock_guard lock(m_mutex);
    m_mode = mode;
}

// A second call for the same text replaces its earlier keywords.
void SpeechStandin::addKeywords(const std::string& text, const std::vector<std::string>& keywords)
{
    std::lock_guard lock(m_mutex);
    m_keywords[text] = keywords;
}

// The key must come from audioKey() over the PCM that decodeFlac() produces, that is 16-bit stereo
// at 16 kHz; otherwise the lookup in recognition() misses.
void SpeechStandin::addRecognition(const std::string& audioKey, const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_recognitions[audioKey] = text;
}

// The answer for audio that has no entry of its own. An empty text means that nothing was
// recognised.
void SpeechStandin::setScriptedAnswer(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_scripted = text;
}

// Only the path is kept; speechDownload() opens the file again for each request, so its contents
// may change in between.
void SpeechStandin::setSpeechFile(const std::string& mp3Path)
{
    std::lock_guard lock(m_mutex);
    m_speechFile = mp3Path;
}

void SpeechStandin::setSpeechDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_speechDelay = delay;
}

// Takes no lock itself because addKeywords() locks on each call. Entries already set for these
// texts are overwritten.
void SpeechStandin::addDefaultKeywords()
{
    addKeywords("开机制冷", {"开机", "制冷"});
    addKeywords("开机", {"开机"});
    addKeywords("关机", {"关机"});
    addKeywords("空调状态", {"空调状态"});
    addKeywords("你好", {"你好，需要帮忙吗？"});
    addKeywords("调高一度", {"+1"});
    addKeywords("调低一度", {"-1"});
}

// Identifies a recording regardless of the silence padded to its end. Bytes 01 00 00 00 00 lose
// the odd last byte, then one zero sample, and the key is the hash of 01 00. Empty and entirely
// silent audio therefore share one key.
std::string SpeechStandin::audioKey(const std::vector<std::uint8_t>& pcm)
{
    std::size_t end = pcm.size() - pcm.size() % 2;
    while (end >= 2 && pcm[end - 1] == 0 && pcm[end - 2] == 0)
        end -= 2;
    return hexDigest(EVP_sha256(), std::string(pcm.begin(), pcm.begin() + static_cast<long>(end)));
}

// The parts are joined without separators, in this order, and the password enters as its MD5 hex
// text. semantics() compares the result with the pass the client sent.
std::string SpeechStandin::expectedPass(const std::string& mac, const std::string& password,
                                        const std::string& developerId, const std::string& time)
{
    return hexDigest(EVP_sha256(), mac + hexDigest(EVP_md5(), password) + developerId + time);
}

// Returns a copy made under the lock, so the caller can go through it while further requests
// arrive.
std::vector<HttpRequest> SpeechStandin::semanticsRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_semanticsRequests;
}

std::vector<DecodedUpload> SpeechStandin::uploads() const
{
    std::lock_guard lock(m_mutex);
    return m_uploads;
}

int SpeechStandin::speechHits(const std::string& text) const
{
    std::lock_guard lock(m_mutex);
    // A lookup with find adds no entry for a text that was never requested.
    const auto it = m_speechHits.find(text);
    return it == m_speechHits.end() ? 0 : it->second;
}

std::vector<std::string> SpeechStandin::speechRanges() const
{
    std::lock_guard lock(m_mutex);
    return m_speechRanges;
}

HttpResponse SpeechStandin::semantics(const HttpRequest& request)
{
    // Held for the whole request, so mode, credentials and keywords all belong to one moment.
    std::lock_guard lock(m_mutex);
    // Recorded before any check, so refused requests show up in semanticsRequests() too.
    m_semanticsRequests.push_back(request);
    if (request.method != "POST" || request.target != kSemanticsPath)
        return answer(404, "", "text/plain");
    // The cases that return here answer without parsing the body or checking the pass.
    switch (m_mode) {
    case SemanticsMode::Silence: {
        HttpResponse silent;
        silent.action = HttpResponse::Action::Silence;
        return silent;
    }
    case SemanticsMode::NotXml:
        return answer(200, "this is not a document", "text/xml; charset=UTF-8");
    case SemanticsMode::Drip: {
        const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<tty_asr_result><error>0</error><error_info>";
        const std::string tail = "</error_info><asr_result><device><asr_text>on</asr_text></device></asr_result></tty_asr_result>\n";
        // The filler sits inside error_info, so the document stays well-formed and is exactly
        // kDripReplyBytes long. That constant must be at least the length of head and tail
        // together, or the unsigned subtraction wraps.
        const std::string padding(kDripReplyBytes - head.size() - tail.size(), '.');
        HttpResponse dripping = answer(200, head + padding + tail, "text/xml; charset=UTF-8");
        dripping.action = HttpResponse::Action::Drip;
        dripping.dripInterval = kDripInterval;
        return dripping;
    }
    case SemanticsMode::Oversized: {
        std::string huge = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<tty_asr_result><error>0</error><asr_result><device>";
        // Whole elements are appended until the limit is reached, so the reply ends up above
        // kOversizedReplyBytes and is still valid XML.
        while (huge.size() < kOversizedReplyBytes)
            huge += "<asr_text>on</asr_text>";
        huge += "</device></asr_result></tty_asr_result>\n";
        return answer(200, huge, "text/xml; charset=UTF-8");
    }
    default:
        break;
    }
    pugi::xml_document document;
    // A body that does not parse, or has another root element, leaves a null node. pugixml returns
    // empty strings for its children, so the reads below need no checks of their own.
    const pugi::xml_node root = document.load_buffer(request.body.data(), request.body.size())
        ? document.child("tty_asr") : pugi::xml_node();
    std::string reply = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<tty_asr_result>\n";
    const std::string pass = expectedPass(root.child_value("tty"), m_password, m_developerId, root.child_value("tty_dt"));
    const bool passed = root && m_mode != SemanticsMode::BadPass && pass == root.child_value("tty_pass")
        && std::string(root.child_value("proto_ver")) == "1.0.5";
    // The refusal travels as error 1 in the body, under HTTP status 200. BadPass mode comes here
    // even when the pass is right.
    if (!passed) {
        reply += "<error>1</error>\n<error_info>bad pass</error_info>\n</tty_asr_result>\n";
        return answer(200, reply, "text/xml; charset=UTF-8");
    }
    reply += "<error>0</error>\n<error_info>ok</error_info>\n";
    if (m_mode != SemanticsMode::NoAsrResult) {
        const std::string text = root.child_value("asr_text");
        const auto it = m_keywords.find(text);
        // A text without an entry comes back as its own single keyword.
        const std::vector<std::string> keywords = it == m_keywords.end() ? std::vector<std::string>{text} : it->second;
        // Built as a tree so that pugixml escapes the client's text, for example "&" as "&amp;".
        pugi::xml_document result;
        pugi::xml_node device = result.append_child("asr_result").append_child("device");
        device.append_attribute("type") = root.child_value("dev_type");
        for (const auto& keyword : keywords)
            device.append_child("asr_text").text().set(keyword.c_str());
        std::ostringstream written;
        // No declaration is written, because reply already starts with one.
        result.save(written, "", pugi::format_raw | pugi::format_no_declaration);
        reply += written.str() + "\n";
    }
    reply += "</tty_asr_result>\n";
    return answer(200, reply, "text/xml; charset=UTF-8");
}

HttpResponse SpeechStandin::speech(const HttpRequest& request)
{
    const std::size_t mark = request.target.find('?');
    const std::string path = request.target.substr(0, mark);
    // Without the test, npos + 1 would wrap to 0 and the whole target would be taken for the
    // query.
    const std::string query = mark == std::string::npos ? "" : request.target.substr(mark + 1);
    if (request.method == "POST" && (path == kCloudRecognitionPath || path == kWebRecognitionPath))
        return recognition(request, path, query);
    if (request.method == "GET" && path == kSpeechPath)
        return speechDownload(request, query);
    return answer(404, "", "text/plain");
}

HttpResponse SpeechStandin::recognition(const HttpRequest& request, const std::string& path, const std::string& query)
{
    DecodedUpload upload;
    upload.path = path;
    upload.query = query;
    upload.contentType = request.header("Content-Type").value_or("");
    // Decoding needs no shared state and runs before the lock, so a long upload does not hold up
    // other callers.
    decodeFlac(request.body, upload);
    std::lock_guard lock(m_mutex);
    const bool cloud = path == kCloudRecognitionPath;
    if (cloud && queryValue(query, "appid") != m_appId) {
        // Refused uploads are stored as well, which lets uploads() show what was wrong with them.
        m_uploads.push_back(upload);
        return answer(403, "[]", "application/json");
    }
    // The content type is compared as an exact string, so different spacing or an added parameter
    // is refused.
    if (!upload.decoded || upload.contentType != "audio/x-flac; rate=16000") {
        m_uploads.push_back(upload);
        return answer(400, "{}", "application/json");
    }
    const auto it = m_recognitions.find(audioKey(upload.pcm));
    upload.answeredText = it == m_recognitions.end() ? m_scripted : it->second;
    // Copied because upload is moved from on the next line while the text is still needed for the
    // reply.
    const std::string text = upload.answeredText;
    m_uploads.push_back(std::move(upload));
    // The two paths differ in form: this one returns a bare list, empty when nothing was
    // recognised. The text 开机 gives one record whose NAME is "开机。".
    if (cloud) {
        // A list of result records; the speech cloud ends its sentences with "。".
        return answer(200, text.empty() ? "[]" : "[{\"NAME\":\"" + jsonEscaped(text) + "。\",\"SCORE\":87}]",
                      "application/json");
    }
    // On the web path an empty result is still HTTP 200; status 5 and the empty hypotheses list
    // carry the outcome.
    if (text.empty())
        return answer(200, "{\"status\":5,\"id\":\"\",\"hypotheses\":[]}", "application/json");
    return answer(200, "{\"status\":0,\"id\":\"\",\"hypotheses\":[{\"utterance\":\"" + jsonEscaped(text)
                           + "\",\"confidence\":0.9}]}", "application/json");
}

HttpResponse SpeechStandin::speechDownload(const HttpRequest& request, const std::string& query)
{
    std::lock_guard lock(m_mutex);
    const std::string text = queryValue(query, "q");
    // Counted before the file is read, so requests that end in 404 or 416 are included.
    ++m_speechHits[text];
    const std::string range = request.header("Range").value_or("");
    // A request without the header adds an empty string, which keeps one entry per download
    // request in order of arrival.
    m_speechRanges.push_back(range);
    // A file that cannot be opened reads as empty and leads to the 404 below.
    std::ifstream in(m_speechFile, std::ios::binary);
    const std::string mp3{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (text.empty() || mp3.empty())
        return answer(404, "", "text/plain");
    std::size_t from = 0;
    if (range.rfind("bytes=", 0) == 0) {
        // Only the start offset is read, and the reply runs to the end of the file. With 1000
        // bytes, "bytes=200-" gives 800 bytes and "bytes 200-999/1000".
        const auto [ptr, ec] = std::from_chars(range.data() + 6, range.data() + range.size(), from);
        // An offset equal to the size is refused too, since no byte is left there; the header then
        // tells the client the real size.
        if (ec != std::errc() || from >= mp3.size()) {
            HttpResponse refused = answer(416, "", "text/plain");
            refused.extraHeaders.emplace_back("Content-Range", "bytes */" + std::to_string(mp3.size()));
            return refused;
        }
        HttpResponse partial = answer(206, mp3.substr(from), "audio/mpeg");
        partial.extraHeaders.emplace_back("Content-Range", "bytes " + std::to_string(from) + "-"
                                              + std::to_string(mp3.size() - 1) + "/" + std::to_string(mp3.size()));
        // The configured delay applies to replies that carry audio, here and below, and not to
        // refusals.
        partial.delay = m_speechDelay;
        return partial;
    }
    HttpResponse whole = answer(200, mp3, "audio/mpeg");
    whole.delay = m_speechDelay;
    return whole;
}

}  // namespace speechstandin
