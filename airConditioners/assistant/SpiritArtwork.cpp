/*
 * Draws the assistant's figures and its speak button in code and computes two short sounds, looked
 * up by name. picture() reads the look, eyes and corner from the name, draws once and keeps the
 * result in a cache for the life of the process; sound() builds its samples anew at each call. An
 * unknown name gives a default Image or no samples, not an error.
 */
#include "SpiritArtwork.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegularExpression>

#include <cmath>

namespace {

constexpr QSize kFigureSize(80, 100);
const QColor kLookColours[] = {QColor(90, 170, 230), QColor(240, 130, 170), QColor(120, 200, 120), QColor(250, 180, 70)};

enum class Eyes { Open, Closed, Up };

QPixmap drawFigure(int look, Eyes eyes, bool top)
{
    // 160 by 200 pixels at ratio 2, so the painter below still works in the figure's 80 by 100
    // points.
    QPixmap pixmap(kFigureSize * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The mask keeps the index within the four colours: 5 would give 1.
    const QColor body = kLookColours[look & 3];
    // A round body with a little antenna; seen from a top corner the figure hangs head down.
    const double headY = top ? 58 : 42;
    p.setPen(QPen(body.darker(140), 2));
    p.setBrush(body);
    p.drawEllipse(QPointF(40, headY), 30, 30);
    // The antenna starts at the head's edge: 42 - 30 = 12 when upright, 58 + 30 = 88 when head
    // down.
    p.drawLine(QPointF(40, top ? 88 : 12), QPointF(40, top ? 96 : 4));
    p.drawEllipse(QPointF(40, top ? 96 : 4), 3, 3);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    const double eyeY = headY - 4;
    // Each round must leave the pen off and the brush white, as the next eye's white is drawn with
    // them.
    for (const double x : {28.0, 52.0}) {
        if (eyes == Eyes::Closed) {
            p.setPen(QPen(Qt::black, 2));
            p.drawLine(QPointF(x - 6, eyeY), QPointF(x + 6, eyeY));
            p.setPen(Qt::NoPen);
            continue;
        }
        p.drawEllipse(QPointF(x, eyeY), 7, 7);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(x + 2, eyeY + (eyes == Eyes::Up ? -3 : 1)), 3, 3);
        p.setBrush(Qt::white);
    }
    p.setPen(QPen(Qt::black, 2));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: 200 to 340
    // degrees passes the bottom, which makes a smile.
    p.drawArc(QRectF(32, headY + 6, 16, 10), 200 * 16, 140 * 16);
    return pixmap;
}

QPixmap drawSpeakButton()
{
    QPixmap pixmap(QSize(60, 60) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 130, 200));
    p.drawEllipse(QRectF(2, 2, 56, 56));
    // A microphone.
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(24, 14, 12, 22), 6, 6);
    p.setPen(QPen(Qt::white, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(19, 22, 22, 20), 180 * 16, 180 * 16);
    p.drawLine(QPointF(30, 42), QPointF(30, 47));
    return pixmap;
}

}  // namespace

Image SpiritArtwork::picture(const QString& name)
{
    static QHash<QString, Image> cache;
    if (const auto it = cache.constFind(name); it != cache.constEnd())
        return *it;
    // "image_top_spirit_close_eye_2.png" gives a top figure with closed eyes in look 2; "top_",
    // the eye part and ".png" may each be left out.
    static const QRegularExpression figure(
        QStringLiteral("^image_(top_)?spirit_(?:(close_eye|up)_)?([0-3])(?:\\.png)?$"));
    Image image;
    if (const auto match = figure.match(name); match.hasMatch()) {
        const Eyes eyes = match.captured(2) == QLatin1String("close_eye") ? Eyes::Closed
            : match.captured(2) == QLatin1String("up")                  ? Eyes::Up
                                                                        : Eyes::Open;
        image = Image(drawFigure(match.captured(3).toInt(), eyes, !match.captured(1).isEmpty()), name);
    } else if (name == QLatin1String("spirit_speak_button")) {
        image = Image(drawSpeakButton(), name);
    }
    // Unknown names are stored too, so the pattern is not tried again for them.
    cache.insert(name, image);
    return image;
}

std::vector<std::int16_t> SpiritArtwork::sound(const QString& name)
{
    double first = 0, second = 0;
    if (name == QLatin1String("open")) {
        first = 660;
        second = 990;
    } else if (name == QLatin1String("close")) {
        first = 990;
        second = 660;
    } else {
        return {};
    }
    constexpr double kNoteSeconds = 0.12;
    const int noteSamples = static_cast<int>(kSoundRate * kNoteSeconds);
    std::vector<std::int16_t> samples;
    samples.reserve(static_cast<std::size_t>(noteSamples * 2));
    for (const double frequency : {first, second})
        for (int i = 0; i < noteSamples; ++i) {
            // Half a sine wave over the note: zero at its start, 1 in the middle and near zero at
            // its end. With the factor 9000 below, samples stay well inside the 16-bit limit of
            // 32767.
            const double fade = std::sin(M_PI * i / noteSamples);   // no clicks at the note edges
            samples.push_back(static_cast<std::int16_t>(9000 * fade * std::sin(2 * M_PI * frequency * i / kSoundRate)));
        }
    return samples;
}
