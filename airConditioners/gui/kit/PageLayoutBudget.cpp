/*
 * Estimates how tall and wide a text document can grow by walking its frames and blocks, without
 * asking for a layout. One Measurer makes one walk: run() hands the root frame to frame(), which
 * passes a plain frame's children or a table's cells to contents(), and that calls block() or
 * frame() again for what it finds. Sizes come back up as Extent values, while the counts of fonts,
 * pictures and deep text gather in the Measurer's members. A bound passed on the way is noted
 * through exceed() and does not end the walk; the total size is judged last.
 */
#include "PageLayoutBudget.h"

#include <QFontInfo>
#include <QHash>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A line's height for a font of one pixel, at most: fonts space their lines 1.15 to 1.45 times
// their size.
constexpr double kLinePerPixel = 1.5;
// A letter's advance for a font of one pixel, at most.
constexpr double kAdvancePerPixel = 1.5;
// The largest step of the HTML font sizes (size 7) over the base font.
constexpr double kLargestSizeStep = 2.4;
// A picture's side where the page gives it no size (the page document cuts larger pictures to it).
constexpr double kPictureSide = 640;
// What a point is in pixels at least (96 dots an inch).
constexpr double kLeastPixelsPerPoint = 96.0 / 72.0;

// The room a part of the page takes. Parts that stand below each other add their heights and keep
// the larger width.
struct Extent {
    double height = 0;
    double width = 0;
};

// What a run of text with one format asks of the layout, per letter.
struct LetterCost {
    double line = 0;     // the line's height
    double advance = 0;  // the letter's width
};

// Tells whether a line may end at this character. Characters not named here, the no-break space
// U+00A0 and hyphens among them, count as letters of a run, so a run may be taken for longer than
// the engine finds it, which errs towards refusing.
bool isBreak(char16_t c, bool nonBreakable)
{
    // Forced breaks come first because they hold even in a block whose lines must not wrap.
    if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == u'\n')
        return true;
    if (nonBreakable)
        return false;
    // Spaces break a line, the no-break spaces do not.
    return c == u' ' || c == u'\t' || c == 0x200B || c == 0x3000 || (c >= 0x2000 && c <= 0x200A && c != 0x2007);
}

// Keeps references to the document and the limits, so both must outlive it. The picture and deep
// text counts are never set back, so an object is good for one run() only.
class Measurer {
public:
    Measurer(const QTextDocument& document, double textWidth, const PageLayoutBudget::Limits& limits)
        : m_document(document), m_textWidth(textWidth), m_limits(limits)
    {
        const QFont font = document.defaultFont();
        const QFontInfo info(font);
        m_pixelsPerPoint = kLeastPixelsPerPoint;
        // A font set in pixels reports a point size of -1, and then the least ratio stays.
        // Otherwise the larger ratio wins: 12 points shown as 20 pixels give 1.67 instead of 1.33.
        if (font.pointSizeF() > 0 && info.pixelSize() > 0)
            m_pixelsPerPoint = std::max(m_pixelsPerPoint, info.pixelSize() / font.pointSizeF());
        // The base size in pixels, which text without a size of its own gets. A default font of 12
        // points at 1.33 pixels a point gives 16.
        m_basePixels = font.pixelSize() > 0 ? font.pixelSize() : std::max(1.0, font.pointSizeF()) * m_pixelsPerPoint;
    }

    PageLayoutBudget::Measure run()
    {
        QTextFrame* root = m_document.rootFrame();
        const Extent page = frame(root, 0, m_textWidth);
        PageLayoutBudget::Measure measure;
        measure.height = page.height;
        measure.width = page.width;
        measure.excess = m_excess;
        // The size is judged only when the walk noted nothing: after a table nested too deep it
        // lacks that table's contents, so the excess found first says more.
        if (measure.excess == PageLayoutBudget::Excess::None &&
            (page.height > m_limits.maxExtent || page.width > m_limits.maxExtent))
            measure.excess = PageLayoutBudget::Excess::Extent;
        return measure;
    }

private:
    void exceed(PageLayoutBudget::Excess excess)
    {
        // The first excess stays, so the answer names the bound the walk met first in document
        // order, not the worst one.
        if (m_excess == PageLayoutBudget::Excess::None)
            m_excess = excess;
    }

