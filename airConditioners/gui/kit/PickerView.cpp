/*
 * Shows wheels side by side, one Column per component, and turns drags, taps and wheel turns into
 * a selected row. The columns come into being in rebuildColumns(), reached from
 * reloadAllComponents() or from a selectRow() that finds none. Each column holds its selected row
 * and a position that may lie between rows; placeRows() derives the row frames from that position
 * and makes or gives back row views as they come near or leave. User input ends in settle(), which
 * snaps to a whole row and reports a change to the delegate through userSelected(); a selection
 * made from code is not reported.
 */
#include "PickerView.h"

#include "Fonts.h"
#include "Label.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

#include <cmath>
#include <map>

namespace {
// How far, in pixels up or down, a press may wander and still count as a tap.
constexpr double kDragThreshold = 4;
// The angleDelta() of one notch on an ordinary mouse wheel, in Qt's eighths of a degree.
constexpr double kWheelNotch = 120;
constexpr double kColumnGap = 4;
const QColor kBandLine(200, 200, 205);
}  // namespace

// One wheel: the rows of a component, laid out around the selected row in the middle. The
// position is the row in the middle, fractional while a finger drags the wheel.
class PickerView::Column : public View {
public:
    Column(PickerView* picker, int component) : View(picker), m_picker(picker), m_component(component)
    {
        setObjectName(QString("pickerComponent%1").arg(component));
        setClipsToBounds(true);
    }

    int component() const { return m_component; }
    int rows() const { return m_rows; }
    int selected() const { return m_selected; }
    double rowHeight() const { return m_rowHeight; }

    void reload()
    {
        PickerView* p = m_picker;
        m_rows = p->m_dataSource ? std::max(0, p->m_dataSource->numberOfRowsInComponent(p, m_component)) : 0;
        const double height = p->m_delegate ? p->m_delegate->rowHeightForComponent(p, m_component) : -1;
        // A missing, zero or negative height falls back to the default, because placeRows() and
        // the mouse handlers divide by it.
        m_rowHeight = height > 0 ? height : kDefaultRowHeight;
        // With 5 rows left, a selection of 7 becomes 4. An empty column has -1, which the clamp
        // turns into 0 once rows arrive; the empty case stands apart because std::clamp needs its
        // low bound no higher than its high one.
        m_selected = m_rows == 0 ? -1 : std::clamp(m_selected, 0, m_rows - 1);
        m_position = m_selected;
        // Every row view goes back to the pool, then the rows in sight ask again.
        for (auto& [row, view] : m_shown)
            if (view)
                release(view);
        m_shown.clear();
        placeRows();
    }

    void select(int row)
    {
        if (m_rows == 0)
            return;
        m_selected = std::clamp(row, 0, m_rows - 1);
        m_position = m_selected;
        placeRows();
    }

    QWidget* shownView(int row) const
    {
        const auto found = m_shown.find(row);
        return found == m_shown.end() ? nullptr : found->second.data();
    }

    // The row's place in the column's coordinates, centred when row equals m_position. In a column
    // 200 high with rows of 40, at position 5, row 6 starts at 100 + 40 - 20 = 120.
    QRectF rowSlot(int row) const
    {
        const double middle = height() / 2.0;
        return QRectF(0, middle + (row - m_position) * m_rowHeight - m_rowHeight / 2, frame().width(), m_rowHeight);
    }

