// The safe picture loader against real, broken and hostile picture data: what decodes, what
// is refused and why, and that a declared size far beyond the caps never gets allocated.
#include "shell/PictureLoader.h"

#include "TestEnvironment.h"
#include "WaitUntil.h"
#include "kit/WorkThreads.h"
#include "util/Base64.h"
#include "util/MainQueue.h"
#include "util/PumpedMainQueue.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace {

using Status = PictureLoader::Status;

// Writes through an in-memory buffer with Qt's own encoder, so the tests below work on real files
// of each format without keeping any on disk.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// One flat opaque colour: the tests that use it look at status and size, not at the pixels.
QImage sample(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 140, 220));
    return image;
}

// The CRC-32 that PNG chunks carry, computed bit by bit: start from all ones, shift right, invert
// at the end.
std::uint32_t crc32(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        // The cast keeps a byte of 0x80 or above from being sign-extended into the upper bits of
        // the checksum.
        crc ^= std::uint8_t(c);
        // 0u - (crc & 1u) is either zero or all ones, so the polynomial is mixed in just when the
        // bit shifted out is 1.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// Overwrites four existing bytes, highest first: 40000 is 0x00009C40 and becomes 00 00 9C 40. The
// caller must pass an offset with four bytes left after it.
void putBigEndian(QByteArray& bytes, int at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
}

// A real PNG whose header chunk declares another size, with a correct checksum, so that the
// decoder believes the header.
QByteArray pngDeclaring(std::uint32_t width, std::uint32_t height)
{
    // A PNG opens with 8 signature bytes, then the header chunk: length at 8, type at 12, width at
    // 16, height at 20, five more data bytes, checksum at 29. The pixel data stays that of the 4 x
    // 4 picture.
    QByteArray png = encoded(sample(4, 4), "PNG");
    putBigEndian(png, 16, width);
    putBigEndian(png, 20, height);
    // Must come after both sizes are written, since it covers them: 4 type bytes and 13 data bytes
    // make the 17.
    putBigEndian(png, 29, crc32(png.mid(12, 17)));  // over the chunk type and data
    return png;
}

// A real JPEG whose frame header declares another size (big-endian 16-bit fields).
QByteArray jpegDeclaring(std::uint16_t width, std::uint16_t height)
{
    QByteArray jpeg = encoded(sample(16, 16), "JPEG");
    // The marker of a baseline frame header. After its two bytes come a two-byte length and one
    // byte of precision, so height starts at +5 and width at +7, height first.
    const int frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    // Without the marker the result is empty, which decodes as Empty and not TooLarge, so the case
    // using it fails instead of passing unnoticed.
    if (frame < 0)
        return {};
    // 60000 is 0xEA60, stored as EA then 60.
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height & 0xFF);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width & 0xFF);
    return jpeg;
}

struct Case {
    const char* name;
    QByteArray bytes;
    Status expected;
    QSize size;  // for Ok
};

class PictureLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { TestEnvironment::reset(); }
};

