#pragma once

#include <QLineEdit>
#include <QRectF>

class TextField;

// The hooks of the platform's text-field delegate that the screens use; every one is optional.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField*) { return true; }
    virtual void textFieldDidBeginEditing(TextField*) {}
    virtual bool textFieldShouldEndEditing(TextField*) { return true; }
    virtual void textFieldDidEndEditing(TextField*) {}
    // The text in [start, start + length) is about to become the replacement.
    virtual bool shouldChangeCharactersInRange(TextField*, int start, int length, const QString& replacement)
    {
        return true;
    }
    virtual bool textFieldShouldReturn(TextField*) { return true; }
    virtual bool textFieldShouldClear(TextField*) { return true; }
};

// The kit's one-line text field on QLineEdit.
class TextField : public QLineEdit {
    Q_OBJECT
public:
    enum class BorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };
    // When the clear button shows (it never shows on an empty field).
    enum class ViewMode { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };

    explicit TextField(QWidget* parent = nullptr);
    explicit TextField(const QRectF& frame, QWidget* parent = nullptr);

    int tag() const;
    void setTag(int tag);
    QRectF frame() const;
    void setFrame(const QRectF& frame);

    TextFieldDelegate* delegate() const { return m_delegate; }
    void setDelegate(TextFieldDelegate* delegate) { m_delegate = delegate; }
    BorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(BorderStyle style);
    void setSecureTextEntry(bool secure);
    void setPlaceholder(const QString& text) { setPlaceholderText(text); }
    ViewMode clearButtonMode() const { return m_clearButtonMode; }
    void setClearButtonMode(ViewMode mode);
    // The clear button's place while it shows, in the field's coordinates; empty otherwise.
    QRectF clearButtonFrame() const;

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return m_firstResponder; }
    QSizeF sizeThatFits(const QSizeF& size) const;
    // "My Home" or "我的家" shows as the localised default group name.
    void changeLabelSystemGroupName();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateClearButton();

    TextFieldDelegate* m_delegate = nullptr;
    ViewMode m_clearButtonMode = ViewMode::Never;
    BorderStyle m_borderStyle = BorderStyle::None;
    bool m_firstResponder = false;
};
