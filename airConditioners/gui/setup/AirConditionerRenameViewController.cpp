/*
 * Lets the user edit one unit's name and sends it to the cloud. The field starts with the unit's
 * current nickname; saving checks that it is not empty, runs the rename on a worker behind the
 * wait overlay, and pops the screen on success. The unit must be set before the view loads, or the
 * field stays empty and saving does nothing.
 */
#include "AirConditionerRenameViewController.h"

#include "SetupUi.h"

#include "kit/AlertView.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/NavigationController.h"
#include "kit/View.h"
#include "shell/WaitOverlay.h"
#include "shell/WorkerHandOff.h"

#include "basic/Aircon.h"

namespace {
const QRectF kField(15, 80, 280, 40);
// Wider than the field on both sides (10 to 310 against 15 to 295), so the text keeps clear of the
// picture's edges.
const QRectF kFieldBackground(10, 80, 300, 40);
}  // namespace

AirConditionerRenameViewController::AirConditionerRenameViewController(WaitOverlay* overlay, QObject* parent)
    : ViewController(parent), m_overlay(overlay)
{
    setObjectName("AirConditionerRenameViewController");
}

void AirConditionerRenameViewController::viewDidLoad()
{
    View* root = view();
    SetupUi::fillPageBackground(root);
    m_textBackgroudView = new ImageView(Image::named("btn_lower_nor.png"), root);
    m_textBackgroudView->setObjectName("textBackgroudView");
    View::setFrameOf(m_textBackgroudView, kFieldBackground);
    m_textField = new TextField(kField, root);
    m_textField->setObjectName("renameField");
    m_textField->setDelegate(this);
    SetupUi::setFieldOnBackdrop(m_textField);
    initNavigationBar();
    // Read once at loading; a unit set later would not show its name.
    if (m_airConditioner)
        m_textField->setText(QString::fromStdString(m_airConditioner->nickname()));
}

// The screen is there to type a name: the keys go to the field at once.
void AirConditionerRenameViewController::viewDidAppear(bool)
{
    m_textField->becomeFirstResponder();
}

void AirConditionerRenameViewController::initNavigationBar()
{
    SetupUi::setTitle(this, SetupUi::text("acEditor"));
    SetupUi::setRectButton(this, true, "Cancel_Btn_Nav", [this] { cancelButtonAction(); });
    SetupUi::setRectButton(this, false, "Save", [this] { saveButtonAction(); });
}

bool AirConditionerRenameViewController::textFieldShouldReturn(TextField* field)
{
    // Return only puts the keyboard away; the name is sent by the Save button alone.
    field->resignFirstResponder();
    return true;
}

void AirConditionerRenameViewController::cancelButtonAction()
{
    m_textField->resignFirstResponder();
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(true);
}

void AirConditionerRenameViewController::saveButtonAction()
{
    m_textField->resignFirstResponder();
    const QString name = m_textField->text();
    // Only a name of no characters is stopped here; one made of spaces goes through.
    if (name.isEmpty()) {
        // A plain alert, outside the one-at-a-time rule.
        (new AlertView(QString(), SetupUi::text("ERROR_DEV_NAME_NULL"), nullptr, SetupUi::text("sure")))->show();
        return;
    }
    if (!m_airConditioner)
        return;
    // The rename is a blocking web call: on a worker, behind the overlay without cancel button.
    NavigationController* navigation = navigationController();
    // Covers the whole navigation view where there is one, so that its bar cannot be used during
    // the call either. The same pointer is kept for hiding the overlay again.
    QWidget* covered = navigation ? static_cast<QWidget*>(navigation->view()) : view();
    if (m_overlay)
        m_overlay->showIndicator(covered, QString(), false);
    // The result outlives this method, which returns before the worker is done: both closures
    // share the flag, the first writes it and the second reads it.
    auto ok = std::make_shared<bool>(false);
    // The closure holds its own share of the unit and its own copy of the text, so neither depends
    // on the screen while the call runs.
    WorkerHandOff::run(
        this, [ok, unit = m_airConditioner, text = name.toStdString()] { *ok = unit->rename(text); },
        [this, ok, covered] {
            // The overlay goes on success and on failure alike, before the result is looked at, or
            // a refused name would leave the screen blocked.
            if (m_overlay)
                m_overlay->hideIndicator(covered);
            // A refusal has been announced by "netWorkError"; the screen keeps the text.
            if (*ok)
                if (NavigationController* navigation = navigationController())
                    navigation->popViewController(true);
        });
}