TEST_F(PictureLoaderTest, DecodesPlainPicturesAndRefusesEverythingElse)
{
    const QByteArray png = encoded(sample(40, 30), "PNG");
    const QByteArray jpeg = encoded(sample(64, 48), "JPEG");
    // The 40 bytes of the truncated PNG still hold its whole 33-byte signature and header chunk,
    // so it is the missing pixel data that fails. The too-wide PNG is just two pixels high, so its
    // side alone refuses it. The run of 'x' is no picture either: TooLarge shows that the byte cap
    // is checked before the format.
    const Case cases[] = {
        {"png", png, Status::Ok, QSize(40, 30)},
        {"jpeg", jpeg, Status::Ok, QSize(64, 48)},
        {"bmp", encoded(sample(5, 7), "BMP"), Status::Ok, QSize(5, 7)},
        {"empty", QByteArray(), Status::Empty, {}},
        {"text", QByteArray("this is no picture at all"), Status::NotAPicture, {}},
        {"truncated png", png.left(40), Status::NotAPicture, {}},
        {"truncated jpeg", jpeg.left(jpeg.size() / 3), Status::NotAPicture, {}},
        {"svg", QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>"), Status::NotAPicture, {}},
        {"png of a billion pixels", pngDeclaring(40000, 40000), Status::TooLarge, {}},
        {"png too wide", pngDeclaring(PictureLoader::kMaxSide + 1, 2), Status::TooLarge, {}},
        {"jpeg of 60000 squared", jpegDeclaring(60000, 60000), Status::TooLarge, {}},
        {"over the byte cap", QByteArray(PictureLoader::kMaxEncodedBytes + 1, 'x'), Status::TooLarge, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureLoader::Result result = PictureLoader::decode(c.bytes);
        EXPECT_EQ(result.status, c.expected);
        // Status and image must agree in each row: a refusal carries no pixels, and a success is
        // not a null image.
        EXPECT_EQ(result.ok(), !result.image.isNull());
        if (c.expected == Status::Ok) {
            EXPECT_EQ(result.image.size(), c.size);
        }
    }
}

TEST_F(PictureLoaderTest, Base64ReadsTheServicesTextAndCorruptTextGivesNoPicture)
{
    const QByteArray png = encoded(sample(12, 9), "PNG");
    std::string text = Base64::base64Encode(std::string_view(png.constData(), std::size_t(png.size())));
    const std::string wrapped = text.substr(0, 20) + "\r\n" + text.substr(20);  // line breaks are skipped
    EXPECT_EQ(PictureLoader::decodeBase64(wrapped).image.size(), QSize(12, 9));
    // None of these characters belongs to the Base64 alphabet, so no bytes are left to decode.
    EXPECT_EQ(PictureLoader::decodeBase64("@@@@!!!!").status, Status::Empty);
    EXPECT_EQ(PictureLoader::decodeBase64("aGVsbG8gd29ybGQ=").status, Status::NotAPicture);  // "hello world"
    EXPECT_EQ(PictureLoader::decodeBase64(text.substr(0, text.size() / 4)).status, Status::NotAPicture);
    // Four characters give three bytes, and the extra 8 give 6, more than the division by 3 can
    // drop. With a cap of 10 this would be 20 characters, or 15 bytes.
    EXPECT_EQ(PictureLoader::decodeBase64(std::string(PictureLoader::kMaxEncodedBytes / 3 * 4 + 8, 'A')).status,
              Status::TooLarge);
}

TEST_F(PictureLoaderTest, FilesAreReadThroughTheSameChecks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file is closed, and so flushed, when the lambda returns, before the caller hands the
    // path to the loader.
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    EXPECT_EQ(PictureLoader::decodeFile(write("a.jpg", encoded(sample(20, 10), "JPEG"))).image.size(), QSize(20, 10));
    // The name does not decide the format: a PNG named .jpg is read as the PNG it is.
    EXPECT_EQ(PictureLoader::decodeFile(write("b.jpg", encoded(sample(3, 3), "PNG"))).status, Status::Ok);
    EXPECT_EQ(PictureLoader::decodeFile(write("c.png", "not a picture")).status, Status::NotAPicture);
    EXPECT_EQ(PictureLoader::decodeFile(write("d.png", pngDeclaring(30000, 30000))).status, Status::TooLarge);
    EXPECT_EQ(PictureLoader::decodeFile(write("e.png", QByteArray())).status, Status::Empty);
    // A file that cannot be read gives the same status as one without bytes.
    EXPECT_EQ(PictureLoader::decodeFile(dir.filePath("missing.png")).status, Status::Empty);
}

TEST_F(PictureLoaderTest, LoadAnswersOnTheMainQueueAfterReturningForSmallAndLargeData)
{
    // A noisy picture whose PNG passes the worker threshold.
    QImage noisy(600, 600, QImage::Format_RGB32);
    // A fixed seed gives the same noise on each run. Noise hardly compresses, which keeps the PNG
    // large; the unsigned arithmetic wraps by definition.
    std::uint32_t seed = 7;
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            noisy.setPixel(x, y, seed);
        }
    const QByteArray large = encoded(noisy, "PNG");
    // Guards the premise: with a smaller file this test would not cover the large-data path.
    ASSERT_GT(large.size(), 256 * 1024);
    const QByteArray small = encoded(sample(8, 8), "PNG");

    struct Answer {
        std::optional<PictureLoader::Result> result;
        bool onMainThread = false;
    };
    std::array<Answer, 3> answers;
    // The callbacks write into the answers array by reference, so it has to outlive them.
    auto record = [](Answer& answer) {
        return [&answer](const PictureLoader::Result& result) {
            answer.result = result;
            answer.onMainThread = MainQueue::isMainThread();
        };
    };
    PictureLoader::load(small, record(answers[0]));
    PictureLoader::load(large, record(answers[1]));
    // A refusal has to arrive by the same route as a picture.
    PictureLoader::load(pngDeclaring(50000, 50000), record(answers[2]));
    EXPECT_FALSE(answers[0].result);  // never before load() returned
    // Fatal on timeout, because the lines below dereference all three results.
    ASSERT_TRUE(TestEnvironment::mainQueue().pumpUntil(
        [&] { return answers[0].result && answers[1].result && answers[2].result; }, std::chrono::seconds(30)));
    EXPECT_EQ(answers[0].result->image.size(), QSize(8, 8));
    EXPECT_EQ(answers[1].result->image.size(), QSize(600, 600));
    EXPECT_EQ(answers[2].result->status, Status::TooLarge);
    for (const Answer& answer : answers)
        EXPECT_TRUE(answer.onMainThread);
}

TEST_F(PictureLoaderTest, ASmallFileDeclaringManyPixelsIsDecodedOnAWorkerAndScaledToTheShownSize)
{
    // 8192 x 2900 pixels in under a hundred kilobytes: small data, a large picture.
    QImage bomb(8192, 2900, QImage::Format_RGB32);
    bomb.fill(Qt::white);
    // Colours one row in 97 and leaves the rest white, so the PNG stays small while the decoded
    // picture takes 8192 x 2900 x 4 bytes, about 95 MB.
    for (int y = 0; y < bomb.height(); y += 97)
        for (int x = 0; x < bomb.width(); ++x)
            bomb.setPixel(x, y, qRgb(x % 256, y % 256, 40));
    const QByteArray bytes = encoded(bomb, "PNG");
    // Below the size the previous test exceeds, so the byte count alone would not mark this
    // picture as large.
    ASSERT_LT(bytes.size(), 256 * 1024);
    struct Case {
        int maxSide;
        QSize expected;  // the longer side at most maxSide, the proportions kept
    };
    const QSize full(8192, 2900);
    // Side 1136 gives 1136 x 402 and side 90 gives 90 x 31, fractions dropped; 0 means no scaling.
    for (const Case& c : {Case{1136, full.scaled(1136, 1136, Qt::KeepAspectRatio)}, Case{90, full.scaled(90, 90, Qt::KeepAspectRatio)},
                          Case{0, full}}) {
        SCOPED_TRACE(c.maxSide);
        std::optional<PictureLoader::Result> answer;
        bool onMainThread = false;
        // Clears the run counts, so that each case can expect exactly one run.
        WorkThreads::resetForTests();
        // Closed before load(), or the decoding might be over before the test could see it
        // waiting.
        WorkThreads::closeGateForTests(PictureLoader::kDecodeWork);
        PictureLoader::load(bytes, [&](const PictureLoader::Result& result) {
            answer = result;
            onMainThread = MainQueue::isMainThread();
        }, c.maxSide);
        // Handing the work over is all the caller's thread does: load() returned while the
        // decoding waits at its gate.
        const bool held = waitUntil([] { return WorkThreads::held(PictureLoader::kDecodeWork) > 0; });
        // Opened whatever the wait found, so the decoding can finish and the pumping below can
        // end.
        WorkThreads::openGateForTests(PictureLoader::kDecodeWork);
        EXPECT_TRUE(held);
        // Still unanswered even with the gate open: the answer goes through the main queue, which
        // is not pumped until the next line.
        EXPECT_FALSE(answer);
        ASSERT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return answer.has_value(); }, std::chrono::seconds(30)));
        EXPECT_TRUE(onMainThread);
        EXPECT_EQ(WorkThreads::runs(PictureLoader::kDecodeWork), 1);
        EXPECT_EQ(WorkThreads::runsOnMainThread(PictureLoader::kDecodeWork), 0);
        ASSERT_TRUE(answer->ok());
        EXPECT_EQ(answer->image.size(), c.expected);
        // The direct call must scale to the same size as the queued one.
        EXPECT_TRUE(PictureLoader::decode(bytes, c.maxSide).image.size() == c.expected);
    }
    // A file says from its header alone whether it is a picture that would be taken.
    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& data) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return file.fileName();
    };
    EXPECT_TRUE(PictureLoader::isPictureFile(write("bomb.png", bytes)));
    // The header is well formed here; the 900 million pixels it declares are what refuse it.
    EXPECT_FALSE(PictureLoader::isPictureFile(write("huge.png", pngDeclaring(30000, 30000))));
    EXPECT_FALSE(PictureLoader::isPictureFile(write("text.png", "not a picture")));
    EXPECT_FALSE(PictureLoader::isPictureFile(dir.filePath("missing.png")));
}

}  // namespace
