/*
 * Builds the logon and password change dialogs and passes their input to Logon and ChangePassword,
 * turning each Outcome into accept, reject or staying open. LogonForm refills the last name and
 * method on each show, and passes a forgotten-password click on with an SMS account read from
 * settings. ChangePasswordForm clears its fields on each show, closes its query however it
 * finishes, and moves focus with arrow, tab and return keys. A DbError from either logic is shown
 * with the server's own words.
 */
#include "LogonForm.h"

#include "Prompter.h"
#include "common/KeyboardLayout.h"
#include "core/Settings.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// m_logon gets the same references the form keeps.
LogonForm::LogonForm(DataModule& dataModule, Session& session, Settings& settings, Prompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_dm(dataModule),
      m_session(session),
      m_settings(settings),
      m_prompter(prompter),
      m_logon(dataModule, session, settings, prompter) {
    setWindowTitle(QStringLiteral("فرم ورود به سامانه"));
    setLayoutDirection(Qt::RightToLeft);
    setObjectName(QStringLiteral("TLogonForm"));

    auto* rgLogType = new QGroupBox(QStringLiteral("انتخاب روش ورود به سامانه"));
    byCode = new QRadioButton(QStringLiteral("کد کاربری"));
    byName = new QRadioButton(QStringLiteral("نام کاربری"));
    auto* group = new QButtonGroup(this);
    // The button ids are the Method values, but method() reads the checked state rather than the
    // ids.
    group->addButton(byCode, Logon::ByCode);
    group->addButton(byName, Logon::ByName);
    auto* methods = new QHBoxLayout(rgLogType);
    methods->addWidget(byCode);
    methods->addWidget(byName);

    NameEdit = new QLineEdit;
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    PassEdit = new QLineEdit;
    PassEdit->setObjectName(QStringLiteral("PassEdit"));
    PassEdit->setEchoMode(QLineEdit::Password);
    PassEdit->setMaxLength(25);
    PassEdit->setLayoutDirection(Qt::LeftToRight);

    OKBtn = new QPushButton(QStringLiteral("ورود"));
    CancelBtn = new QPushButton(QStringLiteral("صرفنظر"));
    ForgotPassword = new QPushButton(QStringLiteral("رمز عبور را فراموش کردم"));
    ForgotPassword->setFlat(true);
    ForgotPassword->setCursor(Qt::PointingHandCursor);
    // With every button's autoDefault off, Return in an edit presses no button; PassEdit's
    // returnPressed is wired to ok instead.
    OKBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    ForgotPassword->setAutoDefault(false);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("نام یا کد کاربری :")), 0, 0);
    fields->addWidget(NameEdit, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("رمز عبور :")), 1, 0);
    fields->addWidget(PassEdit, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch();
    buttons->addWidget(ForgotPassword);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rgLogType);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    NameEdit->setMinimumWidth(260);
    adjustSize();

    connect(group, &QButtonGroup::idClicked, this, [this](int) { methodChanged(); });
    // OK's state follows whether the name is empty, but it is only updated when the password text
    // changes.
    connect(PassEdit, &QLineEdit::textChanged, this, [this] { OKBtn->setEnabled(!NameEdit->text().isEmpty()); });
    connect(PassEdit, &QLineEdit::returnPressed, this, &LogonForm::ok);
    connect(OKBtn, &QPushButton::clicked, this, &LogonForm::ok);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Reads the current method and name at each click and builds a new SmsAccount from the
    // settings each time.
    connect(ForgotPassword, &QPushButton::clicked, this,
            [this] { m_logon.forgotPassword(method(), NameEdit->text(), SmsAccount::fromSettings(m_settings)); });
}

// If neither button is checked, the method is ByCode.
int LogonForm::method() const { return byName->isChecked() ? Logon::ByName : Logon::ByCode; }

void LogonForm::methodChanged() {
    // Names are typed right to left and codes left to right.
    NameEdit->setLayoutDirection(method() == Logon::ByName ? Qt::RightToLeft : Qt::LeftToRight);
}

// Runs on every show, so the server date and the remembered name are read again each time the
// dialog opens.
void LogonForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    SetKeyboardLayout(0);
    m_session.constantsForOwner().serverToday = m_dm.Get_TodayDate();
    NameEdit->setText(m_settings.lastLogin());
    (m_settings.lastLoginType() == Logon::ByName ? byName : byCode)->setChecked(true);
    // setChecked does not emit idClicked, so the edit's direction is set here by hand.
    methodChanged();
    (NameEdit->text().isEmpty() ? NameEdit : PassEdit)->setFocus();
}

