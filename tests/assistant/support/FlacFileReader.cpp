/*
 * Decodes a FLAC file held in memory into plain fields that tests can compare. libFLAC drives the
 * work: it pulls bytes through readBytes and pushes metadata blocks, sample frames and errors to
 * the other callbacks. They all share one DecodeState, passed as the untyped client pointer.
 */
#include "FlacFileReader.h"

#include "WaveFixture.h"

#include <FLAC/stream_decoder.h>

#include <cstring>

namespace {

// Both pointers are borrowed from readMemory, whose locals and argument outlive the decoder.
struct DecodeState {
    FlacFileReader* out;
    const std::vector<std::uint8_t>* bytes;
    std::size_t offset = 0;
    bool failed = false;
};

FLAC__StreamDecoderReadStatus readBytes(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* size, void* data)
{
    auto* state = static_cast<DecodeState*>(data);
    // On entry the size holds the room in the buffer, and on return it must hold the bytes really
    // copied. Zero is returned only together with the end-of-stream status.
    const std::size_t left = state->bytes->size() - state->offset;
    if (left == 0) {
        *size = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    *size = std::min(*size, left);
    std::memcpy(buffer, state->bytes->data() + state->offset, *size);
    state->offset += *size;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus writeFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                          const FLAC__int32* const channels[], void* data)
{
    auto& pcm = static_cast<DecodeState*>(data)->out->pcm;
    for (unsigned i = 0; i < frame->header.blocksize; ++i)
        for (unsigned c = 0; c < frame->header.channels; ++c) {
            // The decoder gives one array per channel, so the inner loop over channels interleaves
            // them. The low byte goes first: -2 is 0xfffe and is stored as fe, ff.
            const auto sample = static_cast<std::int16_t>(channels[c][i]);
            pcm.push_back(static_cast<std::uint8_t>(sample & 0xff));
            pcm.push_back(static_cast<std::uint8_t>((sample >> 8) & 0xff));
        }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* data)
{
    auto* out = static_cast<DecodeState*>(data)->out;
    if (block->type == FLAC__METADATA_TYPE_STREAMINFO) {
        out->channels = block->data.stream_info.channels;
        out->bitsPerSample = block->data.stream_info.bits_per_sample;
        out->sampleRate = block->data.stream_info.sample_rate;
        out->totalSamples = block->data.stream_info.total_samples;
    } else if (block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
        for (FLAC__uint32 i = 0; i < block->data.vorbis_comment.num_comments; ++i) {
            const auto& entry = block->data.vorbis_comment.comments[i];
            // The text is built from its stored length, so it does not depend on a terminating
            // zero.
            out->comments.emplace_back(reinterpret_cast<const char*>(entry.entry), entry.length);
        }
    } else if (block->type == FLAC__METADATA_TYPE_PADDING) {
        out->paddingLengths.push_back(block->length);
    }
}

void error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
{
    // The decoder can resynchronise after an error and still reach the end successfully, so the
    // error is remembered here and checked in readMemory.
    static_cast<DecodeState*>(data)->failed = true;
}

}  // namespace

FlacFileReader FlacFileReader::readMemory(const std::vector<std::uint8_t>& bytes)
{
    FlacFileReader out;
    DecodeState state{&out, &bytes};
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    // By default libFLAC reports only STREAMINFO; without this call the comments and padding would
    // stay empty.
    FLAC__stream_decoder_set_metadata_respond_all(decoder);
    // The four null callbacks are seek, tell, length and end-of-file, which a front-to-back read
    // can do without. If this fails, decoded stays false.
    if (FLAC__stream_decoder_init_stream(decoder, readBytes, nullptr, nullptr, nullptr, nullptr, writeFrame, metadata,
                                         error, &state)
        == FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        out.decoded = FLAC__stream_decoder_process_until_end_of_stream(decoder) && !state.failed;
        FLAC__stream_decoder_finish(decoder);
    }
    FLAC__stream_decoder_delete(decoder);
    return out;
}

FlacFileReader FlacFileReader::read(const std::string& path)
{
    return readMemory(WaveFixture::readFile(path));
}
