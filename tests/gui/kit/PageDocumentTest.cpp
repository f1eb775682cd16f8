// A page's document as the web view lays it out: what the text engine would make of a page is
// bounded before the layout (as the engine nests, sizes and breaks it), a page past the bounds is
// laid out as its plain text or not at all, pictures are cut to the largest side a page shows,
// and text without a colour of its own gets an ink that reads on the ground the page gives it.
#include "GuiTestSupport.h"
#include "HostileDocuments.h"

#include "kit/PageDocument.h"
#include "kit/PageLayoutBudget.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontDatabase>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <string>

namespace {

constexpr qreal kScreenWidth = 290;

std::string repeated(const std::string& piece, int times)
{
    std::string out;
    out.reserve(piece.size() * std::size_t(times));
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

PageDocument::Request requestFor(const std::string& html)
{
    PageDocument::Request request;
    request.content = QString::fromStdString(html);
    request.font = QApplication::font();
    request.width = kScreenWidth;
    request.margin = 15;
    return request;
}

// The format of the text at the first letter of the word.
QTextCharFormat formatOf(QTextDocument* document, const QString& word)
{
    QTextCursor at = document->find(word);
    at.setPosition(at.selectionStart() + 1);
    return at.charFormat();
}

class PageDocumentTest : public GuiTest {};

// Pages given as the reader could leave them (each within the reader's caps or past what it can
// see: the engine's own nesting, sizes and breaks): each ends, as a page, as its plain text or
// as nothing, and what is laid out stays inside the bounds.
TEST_F(PageDocumentTest, PagesPastTheLayoutsBoundsAreLaidOutAsTheirTextOrNotAtAll)
{
    const std::string words = repeated("many words ", 28000);  // about 300 KB
    struct Case {
        const char* name;
        std::string html;
        PageDocument::Shown shown;
        const char* text;  // found in what is laid out
    };
    const Case cases[] = {
        {"a page of a few paragraphs", "<h1>Title</h1><p>Some words</p><p style=\"margin:20px\">More words</p>",
         PageDocument::Shown::Page, "More words"},
        {"300 KB of words in one paragraph", "<p>" + words + "</p>", PageDocument::Shown::Page, "many words"},
        {"a cell padded by a hundred million points", "<table><tr><td style=\"padding:100000000px\">cell</td></tr></table>",
         PageDocument::Shown::PlainText, "cell"},
        {"19,990 paragraphs of the largest sizes",
         "<style>p{margin:640px;padding:640px;line-height:640px;font-size:640pt}</style>" + repeated("<p>para</p>", 19990),
         PageDocument::Shown::PlainText, "para"},
        {"a table holding 20 tables, nested by the engine", "<table>" + repeated("<table><tr><td>cell</td></tr></table>", 20) + "</table>",
         PageDocument::Shown::PlainText, "cell"},
        {"a table holding 4 tables with 40 KB of text deep in them",
         "<table>" + repeated("<table><tr><td>", 4) + repeated("deep text ", 4000) + "</table>",
         PageDocument::Shown::PlainText, "deep text"},
        {"nobr around 20 KB of words", "<nobr>" + repeated("many words ", 2000) + "</nobr>", PageDocument::Shown::PlainText,
         "many words"},
        {"a paragraph of 20 KB that must not wrap", "<p style=\"white-space:nowrap\">" + repeated("many words ", 2000) + "</p>",
         PageDocument::Shown::PlainText, "many words"},
        {"2,000 pictures", "<p>Pictures</p>" + repeated("<p><img width=16 height=16></p>", 2000), PageDocument::Shown::PlainText,
         "Pictures"},
        {"300 fonts", [] {
             std::string out;
             for (int i = 0; i < 300; ++i)
                 out += "<span style=\"font-size:" + std::to_string(8 + i) + "px\">font </span>";
             return out;
         }(),
         PageDocument::Shown::PlainText, "font"},
        {"a list of 1,500 items", "<ol>" + repeated("<li>item</li>", 1500) + "</ol>", PageDocument::Shown::PlainText, "item"},
        {"nobr around 300 KB of words, over the cap of plain text too", "<nobr>" + words + "</nobr>",
         PageDocument::Shown::Nothing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<PageDocument> page = PageDocument::layOut(requestFor(c.html));
        EXPECT_EQ(page->shown(), c.shown);
        EXPECT_TRUE(page->toPlainText().contains(QString::fromUtf8(c.text)));
        if (c.shown == PageDocument::Shown::Nothing) {
            EXPECT_TRUE(page->toPlainText().isEmpty());
        }
        const QSizeF size = page->documentLayout()->documentSize();
        EXPECT_LE(size.height(), PageLayoutBudget::Limits{}.maxExtent);
        EXPECT_LE(size.width(), PageLayoutBudget::Limits{}.maxExtent);
    }

    // A page given as plain text past the bounds is not laid out either.
    std::string word(3000, 'w');
    word += ' ';
    PageDocument::Request plain = requestFor(repeated(word, 3));
    plain.isHtml = false;
    EXPECT_EQ(PageDocument::layOut(plain)->shown(), PageDocument::Shown::Nothing);
}

// The bounds as the engine sees the page, measured before the layout.
TEST_F(PageDocumentTest, TheBudgetNamesWhatAPageIsPastAndMeasuresWhatItAsksFor)
{
    struct Case {
        const char* name;
        std::string html;
        PageLayoutBudget::Excess excess;
    };
    const Case cases[] = {
        {"a short page", "<p>a few words</p>", PageLayoutBudget::Excess::None},
        {"tables nested 7 deep by the engine", "<table>" + repeated("<table><tr><td>t</td></tr></table>", 7) + "</table>",
         PageLayoutBudget::Excess::TableDepth},
        {"tables nested 6 deep by the engine", "<table>" + repeated("<table><tr><td>t</td></tr></table>", 5) + "</table>",
         PageLayoutBudget::Excess::None},
        {"a cell padded by a hundred million points", "<table><tr><td style=\"padding:100000000px\">c</td></tr></table>",
         PageLayoutBudget::Excess::Extent},
        {"a line a thousand times the font's", "<p style=\"line-height:1000; font-size:640pt\">" + repeated("a ", 20000) + "</p>",
         PageLayoutBudget::Excess::Extent},
        {"a run of 2,001 letters joined by no-break spaces", "<p>" + repeated("a&nbsp;", 1000) + "a</p>",
         PageLayoutBudget::Excess::UnbreakableRun},
        {"a run of 2,000 letters joined by no-break spaces", "<p>" + repeated("a&nbsp;", 999) + "aa</p>",
         PageLayoutBudget::Excess::None},
        {"1,001 pictures", repeated("<p><img width=1 height=1></p>", 1001), PageLayoutBudget::Excess::Pictures},
        {"a list of 1,001 items", "<ul>" + repeated("<li>i</li>", 1001) + "</ul>", PageLayoutBudget::Excess::ListItems},
        {"a line a thousand times a picture's, around 20 pictures", HostileDocuments::tallPictureLinesHtml(20),
         PageLayoutBudget::Excess::Extent},
        {"a line a thousand times a picture's, around 10 pictures", HostileDocuments::tallPictureLinesHtml(10),
         PageLayoutBudget::Excess::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        document.setDefaultFont(QApplication::font());
        document.setHtml(QString::fromStdString(c.html));
        const PageLayoutBudget::Measure measure = PageLayoutBudget::measure(document, kScreenWidth);
        EXPECT_EQ(measure.excess, c.excess) << PageLayoutBudget::nameOf(measure.excess);
        if (c.excess == PageLayoutBudget::Excess::None) {
            // What it measured holds what the engine makes of it.
            document.setTextWidth(kScreenWidth);
            const QSizeF laidOut = document.documentLayout()->documentSize();
            EXPECT_GE(measure.height, laidOut.height());
            EXPECT_GE(measure.width, laidOut.width() - kScreenWidth);
        }
    }
}

TEST_F(PageDocumentTest, APictureLargerThanAPageShowsItIsCutToTheLargestSide)
{
    PageDocument::Request request = requestFor("<p><img src=\"http://x/wide.png\"><img src=\"http://x/tall.png\" width=\"320\">"
                                               "<img src=\"http://x/small.png\"></p>");
    request.baseURL = QUrl("http://x/page.htm");
    request.pictures.insert(QUrl("http://x/wide.png"), QImage(4000, 100, QImage::Format_RGB32));
    request.pictures.insert(QUrl("http://x/tall.png"), QImage(10, 4000, QImage::Format_RGB32));
    request.pictures.insert(QUrl("http://x/small.png"), QImage(20, 10, QImage::Format_RGB32));
    const std::unique_ptr<PageDocument> page = PageDocument::layOut(request);
    ASSERT_EQ(page->shown(), PageDocument::Shown::Page);
    QHash<QString, QSizeF> sizes;
    for (QTextBlock block = page->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
                sizes.insert(image.name(), QSizeF(image.width(), image.height()));
            }
    EXPECT_EQ(sizes.value("http://x/wide.png"), QSizeF(640, 16));
    EXPECT_EQ(sizes.value("http://x/tall.png"), QSizeF(1.6, 640));
    // A picture within the side keeps the size the page gives it (here none: its own).
    EXPECT_EQ(sizes.value("http://x/small.png"), QSizeF(0, 0));
    // Not the 128,000 points the tall one would take at the width the page gives it.
    EXPECT_LE(page->documentLayout()->documentSize().height(), 3 * PageDocument::kLargestPictureSide);
}

TEST_F(PageDocumentTest, TextWithoutAColourOfItsOwnGetsAnInkThatReadsOnTheGroundThePageGives)
{
    const QColor lightInk(210, 210, 210);
    struct Case {
        const char* name;
        const char* html;
        QColor ink;         // of the view
        QColor foreground;  // of the text; invalid: none of its own (the view's ink is drawn)
    };
    const Case cases[] = {
        {"no ground, a light ink", "<p>words</p>", lightInk, QColor()},
        {"a white page, a light ink", "<body bgcolor=\"#ffffff\"><p>words</p></body>", lightInk, QColor(32, 32, 32)},
        {"a white page in a style, a light ink", "<body style=\"background-color:white\"><p>words</p></body>", lightInk,
         QColor(32, 32, 32)},
        {"a light cell, a light ink", "<table><tr><td bgcolor=\"#f0f0f0\">words</td></tr></table>", lightInk, QColor(32, 32, 32)},
        {"a dark cell, a dark ink", "<table><tr><td bgcolor=\"#101010\">words</td></tr></table>", QColor(Qt::black),
         QColor(236, 236, 236)},
        {"a white page, a dark ink", "<body bgcolor=\"#ffffff\"><p>words</p></body>", QColor(Qt::black), QColor()},
        {"a white page and a colour of its own", "<body bgcolor=\"#ffffff\"><p style=\"color:#50cfef\">words</p></body>",
         lightInk, QColor(0x50, 0xcf, 0xef)},
        {"a transparent page", "<body style=\"background-color: transparent\"><p>words</p></body>", lightInk, QColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageDocument::Request request = requestFor(c.html);
        request.ink = c.ink;
        const std::unique_ptr<PageDocument> page = PageDocument::layOut(request);
        const QTextCharFormat format = formatOf(page.get(), "words");
        if (c.foreground.isValid()) {
            ASSERT_TRUE(format.hasProperty(QTextFormat::ForegroundBrush));
            EXPECT_EQ(format.foreground().color(), c.foreground);
        } else {
            EXPECT_FALSE(format.hasProperty(QTextFormat::ForegroundBrush));
        }
    }
}

// A family no installed font has is read as the page's default: for each such family, and each
// script its text is written in, the text engine would go through every installed font, on every
// thread that lays the page out or draws it. Families a font has, and the generic ones, stay.
TEST_F(PageDocumentTest, FontFamiliesNoInstalledFontHasAreReadAsThePagesDefault)
{
    const QString installed = "DejaVu Sans";
    ASSERT_TRUE(QFontDatabase::families().contains(installed));
    const std::unique_ptr<PageDocument> page = PageDocument::layOut(requestFor(
        "<p style=\"font-family:'Nobody Has 1'\">unknown</p>"
        "<ul style=\"font-family:'Nobody Has 2'\"><li>listed</li></ul>"
        "<p style=\"font-family:'Nobody Has 3', 'dejavu sans'\">mixed</p>"
        "<p><font face=\"Nobody Has 4\">face</font></p>"
        "<p style=\"font-family:'DejaVu Sans'\">installed</p>"
        "<p style=\"font-family:monospace\">generic</p>"));
    EXPECT_TRUE(formatOf(page.get(), "unknown").fontFamilies().toStringList().isEmpty());
    EXPECT_TRUE(formatOf(page.get(), "listed").fontFamilies().toStringList().isEmpty());
    EXPECT_TRUE(page->find("listed").block().charFormat().fontFamilies().toStringList().isEmpty());
    EXPECT_EQ(formatOf(page.get(), "mixed").fontFamilies().toStringList(), QStringList{"dejavu sans"});
    EXPECT_TRUE(formatOf(page.get(), "face").fontFamilies().toStringList().isEmpty());
    EXPECT_EQ(formatOf(page.get(), "installed").fontFamilies().toStringList(), QStringList{installed});
    EXPECT_EQ(formatOf(page.get(), "generic").fontFamilies().toStringList(), QStringList{"monospace"});
    // However many families nobody has a page names, they are one font to the layout's count.
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "<span style=\"font-family:'Nobody Has " + std::to_string(i) + "'\">x </span>";
    EXPECT_EQ(PageDocument::layOut(requestFor(many))->shown(), PageDocument::Shown::Page);
}

}  // namespace
