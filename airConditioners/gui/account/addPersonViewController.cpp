/*
 * Builds a one-field form for a user name and ties its clear picture to the editing state. The
 * picture is shown when editing begins and hidden when it ends, through the text field's delegate
 * calls, so the field must have this page as its delegate. Nothing typed here is stored or sent;
 * leaving goes through cancel or a dismissed alert.
 */
#include "addPersonViewController.h"

#include "AccountUi.h"

#include "kit/Button.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "shell/WaitOverlay.h"

#include <algorithm>

namespace {
constexpr const char* kTitle = "添加子用户";
}  // namespace

addPersonViewController::addPersonViewController(WaitOverlay* appOverlay, QObject* parent)
    : ViewController(parent), m_appOverlay(appOverlay)
{
    setObjectName("addPersonViewController");
}

void addPersonViewController::viewDidLoad()
{
    View* root = view();
    AccountUi::fillBackground(root, "main_2_bg.png");
    auto* row = new ImageView(Image::named("btn_lower_nor.png"), root);
    row->setFrame(QRectF(10, 20, 300, 45));
    // The caption as wide as its text, at least 90 pt; the entry in the rest of the row,
    // clear of the delete picture at its end.
    m_lab = new Label(QRectF(20, 20, 90, 45), root);
    m_lab->setObjectName("lab");
    m_lab->setText(AccountUi::text("user"));
    AccountUi::styleRowText(m_lab);
    // A caption needing 70 is widened to 90, so the entry starts at 110 and is 150 wide; one
    // needing 120 moves it to 140 and leaves 120. The entry's right edge stays at 260 either way.
    const double captionWidth = std::max(90.0, m_lab->sizeThatFits({}).width());
    m_lab->setFrame(QRectF(20, 20, captionWidth, 45));
    const double entryLeft = 20 + captionWidth;
    m_textfeild = AccountUi::makeValueEntry(root, QRectF(entryLeft, 30, 260 - entryLeft, 25));
    m_textfeild->setDelegate(this);
    m_clear = AccountUi::makeClearPicture(root, [this] { deleteText(); });
}

void addPersonViewController::viewWillAppear(bool)
{
    Button* cancelButton = Button::createButtonOfRectType(AccountUi::text("Cancel_Btn_Nav"), 13);
    cancelButton->setObjectName("cancelButton");
    cancelButton->addTarget(Control::TouchUpInside, [this](Control*) { cancel(); });
    Button* okButton = Button::createButtonOfRectType(AccountUi::text("OK_Btn_Nav"), 13);
    okButton->setObjectName("okButton");
    okButton->addTarget(Control::TouchUpInside, [this](Control*) { OK(); });
    navigationItem()->setLeftBarButtonItem(cancelButton);
    navigationItem()->setRightBarButtonItem(okButton);
    if (m_appOverlay)
        m_appOverlay->setNavtionTitle(QString::fromUtf8(kTitle));
}

// Giving up focus ends the editing, the same route the return key takes.
void addPersonViewController::OK() { m_textfeild->resignFirstResponder(); }
void addPersonViewController::cancel() { AccountUi::pop(this); }
// Empties the text without touching the focus, so typing can go on.
void addPersonViewController::deleteText() { m_textfeild->clear(); }

bool addPersonViewController::textFieldShouldBeginEditing(TextField*)
{
    m_clear.setShown(true);
    return true;
}

bool addPersonViewController::textFieldShouldEndEditing(TextField*)
{
    m_clear.setShown(false);
    return true;
}

bool addPersonViewController::textFieldShouldReturn(TextField* field)
{
    field->resignFirstResponder();
    return true;
}

void addPersonViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    // The slot is released before the page is popped. The index is not examined here: every answer
    // closes the form.
    AccountUi::releaseAlertSlot(alert, buttonIndex);
    AccountUi::pop(this);
}
