/*
 * An empty, transparent page of the control screen's size, whose object name also gives its view's
 * name with "View" appended.
 */
#include "ControlPagePlaceholder.h"

#include "ControlUi.h"

#include "kit/View.h"

ControlPagePlaceholder::ControlPagePlaceholder(const QString& pageName, QObject* parent) : ViewController(parent)
{
    setObjectName(pageName);
}

void ControlPagePlaceholder::viewDidLoad()
{
    view()->setObjectName(objectName() + "View");
    view()->setFrame(QRectF(0, 0, ControlUi::kPageWidth, ControlUi::pageHeight()));
    view()->setBackgroundColor(Qt::transparent);
}
