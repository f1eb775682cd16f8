// norvo-air-pdf-reader: reads one PDF document from standard input and writes its pages, text
// and pictures, to standard output (see PdfReaderProtocol.h). It runs as a process of its own
// so that a document that makes the PDF engine spin or crash costs the app nothing: the app
// stops waiting after a few seconds and kills it.
#include "PdfReaderProtocol.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRectF>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

// A hostile document may ask the engine for any amount of memory or time; the process gets a
// ceiling on both (the app's own bound on time is shorter).
void limitResources()
{
    constexpr rlim_t kCpuSeconds = 30;
    rlimit cpu{kCpuSeconds, kCpuSeconds + 5};
    setrlimit(RLIMIT_CPU, &cpu);
    // The address sanitizer reserves terabytes of address space up front.
    if (!kUnderAddressSanitizer) {
        constexpr rlim_t kAddressSpace = 2048ULL * 1024 * 1024;
        rlimit memory{kAddressSpace, kAddressSpace};
        setrlimit(RLIMIT_AS, &memory);
    }
}

bool writeAll(const QByteArray& bytes)
{
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
}

int refuse(const char* reason)
{
    writeAll(QByteArray("X ") + reason + "\n");
    std::fflush(stdout);
    return 1;
}

QByteArray readInput()
{
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0)
            return {};
        if (got == 0)
            return bytes;
        if (bytes.size() + got > PdfReaderProtocol::kMaxDocumentBytes)
            return {};
        bytes.append(chunk, got);
    }
}

}  // namespace

namespace {

// The pages looked at for the written width: enough for a help document, bounded for any.
constexpr int kPagesMeasured = 8;
// Room kept beside the text, and the most a page is drawn larger, in points and times.
constexpr double kTextPadding = 8;
constexpr double kMostMagnification = 2.0;

// Where the first pages' text lies, in points from the page's top left; empty without text.
QRectF writtenSpan(QPdfDocument& document)
{
    QRectF span;
    const int pages = std::min(document.pageCount(), kPagesMeasured);
    for (int page = 0; page < pages; ++page) {
        const QRectF text = document.getAllText(page).boundingRectangle();
        if (!text.isEmpty())
            span = span.isNull() ? text : span.united(text);
    }
    return span;
}

// The columns of a page `pageWidth` points wide that are shown: the written width with some
// room, never magnified more than kMostMagnification; the whole page where nothing is written.
std::pair<double, double> columnsShown(const QRectF& written, double pageWidth)
{
    if (written.isEmpty())
        return {0.0, pageWidth};
    double left = std::max(0.0, written.left() - kTextPadding);
    double right = std::min(pageWidth, written.right() + kTextPadding);
    if (right <= left)
        return {0.0, pageWidth};
    const double narrowest = pageWidth / kMostMagnification;
    if (right - left < narrowest) {
        const double centre = (left + right) / 2;
        left = std::clamp(centre - narrowest / 2, 0.0, pageWidth - narrowest);
        right = left + narrowest;
    }
    return {left, right};
}

}  // namespace

int main(int argc, char** argv)
{
    limitResources();
    QCoreApplication app(argc, argv);
    bool widthOk = false;
    const int width = argc > 1 ? QByteArray(argv[1]).toInt(&widthOk) : 0;
    if (!widthOk || width <= 0 || width > PdfReaderProtocol::kMaxRenderWidth)
        return refuse("bad width");

    QByteArray bytes = readInput();
    if (bytes.isEmpty())
        return refuse("no document");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    while (document.status() == QPdfDocument::Status::Loading)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (document.status() != QPdfDocument::Status::Ready)
        return refuse("unreadable document");
    const int pageCount = document.pageCount();
    if (pageCount <= 0)
        return refuse("no pages");

    writeAll(PdfReaderProtocol::kGreeting);
    const int shown = std::min(pageCount, PdfReaderProtocol::kMaxPages);
    const QRectF written = writtenSpan(document);
    for (int page = 0; page < shown; ++page) {
        const QSizeF points = document.pagePointSize(page);
        if (!(points.width() > 0) || !(points.height() > 0))
            return refuse("bad page size");
        const double aspect = std::min(points.height() / points.width(), PdfReaderProtocol::kMaxPageAspect);
        // The page is drawn larger by as much as its blank margins take, then cut to the
        // written width: on a narrow screen the text is as large as the width allows.
        const auto [left, right] = columnsShown(written, points.width());
        const double magnification = points.width() / (right - left);
        const int drawnWidth = std::max(width, int(width * magnification));
        const QSize pixels(drawnWidth, std::max(1, int(drawnWidth * aspect)));
        QImage picture = document.render(page, pixels);
        if (drawnWidth > width && !picture.isNull())
            picture = picture.copy(int(drawnWidth * left / points.width()), 0, width, picture.height());
        QByteArray png;
        QBuffer pngBuffer(&png);
        pngBuffer.open(QIODevice::WriteOnly);
        if (picture.isNull() || !picture.save(&pngBuffer, "PNG"))
            return refuse("page not drawn");
        QByteArray text = document.getAllText(page).text().toUtf8();
        text.truncate(PdfReaderProtocol::kMaxTextBytes);
        const QByteArray header = QByteArray("P ") + QByteArray::number(points.width(), 'f', 2) + ' ' +
                                  QByteArray::number(points.height(), 'f', 2) + ' ' + QByteArray::number(text.size()) +
                                  ' ' + QByteArray::number(png.size()) + '\n';
        if (!writeAll(header) || !writeAll(text) || !writeAll(png))
            return 1;
    }
    writeAll("E " + QByteArray::number(shown) + "\n");
    std::fflush(stdout);
    return 0;
}
