/*
 * Turns encoded bytes, Base64 text or files into images within fixed caps. The entry points check
 * the encoded size first, then share decodeFromDevice(), which checks format and declared size
 * from the header, decodes, and checks the real size again. Scaling to the caller's bound happens
 * during decoding where possible and afterwards otherwise. The asynchronous calls run the same
 * synchronous ones on a worker and carry the result to the main queue.
 */
#include "PictureLoader.h"

#include "kit/WorkThreads.h"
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
    // The product is taken in 64 bits. The sides alone do not suffice: 8192 x 8192 is 67,108,864
    // pixels and is refused, while 8192 x 3072 is 25,165,824, exactly the cap, and passes.
    return size.width() > 0 && size.height() > 0 && size.width() <= PictureLoader::kMaxSide &&
           size.height() <= PictureLoader::kMaxSide &&
           std::int64_t(size.width()) * size.height() <= PictureLoader::kMaxPixels;
}

void installAllocationLimit()
{
    // The limit is global to QImageReader, so it is set once per process, before the first decode,
    // whichever thread comes first.
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(PictureLoader::kAllocationLimitMiB); });
}

// A square of the side, or no bound for none.
QSize squareBound(int maxSide)
{
    return maxSide > 0 ? QSize(maxSide, maxSide) : QSize();
}

QSize fittedInto(const QSize& size, const QSize& bound)
{
    // An empty bound means no scaling, and a picture that already fits is never enlarged.
    if (bound.isEmpty() || (size.width() <= bound.width() && size.height() <= bound.height()))
        return size;
    // A very thin picture could lose a side to rounding: 4000 x 10 into 100 x 100 gives 100 x 0,
    // which becomes 100 x 1.
    return size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

PictureLoader::Result decodeFromDevice(QIODevice& device, const QSize& bound)
{
    WorkThreads::note(PictureLoader::kDecodeWork);
    installAllocationLimit();
    QImageReader reader(&device);
    // The content decides the format, so a misleading file name has no effect.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!isAcceptedFormat(reader.format().toLower()))
        return {PictureLoader::Status::NotAPicture, {}};
    // A header that declares an enormous picture is refused before anything is allocated.
    const QSize declared = reader.size();
    if (declared.isValid() && !withinCaps(declared))
        return {PictureLoader::Status::TooLarge, {}};
    // Decoders that can scale while decoding (JPEG) then never hold the whole picture.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    // The declared size is the one before rotation, while the bound applies to the picture as
    // shown. A picture with a quarter turn is therefore decoded whole and scaled further down.
    if (declared.isValid() && !turned && fittedInto(declared, bound) != declared)
        reader.setScaledSize(fittedInto(declared, bound));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return {PictureLoader::Status::NotAPicture, {}};
    // Some headers declare no size, so the first check may have been skipped; the decoded size is
    // checked in any case.
    if (!withinCaps(image.size()))
        return {PictureLoader::Status::TooLarge, {}};
    // Catches what was not scaled while decoding: turned pictures and those without a declared
    // size.
    const QSize shown = fittedInto(image.size(), bound);
    if (shown != image.size())
        image = image.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return {PictureLoader::Status::Ok, image};
}

}  // namespace

PictureLoader::Result PictureLoader::decode(const QByteArray& bytes, int maxSide)
{
    return decode(bytes, squareBound(maxSide));
}

PictureLoader::Result PictureLoader::decode(const QByteArray& bytes, const QSize& bound)
{
    if (bytes.isEmpty())
        return {Status::Empty, {}};
    if (bytes.size() > kMaxEncodedBytes)
        return {Status::TooLarge, {}};
    QByteArray copy = bytes;  // QBuffer needs a non-const array; the copy shares the data
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return {Status::NotAPicture, {}};
    return decodeFromDevice(buffer, bound);
}

// The limit comes to 25,165,824 / 3 * 4 + 4 = 33,554,436 characters. Characters the decoder skips
// count towards it too.
PictureLoader::Result PictureLoader::decodeBase64(std::string_view text, int maxSide)
{
    // Base64 grows data by a third: refuse text whose data could not pass the size cap.
    if (std::int64_t(text.size()) > kMaxEncodedBytes / 3 * 4 + 4)
        return {Status::TooLarge, {}};
    const std::vector<unsigned char> data = Base64::base64Decode(text);
    return decode(QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())), maxSide);
}

PictureLoader::Result PictureLoader::decodeFile(const QString& path, int maxSide)
{
    QFile file(path);
    // A file that cannot be opened reports Empty, just like one without content.
    if (!file.open(QIODevice::ReadOnly))
        return {Status::Empty, {}};
    if (file.size() == 0)
        return {Status::Empty, {}};
    if (file.size() > kMaxEncodedBytes)
        return {Status::TooLarge, {}};
    return decodeFromDevice(file, squareBound(maxSide));
}

bool PictureLoader::isPictureFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0 || file.size() > kMaxEncodedBytes)
        return false;
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    // Stricter than decoding: a header without a size is refused here, since nothing is decoded
    // that could reveal it.
    return isAcceptedFormat(reader.format().toLower()) && reader.size().isValid() && withinCaps(reader.size());
}

void PictureLoader::load(QByteArray bytes, Done done, int maxSide)
{
    // However small the data, its header may declare millions of pixels: never here.
    GlobalQueue::async([bytes = std::move(bytes), done = std::move(done), maxSide]() mutable {
        Result result = decode(bytes, maxSide);
        // The image is moved along with done, so the callback runs on the main queue without
        // copying pixels.
        MainQueue::async([result = std::move(result), done = std::move(done)] { done(result); });
    });
}

void PictureLoader::loadFile(const QString& path, Done done, int maxSide)
{
    GlobalQueue::async([path, done = std::move(done), maxSide]() mutable {
        Result result = decodeFile(path, maxSide);
        MainQueue::async([result = std::move(result), done = std::move(done)] { done(result); });
    });
}
