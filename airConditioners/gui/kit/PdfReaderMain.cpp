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

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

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
    for (int page = 0; page < shown; ++page) {
        const QSizeF points = document.pagePointSize(page);
        if (!(points.width() > 0) || !(points.height() > 0))
            return refuse("bad page size");
        const double aspect = std::min(points.height() / points.width(), PdfReaderProtocol::kMaxPageAspect);
        const QSize pixels(width, std::max(1, int(width * aspect)));
        const QImage picture = document.render(page, pixels);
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
