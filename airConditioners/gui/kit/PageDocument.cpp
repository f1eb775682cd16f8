#include "PageDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextFormat>
#include <QTextOption>

namespace {

// What a picture that is not (yet) there shows: nothing. The text engine must get a picture
// for every name, because for a name without one it reads a local file of that name itself.
QImage nothingShown()
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

std::unique_ptr<PageDocument> PageDocument::layOut(const Request& request)
{
    std::unique_ptr<PageDocument> document(new PageDocument);
    document->m_width = request.width;
    document->m_baseURL = request.baseURL;
    document->m_pictures = request.pictures;
    document->m_layingOut = true;
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(request.font);
    // As the text view wraps: at word boundaries, or anywhere in a word wider than the screen.
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
    document->setDefaultStyleSheet(request.defaultStyleSheet);
    document->setDocumentMargin(request.margin);
    if (request.isHtml)
        document->setHtml(request.content);
    else
        document->setPlainText(request.content);
    document->setTextWidth(request.width);
    // Asking for the size lays the whole document out now, rather than bit by bit later.
    document->documentLayout()->documentSize();
    document->m_layingOut = false;
    // A picture of a given size is only asked for when drawn: every picture of the page is
    // looked for here, so the owner can fetch it before.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QUrl name(format.toImageFormat().name());
            if (!name.isEmpty() && !document->m_pictures.contains(request.baseURL.resolved(name)) &&
                !document->m_missing.contains(name))
                document->m_missing.push_back(name);
        }
    }
    return document;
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
