// What hostile content from outside costs the screen's thread, each kind against the plainest
// content of the same kind, alternating sample by sample in the same run:
//  - web pages of tables 1,000 and 10,000 deep shown by the web view, and pages within the
//    reader's caps that once held the layout (cellpadding and cellspacing of 100,000,000, one
//    word of 400,000 letters, six nested tables of 400 KB of words, 200 tables spanning 20,000
//    columns and rows, a list of 10,000 items from the largest start, a style sheet asking for
//    huge sizes), each until laid out whole and shown, against a page of one paragraph;
//  - a PDF document whose page tree loops, read by the document reader until its bound gives it
//    up, against a document of one page;
//  - a picture of 8192 x 2900 pixels picked in the feedback screen's input bar (the library's
//    file dialog answered as a user does) until its thumbnail is up, against one of 64 x 64;
//    then the size check a send makes of it on the main thread (its JPEG at the check's quality).
// For each, medians over the samples: the main thread's longest stretch of its own processor
// time between two turns of its event loop (busy), its longest time between two turns (gap),
// and the time to the end; then the hostile content's busy figure over the floor's.
#include "MainThreadStallProbe.h"
#include "ScreenBenchApp.h"
#include "BenchStats.h"
#include "HostileDocuments.h"

#include "FeedbackPicture.h"
#include "FeedbackViewController.h"
#include "PQMessageInputView.h"

#include "kit/ImagePickerController.h"
#include "kit/PdfDocumentReader.h"
#include "kit/WebView.h"
#include "kit/Window.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include "kit/PageTextView.h"
#include <QTextDocument>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kPageSamples = 15;
constexpr int kLayoutSamples = 5;
constexpr int kPictureSamples = 9;
constexpr int kDocumentSamples = 4;  // each looping one lasts the reader's whole bound
constexpr int kEndBoundMs = 120000;

struct Sample {
    double busyMs = 0;
    double gapMs = 0;
    double endMs = 0;
};

struct Figures {
    std::vector<double> busy, gap, end;
    void add(const Sample& sample)
    {
        busy.push_back(sample.busyMs);
        gap.push_back(sample.gapMs);
        end.push_back(sample.endMs);
    }
};

// Starts the work and turns the event loop until it ended, the probe running throughout.
Sample measure(const std::function<void()>& start, const std::function<bool()>& ended)
{
    MainThreadStallProbe probe;
    QElapsedTimer clock;
    clock.start();
    start();
    if (!ScreenBenchApp::pumpUntil(ended, kEndBoundMs))
        std::fprintf(stderr, "a sample did not end within %d ms\n", kEndBoundMs);
    probe.stop();
    return {probe.longestBusyMs(), double(probe.longestGapMs()), double(clock.elapsed())};
}

void print(const char* name, const Figures& hostile, const Figures& floor)
{
    using benchstats::median;
    const double ratio = median(floor.busy) > 0 ? median(hostile.busy) / median(floor.busy) : 0;
    std::printf("%-34s busy %8.1f ms  gap %8.1f ms  end %8.1f ms | floor busy %6.1f ms  gap %6.1f ms  end %7.1f ms | busy x%.1f\n",
                name, median(hostile.busy), median(hostile.gap), median(hostile.end), median(floor.busy), median(floor.gap),
                median(floor.end), ratio);
}

class Ends : public WebViewDelegate {
public:
    void webViewDidFinishLoad(WebView*) override { ++ended; }
    void webViewDidFailLoadWithError(WebView*, const WebLoadError&) override { ++ended; }
    int ended = 0;
};

