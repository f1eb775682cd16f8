/*
 * Adds on and off marks that slide with the knob. setUpMarks() chooses pictures or labels once,
 * and the base class's drawRect() then calls drawUnderlayersInRect() with the knob's offset at
 * each paint, before it draws the knob.
 */
#include "VXSwitchSkin.h"

#include "kit/Fonts.h"
#include "kit/Label.h"

#include <QLocale>
#include <QPainter>

namespace {
constexpr double kMarkFontSize = 16;
constexpr double kLabelMarkShift = 14;
// The platform switch's own texts, shown where the marks are labels.
constexpr const char* kPlatformOnText = "ON";
constexpr const char* kPlatformOffText = "OFF";
}

VXSwitchSkin::VXSwitchSkin(const QRectF& frame, QWidget* parent) : VXSwitch(frame, parent) {}

VXSwitchSkin::VXSwitchSkin(FromInterfaceFile tag, const QRectF& frame, QWidget* parent) : VXSwitch(tag, frame, parent) {}

VXSwitchSkin::~VXSwitchSkin() = default;

void VXSwitchSkin::setUpMarks(const Marks& marks)
{
    m_marks = marks;
    m_useImage = QLocale().language() != QLocale::Japanese;
    if (m_useImage) {
        m_onImage = Image::named(marks.onPicture);
        m_offImage = Image::named(marks.offPicture);
        // The labels stay null in picture mode, so callers of onText() and offText() must check
        // for that.
        return;
    }
    // Made without a parent and never shown: the label only holds the text, font and colours that
    // the drawing reads.
    m_onText = std::make_unique<Label>();
    m_onText->setText(kPlatformOnText);
    m_onText->setTextColor(Qt::white);
    m_onText->setFont(Fonts::boldSystemFont(kMarkFontSize));
    m_onText->setShadowOffset({0, -0.5});
    m_onText->setShadowColor(QColor::fromRgbF(0.2, 0.2, 0.2, 0.5));
    m_offText = std::make_unique<Label>();
    m_offText->setText(kPlatformOffText);
    m_offText->setTextColor(QColor::fromRgbF(0.2, 0.2, 0.2, 0.5));
    m_offText->setFont(Fonts::boldSystemFont(kMarkFontSize));
}

void VXSwitchSkin::drawUnderlayersInRect(QPainter& painter, const QRectF& rect, double offset, double trackWidth)
{
    if (m_useImage) {
        // With a track width of 50, the on mark starts at 0 when the switch is on (offset 50) and
        // at -50 when it is off, where the clip hides what lies outside; the off mark goes from
        // 100 to 50.
        const QPointF on = rect.topLeft() + QPointF(offset - trackWidth, 0) + m_marks.onOffset;
        const QPointF off = rect.topLeft() + QPointF(offset + trackWidth, 0) + m_marks.offOffset;
        m_onImage.draw(painter, QRectF(on, m_onImage.size()));
        m_offImage.draw(painter, QRectF(off, m_offImage.size()));
        return;
    }
    // The labels are drawn, not placed: they slide with the knob like the pictures.
    auto drawLabel = [&](Label* label, double shift) {
        const QRectF area = rect.translated(shift, 0);
        painter.setFont(label->font());
        // The shadow goes first so that the text lies over it; a fully transparent one is skipped.
        if (label->shadowColor().alpha() > 0) {
            painter.setPen(label->shadowColor());
            painter.drawText(area.translated(label->shadowOffset()), Qt::AlignLeft | Qt::AlignVCenter, label->text());
        }
        painter.setPen(label->textColor());
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, label->text());
    };
    // Labels use this shift in place of the marks' own offsets: with a track width of 50, the on
    // text rests at 14 and the off text at 36.
    drawLabel(m_onText.get(), offset - trackWidth + kLabelMarkShift);
    drawLabel(m_offText.get(), offset + trackWidth - kLabelMarkShift);
}
