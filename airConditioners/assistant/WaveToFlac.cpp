/*
 * Encodes the samples behind a WAVE header into a FLAC file with libFLAC. The order is fixed by
 * the library: the encoder is configured and given its metadata, then initialised on the output
 * path, fed blocks of samples and finished. A single ok flag runs through these stages, so a
 * failure skips the later ones and ends in kFlacEncodingFailed. Failing to open the input or
 * allocate the encoder returns kFlacCannotStart instead.
 */
#include "WaveToFlac.h"

#include "WaveFileHeader.h"

#include "util/Log.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

// The input's header is skipped without being read, so the samples must already have this layout;
// any other would be encoded as if it had it.
constexpr unsigned kChannels = 2;
constexpr unsigned kBitsPerSample = 16;
constexpr unsigned kSampleRate = 16000;
constexpr unsigned kBytesPerFrame = kChannels * kBitsPerSample / 8;
constexpr unsigned kCompressionLevel = 5;
constexpr unsigned kPaddingLength = 1234;
constexpr unsigned kFramesPerRead = 1024;

// These deleters let unique_ptr release the C handles on every return path.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct EncoderDeleter {
    void operator()(FLAC__StreamEncoder* encoder) const { FLAC__stream_encoder_delete(encoder); }
};

struct MetadataDeleter {
    void operator()(FLAC__StreamMetadata* block) const { FLAC__metadata_object_delete(block); }
};

// clientData points at the converter's own totalFrames, which must therefore outlive the encoder.
void progress(const FLAC__StreamEncoder*, FLAC__uint64 bytesWritten, FLAC__uint64 samplesWritten,
              unsigned framesWritten, unsigned totalFramesEstimate, void* clientData)
{
    const auto totalFrames = *static_cast<const unsigned*>(clientData);
    Log::debug("wrote %llu bytes, %llu/%u samples, %u/%u frames", static_cast<unsigned long long>(bytesWritten),
               static_cast<unsigned long long>(samplesWritten), totalFrames, framesWritten, totalFramesEstimate);
}

bool addComment(FLAC__StreamMetadata* block, const char* name, const char* value)
{
    FLAC__StreamMetadata_VorbisComment_Entry entry;
    // With copy false the block takes over the memory allocated for the entry and frees it along
    // with itself.
    return FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, name, value)
        && FLAC__metadata_object_vorbiscomment_append_comment(block, entry, /*copy=*/false);
}

}  // namespace

int convert_wave_to_flac(const std::string& inputPath, const std::string& outputPath, unsigned byteCount)
{
    std::unique_ptr<std::FILE, FileCloser> input(std::fopen(inputPath.c_str(), "rb"));
    if (!input) {
        Log::error("ERROR: opening %s for output", inputPath.c_str());
        return kFlacCannotStart;
    }
    // The samples follow the header; a file of the header alone has none.
    std::fseek(input.get(), kWaveHeaderSize, SEEK_SET);
    // The caller's byte count, not the file's length, sets how much is read: 4002 bytes make 1000
    // frames and the last 2 are dropped. Declared before the encoder so that it is destroyed after
    // it.
    unsigned totalFrames = byteCount / kBytesPerFrame;

    std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter> encoder(FLAC__stream_encoder_new());
    if (!encoder) {
        Log::error("ERROR: allocating encoder");
        return kFlacCannotStart;
    }
    // Verifying makes the encoder decode its own output and compare, so a mismatch shows up as a
    // failure. The setters work only before initialisation, and &= keeps an earlier failure from
    // being overwritten.
    bool ok = FLAC__stream_encoder_set_verify(encoder.get(), true);
    ok &= FLAC__stream_encoder_set_compression_level(encoder.get(), kCompressionLevel);
    ok &= FLAC__stream_encoder_set_channels(encoder.get(), kChannels);
    ok &= FLAC__stream_encoder_set_bits_per_sample(encoder.get(), kBitsPerSample);
    ok &= FLAC__stream_encoder_set_sample_rate(encoder.get(), kSampleRate);
    ok &= FLAC__stream_encoder_set_total_samples_estimate(encoder.get(), totalFrames);

    // The encoder does not take ownership of the metadata blocks, so they are held here and must
    // live until it is finished.
    std::unique_ptr<FLAC__StreamMetadata, MetadataDeleter> comment(
        FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT));
    std::unique_ptr<FLAC__StreamMetadata, MetadataDeleter> padding(FLAC__metadata_object_new(FLAC__METADATA_TYPE_PADDING));
    if (ok) {
        if (!comment || !padding || !addComment(comment.get(), "ARTIST", "Some Artist")
            || !addComment(comment.get(), "YEAR", "1984")) {
            Log::error("ERROR: out of memory or tag error");
            ok = false;
        } else {
            padding->length = kPaddingLength;
            FLAC__StreamMetadata* blocks[] = {comment.get(), padding.get()};
            ok = FLAC__stream_encoder_set_metadata(encoder.get(), blocks, 2);
        }
    }

    if (ok) {
        const FLAC__StreamEncoderInitStatus status = FLAC__stream_encoder_init_file(
            encoder.get(), outputPath.c_str(), progress, &totalFrames);
        if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
            Log::error("ERROR: initializing encoder: %s", FLAC__StreamEncoderInitStatusString[status]);
            ok = false;
        }
    }

    if (ok) {
        std::array<std::uint8_t, kFramesPerRead * kBytesPerFrame> raw{};
        // libFLAC takes samples as 32-bit integers whatever their real width.
        std::array<FLAC__int32, kFramesPerRead * kChannels> widened{};
        unsigned left = totalFrames;
        while (ok && left > 0) {
            // 2500 frames are read as 1024, 1024 and 452.
            const unsigned need = left < kFramesPerRead ? left : kFramesPerRead;
            // A file shorter than byteCount promised ends the loop as a failure, and the
            // incomplete block is not encoded.
            if (std::fread(raw.data(), kBytesPerFrame, need, input.get()) != need) {
                Log::error("ERROR: reading from WAVE file");
                ok = false;
                break;
            }
            for (unsigned i = 0; i < need * kChannels; ++i) {
                // Joins the bytes low first and goes through int16_t to keep the sign: FE FF
                // becomes 0xFFFE, which is -2.
                const auto sample = static_cast<std::int16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
                widened[i] = sample;
            }
            // The count is in frames, not single values: need frames cover need * 2 entries of the
            // array.
            ok = FLAC__stream_encoder_process_interleaved(encoder.get(), widened.data(), need);
            left -= need;
        }
        // Finishing writes what was encoded, also after a short read.
        ok &= FLAC__stream_encoder_finish(encoder.get());
        Log::info("encoding: %s", ok ? "succeeded" : "FAILED");
        Log::info("   state: %s", FLAC__stream_encoder_get_resolved_state_string(encoder.get()));
    }
    return ok ? kFlacConverted : kFlacEncodingFailed;
}
