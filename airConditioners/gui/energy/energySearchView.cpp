/*
 * Lets the user choose a start and an end day through one date picker shared by two fields, then
 * checks the range and opens the result page for it. The picker writes to whichever field has its
 * marker showing, so the markers hold state as well as decorating the row. Each chosen day is kept
 * twice: okSet checks the label texts but hands over the stored dates, so the two must change
 * together.
 */
#include "energySearchView.h"

#include "EnergyStrings.h"
#include "energyData.h"
#include "energyDetail.h"

#include "account/AccountUi.h"
#include "shell/WaitOverlay.h"

#include "kit/Button.h"
#include "kit/DatePicker.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"

namespace {

constexpr double kFieldFontSize = 19;
const QColor kSelected(Qt::white);
const QColor kUnselected(108, 108, 108);
const QColor kShadow(5, 26, 48);

Label* makeFieldLabel(QWidget* parent, const QRectF& frame, const QString& name, Qt::Alignment alignment)
{
    auto* label = new Label(frame, parent);
    label->setObjectName(name);
    label->setFont(Fonts::systemFont(kFieldFontSize));
    label->setShadowColor(kShadow);
    label->setShadowOffset(QPointF(0, 1));
    label->setBackgroundColor(Qt::transparent);
    label->setTextAlignment(alignment);
    label->setAdjustsFontSizeToFitWidth(true);
    return label;
}

// The number yyyymmdd of a date text laid out as "formatStr10" lays it out.
int dayNumber(const QString& text)
{
    // Skips the separators at positions 4 and 7: "2024-03-09" gives 20240309, so comparing the
    // numbers compares the days. If a piece holds anything but digits, toInt gives 0.
    return (text.mid(0, 4) + text.mid(5, 2) + text.mid(8, 2)).toInt();
}

}  // namespace

energySearchView::energySearchView(WaitOverlay* appOverlay, QObject* parent)
    : ViewController(parent), m_appOverlay(appOverlay)
{
    setObjectName("energySearchView");
    // Both ends start at the same moment, so confirming without touching the picker searches the
    // current day alone.
    m_startDate = energyData::now();
    m_endDate = m_startDate;
}

QString energySearchView::dateText(const QDate& date) const
{
    // dayNumber and okSet read this text back by position, so the format must keep a four-digit
    // year first, the month at position 5 and the day at 8.
    return energyText("formatStr10")
        .arg(date.toString("yyyy"), date.toString("MM"), date.toString("dd"));
}

void energySearchView::viewDidLoad()
{
    View* root = view();
    AccountUi::fillBackground(root, "main_2_bg.png");
    (new ImageView(Image::named("title_2_bg.png"), root))->setFrame(QRectF(0, 0, 320, 29));
    auto* header = new Label(QRectF(14, 0, 292, 29), root);
    header->setObjectName("chooseTimeScale");
    header->setFont(Fonts::systemFont(13));
    header->setTextColor(QColor(220, 220, 220));
    header->setShadowColor(QColor(20, 20, 20));
    header->setAdjustsFontSizeToFitWidth(true);
    header->setText(energyText("chooseTimeScale"));

    // Builds one field row and stores its parts in the members passed by reference. The button
    // comes last and spans the whole 300 by 45 row, so a tap on the title or the value selects the
    // field too. Its handler outlives this call and therefore captures the tag by value.
    auto field = [&](double y, const char* titleKey, const QString& prefix, Label*& title, Label*& value,
                     ImageView*& marker, Button*& button, int tag) {
        auto* row = new ImageView(Image::named("btn_lower_nor.png").stretchable(10, 10), root);
        row->setFrame(QRectF(10, y, 300, 45));
        marker = new ImageView(Image::named("select.png"), root);
        marker->setObjectName(prefix + "Img");
        marker->setFrame(QRectF(18, y + 15, 14, 14));
        title = makeFieldLabel(root, QRectF(38, y, 110, 45), prefix + "TimeTitleLb", Qt::AlignLeft);
        title->setText(energyText(titleKey));
        value = makeFieldLabel(root, QRectF(148, y, 152, 45), prefix + "TimeLb", Qt::AlignRight);
        button = new Button(QRectF(10, y, 300, 45), root);
        button->setObjectName(prefix + "timeBtn");
        button->setTag(tag);
        button->addTarget(Control::TouchUpInside, [this, tag](Control*) { timeClickBtn(tag); });
    };
    field(44, "searchStartTitle", "star", m_starTimeTitleLb, m_starTimeLb, m_startImg, m_startimeBtn, 1);
    field(99, "searchEndTitle", "end", m_endTimeTitleLb, m_endTimeLb, m_endImg, m_endtimeBtn, 2);
    // The prefix "star" named this marker "starImg", which is replaced here; the two button names
    // below equal those already made from the prefixes.
    m_startImg->setObjectName("startImg");
    m_startimeBtn->setObjectName("startimeBtn");
    m_endtimeBtn->setObjectName("endtimeBtn");

    m_datePicker = new DatePicker(QRectF(0, 170, 320, DatePicker::kHeight), root);
    m_datePicker->setBackgroundColor(Qt::white);
    // Set before the handler is attached, so this initial date cannot come back through
    // datePickerValue.
    m_datePicker->setDate(m_startDate.date());
    m_datePicker->addTarget(Control::ValueChanged, [this](Control*) { datePickerValue(); });

    const QString today = dateText(m_startDate.date());
    m_starTimeLb->setText(today);
    m_endTimeLb->setText(today);
    showField(true);

    Button* cancelButton = Button::createButtonOfRectType(energyText("Cancel_Btn_Nav"), 13);
    cancelButton->setObjectName("cancelButton");
    cancelButton->addTarget(Control::TouchUpInside, [this](Control*) { cancel(); });
    Button* okButton = Button::createButtonOfRectType(energyText("OK_Btn_Nav"), 13);
    okButton->setObjectName("okButton");
    okButton->addTarget(Control::TouchUpInside, [this](Control*) { okSet(); });
    navigationItem()->setLeftBarButtonItems({BarButtonItem::fixedSpace(-10), BarButtonItem::withCustomView(cancelButton)});
    navigationItem()->setRightBarButtonItems({BarButtonItem::fixedSpace(-10), BarButtonItem::withCustomView(okButton)});
}

