#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QTextDocument>
#include <QUrl>

#include <memory>

// A page's text document laid out whole at the width it shows, built where it cannot hold the
// screen (any thread: the layout of a page within the reader's caps may still take the text
// engine a second) and then handed to the main thread, which only draws it. Its pictures come
// from the pictures known when it was laid out; the names it asked for and had none of are
// kept, so that the owner can fetch them and lay the page out again. It never reads a file or
// any other resource of its own.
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
    };

    // Builds and lays out the whole page on the calling thread; the result belongs to it.
    static std::unique_ptr<PageDocument> layOut(const Request& request);

    qreal layoutWidth() const { return m_width; }
    // Names of pictures the page asked for while it was laid out and that were not known.
    const QList<QUrl>& missingPictures() const { return m_missing; }

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    PageDocument() = default;

    qreal m_width = 0;
    QUrl m_baseURL;
    QHash<QUrl, QImage> m_pictures;
    QList<QUrl> m_missing;
    bool m_layingOut = false;
};
