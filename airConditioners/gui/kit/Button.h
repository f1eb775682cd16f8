#pragma once

#include "Control.h"
#include "Image.h"

#include <QMap>
#include <QMarginsF>

class Label;

// The kit's custom-type button: per-state titles, title colours, pictures
// and stretchable backgrounds; its title label carries the font and the shadow offset.
class Button : public Control {
    Q_OBJECT
public:
    explicit Button(QWidget* parent = nullptr);
    explicit Button(const QRectF& frame, QWidget* parent = nullptr);

    void setTitle(const QString& title, unsigned state = Normal);
    QString titleForState(unsigned state) const;
    QString currentTitle() const { return titleForState(state()); }
    void setTitleColor(const QColor& color, unsigned state = Normal);
    QColor titleColorForState(unsigned state) const;
    void setTitleShadowColor(const QColor& color, unsigned state = Normal);
    void setImage(const Image& image, unsigned state = Normal);
    Image imageForState(unsigned state) const;
    void setBackgroundImage(const Image& image, unsigned state = Normal);
    Image backgroundImageForState(unsigned state) const;
    // Whether a title or a background was set for exactly that state (no falling back).
    bool hasOwnTitle(unsigned state) const { return m_titles.contains(state); }
    bool hasOwnBackgroundImage(unsigned state) const { return m_backgrounds.contains(state); }
    Label* titleLabel() const { return m_titleLabel; }
    QMarginsF titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(const QMarginsF& insets);

    // The navigation-bar buttons shared by every screen: 30 points high, width from the title.
    static Button* createButtonOfBackType(const QString& title, double fontSize);
    static Button* createButtonOfRectType(const QString& title, double fontSize);
    static Button* createButtonOfRedRectType(const QString& title, double fontSize);
    // Width max(40, title width) + 6 for the title in that font size; the title is not changed.
    void adjustWidthOfRectBtn(double fontSize, const QString& title);
    // The picture is scaled to fit the button's height, keeping its aspect, and clipped.
    void setImageToFitHeight();
    bool imageFitsHeight() const { return m_imageFitsHeight; }
    // A normal-state background stretched around the picture's middle.
    void setBackgroundWithImage(const Image& image);

    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;
    void setEnabled(bool enabled) override;
    QSizeF sizeThatFits(const QSizeF& size) const override;
    void layoutSubviews() override;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    template <typename T>
    static T forState(const QMap<unsigned, T>& map, unsigned state);
    void refreshTitle();

    QMap<unsigned, QString> m_titles;
    QMap<unsigned, QColor> m_titleColors;
    QMap<unsigned, QColor> m_shadowColors;
    QMap<unsigned, Image> m_images;
    QMap<unsigned, Image> m_backgrounds;
    Label* m_titleLabel;
    QMarginsF m_titleInsets;
    bool m_imageFitsHeight = false;
};
