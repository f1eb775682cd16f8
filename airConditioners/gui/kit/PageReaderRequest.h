#pragma once

#include "PageDocument.h"

#include <QByteArray>
#include <QSize>

#include <chrono>
#include <optional>

// One page for the page reader process: the page as the page view lays it out (its pictures
// by their sizes only), the screen it is drawn on, and the bounds of processor time of its
// layout and of its drawing. Read and written as a Qt data stream; a request read from
// bytes is checked against the protocol's caps.
class PageReaderRequest {
public:
    PageDocument::Request page;  // its pictures are stand-ins of their sizes once read
    QSize screen;                // the view's visible size, in points
    qreal pixelRatio = 1;
    // Processor time: of the layout, of one screen's drawing on a cold thread, of drawing it all.
    struct Bounds {
        std::chrono::milliseconds layout{0};
        std::chrono::milliseconds screenDrawing{0};
        std::chrono::milliseconds wholeDrawing{0};
    };
    Bounds bounds;

    QByteArray encoded() const;
    static std::optional<PageReaderRequest> decoded(const QByteArray& bytes);
    // The app's font as the app names it to a reader it starts ahead of its page.
    static QByteArray encodedFont(const QFont& font);
    static std::optional<QFont> decodedFont(const QByteArray& bytes);
    // A digest of an encoded request: of everything the reader's verdict depends on.
    static QByteArray digestOf(const QByteArray& encoded);
};
