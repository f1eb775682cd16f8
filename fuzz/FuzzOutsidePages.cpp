// Outside pages on their way to the text view and the PDF pane: a page through the HTML
// reader that keeps only what the text view draws (under the app's limits and under tight
// ones, so that the fall-back to text and the refusals are reached), then what it gave judged by
// the page reader process as the web view has it judged (at the screen's width and with a light
// ink as on the About page), and laid out here only as the verdict allows, as the web view lays
// it out (every layout must end, and end inside the layout's bounds); a message's content
// through the builder of its page and then the same reader; and the PDF reader process's answer
// as the app reads it. The input's first byte picks the limits; the rest is the page.
#include "FuzzSupport.h"

#include "kit/PageDocument.h"
#include "kit/PageJudge.h"
#include "kit/PageLayoutBudget.h"
#include "kit/PdfDocumentReader.h"
#include "network/SafeHtml.h"
#include "storage/HelpMsg.h"

#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr qreal kScreenWidth = 320;
const QColor kAboutPageInk(210, 210, 210);

const QSize kScreen(320, 480);
// The reader's bounds here: each try of a page is over within the bound of time, so that a page
// judged as a page and as its text stays far inside libFuzzer's time-out.
const PageReaderRequest::Bounds kBounds{std::chrono::milliseconds(1000), std::chrono::milliseconds(150),
                                        std::chrono::milliseconds(1000)};
constexpr std::chrono::milliseconds kWallBound{3000};

// The page reader's verdict on the page, as the web view asks for it.
PageJudge::Verdict verdictOn(const PageDocument::Request& request)
{
    std::optional<PageJudge::Verdict> verdict;
    QEventLoop loop;
    PageJudge::shared().judge(request, kScreen, 1, [&](PageJudge::Verdict given) {
        verdict = given;
        loop.quit();
    });
    if (!verdict)
        loop.exec();
    return *verdict;
}

// What the reader gave, judged and then laid out whole as the web view lays it out for its text
// view, unless the verdict refused it.
void layOut(const SafeHtml::Result& result)
{
    if (result.status != SafeHtml::Status::Html && result.status != SafeHtml::Status::Text)
        return;
    PageDocument::Request request;
    request.isHtml = result.status == SafeHtml::Status::Html;
    request.content = QString::fromStdString(request.isHtml ? result.html : result.text);
    request.font = QGuiApplication::font();
    request.width = kScreenWidth;
    request.ink = kAboutPageInk;
    switch (verdictOn(request)) {
    case PageJudge::Verdict::AsPlainText:
        request.plainTextOnly = true;
        break;
    case PageJudge::Verdict::AsPage:
        break;
    case PageJudge::Verdict::Refused:
    case PageJudge::Verdict::NotJudged:
        return;
    }
    const std::unique_ptr<PageDocument> page = PageDocument::layOut(request);
    // What the layout's bounds promise: a page laid out stays inside them.
    const QSizeF size = page->documentLayout()->documentSize();
    const double most = PageLayoutBudget::Limits{}.maxExtent;
    if (size.height() > most || size.width() > most)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The text engine needs the fonts of a GUI application; no window is shown. The
    // application lives as long as the process: its font caches are still in use by the
    // thread-local stores that end after the static objects.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int count = 1;
    static char name[] = "fuzz_outside_pages";
    static char* arguments[] = {name, nullptr};
    static const QGuiApplication* application = new QGuiApplication(count, arguments);
    (void)application;
    PageJudge::setBoundsForTests(kBounds, kWallBound);
    return fuzzsupport::setUp(fuzzsupport::Files::Private);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string page(reinterpret_cast<const char*>(data) + 1, size - 1);

    SafeHtml::Limits tight;
    tight.maxOutputBytes = 64 + data[0] * 4;
    tight.maxTextBytes = 32 + data[0] * 2;
    tight.maxDepth = 1 + data[0] % 12;
    tight.maxTableDepth = data[0] % 4;
    tight.maxElements = 1 + data[0] % 64;
    tight.maxListItems = 1 + data[0] % 8;
    tight.deepTableDepth = 1 + data[0] % 3;
    tight.maxDeepTableTextBytes = std::size_t(data[0]) * 8;
    tight.maxStyleBytes = std::size_t(data[0]) * 4;
    tight.maxStyleRules = data[0] % 16;
    for (const SafeHtml::Limits& limits : {SafeHtml::Limits{}, tight}) {
        const SafeHtml::Result result = SafeHtml::reduce(page, limits);
        if (result.html.size() > limits.maxOutputBytes || result.text.size() > limits.maxTextBytes)
            __builtin_trap();
        layOut(result);
        // What it wrote is a page it reads back as the same.
        if (result.status == SafeHtml::Status::Html && SafeHtml::reduce(result.html, SafeHtml::Limits{}).status == SafeHtml::Status::TimedOut)
            __builtin_trap();
    }

    HelpMsg message;
    message.setMsgContent(page);
    message.messageContentDescription();
    layOut(SafeHtml::reduce(message.htmlString()));

    PdfDocumentReader::parseAnswer(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
