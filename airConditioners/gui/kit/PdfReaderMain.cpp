// norvo-air-pdf-reader: reads one PDF document from standard input and writes its pages, text
// and pictures, to standard output (see PdfReaderProtocol.h). It runs as a process of its own
// so that a document that makes the PDF engine spin or crash costs the app nothing: the app
// stops waiting after a few seconds and kills it.
#include "PdfReaderProtocol.h"
#include "ReaderProcessLimits.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPdfSelection>
#include <QRectF>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace {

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

}  // namespace

namespace {

// The pages looked at for the written width and the body text: enough for a help document,
// bounded for any.
constexpr int kPagesMeasured = 8;
// Room kept beside the text, in points.
constexpr double kTextPadding = 8;
// Letters are measured from their glyph boxes; their antialiased edges draw fainter. Drawn a
// little larger than the least height, they reach it on screen.
constexpr double kLetterRoom = 1.1;

// What the app asks for (see PdfReaderProtocol.h).
struct Request {
    int paneWidth = 0;
    double leastLetterPixels = 0;
    double zoom = 1;
    int firstPage = 0;
    int pageCount = PdfReaderProtocol::kMaxPages;
};

std::optional<Request> readRequest(int argc, char** argv)
{
    Request request;
    bool ok = argc > 1;
    if (ok)
        request.paneWidth = QByteArray(argv[1]).toInt(&ok);
    if (!ok || request.paneWidth <= 0 || request.paneWidth > PdfReaderProtocol::kMaxRenderWidth)
        return std::nullopt;
    if (argc > 2)
        request.leastLetterPixels = QByteArray(argv[2]).toDouble(&ok);
    if (ok && argc > 3)
        request.zoom = QByteArray(argv[3]).toDouble(&ok);
    if (ok && argc > 4)
        request.firstPage = QByteArray(argv[4]).toInt(&ok);
    if (ok && argc > 5)
        request.pageCount = QByteArray(argv[5]).toInt(&ok);
    if (!ok || !(request.leastLetterPixels >= 0) || request.leastLetterPixels > request.paneWidth ||
        !(request.zoom >= 1) || request.zoom > PdfReaderProtocol::kMostZoom || request.firstPage < 0 || request.pageCount < 0)
        return std::nullopt;
    return request;
}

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

// How high the body text's letters stand above their line, in points: lines are the glyph
// boxes that overlap in height; a line's letters reach from its highest top down to the
// bottom most of its boxes share (descenders go lower); the body text is the height of the
// line that holds the middle character. Zero without text.
double bodyLetterHeight(QPdfDocument& document)
{
    struct Line {
        double top = 0;
        double bottom = 0;
        std::vector<double> bottoms;
    };
    std::vector<std::pair<double, int>> heights;  // letter height, characters
    const int pages = std::min(document.pageCount(), kPagesMeasured);
    for (int page = 0; page < pages; ++page) {
        std::vector<QRectF> boxes;
        for (const QPolygonF& bound : document.getAllText(page).bounds())
            if (const QRectF box = bound.boundingRect(); box.height() > 0 && box.width() > 0)
                boxes.push_back(box);
        std::sort(boxes.begin(), boxes.end(), [](const QRectF& a, const QRectF& b) { return a.center().y() < b.center().y(); });
        std::vector<Line> lines;
        for (const QRectF& box : boxes) {
            if (lines.empty() || box.center().y() > lines.back().bottom)
                lines.push_back({box.top(), box.bottom(), {}});
            Line& line = lines.back();
            line.top = std::min(line.top, box.top());
            line.bottom = std::max(line.bottom, box.bottom());
            line.bottoms.push_back(box.bottom());
        }
        for (Line& line : lines) {
            auto middle = line.bottoms.begin() + std::ptrdiff_t(line.bottoms.size() / 2);
            std::nth_element(line.bottoms.begin(), middle, line.bottoms.end());
            heights.push_back({*middle - line.top, int(line.bottoms.size())});
        }
    }
    if (heights.empty())
        return 0;
    std::sort(heights.begin(), heights.end());
    long long characters = 0;
    for (const auto& [height, count] : heights)
        characters += count;
    long long passed = 0;
    for (const auto& [height, count] : heights) {
        passed += count;
        if (2 * passed >= characters)
            return height;
    }
    return heights.back().first;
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
    const double narrowest = pageWidth / PdfReaderProtocol::kMostMagnification;
    if (right - left < narrowest) {
        const double centre = (left + right) / 2;
        left = std::clamp(centre - narrowest / 2, 0.0, pageWidth - narrowest);
        right = left + narrowest;
    }
    return {left, right};
}

// Pixels a point: the shown columns take the pane's width, or more where the letters need it,
// times the zoom; no picture wider than the cap.
double drawingScale(const Request& request, double columnsWidth, double letterHeight)
{
    double scale = request.paneWidth / columnsWidth;
    if (letterHeight > 0 && request.leastLetterPixels > 0)
        scale = std::max(scale, request.leastLetterPixels * kLetterRoom / letterHeight);
    scale *= request.zoom;
    return std::min(scale, PdfReaderProtocol::kMaxRenderWidth / columnsWidth);
}

}  // namespace

int main(int argc, char** argv)
{
    // A hostile document may ask the engine for any amount of memory or time (the app's own
    // bound on time is shorter).
    constexpr rlim_t kCpuSeconds = 30;
    ReaderProcessLimits::apply(kCpuSeconds);
    QCoreApplication app(argc, argv);
    const std::optional<Request> request = readRequest(argc, argv);
    if (!request)
        return refuse("bad arguments");

    QByteArray bytes = ReaderProcessLimits::readStandardInput(PdfReaderProtocol::kMaxDocumentBytes);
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
    const double letterHeight = bodyLetterHeight(document);
    const int first = std::min(request->firstPage, shown);
    const int last = int(std::min<long long>(shown, static_cast<long long>(first) + request->pageCount));
    for (int page = first; page < last; ++page) {
        const QSizeF points = document.pagePointSize(page);
        if (!(points.width() > 0) || !(points.height() > 0))
            return refuse("bad page size");
        const double aspect = std::min(points.height() / points.width(), PdfReaderProtocol::kMaxPageAspect);
        // The page is drawn larger by as much as its blank margins take, then cut to the
        // written width: on a narrow screen the text is as large as the width allows.
        const auto [left, right] = columnsShown(written, points.width());
        const double scale = drawingScale(*request, right - left, letterHeight);
        const QSize whole(std::max(1, int(std::lround(points.width() * scale))),
                          std::max(1, int(std::lround(points.width() * aspect * scale))));
        // Only the shown part is drawn: the columns, no higher than the cap.
        const QRect part(int(std::lround(left * scale)), 0,
                         std::clamp(int(std::lround((right - left) * scale)), 1, PdfReaderProtocol::kMaxRenderWidth),
                         std::min(whole.height(), PdfReaderProtocol::kMaxRenderHeight));
        QPdfDocumentRenderOptions options;
        options.setScaledSize(whole);
        options.setScaledClipRect(part);
        const QImage picture = document.render(page, part.size(), options);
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
    writeAll("E " + QByteArray::number(last - first) + "\n");
    std::fflush(stdout);
    return 0;
}
