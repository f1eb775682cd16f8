/*
 * Shows rows of a data source while keeping cells only for those near the visible band. reloadData
 * asks for all counts and heights and stores them as flat arrays of tops and heights; the sections
 * map an index path to a flat row and back. Scrolling, resizing and content changes lead to
 * layoutRows, which recycles cells that left the band and makes those that entered it. Cells come
 * from the data source, which may take a waiting one from the reuse queues. Selection and the open
 * delete button are kept as index paths, so a cell made anew gets them back.
 */
#include "TableView.h"

#include "TableViewCell.h"

#include "util/LocalizedStrings.h"

#include <QResizeEvent>

#include <algorithm>

namespace {
constexpr double kGroupedSectionSpacing = 10;
}

TableView::TableView(const QRectF& frame, Style style, QWidget* parent)
    : ScrollView(frame, parent), m_style(style),
      m_sectionHeaderHeight(style == Style::Grouped ? kGroupedSectionSpacing : 0),
      m_sectionFooterHeight(style == Style::Grouped ? kGroupedSectionSpacing : 0)
{
}

TableView::~TableView() = default;

void TableView::setBackgroundView(QWidget* view)
{
    // Setting the same view again must stop here, or it would be scheduled for deletion below.
    if (m_backgroundView == view)
        return;
    if (m_backgroundView)
        m_backgroundView->deleteLater();
    m_backgroundView = view;
    if (view) {
        // Behind the scrolling content, filling the table.
        view->setParent(this);
        View::setFrameOf(view, QRectF(rect()));
        view->lower();
        view->show();
    }
}

void TableView::resizeEvent(QResizeEvent* event)
{
    ScrollView::resizeEvent(event);
    if (m_backgroundView)
        View::setFrameOf(m_backgroundView, QRectF(rect()));
    layoutRows();  // a taller table shows more rows
}

int TableView::numberOfRowsInSection(int section) const
{
    return section >= 0 && section < numberOfSections() ? m_sections[section].rows : 0;
}

double TableView::defaultHeaderHeight() const
{
    return m_sectionHeaderHeight;
}

int TableView::flatRow(const IndexPath& indexPath) const
{
    if (indexPath.section < 0 || indexPath.section >= numberOfSections())
        return -1;
    const Section& section = m_sections[indexPath.section];
    // Sections of 3 and 2 rows start at flat rows 0 and 3, so row 1 of section 1 is flat row 4. A
    // path outside the table gives -1.
    return indexPath.row >= 0 && indexPath.row < section.rows ? section.firstRow + indexPath.row : -1;
}

IndexPath TableView::indexPathOfFlatRow(int row) const
{
    // The last section starting at or before the row (empty sections share their start).
    auto it = std::upper_bound(m_sections.begin(), m_sections.end(), row,
                               [](int r, const Section& section) { return r < section.firstRow; });
    // With 3, 0 and 2 rows the starts are 0, 3 and 3. Flat row 3 steps back from the end to
    // section 2 and gives {2, 0}; flat row 2 stops at section 0. A row past the end fits no
    // section and falls through.
    while (it != m_sections.begin()) {
        --it;
        if (row < it->firstRow + it->rows)
            return {int(it - m_sections.begin()), row - it->firstRow};
    }
    return {-1, -1};
}

QRectF TableView::rectOfFlatRow(int row) const
{
    return QRectF(0, m_rowTops[row], m_rowWidth, m_rowHeights[row]);
}

void TableView::recycle(TableViewCell* cell, const IndexPath& lastRow)
{
    if (!cell)
        return;
    // Without an identifier no queue could hand the cell out again. It is hidden at once because
    // deleteLater acts only later.
    if (cell->reuseIdentifier().isEmpty()) {
        cell->hide();
        cell->deleteLater();
    } else {
        // Stays shown until the pass is over: a cell taken again at once is not hidden and
        // shown once more (which touches every view inside it).
        m_reusable[cell->reuseIdentifier()].append({cell, lastRow});
    }
}

void TableView::clearSections()
{
    for (Section& section : m_sections) {
        if (section.header)
            section.header->deleteLater();
        if (section.footer)
            section.footer->deleteLater();
    }
    // Must come before m_sections is cleared, since indexPathOfFlatRow reads it to note which row
    // each cell showed.
    for (const auto& [row, cell] : m_liveCells)
        recycle(cell, indexPathOfFlatRow(row));
    m_liveCells.clear();
    m_sections.clear();
    m_rowTops.clear();
    m_rowHeights.clear();
}

