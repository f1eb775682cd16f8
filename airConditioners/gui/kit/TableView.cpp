#include "TableView.h"

#include "TableViewCell.h"

#include "util/LocalizedStrings.h"

#include <QResizeEvent>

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
}

int TableView::numberOfRowsInSection(int section) const
{
    return section >= 0 && section < numberOfSections() ? int(m_sections[section].cells.size()) : 0;
}

double TableView::defaultHeaderHeight() const
{
    return m_sectionHeaderHeight;
}

void TableView::clearSections()
{
    for (Section& section : m_sections) {
        if (section.header)
            section.header->deleteLater();
        if (section.footer)
            section.footer->deleteLater();
        for (auto& cell : section.cells) {
            if (!cell)
                continue;
            if (cell->reuseIdentifier().isEmpty()) {
                cell->deleteLater();
            } else {
                // Stays shown until the reload is over: a cell taken again is not hidden and
                // shown once more (which touches every view inside it).
                m_reusable[cell->reuseIdentifier()].append(cell);
            }
        }
    }
    m_sections.clear();
}

TableViewCell* TableView::dequeueReusableCellWithIdentifier(const QString& identifier)
{
    auto it = m_reusable.find(identifier);
    // Taken in the order they were shown: a reload that keeps the rows keeps every cell at its
    // row, so a control under a finger at that moment still belongs to the row it was pressed in.
    while (it != m_reusable.end() && !it->isEmpty()) {
        QPointer<TableViewCell> cell = it->takeFirst();
        if (cell) {
            cell->setSelected(false);
            cell->prepareForReuse();
            return cell;
        }
    }
    return nullptr;
}

