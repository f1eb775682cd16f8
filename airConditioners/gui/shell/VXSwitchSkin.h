#pragma once

#include "VXSwitch.h"

#include <memory>

class Label;

// What both skins add to the switch: on and off marks under the knob, as pictures, or as
// labels where the user's first language is Japanese.
class VXSwitchSkin : public VXSwitch {
    Q_OBJECT
public:
    ~VXSwitchSkin() override;

    bool useImage() const { return m_useImage; }
    const Image& onImage() const { return m_onImage; }
    const Image& offImage() const { return m_offImage; }
    Label* onText() const { return m_onText.get(); }
    Label* offText() const { return m_offText.get(); }

protected:
    struct Marks {
        const char* onPicture;
        const char* offPicture;
        QPointF onOffset;   // added to (offset - track width) for the on picture
        QPointF offOffset;  // added to (offset + track width) for the off picture
    };
    VXSwitchSkin(const QRectF& frame, QWidget* parent);
    VXSwitchSkin(FromInterfaceFile, const QRectF& frame, QWidget* parent);

    // Sets up the marks after the pictures are rendered.
    void setUpMarks(const Marks& marks);
    void drawUnderlayersInRect(QPainter& painter, const QRectF& rect, double offset, double trackWidth) override;

private:
    Marks m_marks{};
    bool m_useImage = true;
    Image m_onImage;
    Image m_offImage;
    std::unique_ptr<Label> m_onText;
    std::unique_ptr<Label> m_offText;
};