    // A size in pixels goes before one in points, and text with neither has the base size. Any
    // step up counts as the largest: with a base of 16 pixels, a step of one gives 38.4. Steps
    // down are passed over, which keeps the larger size.
    double pixelsOf(const QTextCharFormat& format) const
    {
        double pixels = m_basePixels;
        if (format.hasProperty(QTextFormat::FontPixelSize))
            pixels = format.intProperty(QTextFormat::FontPixelSize);
        else if (format.hasProperty(QTextFormat::FontPointSize))
            pixels = format.doubleProperty(QTextFormat::FontPointSize) * m_pixelsPerPoint;
        // A size step is taken from the base font, whatever size the text has besides.
        if (format.hasProperty(QTextFormat::FontSizeAdjustment) && format.intProperty(QTextFormat::FontSizeAdjustment) > 0)
            pixels = std::max(pixels, m_basePixels * kLargestSizeStep);
        return std::max(0.0, pixels);
    }

    // Works out a format's cost once and keeps it by the format's index, which stands for the same
    // format throughout one document. The font is counted on that first meeting only. Text of 16
    // pixels costs a line of 24 and an advance of 24 a letter.
    LetterCost costOf(int formatIndex, const QTextCharFormat& format)
    {
        const auto known = m_costs.constFind(formatIndex);
        if (known != m_costs.constEnd())
            return *known;
        const double pixels = pixelsOf(format);
        LetterCost cost;
        cost.line = pixels * kLinePerPixel;
        cost.advance = pixels * kAdvancePerPixel;
        // Percentage spacing counts only above 100, so 120 turns an advance of 24 into 28.8, while
        // an unset spacing reads as 0 and changes nothing. Word spacing is charged to every
        // letter, as if each were a space.
        const double letterSpacing = format.fontLetterSpacing();
        if (format.fontLetterSpacingType() == QFont::AbsoluteSpacing)
            cost.advance += std::fabs(letterSpacing);
        else if (letterSpacing > 100)
            cost.advance *= letterSpacing / 100;
        cost.advance += std::fabs(format.fontWordSpacing());
        m_costs.insert(formatIndex, cost);
        const QString font = format.fontFamilies().toStringList().join(',') + '/' + QString::number(qRound(pixels)) + '/' +
                             QString::number(format.fontWeight()) + (format.fontItalic() ? "i" : "");
        // Formats that differ only in colour or the like give the same key and count as one font.
        m_fonts.insert(font);
        if (m_fonts.size() > m_limits.maxFonts)
            exceed(PageLayoutBudget::Excess::Fonts);
        return cost;
    }

    // Applies the block's line height without ever going below the natural line. At 150 percent a
    // line of 24 becomes 36, at 50 percent it stays 24, and a fixed height of 10 leaves it at 24
    // too.
    static double lineOf(double natural, const QTextBlockFormat& format)
    {
        switch (format.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            return natural * std::max(1.0, format.lineHeight() / 100);
        case QTextBlockFormat::FixedHeight:
        case QTextBlockFormat::MinimumHeight:
            return std::max(natural, std::fabs(format.lineHeight()));
        case QTextBlockFormat::LineDistanceHeight:
            return natural + std::fabs(format.lineHeight());
        default:
            return natural;
        }
    }

    // available: the width the block's lines have, or below zero where it is not known (in a
    // table cell that other columns may squeeze to a letter's width).
    Extent block(const QTextBlock& block, double available, int tableDepth)
    {
        const QTextBlockFormat format = block.blockFormat();
        const bool nonBreakable = format.nonBreakableLines();
        // Negative margins and indents count by their size, so they cannot take away from the
        // estimate.
        double indent = std::fabs(format.leftMargin()) + std::fabs(format.rightMargin()) + std::fabs(format.textIndent()) +
                        std::abs(format.indent()) * m_document.indentWidth();
        if (QTextList* list = block.textList()) {
            indent += std::abs(list->format().indent()) * m_document.indentWidth();
            // Each item of a list is a block of its own, so the list is checked at the first of
            // them and then skipped.
            if (!m_lists.contains(list)) {
                m_lists.insert(list);
                if (list->count() > m_limits.maxListItems)
                    exceed(PageLayoutBudget::Excess::ListItems);
            }
        }
        if (tableDepth >= m_limits.deepTableDepth) {
            // The length includes the block's closing separator, so even an empty paragraph adds
            // one.
            m_deepTableCharacters += block.length();
            if (m_deepTableCharacters > m_limits.maxDeepTableCharacters)
                exceed(PageLayoutBudget::Excess::DeepTableText);
        }

        // The smallest line of the block's text, and what its larger lines add.
        double baseLine = costOf(block.charFormatIndex(), block.charFormat()).line;
        double totalAdvance = 0;
        double widestLetter = 0;
        double pictures = 0;
        double tallestPicture = 0;
        struct Piece {
            int length;
            double line;
        };
        // Kept until the loop is over, since the smallest line of the block is known only then.
        std::vector<Piece> pieces;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat charFormat = fragment.charFormat();
            if (charFormat.isImageFormat()) {
                const QTextImageFormat image = charFormat.toImageFormat();
                const double width = image.width() > 0 ? image.width() : kPictureSide;
                const double height = image.height() > 0 ? image.height() : kPictureSide;
                // Neighbouring pictures with the same format share one fragment, with one
                // character for each, so the length is the number of pictures.
                m_pictures += fragment.length();
                if (m_pictures > m_limits.maxPictures)
                    exceed(PageLayoutBudget::Excess::Pictures);
                // A picture's line is as tall as the picture, and grows with the block's line
                // height as a line of text does.
                pictures += lineOf(height, format) * fragment.length();
                tallestPicture = std::max(tallestPicture, height);
                totalAdvance += width * fragment.length();
                widestLetter = std::max(widestLetter, width);
                continue;
            }
            const LetterCost cost = costOf(fragment.charFormatIndex(), charFormat);
            pieces.push_back({fragment.length(), cost.line});
            baseLine = std::min(baseLine, cost.line);
            totalAdvance += cost.advance * fragment.length();
            widestLetter = std::max(widestLetter, cost.advance);
        }
        // The line before a picture that does not fit on it is as tall as the picture too.
        if (tallestPicture > 0)
            pictures += lineOf(tallestPicture, format);
        double largerLines = 0;
        // Each letter might stand on a line of its own, so each pays what its line has over the
        // smallest one. Ten letters with lines of 48 beside text with lines of 24 add 240.
        for (const Piece& piece : pieces)
            largerLines += piece.length * (lineOf(piece.line, format) - lineOf(baseLine, format));

