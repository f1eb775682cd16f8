#pragma once

// Shared set-up of the feedback tests without screens: the cloud stand-in with the account and
// suggestion operations, a real login, and pictures made for the test.
#include "CloudLoginFixture.h"
#include "SuggestionOperations.h"
#include "TestEnvironment.h"

#include "util/Base64.h"
#include "util/PumpedMainQueue.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace feedbacktest {

inline QImage picture(int width, int height, QColor color = QColor(200, 60, 40))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

inline std::string encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// The format and size the bytes decode to, as a viewer reads them.
struct Decoded {
    QByteArray format;
    QSize size;
    bool operator==(const Decoded&) const = default;
};
inline Decoded decodedAs(const std::string& bytes)
{
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return {reader.format(), reader.size()};
}

}  // namespace feedbacktest

class FeedbackCloudTest : public ::testing::Test, protected CloudLoginFixture {
protected:
    static constexpr auto kWait = std::chrono::seconds(15);
    static constexpr const char* kAccount = "feedback01";

    void SetUp() override
    {
        TestEnvironment::reset();
        ASSERT_TRUE(startCloud());
    }
    void TearDown() override { stopCloud(); }

    void login()
    {
        const std::string password = "secret-feedback";
        accounts.addAccount(kAccount, {Base64::base64Encode(password), "1", "", ""});
        const auto result = logIn(kAccount, password, [this](const std::function<bool()>& done) { return pump(done); });
        ASSERT_TRUE(result);
        ASSERT_EQ(*result, 1);
        standin.clearRequests();
    }

    bool pump(const std::function<bool()>& done) { return TestEnvironment::mainQueue().pumpUntil(done, kWait); }

    cloudstandin::SuggestionOperations suggestions{standin, accounts};
};