TableViewCell* TableView::dequeueReusableCellWithIdentifier(const QString& identifier)
{
    auto it = m_reusable.find(identifier);
    if (it == m_reusable.end())
        return nullptr;
    // The cell that showed the row asked for comes first: a reload that keeps the rows keeps
    // every cell at its row, so a control under a finger at that moment still belongs to the
    // row it was pressed in. Otherwise the longest waiting.
    auto& queue = *it;
    int index = -1;
    // m_askingFor is set only while makeCell asks the data source, so a call from elsewhere skips
    // the search and takes the oldest cell.
    for (int i = 0; m_askingFor && i < queue.size(); ++i)
        if (queue[i].cell && queue[i].lastRow == *m_askingFor) {
            index = i;
            break;
        }
    // A waiting cell may have been destroyed meanwhile; its null pointer is dropped and the next
    // one tried.
    while (!queue.isEmpty()) {
        QPointer<TableViewCell> cell = queue.takeAt(index >= 0 ? index : 0).cell;
        index = -1;
        if (cell) {
            cell->setSelected(false);
            cell->prepareForReuse();
            return cell;
        }
    }
    return nullptr;
}

TableViewCell* TableView::makeCell(int row)
{
    const IndexPath indexPath = indexPathOfFlatRow(row);
    // Tells dequeueReusableCellWithIdentifier which row is wanted while the data source runs.
    m_askingFor = indexPath;
    TableViewCell* cell = m_dataSource ? m_dataSource->cellForRowAtIndexPath(this, indexPath) : nullptr;
    m_askingFor.reset();
    if (!cell)
        return nullptr;
    // Registered before the cell is prepared, so that indexPathForCell can find it.
    m_liveCells[row] = cell;
    QWidget* content = contentContainer();
    if (cell->parentWidget() != content) {
        View::addSubview(this, cell);
    } else if (!cell->isVisibleTo(content) && !View::isHiddenView(cell)) {
        cell->show();
    }
    cell->setFrame(rectOfFlatRow(row));
    prepareEditing(cell, indexPath);
    // A reused cell comes back deselected, so the table's own record puts the selection, and below
    // it the delete button, back.
    if (m_selected == indexPath)
        cell->setSelected(true);
    if (m_confirming == indexPath && cell->showsEditingControl())
        cell->setShowingDeleteConfirmation(true);
    cell->layoutSubviews();
    return cell;
}

void TableView::layoutRows()
{
    // A table that lost its last row still gives the cells it held back: left shown, the rows
    // that are gone would stay drawn over the empty table.
    if (m_reloading || !m_dataSource)
        return;
    // The band on screen, with a margin so that a short scroll finds its rows ready.
    const double margin = std::max(m_rowHeight, 0.25 * height());
    // With rows of 44 in a table 400 high, the margin is max(44, 100) = 100. At offset 500 the
    // band runs from 400 to 1000, so rows 9 (top 396) to 22 (top 968) get cells.
    const double top = contentOffset().y() - margin;
    const double bottom = contentOffset().y() + height() + margin;
    const int rows = int(m_rowTops.size());
    int first = int(std::upper_bound(m_rowTops.begin(), m_rowTops.end(), top) - m_rowTops.begin()) - 1;
    first = std::max(0, first);
    // The search finds the last row starting at or above the band; one that also ends there, such
    // as a row of no height, is passed over.
    while (first < rows && m_rowTops[first] + m_rowHeights[first] <= top)
        ++first;
    const int last = int(std::lower_bound(m_rowTops.begin(), m_rowTops.end(), bottom) - m_rowTops.begin()) - 1;

    // Recycling comes before making, so a cell scrolled out at one end can serve a row coming in
    // at the other within the same pass.
    for (auto it = m_liveCells.begin(); it != m_liveCells.end();) {
        if (it->first < first || it->first > last || !it->second) {
            recycle(it->second, indexPathOfFlatRow(it->first));
            it = m_liveCells.erase(it);
        } else {
            ++it;
        }
    }
    // Rows of no height get no cell here, though cellForRowAtIndexPath still makes one when asked.
    for (int row = first; row <= last; ++row)
        if (!m_liveCells.count(row) && m_rowHeights[row] > 0)
            makeCell(row);
    // Only now is it known which waiting cells nobody took again.
    hideUnusedCells();
}

void TableView::contentMoved()
{
    layoutRows();
}

