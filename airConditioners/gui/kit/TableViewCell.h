#pragma once

#include "View.h"

#include <QPointer>

#include <functional>

class Button;
class Control;
class ImageView;
class Label;

// The kit's row cell: content view with text, detail and picture, an
// accessory view at the right, and background views for the normal and the selected look.
class TableViewCell : public View {
    Q_OBJECT
public:
    enum class Style { Default, Value1, Value2, Subtitle };
    enum class SelectionStyle { None, Blue, Gray };

    explicit TableViewCell(Style style = Style::Default, const QString& reuseIdentifier = {}, QWidget* parent = nullptr);
    ~TableViewCell() override;

    Style style() const { return m_style; }
    const QString& reuseIdentifier() const { return m_reuseIdentifier; }
    View* contentView() const { return m_contentView; }
    Label* textLabel() const { return m_textLabel; }
    Label* detailTextLabel();
    ImageView* imageView();
    QWidget* accessoryView() const { return m_accessoryView; }
    // The cell takes the accessory view; a previous one is detached and deleted unless reused.
    void setAccessoryView(QWidget* view);
    QWidget* backgroundView() const { return m_backgroundView; }
    void setBackgroundView(QWidget* view);
    QWidget* selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(QWidget* view);
    SelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(SelectionStyle style) { m_selectionStyle = style; }
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated = false);
    void layoutSubviews() override;
    virtual void prepareForReuse() {}

    // Edit mode, as the table sets it: a round delete control at the left (the content moves
    // right for it when the row indents), and the titled delete button at the right once the
    // control was tapped.
    static constexpr double kEditingControlWidth = 38;
    bool showsEditingControl() const { return m_editingControlShown; }
    bool indentsWhileEditing() const { return m_indentsWhileEditing; }
    bool isShowingDeleteConfirmation() const { return m_confirmationShown; }
    Control* editingControl() const { return m_editingControl; }
    Button* deleteConfirmationButton() const { return m_deleteButton; }
    void setEditingState(bool showsControl, bool indents, const QString& deleteTitle, std::function<void()> onControl,
                         std::function<void()> onDelete);
    void setShowingDeleteConfirmation(bool showing);

private:
    void replaceView(QPointer<QWidget>& slot, QWidget* view);

    Style m_style;
    QString m_reuseIdentifier;
    View* m_contentView;
    Label* m_textLabel;
    Label* m_detailTextLabel = nullptr;
    ImageView* m_imageView = nullptr;
    QPointer<QWidget> m_accessoryView;
    QPointer<QWidget> m_backgroundView;
    QPointer<QWidget> m_selectedBackgroundView;
    SelectionStyle m_selectionStyle = SelectionStyle::Blue;
    bool m_selected = false;
    bool m_editingControlShown = false;
    bool m_indentsWhileEditing = true;
    bool m_confirmationShown = false;
    Control* m_editingControl = nullptr;
    Button* m_deleteButton = nullptr;
    std::function<void()> m_onEditingControl;
    std::function<void()> m_onDelete;
};