void energySearchView::viewWillAppear(bool)
{
    // Set at each appearance rather than once at load, because the same overlay is handed on to
    // the result page.
    setTitle(energyText("searchTime"));
    if (m_appOverlay)
        m_appOverlay->setNavtionTitle(energyText("searchTime"));
}

// Makes exactly one field active: marker shown and texts white, the other field's marker hidden
// and its texts grey. datePickerValue reads the start marker to find its target, so hiding or
// showing a marker elsewhere would redirect the picker.
void energySearchView::showField(bool start)
{
    m_startImg->setHidden(!start);
    m_endImg->setHidden(start);
    for (Label* label : {m_starTimeTitleLb, m_starTimeLb})
        label->setTextColor(start ? kSelected : kUnselected);
    for (Label* label : {m_endTimeTitleLb, m_endTimeLb})
        label->setTextColor(start ? kUnselected : kSelected);
}

void energySearchView::timeClickBtn(int tag)
{
    if (tag == 1)
        showField(true);
    else if (tag == 2)
        showField(false);
}

void energySearchView::datePickerValue()
{
    const QDate date = m_datePicker->date();
    // The picker's date keeps the time of day the screen opened with.
    const QDateTime picked(date, m_startDate.time());
    // A visible start marker means the start field is active; otherwise the date goes to the end
    // field. Label and stored date are updated side by side to keep them in step.
    if (!m_startImg->isHidden()) {
        m_starTimeLb->setText(dateText(date));
        m_startDate = picked;
    } else {
        m_endTimeLb->setText(dateText(date));
        m_endDate = picked;
    }
}

void energySearchView::okSet()
{
    const QString startText = m_starTimeLb->text();
    const QString endText = m_endTimeLb->text();
    // Compares whole days, so the same day at both ends passes. 20240310 to 20240309 is refused,
    // and the page stays open with its values.
    if (dayNumber(endText) < dayNumber(startText)) {
        AccountUi::showAlert(energyText("tishi"), energyText("searchTimeScaleNotCorrect"), this, energyText("sure"));
        return;
    }
    // The limit is the calendar year, not a length of time: 1 January to 31 December of one year
    // passes, while 31 December 2023 to 1 January 2024 is refused although it covers two days.
    if (startText.mid(0, 4) != endText.mid(0, 4)) {
        AccountUi::showAlert(energyText("tishi"), energyText("searchTimeNotWithiinOneYear"), this, energyText("sure"));
        return;
    }
    auto* detail = new energyDetail(m_appOverlay, energyDetail::kTimeSection);
    // The range and the devices must be set before the push, since the result page fetches its
    // figures once, when it loads.
    detail->setSearchTimeDateAy(m_startDate, m_endDate);
    detail->setEnergyMacArry(m_macAy);
    AccountUi::push(this, detail);
}

void energySearchView::cancel()
{
    AccountUi::pop(this);
}

// Neither date nor field changes here, so after a refused range the user goes on from the values
// still shown.
void energySearchView::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    AccountUi::releaseAlertSlot(alert, buttonIndex);
}