        // Runs of letters without a place to break.
        const QString text = block.text();
        int runs = 0;
        int breaks = 0;
        int run = 0;
        int longestRun = 0;
        for (const QChar c : text) {
            if (isBreak(c.unicode(), nonBreakable)) {
                breaks += c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == u'\n';
                run = 0;
                continue;
            }
            // A run is counted at its first letter, before its length goes up. "ab cde" gives two
            // runs and a longest run of 3.
            runs += run == 0;
            longestRun = std::max(longestRun, ++run);
        }
        if (longestRun > m_limits.maxUnbreakableRun)
            exceed(PageLayoutBudget::Excess::UnbreakableRun);

        // Every line starts a run or goes on with one too wide for the line before.
        const double width = available - indent;
        // With 600 to fill, ten words with an advance of 1200 in all make 10 + 0 + 1 + 2 = 13
        // lines. A width unknown (below zero) or of at most two of the widest letters takes the
        // other branch, with one line for each character; this also keeps the division away from a
        // width of zero. An empty block still has one line.
        const double lines = width > 2 * widestLetter ? runs + breaks + 1 + std::ceil(totalAdvance / width)
                                                      : double(text.size()) + breaks + 1;
        Extent extent;
        extent.height = std::fabs(format.topMargin()) + std::fabs(format.bottomMargin()) + lines * lineOf(baseLine, format) +
                        largerLines + pictures;
        // The longest run is taken as if all its letters were as wide as the widest: 12 letters at
        // 24 need 288. A picture in the block sets that width for the whole run.
        extent.width = indent + longestRun * widestLetter;
        return extent;
    }

    // The blocks and frames from begin to end, one below the other.
    Extent contents(QTextFrame::iterator it, double available, int tableDepth)
    {
        Extent extent;
        for (; !it.atEnd(); ++it) {
            const Extent part = it.currentFrame() ? frame(it.currentFrame(), tableDepth, available)
                                                  : block(it.currentBlock(), available, tableDepth);
            extent.height += part.height;
            extent.width = std::max(extent.width, part.width);
        }
        return extent;
    }

    // Measures a frame with its margins, padding and border, and a table cell by cell. Mind the
    // order of the arguments: depth comes before width here, after it in contents() and block(),
    // and int and double convert into each other silently.
    Extent frame(QTextFrame* frame, int tableDepth, double available)
    {
        const QTextFrameFormat format = frame->frameFormat();
        const double vertical = std::fabs(format.topMargin()) + std::fabs(format.bottomMargin()) +
                                2 * (std::fabs(format.padding()) + std::fabs(format.border()));
        const double horizontal = std::fabs(format.leftMargin()) + std::fabs(format.rightMargin()) +
                                  2 * (std::fabs(format.padding()) + std::fabs(format.border()));
        Extent extent;
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            // An outermost table has depth 1. Past the bound its cells are not entered, which also
            // keeps nested tables from driving the recursion deeper.
            const int depth = tableDepth + 1;
            if (depth > m_limits.maxTableDepth) {
                exceed(PageLayoutBudget::Excess::TableDepth);
                return extent;
            }
            const QTextTableFormat tableFormat = table->format();
            const double spacing = std::fabs(tableFormat.cellSpacing());
            const double border = std::fabs(tableFormat.border());
            std::vector<double> columns(std::size_t(std::max(0, table->columns())), 0.0);
            // A table of one column gives its cells its width; other columns may squeeze a cell.
            const double cellAvailable = table->columns() == 1 ? available - horizontal - 2 * spacing : -1;
            // Every cell's height is added, not just the tallest of its row: three cells of 100
            // side by side count as 300.
            for (int row = 0; row < table->rows(); ++row) {
                for (int column = 0; column < table->columns(); ++column) {
                    const QTextTableCell cell = table->cellAt(row, column);
                    // A merged cell is returned for every place it covers, and is measured only at
                    // its top left one.
                    if (!cell.isValid() || cell.row() != row || cell.column() != column)
                        continue;
                    const QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
                    auto padding = [&](QTextFormat::Property side) {
                        return std::fabs(cellFormat.hasProperty(side) ? cellFormat.doubleProperty(side)
                                                                      : tableFormat.cellPadding());
                    };
                    const double cellVertical = padding(QTextFormat::TableCellTopPadding) +
                                                padding(QTextFormat::TableCellBottomPadding) + 2 * border + spacing;
                    const double cellHorizontal = padding(QTextFormat::TableCellLeftPadding) +
                                                  padding(QTextFormat::TableCellRightPadding) + 2 * border + spacing;
                    // A width used up by padding turns into -1, not known, and tables further
                    // inside inherit that.
                    const Extent inside =
                        contents(cell.begin(), cellAvailable < 0 ? -1 : cellAvailable - cellHorizontal, depth);
                    extent.height += inside.height + cellVertical;
                    // A column is as wide as its widest cell. A cell over several columns is
                    // charged whole to its first one, so the sum of the columns still holds it.
                    columns[std::size_t(column)] = std::max(columns[std::size_t(column)], inside.width + cellHorizontal);
                }
            }
            for (const double column : columns)
                extent.width += column;
            extent.height += 2 * spacing + 2 * border;
            extent.width += 2 * spacing + 2 * border;
        } else {
            extent = contents(frame->begin(), available - horizontal, tableDepth);
        }
        // A fixed size can only enlarge the frame, since its contents may need more. Percentages
        // and variable lengths are left out of the comparison.
        if (format.height().type() == QTextLength::FixedLength)
            extent.height = std::max(extent.height, format.height().rawValue());
        if (format.width().type() == QTextLength::FixedLength)
            extent.width = std::max(extent.width, format.width().rawValue());
        extent.height += vertical;
        extent.width += horizontal;
        return extent;
    }

    const QTextDocument& m_document;
    const double m_textWidth;
    const PageLayoutBudget::Limits& m_limits;
    double m_pixelsPerPoint = kLeastPixelsPerPoint;
    double m_basePixels = 16;
    // An index means nothing outside its document, so these costs cannot be shared between
    // measurements.
    QHash<int, LetterCost> m_costs;  // by format index
    QSet<QString> m_fonts;
    // Lists already checked, told apart by their address.
    QSet<const QTextList*> m_lists;
    // Counted over the whole page, as the deep text below is, not for each block or table.
    int m_pictures = 0;
    int m_deepTableCharacters = 0;
    PageLayoutBudget::Excess m_excess = PageLayoutBudget::Excess::None;
};

}  // namespace

// A new Measurer for each call starts all counts from zero. Limits passed as a temporary live
// until run() has returned, so the reference to them holds.
PageLayoutBudget::Measure PageLayoutBudget::measure(const QTextDocument& document, double textWidth, const Limits& limits)
{
    return Measurer(document, textWidth, limits).run();
}

const char* PageLayoutBudget::nameOf(Excess excess)
{
    // Without a default branch, a compiler that warns about unhandled enum values points here when
    // Excess gains one. The returned texts are literals, so the caller frees nothing.
    switch (excess) {
    case Excess::None: return "none";
    case Excess::Extent: return "taller or wider than the layout reaches";
    case Excess::TableDepth: return "tables nested too deep";
    case Excess::DeepTableText: return "too much text deep in tables";
    case Excess::ListItems: return "a list too long";
    case Excess::UnbreakableRun: return "a run of text too long to break";
    case Excess::Pictures: return "too many pictures";
    case Excess::Fonts: return "too many fonts";
    }
    return "?";
}