void TableView::reloadData()
{
    // Holds layoutRows back while the arrays are half built; setContentSize below would otherwise
    // start it through contentMoved.
    m_reloading = true;
    clearSections();
    // Index paths may mean other rows after a reload, so neither selection nor open button
    // survives it.
    m_selected.reset();
    m_confirming.reset();
    if (!m_dataSource) {
        m_reloading = false;
        hideUnusedCells();
        setContentSize({double(width()), 0});
        return;
    }
    const double width = this->width();
    m_rowWidth = width;
    double y = 0;
    const int sections = m_dataSource->numberOfSectionsInTableView(this);
    m_sections.resize(std::max(0, sections));
    for (int s = 0; s < sections; ++s) {
        Section& section = m_sections[s];
        // Any negative height from the delegate means the table's default; 0 is a real height and
        // is kept.
        double headerHeight = m_delegate ? m_delegate->heightForHeaderInSection(this, s) : -1;
        if (headerHeight < 0)
            headerHeight = defaultHeaderHeight();
        if (QWidget* header = m_delegate ? m_delegate->viewForHeaderInSection(this, s) : nullptr) {
            View::setFrameOf(header, QRectF(0, y, width, headerHeight));
            View::addSubview(this, header);
            section.header = header;
        }
        y += headerHeight;
        // The number of rows stored so far, so an empty section shares its start with the next.
        section.firstRow = int(m_rowTops.size());
        section.rows = std::max(0, m_dataSource->numberOfRowsInSection(this, s));
        for (int r = 0; r < section.rows; ++r) {
            double height = m_delegate ? m_delegate->heightForRowAtIndexPath(this, {s, r}) : -1;
            if (height < 0)
                height = m_rowHeight;
            // Tops and heights grow in step, one entry per flat row. The binary searches rely on
            // the tops never decreasing.
            m_rowTops.push_back(y);
            m_rowHeights.push_back(height);
            y += height;
        }
        double footerHeight = m_delegate ? m_delegate->heightForFooterInSection(this, s) : -1;
        if (footerHeight < 0)
            footerHeight = m_sectionFooterHeight;
        if (QWidget* footer = m_delegate ? m_delegate->viewForFooterInSection(this, s) : nullptr) {
            View::setFrameOf(footer, QRectF(0, y, width, footerHeight));
            View::addSubview(this, footer);
            section.footer = footer;
        }
        y += footerHeight;
    }
    setContentSize({width, y});
    m_reloading = false;
    // Keeps the old position where the new content allows it: offset 900 in a table 400 high goes
    // back to 600 when the content is now 1000 high. The flag is cleared first so that a layout
    // set off by this move isn't skipped.
    setContentOffset(QPointF(0, std::clamp(contentOffset().y(), 0.0, std::max(0.0, y - height()))));
}

void TableView::hideUnusedCells()
{
    for (const auto& cells : std::as_const(m_reusable))
        for (const auto& waiting : cells)
            if (waiting.cell && waiting.cell->isVisibleTo(contentContainer()))
                waiting.cell->hide();
}

TableViewCell* TableView::liveCell(const IndexPath& indexPath) const
{
    // A path outside the table becomes -1, which is no key of the map. Unlike
    // cellForRowAtIndexPath this never makes a cell.
    const auto it = m_liveCells.find(flatRow(indexPath));
    return it != m_liveCells.end() ? it->second.data() : nullptr;
}

