#include "PageDocument.h"

#include "ColourContrast.h"

#include "network/SafeHtml.h"
#include "util/Log.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QPainter>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFormat>
#include <QTextFrame>
#include <QTextOption>
#include <QTextTable>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// What a picture that is not (yet) there shows: nothing. The text engine must get a picture
// for every name, because for a name without one it reads a local file of that name itself.
QImage nothingShown()
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// Inks that read on any light and any dark ground.
const QColor kInkOnLight(32, 32, 32);
const QColor kInkOnDark(236, 236, 236);
// Text reads on its ground from this ratio of their luminances on (large text's contrast).
constexpr double kLeastContrast = 3.0;

bool readsOn(const QColor& ink, const QColor& ground)
{
    return ColourContrast::ratio(ink, ground) >= kLeastContrast;
}

// The colour of a brush that paints something, or none.
QColor paintedColour(const QBrush& brush)
{
    return brush.style() != Qt::NoBrush && brush.color().alpha() > 0 ? brush.color() : QColor();
}

// The ground the page gives a block: its own, else its cell's, table's or frame's, out to the page's.
QColor groundOf(const QTextBlock& block)
{
    if (const QColor own = paintedColour(block.blockFormat().background()); own.isValid())
        return own;
    for (QTextFrame* frame = QTextCursor(block).currentFrame(); frame; frame = frame->parentFrame()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            const QTextTableCell cell = table->cellAt(block.position());
            if (const QColor colour = paintedColour(cell.format().background()); cell.isValid() && colour.isValid())
                return colour;
        }
        if (const QColor colour = paintedColour(frame->frameFormat().background()); colour.isValid())
            return colour;
    }
    return {};
}

// The font families a page may name, in lower case: those of the installed fonts, and the
// generic ones the font configuration maps to one of them. Read once: fonts installed while the
// app runs are not looked for.
const QSet<QString>& familiesKnown()
{
    static const QSet<QString> known = [] {
        QSet<QString> families{"serif", "sans-serif", "monospace", "cursive", "fantasy"};
        for (const QString& family : QFontDatabase::families())
            families.insert(family.toLower());
        return families;
    }();
    return known;
}

// The format with only the families an installed font has, or none when it names none other.
std::optional<QTextCharFormat> withKnownFamilies(QTextCharFormat format)
{
    const QStringList named = format.fontFamilies().toStringList();
    if (named.isEmpty())
        return std::nullopt;
    const QSet<QString>& known = familiesKnown();
    QStringList kept;
    for (const QString& family : named)
        if (known.contains(family.trimmed().toLower()))
            kept.push_back(family);
    if (kept.size() == named.size())
        return std::nullopt;
    if (kept.isEmpty())
        format.clearProperty(QTextFormat::FontFamilies);
    else
        format.setFontFamilies(kept);
    return format;
}

struct FormatChange {
    int position;
    int length;
    QTextCharFormat format;
};

void apply(QTextDocument* document, const std::vector<FormatChange>& changes, bool merge)
{
    if (changes.empty())
        return;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const FormatChange& change : changes) {
        cursor.setPosition(change.position);
        cursor.setPosition(change.position + change.length, QTextCursor::KeepAnchor);
        if (merge)
            cursor.mergeCharFormat(change.format);
        else
            cursor.setCharFormat(change.format);
    }
    cursor.endEditBlock();
}

}  // namespace

std::unique_ptr<PageDocument> PageDocument::prepared(const Request& request)
{
    std::unique_ptr<PageDocument> document(new PageDocument);
    document->m_width = request.width;
    document->m_baseURL = request.baseURL;
    document->m_pictures = request.pictures;
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(request.font);
    // As the text view wraps: at word boundaries, or anywhere in a word wider than the screen.
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
    document->setDefaultStyleSheet(request.defaultStyleSheet);
    document->setDocumentMargin(request.margin);
    return document;
}

bool PageDocument::withinBudget(const Request& request) const
{
    const PageLayoutBudget::Measure measure =
        PageLayoutBudget::measure(*this, request.width - 2 * request.margin, request.budget);
    if (measure.excess == PageLayoutBudget::Excess::None)
        return true;
    Log::info("PageDocument: a page past the layout's bounds (%s; at most %.0f x %.0f points)",
              PageLayoutBudget::nameOf(measure.excess), measure.width, measure.height);
    return false;
}

PageDocument::Request PageDocument::warmUp(const Request& like)
{
    QString letters;
    for (char16_t letter = u' '; letter < u'\x7f'; ++letter)
        letters += QChar(letter);
    letters = letters.toHtmlEscaped();
    Request sample;
    sample.font = like.font;
    sample.width = like.width > 0 ? like.width : 320;
    sample.margin = like.margin;
    sample.defaultStyleSheet = like.defaultStyleSheet;
    sample.ink = like.ink;
    for (const char* element : {"h1", "h2", "h3", "h4", "p"})
        sample.content += QString("<%1>%2</%1>").arg(element, letters);
    sample.content += "<p><b>" + letters + "</b> <i>" + letters + "</i> <a href=\"#\">" + letters + "</a></p>";
    return sample;
}

