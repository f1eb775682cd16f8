#pragma once

#include "PageLayoutBudget.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QTextDocument>
#include <QUrl>

#include <memory>

// A page's text document laid out whole at the width it shows, built where it cannot hold the
// screen (a thread of the page's own: the layout of a page within the reader's caps may still take
// the text engine a second) and then handed to the main thread, which only draws it. Before it is
// laid out, what the engine would make of it is measured (PageLayoutBudget): a page past the
// layout's bounds is laid out as its plain text instead, and one whose plain text is past them too
// is not laid out at all (the owner shows a notice). Its pictures come from the pictures known
// when it was laid out, cut to the largest size a page may show them at; the names it asked for
// and had none of are kept, so that the owner can fetch them and lay the page out again. Text
// without a colour of its own on a ground the page gives (a page, table, cell or paragraph
// colour) is drawn in an ink that reads there when the view's own ink would not. Font families
// the page names that no installed font has are read as the page's default family. It never
// reads a file or any other resource of its own.
class PageDocument final : public QTextDocument {
    Q_OBJECT
public:
    struct Request {
        QString content;  // safe HTML, or plain text
        bool isHtml = true;
        QFont font;
        qreal width = 0;  // the width the text is laid out in, in points
        qreal margin = 4;  // the text's distance from the page's rim, in points
        QString defaultStyleSheet;
        QUrl baseURL;                   // names of pictures are resolved against it
        QHash<QUrl, QImage> pictures;  // by resolved address; a null one shows nothing
        // The ink the view draws text without a colour of its own in; none: the platform's.
        QColor ink;
        PageLayoutBudget::Limits budget;
        // An HTML page laid out as its plain text whatever its measure (the page reader found it
        // too costly as a page).
        bool plainTextOnly = false;
    };
    enum class Shown {
        Page,       // as the page it is
        PlainText,  // as its plain text: the page was past the layout's bounds
        Nothing,    // not at all: its plain text was past them too (or the page had none)
    };
    // The largest side a picture is shown at.
    static constexpr qreal kLargestPictureSide = 640;

    // Builds and lays out the whole page on the calling thread; the result belongs to it.
    static std::unique_ptr<PageDocument> layOut(const Request& request);
    // A page of the common letters of a font, in the weights and heading sizes pages use most,
    // laid out as a page would be. Laid out (and drawn) on a thread before a page comes, it
    // leaves that thread's text engine ready for the letters most pages hold; anything else a
    // page asks for is still looked for then.
    static Request warmUp(const Request& like);

    Shown shown() const { return m_shown; }
    qreal layoutWidth() const { return m_width; }
    // Names of pictures the page asked for while it was laid out and that were not known.
    const QList<QUrl>& missingPictures() const { return m_missing; }
    // Draws the part of the page in area (in the page's coordinates, where the painter draws
    // it), the selections marked.
    void draw(QPainter& painter, const QRectF& area, const QPalette& palette,
              const QList<QAbstractTextDocumentLayout::Selection>& selections = {}) const;

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    PageDocument() = default;
    static std::unique_ptr<PageDocument> prepared(const Request& request);
    bool withinBudget(const Request& request) const;
    void useInstalledFamilies();
    void fitPictures();
    void inkOwnGrounds(const QColor& ink);
    void findMissingPictures();

    qreal m_width = 0;
    QUrl m_baseURL;
    QHash<QUrl, QImage> m_pictures;
    QList<QUrl> m_missing;
    bool m_layingOut = false;
    Shown m_shown = Shown::Page;
};