TableViewCell* TableView::cellForRowAtIndexPath(const IndexPath& indexPath)
{
    const int row = flatRow(indexPath);
    if (row < 0)
        return nullptr;
    if (auto it = m_liveCells.find(row); it != m_liveCells.end() && it->second)
        return it->second;
    // A row off screen gets a cell too, which stays live until the next layoutRows finds it
    // outside the band.
    return makeCell(row);
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const
{
    for (const auto& [row, live] : m_liveCells)
        if (live == cell)
            return indexPathOfFlatRow(row);
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(const QPointF& contentPoint) const
{
    if (contentPoint.x() < 0 || contentPoint.x() >= m_rowWidth)
        return std::nullopt;
    // Above the first row this is -1 and the loop below doesn't run. A point in a header or footer
    // finds the row before it, lies past that row's bottom and gives nothing.
    const int row = int(std::upper_bound(m_rowTops.begin(), m_rowTops.end(), contentPoint.y()) - m_rowTops.begin()) - 1;
    // Rows of no height hold no point; the one found may be such a row over a taller one.
    for (int r = row; r >= 0 && m_rowTops[r] == m_rowTops[row]; --r)
        if (contentPoint.y() < m_rowTops[r] + m_rowHeights[r])
            return indexPathOfFlatRow(r);
    return std::nullopt;
}

QRectF TableView::rectForRowAtIndexPath(const IndexPath& indexPath) const
{
    const int row = flatRow(indexPath);
    return row >= 0 ? rectOfFlatRow(row) : QRectF();
}

QWidget* TableView::headerViewForSection(int section) const
{
    return section >= 0 && section < numberOfSections() ? m_sections[section].header.data() : nullptr;
}

QWidget* TableView::footerViewForSection(int section) const
{
    return section >= 0 && section < numberOfSections() ? m_sections[section].footer.data() : nullptr;
}

std::vector<TableViewCell*> TableView::visibleCells() const
{
    std::vector<TableViewCell*> cells;
    for (const auto& [row, cell] : m_liveCells)
        if (cell)
            cells.push_back(cell);
    return cells;
}

void TableView::selectRowAtIndexPath(const IndexPath& indexPath, bool animated)
{
    if (m_selected && *m_selected != indexPath)
        if (TableViewCell* previous = liveCell(*m_selected))
            previous->setSelected(false, animated);
    // The selection is recorded only if the row has a cell, which is made here when needed. The
    // delegate isn't told; only taps do that.
    if (TableViewCell* cell = cellForRowAtIndexPath(indexPath)) {
        cell->setSelected(true, animated);
        m_selected = indexPath;
    }
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated)
{
    if (TableViewCell* cell = liveCell(indexPath))
        cell->setSelected(false, animated);
    if (m_selected == indexPath)
        m_selected.reset();
}

void TableView::tapRowAtIndexPath(const IndexPath& indexPath)
{
    // Also rejects paths outside the table, for which no cell can be made.
    if (!cellForRowAtIndexPath(indexPath))
        return;
    // Copied because selectRowAtIndexPath overwrites m_selected.
    const std::optional<IndexPath> previous = m_selected;
    selectRowAtIndexPath(indexPath);
    if (m_delegate) {
        // The old row's deselection is reported before the new selection; a tap on the selected
        // row reports only the selection again.
        if (previous && *previous != indexPath)
            m_delegate->didDeselectRowAtIndexPath(this, *previous);
        m_delegate->didSelectRowAtIndexPath(this, indexPath);
    }
}

void TableView::tapped(const QPointF& contentPoint)
{
    // A tap anywhere puts an open delete button back first.
    if (m_confirming) {
        // This tap is used up: it selects no row, even if it hit one.
        hideDeleteConfirmation();
        return;
    }
    if (m_editing && !m_allowsSelectionDuringEditing)
        return;
    if (const auto indexPath = indexPathForRowAtPoint(contentPoint))
        tapRowAtIndexPath(*indexPath);
}

void TableView::setEditing(bool editing, bool)
{
    if (m_editing == editing)
        return;
    m_editing = editing;
    m_confirming.reset();
    // Cells made later are prepared as they are made.
    for (const auto& [row, cell] : m_liveCells)
        if (cell)
            prepareEditing(cell, indexPathOfFlatRow(row));
}

void TableView::prepareEditing(TableViewCell* cell, const IndexPath& indexPath)
{
    // Asked per row, so the data source can keep single rows out of editing.
    const bool editable = m_editing && m_dataSource && m_dataSource->canEditRowAtIndexPath(this, indexPath);
    const bool indents = !m_delegate || m_delegate->shouldIndentWhileEditingRowAtIndexPath(this, indexPath);
    QString title = m_delegate ? m_delegate->titleForDeleteConfirmationButtonForRowAtIndexPath(this, indexPath) : QString();
    if (title.isEmpty())
        title = QString::fromStdString(LocalizedStrings::text("Delete"));
    // Both callbacks look up the cell's row when they run, as a recycled cell may show another row
    // by then. A cell no longer live gives {-1, -1}, for which the confirmation does nothing.
    cell->setEditingState(editable, indents, title,
                          [this, cell] { showDeleteConfirmationForRowAtIndexPath(indexPathForCell(cell).value_or(IndexPath{-1, -1})); },
                          [this, cell] { commitDeletion(cell); });
}

void TableView::showDeleteConfirmationForRowAtIndexPath(const IndexPath& indexPath)
{
    TableViewCell* cell = cellForRowAtIndexPath(indexPath);
    if (!cell || !cell->showsEditingControl())
        return;
    // Read before hideDeleteConfirmation, which clears m_confirming. That call also closes a
    // button open on another row, so at most one is out.
    const bool wasOut = m_confirming == indexPath;
    hideDeleteConfirmation();
    if (wasOut)
        return;  // a second tap on the control puts the button back
    m_confirming = indexPath;
    cell->setShowingDeleteConfirmation(true);
}

void TableView::hideDeleteConfirmation()
{
    if (m_confirming)
        if (TableViewCell* cell = liveCell(*m_confirming))
            cell->setShowingDeleteConfirmation(false);
    m_confirming.reset();
}

void TableView::commitDeletion(const TableViewCell* cell)
{
    // Looked up before the data source runs, since its changes may reload the table and move the
    // cell. The table removes no row itself; it only passes the request on.
    const auto indexPath = indexPathForCell(cell);
    m_confirming.reset();
    if (indexPath && m_dataSource)
        m_dataSource->commitEditingStyle(this, TableViewCellEditingStyle::Delete, *indexPath);
}
