#pragma once

#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

// A picture of the app, optionally stretchable: a left and a
// top cap stay as drawn, the one column (row) after the cap stretches, the rest stays.
class Image {
public:
    Image() = default;
    Image(const QPixmap& pixmap, const QString& name = {}) : m_pixmap(pixmap), m_name(name) {}

    // Loads a picture of the app's resources by name (see ImageLoader).
    static Image named(const QString& name);

    bool isNull() const { return m_pixmap.isNull(); }
    QSizeF size() const { return m_pixmap.size(); }
    double width() const { return m_pixmap.width(); }
    double height() const { return m_pixmap.height(); }
    const QPixmap& pixmap() const { return m_pixmap; }
    const QString& name() const { return m_name; }
    int leftCapWidth() const { return m_leftCap; }
    int topCapHeight() const { return m_topCap; }

    // Whether every pixel of the picture is opaque (a null picture is not).
    bool isOpaque() const;

    Image stretchable(int leftCapWidth, int topCapHeight) const;
    // Draws the picture into the rectangle, stretched by its caps (or scaled when it has none).
    void draw(QPainter& painter, const QRectF& rect) const;
    // The picture drawn into a new picture of the given size.
    Image rendered(const QSizeF& size) const;

private:
    QPixmap m_pixmap;
    QString m_name;
    int m_leftCap = 0;
    int m_topCap = 0;
};
