#pragma once

#include "Image.h"
#include "View.h"

#include <optional>

// A view that shows one picture: scaled to its bounds, or stretched by the picture's caps.
class ImageView : public View {
    Q_OBJECT
public:
    enum class ContentMode { ScaleToFill, ScaleAspectFit, Center };

    explicit ImageView(QWidget* parent = nullptr);
    explicit ImageView(const Image& image, QWidget* parent = nullptr);

    const Image& image() const { return m_image; }
    void setImage(const Image& image);
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);
    QSizeF sizeThatFits(const QSizeF& size) const override;
    // For large pictures of the app's resources on pages shown only now and then: while the view
    // is not shown it keeps only the picture's name, size and caps (image() is then a null
    // picture of that name), and the loader lets the picture go; shown, the view takes it from
    // the loader again (the app's pictures are made in a millisecond or two).
    void setHoldsImageOnlyWhileShown(bool onlyWhileShown);
    // Whether the view holds its picture now.
    bool holdsImage() const { return !m_image.isNull(); }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void letImageGo();
    void takeImageBack();

    Image m_image;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    bool m_onlyWhileShown = false;
    // The picture let go while hidden: what it takes to load and draw it again.
    struct LetGo {
        QSizeF size;
        int leftCap = 0;
        int topCap = 0;
    };
    std::optional<LetGo> m_letGo;
};
