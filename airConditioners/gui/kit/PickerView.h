#pragma once

#include "View.h"

#include <QString>

#include <vector>

class PickerView;

// Where a wheel picker's columns and rows come from.
class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView*) = 0;
    virtual int numberOfRowsInComponent(PickerView*, int component) = 0;
};

// What the rows show and what the picker reports; all optional. A negative size means the
// picker's default.
class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    // A view of the row's own: the picker takes it and centres it in the row. reusingView is a
    // view the picker shows no more (nullptr when there is none); nullptr falls back to the title.
    virtual QWidget* viewForRow(PickerView*, int row, int component, QWidget* reusingView) { return nullptr; }
    virtual QString titleForRow(PickerView*, int row, int component) { return {}; }
    virtual double rowHeightForComponent(PickerView*, int) { return -1; }
    virtual double widthForComponent(PickerView*, int) { return -1; }
    // The user brought a row to the middle of its column.
    virtual void didSelectRow(PickerView*, int row, int component) {}
};

// The platform's wheel picker: columns of rows that turn like wheels, the selected row of
// each column standing in the band across the middle. A finger drags a column and lets it
// settle on the nearest row, a tap brings the tapped row to the middle, and the mouse wheel
// turns a column by one row per notch; each change of selection is reported. Only rows that
// lie wholly on a wheel show, so no row is cut at its edges.
class PickerView : public View {
    Q_OBJECT
public:
    static constexpr double kDefaultHeight = 216;
    static constexpr double kDefaultRowHeight = 32;
    static constexpr double kSideMargin = 9;
    static constexpr double kTitleFontSize = 20;

    explicit PickerView(const QRectF& frame = QRectF(0, 0, 320, kDefaultHeight), QWidget* parent = nullptr);
    ~PickerView() override;

    void setDataSource(PickerViewDataSource* dataSource) { m_dataSource = dataSource; }
    void setDelegate(PickerViewDelegate* delegate) { m_delegate = delegate; }
    PickerViewDataSource* dataSource() const { return m_dataSource; }
    PickerViewDelegate* delegate() const { return m_delegate; }

    int numberOfComponents() const;
    int numberOfRowsInComponent(int component) const;
    double rowHeightForComponent(int component) const;
    // The selected row of a column; -1 for a column without rows.
    int selectedRowInComponent(int component) const;
    // Turns the column to the row (clamped to its rows); the delegate hears nothing.
    void selectRow(int row, int component, bool animated = false);
    // Asks the data source and the delegate again: counts, titles and row views.
    void reloadAllComponents();
    void reloadComponent(int component);

    // The view that shows the row now, or nullptr when the row is out of sight.
    QWidget* viewForRow(int row, int component) const;
    // Where the row is shown, in the picker's coordinates (empty when out of sight).
    QRectF rectForRow(int row, int component) const;
    // The column's area in the picker's coordinates.
    QRectF rectForComponent(int component) const;

    void layoutSubviews() override;

private:
    class Column;
    friend class Column;
    void rebuildColumns();
    void userSelected(int row, int component);

    PickerViewDataSource* m_dataSource = nullptr;
    PickerViewDelegate* m_delegate = nullptr;
    std::vector<Column*> m_columns;
};
