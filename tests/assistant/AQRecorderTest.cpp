/*
 * Feeds known PCM samples through a recorder and checks that the rebuilt wave file and the FLAC
 * file give back the same samples. A helper runs one whole recording in the order begin, deliver,
 * finish, and the tests then read the results from the private temporary folder. The file names
 * are fixed and the byte count is read from the class rather than from a recorder, so one
 * recording's results can be seen by the next, and several tests look for such leftovers. The last
 * tests call the header patching and the FLAC conversion directly, without a recorder.
 */
#include "AQRecorder.h"
#include "AssistantPaths.h"
#include "WaveFileHeader.h"
#include "WaveToFlac.h"

#include "FeedAudioInput.h"
#include "FlacFileReader.h"
#include "WaveFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

namespace {

constexpr const char* kRecordingName = "recordedFile.caf";

std::string privatePath(const char* name) { return AssistantPaths::temporaryPath(name); }

// The rebuilt file's header as the recorder must write it, byte for byte.
std::vector<std::uint8_t> expectedHeader(std::uint32_t dataBytes)
{
    // Wave headers store numbers with the lowest byte first: 16000 is 0x3E80 and becomes 80 3E 00
    // 00.
    auto le32 = [](std::uint32_t v) {
        return std::vector<std::uint8_t>{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    };
    std::vector<std::uint8_t> h;
    auto add = [&h](const std::vector<std::uint8_t>& part) { h.insert(h.end(), part.begin(), part.end()); };
    add({'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes, so it is the other 36 header bytes plus the
    // data: 320036 for 320000 bytes of samples.
    add(le32(dataBytes + 36));
    add({'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    add(le32(16));
    // Two 16-bit fields: format 1, which is PCM, and 2 channels.
    add({1, 0, 2, 0});
    add(le32(16000));
    // Bytes per second: 16000 frames of 4 bytes each.
    add(le32(64000));
    // 4 bytes per frame (two channels of two bytes), then 16 bits per sample.
    add({4, 0, 16, 0});
    add({'d', 'a', 't', 'a'});
    add(le32(dataBytes));
    return h;
}

// The samples must be delivered between begin and finish to be part of the recording. A failed
// ASSERT here leaves only this helper, so the calling test still runs on to its own checks.
void record(AQRecorder& recorder, FeedAudioInput& input, const std::vector<std::uint8_t>& pcm)
{
    input.feed(pcm);
    ASSERT_TRUE(recorder.BeginRecording(kRecordingName));
    EXPECT_TRUE(recorder.IsRunning());
    input.deliverAll();
    ASSERT_TRUE(recorder.FinishRecording());
    EXPECT_FALSE(recorder.IsRunning());
}

// The parameter is the name of the wave fixture to load.
class RecordingOfFixture : public testing::TestWithParam<const char*> {};

TEST_P(RecordingOfFixture, RebuiltFileAndFlacHoldExactlyTheRecordedSamples)
{
    const WaveFixture fixture = WaveFixture::load(GetParam());
    FeedAudioInput input;
    AQRecorder recorder(input);
    record(recorder, input, fixture.pcm);

    // The input was asked for 16 kHz stereo 16-bit in 0.5-second buffers.
    EXPECT_EQ(input.bufferBytes(), 32000u);
    EXPECT_EQ(input.startedFormat(), recorder.DataFormat());
    EXPECT_EQ(AQRecorder::recordedByteCount(), fixture.pcm.size());
    // Packets are counted as stereo frames of 4 bytes, not as bytes or single samples.
    EXPECT_EQ(recorder.recordPacketIndex(), static_cast<std::int64_t>(fixture.pcm.size() / 4));

    const auto rebuilt = WaveFixture::readFile(privatePath(AQRecorder::kRebuiltFileName));
    // Has to stop the test on a mismatch, because the iterators below step 44 bytes into the file.
    ASSERT_EQ(rebuilt.size(), 44 + fixture.pcm.size());
    const auto header = expectedHeader(static_cast<std::uint32_t>(fixture.pcm.size()));
    EXPECT_EQ(std::vector<std::uint8_t>(rebuilt.begin(), rebuilt.begin() + 44), header);
    EXPECT_EQ(std::vector<std::uint8_t>(rebuilt.begin() + 44, rebuilt.end()), fixture.pcm);

    const FlacFileReader flac = FlacFileReader::read(privatePath(AQRecorder::kFlacFileName));
    ASSERT_TRUE(flac.decoded);
    EXPECT_EQ(flac.channels, 2u);
    EXPECT_EQ(flac.bitsPerSample, 16u);
    EXPECT_EQ(flac.sampleRate, 16000u);
    // FLAC counts samples per channel, so a stereo frame counts once.
    EXPECT_EQ(flac.totalSamples, fixture.pcm.size() / 4);
    // The comparison covers the order of the tags as well as their text.
    EXPECT_EQ(flac.comments, (std::vector<std::string>{"ARTIST=Some Artist", "YEAR=1984"}));
    EXPECT_EQ(flac.paddingLengths, std::vector<unsigned>{1234});
    EXPECT_EQ(flac.pcm, fixture.pcm);
}

// Lengths below one buffer, of whole buffers, of a partial last buffer, of speech, and of 5 s.
INSTANTIATE_TEST_SUITE_P(Fixtures, RecordingOfFixture,
                         testing::Values("tone_0_25s", "tone_1s", "tone_2_3s", "open_cool", "tone_5s"));

// Five seconds at 64000 bytes per second are 320000 bytes, or 80000 frames. The second recording
// is shorter, so a count or file tail left over from the first would show.
TEST(AQRecorder, FiveSecondsCountAQuarterAsFramesAndASecondRecordingCountsOnlyItself)
{
    FeedAudioInput input;
    AQRecorder recorder(input);
    const WaveFixture five = WaveFixture::load("tone_5s");
    record(recorder, input, five.pcm);
    EXPECT_EQ(AQRecorder::recordedByteCount(), 320000u);
    EXPECT_EQ(FlacFileReader::read(privatePath(AQRecorder::kFlacFileName)).totalSamples, 80000u);

    const WaveFixture short_ = WaveFixture::load("tone_0_25s");
    record(recorder, input, short_.pcm);
    EXPECT_EQ(AQRecorder::recordedByteCount(), short_.pcm.size());
    const FlacFileReader second = FlacFileReader::read(privatePath(AQRecorder::kFlacFileName));
    EXPECT_EQ(second.totalSamples, short_.pcm.size() / 4);
    EXPECT_EQ(second.pcm, short_.pcm);
    // One start for each recording, on the same input object.
    EXPECT_EQ(input.startCount(), 2);
}

TEST(AQRecorder, FilesLiveInAnOwnerOnlyFolder)
{
    FeedAudioInput input;
    AQRecorder recorder(input);
    record(recorder, input, WaveFixture::load("tone_1s").pcm);
    struct stat info {};
    ASSERT_EQ(stat(AssistantPaths::temporaryFolder().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions, which must give group and
    // others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (const char* name : {kRecordingName, AQRecorder::kRebuiltFileName, AQRecorder::kFlacFileName})
        EXPECT_EQ(stat(privatePath(name).c_str(), &info), 0) << name;
}

// Once others may enter the folder, its path comes back empty, and the recorder must refuse before
// it starts the input.
TEST(AQRecorder, AFolderOthersCanEnterIsRefused)
{
    const std::string folder = AssistantPaths::temporaryFolder();
    ASSERT_FALSE(folder.empty());
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(AssistantPaths::temporaryFolder(), "");
    FeedAudioInput input;
    AQRecorder recorder(input);
    EXPECT_FALSE(recorder.BeginRecording(kRecordingName));
    EXPECT_FALSE(input.isStarted());
    // The folder is shared with the other tests, whose recordings would be refused too if it
    // stayed open to others.
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
}

// The first recording succeeds and leaves a FLAC file behind. The failed start that follows must
// remove it, or a caller could take the old speech for the new request.
TEST(AQRecorder, AnInputThatCannotStartLeavesNothingRunningAndNoFlacOfAnEarlierRequest)
{
    FeedAudioInput input;
    AQRecorder recorder(input);
    record(recorder, input, WaveFixture::load("tone_1s").pcm);
    input.failStart = true;
    EXPECT_FALSE(recorder.BeginRecording(kRecordingName));
    EXPECT_FALSE(recorder.IsRunning());
    // Finishing without a running recording reports failure.
    EXPECT_FALSE(recorder.FinishRecording());
    struct stat info {};
    EXPECT_NE(stat(privatePath(AQRecorder::kFlacFileName).c_str(), &info), 0);
}

// With no samples delivered, the rebuilt file is just the 44 header bytes, with a RIFF size of 36
// and a data size of 0, and the FLAC file must still decode.
TEST(AQRecorder, FinishingARecordingOfNothingStillGivesAnEmptyFlacStream)
{
    FeedAudioInput input;
    AQRecorder recorder(input);
    ASSERT_TRUE(recorder.BeginRecording(kRecordingName));
    ASSERT_TRUE(recorder.FinishRecording());
    EXPECT_EQ(AQRecorder::recordedByteCount(), 0u);
    const auto rebuilt = WaveFixture::readFile(privatePath(AQRecorder::kRebuiltFileName));
    EXPECT_EQ(rebuilt, expectedHeader(0));
    const FlacFileReader flac = FlacFileReader::read(privatePath(AQRecorder::kFlacFileName));
    EXPECT_TRUE(flac.decoded);
    EXPECT_EQ(flac.totalSamples, 0u);
}

TEST(WaveFileHeader, PatchingAnEmptyFileWritesNothing)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(patch_wave_sizes(file), -1);
    // The position at the end of the file is its length, so 0 shows that no size field was
    // written.
    std::fseek(file, 0, SEEK_END);
    EXPECT_EQ(std::ftell(file), 0);
    std::fclose(file);
    EXPECT_EQ(patch_wave_sizes(nullptr), -1);
}

// Writes a valid wave file by hand for each test. The conversion is given the byte count as an
// argument, so a test can pass one that disagrees with the file.
class FlacConversion : public testing::Test {
protected:
    void SetUp() override
    {
        pcm = WaveFixture::load("tone_1s").pcm;
        input = privatePath("conversion-input.wav");
        output = privatePath("conversion-output.flac");
        std::ofstream out(input, std::ios::binary);
        const auto header = expectedHeader(static_cast<std::uint32_t>(pcm.size()));
        out.write(reinterpret_cast<const char*>(header.data()), static_cast<long>(header.size()));
        out.write(reinterpret_cast<const char*>(pcm.data()), static_cast<long>(pcm.size()));
    }
    std::vector<std::uint8_t> pcm;
    std::string input;
    std::string output;
};

// Asks for 5000 frames more than the file holds, so a read is bound to come up short. If the
// fixture holds 16000 frames, 15 blocks or 15360 frames survive.
TEST_F(FlacConversion, AByteCountBeyondTheFileFailsAndKeepsTheFramesReadBefore)
{
    EXPECT_EQ(convert_wave_to_flac(input, output, static_cast<unsigned>(pcm.size()) + 4 * 5000), kFlacEncodingFailed);
    const FlacFileReader flac = FlacFileReader::read(output);
    // Reads go in blocks of 1024 frames: the whole blocks before the short one are kept.
    const std::size_t keptFrames = (pcm.size() / 4) / 1024 * 1024;
    // The size is settled first because the comparison below reads as many bytes from the original
    // samples as the FLAC file holds.
    ASSERT_EQ(flac.pcm.size(), keptFrames * 4);
    EXPECT_TRUE(std::equal(flac.pcm.begin(), flac.pcm.end(), pcm.begin()));
}

// 4003 bytes are 1000 frames of 4 bytes and 3 bytes over; the conversion still succeeds and leaves
// those 3 out.
TEST_F(FlacConversion, AByteCountThatIsNotWholeFramesDropsTheRemainder)
{
    EXPECT_EQ(convert_wave_to_flac(input, output, 4003), kFlacConverted);
    const FlacFileReader flac = FlacFileReader::read(output);
    EXPECT_EQ(flac.totalSamples, 1000u);
    EXPECT_EQ(flac.pcm, std::vector<std::uint8_t>(pcm.begin(), pcm.begin() + 4000));
}

// An input that cannot be opened has its own result, distinct from an encoding that fails partway.
TEST_F(FlacConversion, AMissingInputCannotStart)
{
    EXPECT_EQ(convert_wave_to_flac(privatePath("no-such.wav"), output, 4000), kFlacCannotStart);
}

}  // namespace