void TableView::reloadData()
{
    clearSections();
    m_selected.reset();
    m_confirming.reset();
    if (!m_dataSource) {
        hideUnusedCells();
        setContentSize({double(width()), 0});
        return;
    }
    const double width = this->width();
    double y = 0;
    const int sections = m_dataSource->numberOfSectionsInTableView(this);
    m_sections.resize(std::max(0, sections));
    for (int s = 0; s < sections; ++s) {
        Section& section = m_sections[s];
        double headerHeight = m_delegate ? m_delegate->heightForHeaderInSection(this, s) : -1;
        if (headerHeight < 0)
            headerHeight = defaultHeaderHeight();
        if (QWidget* header = m_delegate ? m_delegate->viewForHeaderInSection(this, s) : nullptr) {
            View::setFrameOf(header, QRectF(0, y, width, headerHeight));
            View::addSubview(this, header);
            section.header = header;
        }
        y += headerHeight;
        const int rows = std::max(0, m_dataSource->numberOfRowsInSection(this, s));
        for (int r = 0; r < rows; ++r) {
            const IndexPath indexPath{s, r};
            double height = m_delegate ? m_delegate->heightForRowAtIndexPath(this, indexPath) : -1;
            if (height < 0)
                height = m_rowHeight;
            TableViewCell* cell = m_dataSource->cellForRowAtIndexPath(this, indexPath);
            const QRectF rowRect(0, y, width, height);
            if (cell) {
                View::addSubview(this, cell);
                cell->setFrame(rowRect);
                prepareEditing(cell, indexPath);
                cell->layoutSubviews();
            }
            section.cells.emplace_back(cell);
            section.rowRects.push_back(rowRect);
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
    hideUnusedCells();
    setContentSize({width, y});
    setContentOffset(QPointF(0, std::clamp(contentOffset().y(), 0.0, std::max(0.0, y - height()))));
}

void TableView::hideUnusedCells()
{
    for (const auto& cells : std::as_const(m_reusable))
        for (const auto& cell : cells)
            if (cell)
                cell->hide();
}

TableViewCell* TableView::cellForRowAtIndexPath(const IndexPath& indexPath) const
{
    if (indexPath.section < 0 || indexPath.section >= numberOfSections())
        return nullptr;
    const Section& section = m_sections[indexPath.section];
    if (indexPath.row < 0 || indexPath.row >= int(section.cells.size()))
        return nullptr;
    return section.cells[indexPath.row];
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const
{
    for (int s = 0; s < numberOfSections(); ++s)
        for (int r = 0; r < int(m_sections[s].cells.size()); ++r)
            if (m_sections[s].cells[r] == cell)
                return IndexPath{s, r};
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(const QPointF& contentPoint) const
{
    for (int s = 0; s < numberOfSections(); ++s)
        for (int r = 0; r < int(m_sections[s].rowRects.size()); ++r)
            if (m_sections[s].rowRects[r].contains(contentPoint))
                return IndexPath{s, r};
    return std::nullopt;
}

QRectF TableView::rectForRowAtIndexPath(const IndexPath& indexPath) const
{
    if (indexPath.section < 0 || indexPath.section >= numberOfSections())
        return {};
    const auto& rects = m_sections[indexPath.section].rowRects;
    return indexPath.row >= 0 && indexPath.row < int(rects.size()) ? rects[indexPath.row] : QRectF();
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
    for (const Section& section : m_sections)
        for (const auto& cell : section.cells)
            if (cell)
                cells.push_back(cell);
    return cells;
}

void TableView::selectRowAtIndexPath(const IndexPath& indexPath, bool animated)
{
    if (m_selected && *m_selected != indexPath)
        if (TableViewCell* previous = cellForRowAtIndexPath(*m_selected))
            previous->setSelected(false, animated);
    if (TableViewCell* cell = cellForRowAtIndexPath(indexPath)) {
        cell->setSelected(true, animated);
        m_selected = indexPath;
    }
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated)
{
    if (TableViewCell* cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(false, animated);
    if (m_selected == indexPath)
        m_selected.reset();
}

void TableView::tapRowAtIndexPath(const IndexPath& indexPath)
{
    if (!cellForRowAtIndexPath(indexPath))
        return;
    const std::optional<IndexPath> previous = m_selected;
    selectRowAtIndexPath(indexPath);
    if (m_delegate) {
        if (previous && *previous != indexPath)
            m_delegate->didDeselectRowAtIndexPath(this, *previous);
        m_delegate->didSelectRowAtIndexPath(this, indexPath);
    }
}

void TableView::tapped(const QPointF& contentPoint)
{
    // A tap anywhere puts an open delete button back first.
    if (m_confirming) {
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
    for (int s = 0; s < numberOfSections(); ++s)
        for (int r = 0; r < numberOfRowsInSection(s); ++r)
            if (TableViewCell* cell = cellForRowAtIndexPath({s, r}))
                prepareEditing(cell, {s, r});
}

void TableView::prepareEditing(TableViewCell* cell, const IndexPath& indexPath)
{
    const bool editable = m_editing && m_dataSource && m_dataSource->canEditRowAtIndexPath(this, indexPath);
    const bool indents = !m_delegate || m_delegate->shouldIndentWhileEditingRowAtIndexPath(this, indexPath);
    QString title = m_delegate ? m_delegate->titleForDeleteConfirmationButtonForRowAtIndexPath(this, indexPath) : QString();
    if (title.isEmpty())
        title = QString::fromStdString(LocalizedStrings::text("Delete"));
    cell->setEditingState(editable, indents, title,
                          [this, cell] { showDeleteConfirmationForRowAtIndexPath(indexPathForCell(cell).value_or(IndexPath{-1, -1})); },
                          [this, cell] { commitDeletion(cell); });
}

void TableView::showDeleteConfirmationForRowAtIndexPath(const IndexPath& indexPath)
{
    TableViewCell* cell = cellForRowAtIndexPath(indexPath);
    if (!cell || !cell->showsEditingControl())
        return;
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
        if (TableViewCell* cell = cellForRowAtIndexPath(*m_confirming))
            cell->setShowingDeleteConfirmation(false);
    m_confirming.reset();
}

void TableView::commitDeletion(const TableViewCell* cell)
{
    const auto indexPath = indexPathForCell(cell);
    m_confirming.reset();
    if (indexPath && m_dataSource)
        m_dataSource->commitEditingStyle(this, TableViewCellEditingStyle::Delete, *indexPath);
}