void LogonForm::ok() {
    try {
        switch (m_logon.logOn(method(), NameEdit->text(), PassEdit->text())) {
        case Logon::Outcome::LoggedOn:
            accept();
            break;
        case Logon::Outcome::Refused:
            // Refused closes the dialog; StayOpen keeps it open so the code can be corrected.
            reject();
            break;
        case Logon::Outcome::StayOpen:
            break;
        }
    } catch (const DbError& e) {
        // A Persian sentence, then the gateway's own words for support; the logon does not finish.
        m_session.userForOwner().loggedOn = false;
        m_prompter.info(LogonText::RequestFailed + u'\n' + e.message());
        // After the message, the dialog closes as rejected.
        reject();
    }
}

ChangePasswordForm::ChangePasswordForm(Connection& connection, const Session& session, Prompter& prompter,
                                       QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_prompter(prompter),
      m_logic(connection, session, prompter) {
    setWindowTitle(QStringLiteral("فرم تغيير رمز عبور"));
    setLayoutDirection(Qt::RightToLeft);
    auto makeEdit = [this] {
        auto* e = new QLineEdit;
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(10);
        e->setLayoutDirection(Qt::LeftToRight);
        // The filter goes on the three edits and both buttons, so eventFilter sees their key
        // presses.
        e->installEventFilter(this);
        return e;
    };
    OldPass = makeEdit();
    NewPass = makeEdit();
    ConfirmPass = makeEdit();
    OKBtn = new QPushButton(QStringLiteral("تائيد"));
    // OK stays off until the old password has text.
    OKBtn->setEnabled(false);
    OKBtn->installEventFilter(this);
    SpeedButton2 = new QPushButton(QStringLiteral("بستن"));
    SpeedButton2->installEventFilter(this);
    OKBtn->setAutoDefault(false);
    SpeedButton2->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("رمز قبلي:")), 0, 0);
    grid->addWidget(OldPass, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("رمز جديد:")), 1, 0);
    grid->addWidget(NewPass, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("تکرار رمز جديد:")), 2, 0);
    grid->addWidget(ConfirmPass, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(SpeedButton2);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // The dialog is fixed at its layout's size, but at least 300 pixels wide.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));

    connect(OldPass, &QLineEdit::textChanged, this, [this](const QString& t) { OKBtn->setEnabled(!t.isEmpty()); });
    connect(OKBtn, &QPushButton::clicked, this, &ChangePasswordForm::ok);
    connect(SpeedButton2, &QPushButton::clicked, this, &QDialog::reject);
}

// Cleared on each show, so a reused form shows no earlier text.
void ChangePasswordForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    OldPass->clear();
    NewPass->clear();
    ConfirmPass->clear();
    OldPass->setFocus();
}

// accept, reject and the close button all end here, so the query is closed however the dialog
// ends.
void ChangePasswordForm::done(int result) {
    m_logic.close();
    QDialog::done(result);
}

// Up and Backtab move back; Down, Tab, Return and Enter move forward; Shift reverses the
// direction. Each of these keys is consumed, so the watched widget never receives it.
bool ChangePasswordForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        bool forward;
        switch (key->key()) {
        case Qt::Key_Up:
            forward = false;
            break;
        case Qt::Key_Down:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            forward = key->key() != Qt::Key_Backtab;
            break;
        default:
            return QDialog::eventFilter(watched, event);
        }
        if (shift) forward = !forward;
        focusNextPrevChild(forward);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ChangePasswordForm::ok() {
    try {
        switch (m_logic.change(OldPass->text(), NewPass->text(), ConfirmPass->text())) {
        case ChangePassword::Outcome::Changed:
            accept();
            break;
        case ChangePassword::Outcome::Close:
            reject();
            break;
        case ChangePassword::Outcome::StayOpen:
            // Reached on a confirmation mismatch and on a failed post alike.
            NewPass->setFocus();
            break;
        }
    } catch (const DbError& e) {
        // Unlike the logon dialog, this one stays open after the message.
        m_prompter.info(LogonText::RequestFailed + u'\n' + e.message());
    }
}