    void placeRows()
    {
        if (m_rows == 0) {
            update();
            return;
        }
        // Half the column's height counted in rows, plus one, so that rows just outside are ready
        // before they slide in. At 200 high with rows of 40 the reach is 3.5: at position 5, rows
        // 1 to 9 get views, while only 3 to 7 fit wholly and show.
        const double reach = height() / 2.0 / m_rowHeight + 1;
        const int first = std::max(0, int(std::floor(m_position - reach)));
        const int last = std::min(m_rows - 1, int(std::ceil(m_position + reach)));
        for (auto it = m_shown.begin(); it != m_shown.end();) {
            if (it->first < first || it->first > last) {
                if (it->second)
                    release(it->second);
                it = m_shown.erase(it);
            } else {
                ++it;
            }
        }
        for (int row = first; row <= last; ++row) {
            // The lookup adds an empty entry for a new row; an entry whose view was destroyed
            // elsewhere is empty too, and both get a view here.
            QPointer<QWidget>& view = m_shown[row];
            if (!view)
                view = make(row);
            const QRectF slot = rowSlot(row);
            QRectF viewFrame = View::frameOf(view);
            // A title label made here takes the whole slot, so it follows a changed column width;
            // a view from the delegate keeps its own size and is only centred.
            QSizeF size = viewFrame.size();
            if (qobject_cast<Label*>(view) && m_labels.count(view.data()))
                size = slot.size();
            QRectF placed(QPointF(0, 0), size);
            placed.moveCenter(slot.center());
            View::setFrameOf(view, placed);
            // A row shows only while it lies wholly on the wheel: none is cut at the edges.
            View::setViewHidden(view, !QRectF(rect()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(slot));
        }
        update();
    }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override
    {
        // The band across the middle marks the selected row.
        const double middle = rect.height() / 2;
        painter.setPen(QPen(kBandLine, 1));
        painter.drawLine(QPointF(0, middle - m_rowHeight / 2), QPointF(rect.width(), middle - m_rowHeight / 2));
        painter.drawLine(QPointF(0, middle + m_rowHeight / 2), QPointF(rect.width(), middle + m_rowHeight / 2));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || m_rows == 0) {
            event->ignore();
            return;
        }
        m_pressed = true;
        m_dragging = false;
        m_pressY = event->position().y();
        // Moves are measured from this starting position, not from the previous move.
        m_pressPosition = m_position;
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_pressed)
            return;
        const double moved = event->position().y() - m_pressY;
        if (!m_dragging && std::abs(moved) < kDragThreshold)
            return;
        m_dragging = true;
        // Dragging down brings earlier rows to the middle: 80 pixels with rows of 40 takes
        // position 5 to 3. The wheel gives by half a row past either end, and settle() brings it
        // back.
        m_position = std::clamp(m_pressPosition - moved / m_rowHeight, -0.5, m_rows - 0.5);
        placeRows();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!m_pressed)
            return;
        m_pressed = false;
        int row = m_selected;
        // A drag takes the row nearest the middle. A tap takes the row under it, counted from the
        // selected one: in a column 200 high with rows of 40, a tap at 150 gives 50 / 40, rounded
        // to one row further.
        if (m_dragging)
            row = int(std::lround(m_position));
        else
            row = m_selected + int(std::lround((event->position().y() - height() / 2.0) / m_rowHeight));
        settle(row);
    }

    void wheelEvent(QWheelEvent* event) override
    {
        // Turning the wheel up gives a positive delta and so an earlier row. A turn that rounds to
        // no notch is left to the parent.
        const int notches = int(std::lround(-event->angleDelta().y() / kWheelNotch));
        if (notches == 0 || m_rows == 0) {
            event->ignore();
            return;
        }
        settle(m_selected + notches);
    }

private:
    void settle(int row)
    {
        if (m_rows == 0)
            return;
        row = std::clamp(row, 0, m_rows - 1);
        const bool changed = row != m_selected;
        // Runs even when the row is unchanged, so that a wheel dragged a little off its row
        // springs back. The report comes last because the delegate may rebuild the columns from
        // it, and it should find the new selection in place.
        select(row);
        if (changed)
            m_picker->userSelected(row, m_component);
    }

    QWidget* make(int row)
    {
        PickerView* p = m_picker;
        // The pooled view is only offered: it leaves the pool if the delegate returns that same
        // view, and otherwise stays for a later row.
        QWidget* reusing = m_pool.empty() ? nullptr : m_pool.back().data();
        QWidget* view = p->m_delegate ? p->m_delegate->viewForRow(p, row, m_component, reusing) : nullptr;
        if (view && view == reusing)
            m_pool.pop_back();
        if (!view) {
            auto* label = new Label(QRectF(QPointF(0, 0), QSizeF(frame().width(), m_rowHeight)));
            label->setTextAlignment(Qt::AlignHCenter);
            label->setFont(Fonts::systemFont(kTitleFontSize));
            label->setText(p->m_delegate ? p->m_delegate->titleForRow(p, row, m_component) : QString());
            m_labels[label] = true;
            view = label;
        }
        // Rows show what they are; touches go to the wheel.
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        View::addSubview(this, view);
        return view;
    }

    void release(QWidget* view)
    {
        // A label made by the column is deleted, later rather than at once; a delegate's view is
        // kept in the pool, hidden, until make() offers it again.
        view->hide();
        if (m_labels.erase(view)) {
            view->deleteLater();
            return;
        }
        m_pool.emplace_back(view);
    }

    PickerView* m_picker;
    int m_component;
    int m_rows = 0;
    // -1 after a reload that found no rows.
    int m_selected = 0;
    // Equals m_selected except during a drag.
    double m_position = 0;
    double m_rowHeight = kDefaultRowHeight;
    // Views by row, including those placed just beyond the edges and hidden.
    std::map<int, QPointer<QWidget>> m_shown;
    std::vector<QPointer<QWidget>> m_pool;
    std::map<QWidget*, bool> m_labels;  // the title labels the column made itself
    bool m_pressed = false;
    bool m_dragging = false;
    double m_pressY = 0;
    double m_pressPosition = 0;
};

PickerView::PickerView(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
    setObjectName("pickerView");
    setClipsToBounds(true);
}