void benchPages(Window* window)
{
    auto* web = new WebView(QRectF(0, 0, 320, 500));
    Ends ends;
    web->setDelegate(&ends);
    window->addSubview(web);
    web->show();
    auto show = [&](const QString& html) {
        const int before = ends.ended;
        return measure([&] { web->loadHTMLString(html); }, [&] { return ends.ended > before; });
    };
    const QString plain = "<html><body><p>Norvo Air finds Norvo air conditioners on the home network.</p></body></html>";
    for (const int depth : {1000, 10000}) {
        const QString deep = QString::fromStdString(HostileDocuments::nestedTablesHtml(depth));
        Figures hostile, floor;
        for (int i = 0; i < kPageSamples; ++i) {
            floor.add(show(plain));
            hostile.add(show(deep));
        }
        print(qPrintable(QString("web page, tables %1 deep").arg(depth)), hostile, floor);
    }
    // Pages within the reader's caps that once held the layout; the sample ends once the page
    // is laid out whole at the view's width.
    auto showLaidOut = [&](const QString& html) {
        const int before = ends.ended;
        return measure([&] { web->loadHTMLString(html); }, [&] {
            if (ends.ended <= before)
                return false;
            web->textView()->document()->documentLayout()->documentSize();
            return true;
        });
    };
    for (const HostileDocuments::LayoutHostilePage& page : HostileDocuments::layoutHostilePages()) {
        const QString html = QString::fromStdString(page.html);
        Figures hostile, floor;
        for (int i = 0; i < kLayoutSamples; ++i) {
            floor.add(showLaidOut(plain));
            hostile.add(showLaidOut(html));
        }
        print(qPrintable(QString("web page, %1").arg(page.name)), hostile, floor);
    }
    delete web;
}

QByteArray onePagePdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    painter.drawText(QRect(200, 200, 4000, 400), "Norvo Air help");
    painter.end();
    return bytes;
}

void benchDocuments()
{
    const QByteArray plain = onePagePdf();
    const QByteArray looping = QByteArray::fromStdString(HostileDocuments::cyclicPageTreePdf());
    auto read = [](const QByteArray& document) {
        bool done = false;
        auto* reader = new PdfDocumentReader;
        const PdfDocumentReader::Rendering rendering{640};
        const Sample sample = measure([&] { reader->read(document, rendering, [&](const PdfDocumentReader::Result&) { done = true; }); },
                                      [&] { return done; });
        delete reader;
        return sample;
    };
    Figures hostile, floor;
    for (int i = 0; i < kDocumentSamples; ++i) {
        floor.add(read(plain));
        hostile.add(read(looping));
    }
    print("PDF document, page tree looping", hostile, floor);
}

void benchPictures(Window* window)
{
    QTemporaryDir folder;
    QImage large(8192, 2900, QImage::Format_RGB32);
    large.fill(Qt::darkCyan);
    QImage small(64, 64, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    const QString largePath = folder.filePath("large.png");
    const QString smallPath = folder.filePath("small.png");
    large.save(largePath);
    small.save(smallPath);

    auto* bar = new PQMessageInputView(QRectF(0, 524, 320, 44), nullptr);
    window->addSubview(bar);
    bar->show();
    auto pick = [&](const QString& path) {
        bar->picArray().clear();
        bar->setupImageViews();
        return measure(
            [&] {
                bar->loadImagePick(false);
                ImagePickerController* picker = ImagePickerController::current();
                QFileDialog* dialog = picker ? picker->fileDialog() : nullptr;
                auto* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
                if (!name)
                    return;
                name->setText(path);
                QMetaObject::invokeMethod(dialog, "accept");
            },
            [&] { return bar->picArray().size() == 1; });
    };
    // The size check of a send, on what the bar holds.
    auto check = [&] {
        QElapsedTimer clock;
        clock.start();
        FeedbackViewController::archivedSize(bar->picArray());
        return double(clock.nsecsElapsed()) / 1e6;
    };
    Figures hostile, floor;
    std::vector<double> hostileCheck, floorCheck;
    for (int i = 0; i < kPictureSamples; ++i) {
        floor.add(pick(smallPath));
        floorCheck.push_back(check());
        hostile.add(pick(largePath));
        hostileCheck.push_back(check());
    }
    print("picked picture, 8192 x 2900", hostile, floor);
    std::printf("%-34s size check of a send %.1f ms | floor %.1f ms\n", "", benchstats::median(hostileCheck),
                benchstats::median(floorCheck));
    std::printf("%-34s %d x %d pixels reach the screen (shown at most %d on a side)\n", "", bar->picArray().front().width(),
                bar->picArray().front().height(), kFeedbackPictureShownSide);
    delete bar;
}

}  // namespace

int main(int argc, char** argv)
{
    ScreenBenchApp app(argc, argv);
    Window* window = Window::mainWindow();
    window->setFixedSize(320, 568);
    window->show();
    std::printf("hostile content against the plainest of its kind, alternating sample by sample; medians of the main\n"
                "thread's longest own processor time between two event-loop turns (busy), longest time between two\n"
                "turns (gap) and the time to the end\n");
    benchPages(window);
    benchPictures(window);
    benchDocuments();
    return 0;
}
