/*
 * Builds the table row that shows a location node's localised title, taking a recycled cell from
 * the table when one is free.
 */
#include "PickerCells.h"

#include "shell/CustomTableViewCell.h"

#include "kit/Fonts.h"
#include "kit/Label.h"
#include "kit/TableView.h"

#include "storage/LocationNode.h"

namespace PickerCells {

QString title(const LocationNode& node)
{
    return QString::fromStdString(node.localizedTitle());
}

TableViewCell* placeCell(TableView* tableView, const LocationNode& node)
{
    auto* cell = tableView->dequeueReusableCellWithIdentifier("Cell");
    if (!cell)
        cell = new CustomTableViewCell(TableViewCell::Style::Default, "Cell");
    // The styling and title are set on recycled cells too, because such a cell still carries the
    // text of the row it showed before.
    cell->setObjectName("placeCell");
    cell->textLabel()->setFont(Fonts::systemFont(kCaptionFontSize));
    cell->textLabel()->setTextColor(QColor(200, 200, 200));
    cell->textLabel()->setBackgroundColor(Qt::transparent);
    cell->setBackgroundColor(Qt::transparent);
    cell->setSelectionStyle(TableViewCell::SelectionStyle::Gray);
    cell->textLabel()->setText(title(node));
    return cell;
}

}  // namespace PickerCells