PickerView::~PickerView() = default;

int PickerView::numberOfComponents() const
{
    return int(m_columns.size());
}

int PickerView::numberOfRowsInComponent(int component) const
{
    return component >= 0 && component < numberOfComponents() ? m_columns[component]->rows() : 0;
}

double PickerView::rowHeightForComponent(int component) const
{
    return component >= 0 && component < numberOfComponents() ? m_columns[component]->rowHeight() : kDefaultRowHeight;
}

int PickerView::selectedRowInComponent(int component) const
{
    return component >= 0 && component < numberOfComponents() ? m_columns[component]->selected() : -1;
}

// Without columns they are built first, so a selection made before the first reload is not lost.
// The row is clamped to those there are, and the last argument has no effect.
void PickerView::selectRow(int row, int component, bool)
{
    if (m_columns.empty())
        rebuildColumns();
    if (component >= 0 && component < numberOfComponents())
        m_columns[component]->select(row);
}

void PickerView::reloadAllComponents()
{
    const int wanted = m_dataSource ? std::max(0, m_dataSource->numberOfComponentsInPickerView(this)) : 0;
    // The same number of components keeps the columns and their selections; another number needs
    // new ones.
    if (wanted != numberOfComponents()) {
        rebuildColumns();
        return;
    }
    layoutSubviews();
    for (Column* column : m_columns)
        column->reload();
}

void PickerView::reloadComponent(int component)
{
    if (component >= 0 && component < numberOfComponents())
        m_columns[component]->reload();
}

void PickerView::rebuildColumns()
{
    // The selections outlive the old columns: the new column at the same index takes its
    // predecessor's row, clamped to its own row count.
    std::vector<int> selected;
    for (Column* column : m_columns) {
        selected.push_back(column->selected());
        // A column may be rebuilt from its own touch's report: it goes once that has returned.
        column->hide();
        column->deleteLater();
    }
    m_columns.clear();
    const int count = m_dataSource ? std::max(0, m_dataSource->numberOfComponentsInPickerView(this)) : 0;
    for (int c = 0; c < count; ++c)
        m_columns.push_back(new Column(this, c));
    // The frames come before the rows, since reload() places rows by the column's height. New
    // columns have no rows yet, so this pass makes no row views.
    layoutSubviews();
    for (int c = 0; c < count; ++c) {
        m_columns[c]->reload();
        if (c < int(selected.size()))
            m_columns[c]->select(selected[c]);
    }
}

QRectF PickerView::rectForComponent(int component) const
{
    return component >= 0 && component < numberOfComponents() ? m_columns[component]->frame() : QRectF();
}

void PickerView::layoutSubviews()
{
    const int count = numberOfComponents();
    if (count == 0)
        return;
    // The width left for the columns after both side margins and the gaps between them.
    const double available = bounds().width() - 2 * kSideMargin - kColumnGap * (count - 1);
    std::vector<double> widths(count, -1);
    double fixed = 0;
    int flexible = 0;
    for (int c = 0; c < count; ++c) {
        widths[c] = m_delegate ? m_delegate->widthForComponent(this, c) : -1;
        if (widths[c] > 0)
            fixed += widths[c];
        else
            ++flexible;
    }
    // Columns without a positive width share what the fixed ones leave: of 300 available, one
    // fixed at 100 leaves 100 to each of two others. Fixed columns that take more than there is
    // leave a share of 0.
    const double share = flexible > 0 ? std::max(0.0, available - fixed) / flexible : 0;
    // Columns of fixed width are centred as a block.
    double x = kSideMargin + (flexible == 0 ? std::max(0.0, available - fixed) / 2 : 0);
    for (int c = 0; c < count; ++c) {
        const double width = widths[c] > 0 ? widths[c] : share;
        m_columns[c]->setFrame(QRectF(x, 0, width, bounds().height()));
        // Row slots depend on the column's size, so the rows are placed again after each new
        // frame.
        m_columns[c]->placeRows();
        x += width + kColumnGap;
    }
}

// Null for a row too far from the middle to have a view; a view returned may be hidden at the
// edge.
QWidget* PickerView::viewForRow(int row, int component) const
{
    return component >= 0 && component < numberOfComponents() ? m_columns[component]->shownView(row) : nullptr;
}

QRectF PickerView::rectForRow(int row, int component) const
{
    QWidget* view = viewForRow(row, component);
    if (!view)
        return {};
    const Column* column = m_columns[component];
    // The slot is in the column's coordinates; moving it by the column's origin gives the
    // picker's.
    return column->rowSlot(row).translated(column->frame().topLeft());
}

// Reached only from a column's settle(), when the user's input changed the row.
void PickerView::userSelected(int row, int component)
{
    if (m_delegate)
        m_delegate->didSelectRow(this, row, component);
}
