#pragma once

#include "IndexPath.h"
#include "ScrollView.h"

#include <QHash>
#include <QPointer>

#include <map>
#include <optional>
#include <vector>

class TableView;
class TableViewCell;

// What a row's edit control offers.
enum class TableViewCellEditingStyle { None, Delete };

// Where a table's rows come from.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView*) { return 1; }
    virtual int numberOfRowsInSection(TableView* tableView, int section) = 0;
    // The cell for a row: dequeued from the table or new; the table takes it.
    virtual TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) = 0;
    // Whether the row offers deletion in edit mode.
    virtual bool canEditRowAtIndexPath(TableView*, const IndexPath&) { return false; }
    // The user confirmed the row's delete button; the data source removes the row and reloads.
    virtual void commitEditingStyle(TableView*, TableViewCellEditingStyle, const IndexPath&) {}
};

// Heights, section views and selection; all optional. A negative height means the default.
class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    virtual double heightForRowAtIndexPath(TableView*, const IndexPath&) { return -1; }
    virtual double heightForHeaderInSection(TableView*, int) { return -1; }
    virtual double heightForFooterInSection(TableView*, int) { return -1; }
    // The table takes the view.
    virtual QWidget* viewForHeaderInSection(TableView*, int) { return nullptr; }
    virtual QWidget* viewForFooterInSection(TableView*, int) { return nullptr; }
    virtual void didSelectRowAtIndexPath(TableView*, const IndexPath&) {}
    virtual void didDeselectRowAtIndexPath(TableView*, const IndexPath&) {}
    // The title of the row's delete button; empty: the platform's "Delete".
    virtual QString titleForDeleteConfirmationButtonForRowAtIndexPath(TableView*, const IndexPath&) { return {}; }
    // Whether the row's content moves right to make room for the edit control.
    virtual bool shouldIndentWhileEditingRowAtIndexPath(TableView*, const IndexPath&) { return true; }
};

// The kit's table view: sections of rows laid out top to bottom, with header
// and footer views, selection by tap, reuse of cells by identifier and reload. Only the rows
// on screen (and a short margin around it) have cells; a row's height comes from the delegate,
// and the cells of rows that scroll away are taken again for the rows that come into sight.
class TableView : public ScrollView {
    Q_OBJECT
public:
    enum class Style { Plain, Grouped };
    enum class SeparatorStyle { None, SingleLine };

    explicit TableView(const QRectF& frame, Style style = Style::Plain, QWidget* parent = nullptr);
    ~TableView() override;

    Style style() const { return m_style; }
    void setDataSource(TableViewDataSource* dataSource) { m_dataSource = dataSource; }
    void setDelegate(TableViewDelegate* delegate) { m_delegate = delegate; }
    TableViewDataSource* dataSource() const { return m_dataSource; }
    TableViewDelegate* tableDelegate() const { return m_delegate; }
    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height) { m_rowHeight = height; }
    void setSectionHeaderHeight(double height) { m_sectionHeaderHeight = height; }
    void setSectionFooterHeight(double height) { m_sectionFooterHeight = height; }
    void setSeparatorStyle(SeparatorStyle style) { m_separatorStyle = style; }
    QWidget* backgroundView() const { return m_backgroundView; }
    void setBackgroundView(QWidget* view);

    void reloadData();
    void reloadSections() { reloadData(); }
    int numberOfSections() const { return int(m_sections.size()); }
    int numberOfRowsInSection(int section) const;
    TableViewCell* dequeueReusableCellWithIdentifier(const QString& identifier);
    // The row's cell: the one on screen, or else one made for the row now. A row off screen
    // gives its cell back to the reuse queue at the next layout pass.
    TableViewCell* cellForRowAtIndexPath(const IndexPath& indexPath);
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    std::optional<IndexPath> indexPathForRowAtPoint(const QPointF& contentPoint) const;
    QRectF rectForRowAtIndexPath(const IndexPath& indexPath) const;
    QWidget* headerViewForSection(int section) const;
    QWidget* footerViewForSection(int section) const;
    // The cells the table holds now, in row order: those on screen and just around it.
    std::vector<TableViewCell*> visibleCells() const;

    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selected; }
    void selectRowAtIndexPath(const IndexPath& indexPath, bool animated = false);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated = false);
    // Selects the row as a user's tap does: the row lights up and the delegate hears of it.
    void tapRowAtIndexPath(const IndexPath& indexPath);

    // Edit mode: every row the data source lets edit shows a round delete control at its left;
    // a tap on it brings out the row's titled delete button at its right, and a tap on that
    // button asks the data source to delete the row. Rows are not selectable in edit mode
    // unless that is allowed.
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing, bool animated = false);
    bool allowsSelectionDuringEditing() const { return m_allowsSelectionDuringEditing; }
    void setAllowsSelectionDuringEditing(bool allows) { m_allowsSelectionDuringEditing = allows; }
    // The row whose delete button is out, if any.
    std::optional<IndexPath> deleteConfirmationRow() const { return m_confirming; }
    // As a tap on the row's delete control: its delete button comes out (another row's goes in).
    void showDeleteConfirmationForRowAtIndexPath(const IndexPath& indexPath);
    void hideDeleteConfirmation();
    // Sections come and go by reloading.
    void insertSection(int) { reloadData(); }
    void deleteSection(int) { reloadData(); }

protected:
    void tapped(const QPointF& contentPoint) override;
    void resizeEvent(QResizeEvent* event) override;
    void contentMoved() override;

private:
    struct Section {
        QPointer<QWidget> header;
        QPointer<QWidget> footer;
        int firstRow = 0;  // index of its first row among all the table's rows
        int rows = 0;
    };
    // A cell waiting to be taken again, with the row it showed last.
    struct ReusableCell {
        QPointer<TableViewCell> cell;
        IndexPath lastRow;
    };
    void clearSections();
    void hideUnusedCells();
    int flatRow(const IndexPath& indexPath) const;
    IndexPath indexPathOfFlatRow(int row) const;
    QRectF rectOfFlatRow(int row) const;
    // Gives the cells of rows outside the shown band back for reuse and makes the missing ones.
    void layoutRows();
    TableViewCell* makeCell(int row);
    TableViewCell* liveCell(const IndexPath& indexPath) const;
    void recycle(TableViewCell* cell, const IndexPath& lastRow);
    double defaultHeaderHeight() const;
    void prepareEditing(TableViewCell* cell, const IndexPath& indexPath);
    void commitDeletion(const TableViewCell* cell);

    Style m_style;
    TableViewDataSource* m_dataSource = nullptr;
    TableViewDelegate* m_delegate = nullptr;
    double m_rowHeight = 44;
    double m_sectionHeaderHeight;
    double m_sectionFooterHeight;
    SeparatorStyle m_separatorStyle = SeparatorStyle::SingleLine;
    QPointer<QWidget> m_backgroundView;
    std::vector<Section> m_sections;
    std::vector<double> m_rowTops;     // per row, in content points
    std::vector<double> m_rowHeights;  // per row
    double m_rowWidth = 0;
    std::map<int, QPointer<TableViewCell>> m_liveCells;  // by row index among all rows
    QHash<QString, QList<ReusableCell>> m_reusable;
    std::optional<IndexPath> m_askingFor;  // the row the data source is making a cell for
    bool m_reloading = false;
    std::optional<IndexPath> m_selected;
    bool m_editing = false;
    bool m_allowsSelectionDuringEditing = false;
    std::optional<IndexPath> m_confirming;
};
