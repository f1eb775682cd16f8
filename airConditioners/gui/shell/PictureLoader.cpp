#include "PictureLoader.h"

#include "util/Base64.h"
#include "util/GlobalQueue.h"
#include "util/MainQueue.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <mutex>

namespace {

// Formats read from outside: raster formats whose decoders need no other files.
bool isAcceptedFormat(const QByteArray& format)
{
    static const QByteArray accepted[] = {"png", "jpeg", "jpg", "gif", "bmp"};
    for (const QByteArray& name : accepted)
        if (format == name)
            return true;
    return false;
}

bool withinCaps(const QSize& size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= PictureLoader::kMaxSide &&
           size.height() <= PictureLoader::kMaxSide &&
           std::int64_t(size.width()) * size.height() <= PictureLoader::kMaxPixels;
}

void installAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(PictureLoader::kAllocationLimitMiB); });
}

PictureLoader::Result decodeFromDevice(QIODevice& device)
{
    installAllocationLimit();
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!isAcceptedFormat(reader.format().toLower()))
        return {PictureLoader::Status::NotAPicture, {}};
    // A header that declares an enormous picture is refused before anything is allocated.
    const QSize declared = reader.size();
    if (declared.isValid() && !withinCaps(declared))
        return {PictureLoader::Status::TooLarge, {}};
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return {PictureLoader::Status::NotAPicture, {}};
    if (!withinCaps(image.size()))
        return {PictureLoader::Status::TooLarge, {}};
    return {PictureLoader::Status::Ok, image};
}

}  // namespace

PictureLoader::Result PictureLoader::decode(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {Status::Empty, {}};
    if (bytes.size() > kMaxEncodedBytes)
        return {Status::TooLarge, {}};
    QByteArray copy = bytes;  // QBuffer needs a non-const array; the copy shares the data
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return {Status::NotAPicture, {}};
    return decodeFromDevice(buffer);
}

PictureLoader::Result PictureLoader::decodeBase64(std::string_view text)
{
    // Base64 grows data by a third: refuse text whose data could not pass the size cap.
    if (std::int64_t(text.size()) > kMaxEncodedBytes / 3 * 4 + 4)
        return {Status::TooLarge, {}};
    const std::vector<unsigned char> data = Base64::base64Decode(text);
    return decode(QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())));
}

PictureLoader::Result PictureLoader::decodeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {Status::Empty, {}};
    if (file.size() == 0)
        return {Status::Empty, {}};
    if (file.size() > kMaxEncodedBytes)
        return {Status::TooLarge, {}};
    return decodeFromDevice(file);
}

void PictureLoader::load(QByteArray bytes, Done done)
{
    if (bytes.size() <= kWorkerThresholdBytes) {
        Result result = decode(bytes);
        MainQueue::async([result = std::move(result), done = std::move(done)] { done(result); });
        return;
    }
    GlobalQueue::async([bytes = std::move(bytes), done = std::move(done)]() mutable {
        Result result = decode(bytes);
        MainQueue::async([result = std::move(result), done = std::move(done)] { done(result); });
    });
}

void PictureLoader::loadFile(const QString& path, Done done)
{
    GlobalQueue::async([path, done = std::move(done)]() mutable {
        Result result = decodeFile(path);
        MainQueue::async([result = std::move(result), done = std::move(done)] { done(result); });
    });
}
