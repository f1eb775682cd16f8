/*
 * Turns a page request into bytes and back, for two processes that talk over a pipe. encoded() and
 * decoded() must name the same fields in the same order, since the stream carries no field names.
 * Pictures travel as an address and a size, and decoded() puts a blank picture of that size in
 * place of each through standIn(). What decoded() returns has passed its checks of size and range;
 * otherwise it is nullopt. digestOf() works on the bytes of encoded(), so a change to the fields
 * changes the digests as well.
 */
#include "PageReaderRequest.h"

#include "PageReaderProtocol.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace {

// Pinned, as Qt's format for types such as QFont depends on the stream version: both processes,
// and any digests compared, need the same bytes.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_4;

// A picture of the size the page shows it at: what the layout and the drawing's cost depend
// on, without the picture's pixels. A picture larger than a page shows is cut to that size as
// the page document cuts it; one that did not arrive stays null.
QImage standIn(QSize size)
{
    if (size.isEmpty())
        return {};
    QSizeF shown(size);
    if (shown.width() > PageDocument::kLargestPictureSide || shown.height() > PageDocument::kLargestPictureSide)
        shown.scale(PageDocument::kLargestPictureSide, PageDocument::kLargestPictureSide, Qt::KeepAspectRatio);
    // A very flat picture can scale to a height that rounds to 0, which would make the image null;
    // the floor of 1 prevents that. One bit per pixel keeps it small.
    QImage picture(std::max(1, int(std::lround(shown.width()))), std::max(1, int(std::lround(shown.height()))),
                   QImage::Format_Mono);
    // A new QImage's pixels are uninitialised.
    picture.fill(0);
    return picture;
}

}  // namespace

QByteArray PageReaderRequest::encoded() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    // The casts fix each number's width in the stream, whatever qreal or a container's size type
    // is in the build.
    out << quint32(PageReaderProtocol::kRequestMagic) << page.content << page.isHtml << page.plainTextOnly << page.font
        << double(page.width) << double(page.margin) << page.defaultStyleSheet << page.baseURL << page.ink
        << quint32(page.pictures.size());
    // In the order of their addresses: the same request is always the same bytes (its digest).
    QList<QUrl> addresses = page.pictures.keys();
    std::sort(addresses.begin(), addresses.end(), [](const QUrl& a, const QUrl& b) { return a.toString() < b.toString(); });
    for (const QUrl& address : addresses)
        out << address << page.pictures.value(address).size();
    out << screen << double(pixelRatio) << qint64(bounds.layout.count()) << qint64(bounds.screenDrawing.count())
        << qint64(bounds.wholeDrawing.count());
    return bytes;
}

std::optional<PageReaderRequest> PageReaderRequest::decoded(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(kStreamVersion);
    quint32 magic = 0;
    in >> magic;
    if (magic != PageReaderProtocol::kRequestMagic)
        return std::nullopt;
    PageReaderRequest request;
    PageDocument::Request& page = request.page;
    double width = 0, margin = 0, ratio = 0;
    quint32 pictures = 0;
    in >> page.content >> page.isHtml >> page.plainTextOnly >> page.font >> width >> margin >> page.defaultStyleSheet >>
        page.baseURL >> page.ink >> pictures;
    // NaN makes every comparison false and would pass the range checks, hence isfinite(). The
    // picture count is checked here because it bounds the loop below.
    if (in.status() != QDataStream::Ok || page.content.size() > PageReaderProtocol::kMaxContentBytes ||
        page.defaultStyleSheet.size() > PageReaderProtocol::kMaxStyleSheetBytes ||
        pictures > quint32(PageReaderProtocol::kMaxPictures) || !std::isfinite(width) || width <= 0 ||
        width > PageReaderProtocol::kMaxScreenSide || !std::isfinite(margin) || margin < 0 || margin > width)
        return std::nullopt;
    page.width = width;
    page.margin = margin;
    for (quint32 i = 0; i < pictures; ++i) {
        QUrl address;
        QSize size;
        in >> address >> size;
        // Checked in each round, so that bytes ending early stop the loop at once.
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        page.pictures.insert(address, standIn(size));
    }
    qint64 layoutMs = 0, screenMs = 0, wholeMs = 0;
    in >> request.screen >> ratio >> layoutMs >> screenMs >> wholeMs;
    // Bytes left over are refused too. A Bounds left at its default zeros, or a screen never set,
    // fails here, so the sender must fill in both.
    if (in.status() != QDataStream::Ok || !in.atEnd() || request.screen.isEmpty() ||
        request.screen.width() > PageReaderProtocol::kMaxScreenSide ||
        request.screen.height() > PageReaderProtocol::kMaxScreenSide || !std::isfinite(ratio) || ratio <= 0 ||
        ratio > PageReaderProtocol::kMaxPixelRatio || layoutMs <= 0 || screenMs <= 0 || wholeMs <= 0)
        return std::nullopt;
    request.pixelRatio = ratio;
    request.bounds = {std::chrono::milliseconds(layoutMs), std::chrono::milliseconds(screenMs),
                      std::chrono::milliseconds(wholeMs)};
    return request;
}

QByteArray PageReaderRequest::encodedFont(const QFont& font)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << font;
    return bytes;
}

// Empty input fails as a read past the end, so it gives nullopt and not a default font.
std::optional<QFont> PageReaderRequest::decodedFont(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(kStreamVersion);
    QFont font;
    in >> font;
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return font;
}

// The digest is 32 raw bytes, not hex text.
QByteArray PageReaderRequest::digestOf(const QByteArray& encoded)
{
    return QCryptographicHash::hash(encoded, QCryptographicHash::Sha256);
}