std::unique_ptr<PageDocument> PageDocument::layOut(const Request& request)
{
    std::unique_ptr<PageDocument> document = prepared(request);
    if (request.isHtml) {
        document->setHtml(request.content);
        document->useInstalledFamilies();
        document->fitPictures();
        if (!request.plainTextOnly && document->withinBudget(request)) {
            if (request.ink.isValid())
                document->inkOwnGrounds(request.ink);
        } else {
            // The page's text, given places to break as a reduced page's text has.
            QString text = document->toPlainText();
            text.remove(QChar::ObjectReplacementCharacter);
            const std::string broken = SafeHtml::withWordBreaks(text.toStdString());
            document = prepared(request);
            document->m_shown = Shown::PlainText;
            if (broken.size() <= SafeHtml::Limits{}.maxTextBytes)
                document->setPlainText(QString::fromStdString(broken));
            else
                document->m_shown = Shown::Nothing;
        }
    } else {
        document->setPlainText(request.content);
    }
    // A page shown as it is was measured above; its plain text, or a plain page, is measured now.
    const bool measured = request.isHtml && document->m_shown == Shown::Page;
    if (!measured && document->m_shown != Shown::Nothing && !document->withinBudget(request))
        document->m_shown = Shown::Nothing;
    if (document->m_shown == Shown::Nothing)
        document->clear();
    document->m_layingOut = true;
    document->setTextWidth(request.width);
    // Asking for the size lays the whole document out now, rather than bit by bit later.
    document->documentLayout()->documentSize();
    document->m_layingOut = false;
    document->findMissingPictures();
    return document;
}

void PageDocument::useInstalledFamilies()
{
    // For every family no font has, the text engine goes through every installed font for each
    // script the text is written in, on every thread that lays the text out or draws it.
    std::vector<FormatChange> changes;
    QHash<int, std::optional<QTextCharFormat>> replacements;  // by format index
    auto replacementOf = [&](int index, const QTextCharFormat& format) {
        auto found = replacements.constFind(index);
        if (found == replacements.constEnd())
            found = replacements.insert(index, withKnownFamilies(format));
        return *found;
    };
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        // The block's own format draws its list marker and sizes its empty lines.
        if (const auto own = replacementOf(block.charFormatIndex(), block.charFormat()))
            QTextCursor(block).setBlockCharFormat(*own);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (const auto replaced = replacementOf(fragment.charFormatIndex(), fragment.charFormat()))
                changes.push_back({fragment.position(), fragment.length(), *replaced});
        }
    }
    apply(this, changes, false);
}

void PageDocument::draw(QPainter& painter, const QRectF& area, const QPalette& palette,
                        const QList<QAbstractTextDocumentLayout::Selection>& selections) const
{
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette;
    context.clip = area;
    context.selections = selections;
    painter.save();
    painter.setClipRect(area);
    // The document is laid out whole: drawing only reads its lines.
    documentLayout()->draw(&painter, context);
    painter.restore();
}

void PageDocument::fitPictures()
{
    if (m_pictures.isEmpty())
        return;
    std::vector<FormatChange> changes;
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const auto found = m_pictures.constFind(m_baseURL.resolved(QUrl(format.name())));
            if (found == m_pictures.constEnd() || found->isNull())
                continue;
            // The size the engine gives it: the page's, else the picture's own, one side
            // following the other.
            const QSizeF own = found->size();
            QSizeF shown(format.width(), format.height());
            if (shown.width() <= 0 && shown.height() <= 0)
                shown = own;
            else if (shown.height() <= 0)
                shown.setHeight(own.height() * shown.width() / own.width());
            else if (shown.width() <= 0)
                shown.setWidth(own.width() * shown.height() / own.height());
            if (shown.width() <= kLargestPictureSide && shown.height() <= kLargestPictureSide)
                continue;
            shown.scale(kLargestPictureSide, kLargestPictureSide, Qt::KeepAspectRatio);
            format.setWidth(shown.width());
            format.setHeight(shown.height());
            changes.push_back({fragment.position(), fragment.length(), format});
        }
    }
    apply(this, changes, false);
}

void PageDocument::inkOwnGrounds(const QColor& ink)
{
    std::vector<FormatChange> changes;
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        QColor blockGround;
        bool groundKnown = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.hasProperty(QTextFormat::ForegroundBrush) || format.isImageFormat())
                continue;
            QColor ground = paintedColour(format.background());
            if (!ground.isValid()) {
                if (!groundKnown) {
                    blockGround = groundOf(block);
                    groundKnown = true;
                }
                ground = blockGround;
            }
            // Where the page gives no ground, the view's ink is drawn on the view's ground.
            if (!ground.isValid() || readsOn(ink, ground))
                continue;
            QTextCharFormat inked;
            inked.setForeground(readsOn(kInkOnLight, ground) ? kInkOnLight : kInkOnDark);
            changes.push_back({fragment.position(), fragment.length(), inked});
        }
    }
    apply(this, changes, true);
}

void PageDocument::findMissingPictures()
{
    // A picture of a given size is only asked for when drawn: every picture of the page is
    // looked for here, so the owner can fetch it before.
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QUrl name(format.toImageFormat().name());
            if (!name.isEmpty() && !m_pictures.contains(m_baseURL.resolved(name)) && !m_missing.contains(name))
                m_missing.push_back(name);
        }
    }
}

QVariant PageDocument::loadResource(int type, const QUrl& name)
{
    if (type != QTextDocument::ImageResource)
        return QByteArray();
    const auto found = m_pictures.constFind(m_baseURL.resolved(name));
    if (found != m_pictures.constEnd())
        return found->isNull() ? nothingShown() : *found;
    if (m_layingOut && !m_missing.contains(name))
        m_missing.push_back(name);
    return nothingShown();
}
