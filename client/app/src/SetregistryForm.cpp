/*
 * Builds a fixed-size, right-to-left dialog for the server address. Showing it switches the
 * keyboard layout and loads the stored address. Editing upper-cases the text, the confirm button
 * stores it and accepts, and cancel rejects without storing. A click on the prompt label, caught
 * by the event filter, stores the default address at once and shows it, whether or not the dialog
 * is later confirmed.
 */
#include "SetregistryForm.h"

#include "appsvc/DataModule.h"
#include "common/KeyboardLayout.h"
#include "core/Settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

SetregistryForm::SetregistryForm(Settings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_settings(settings) {
    setWindowTitle(QStringLiteral("فرم تعیین مسیر سرور"));
    setLayoutDirection(Qt::RightToLeft);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    Label3 = new QLabel(QStringLiteral("لطفا آدرس سرور را وارد کنید:"));
    // Coloured through the palette: a style sheet on a label draws its text at the left edge in a right-to-left
    // window.
    QPalette blue = Label3->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    Label3->setPalette(blue);
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->installEventFilter(this);
    DPName = new QLineEdit;
    // The address is typed left to right inside the right-to-left dialog.
    DPName->setLayoutDirection(Qt::LeftToRight);
    DPName->setMinimumWidth(320);
    // Upper case as typed; scheme and host do not care, so an https address keeps working.
    connect(DPName, &QLineEdit::textEdited, this, [this](const QString& t) {
        // The cursor position is saved because setText moves the cursor to the end of the text.
        const int pos = DPName->cursorPosition();
        DPName->setText(t.toUpper());
        DPName->setCursorPosition(pos);
    });
    RzBitBtn1 = new QPushButton(QStringLiteral("تائید"));
    RzBitBtn2 = new QPushButton(QStringLiteral("صرفنظر"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label3);
    layout->addWidget(DPName);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(RzBitBtn1, &QPushButton::clicked, this, [this] {
        // The text is stored as shown, already upper-cased by the edit handler.
        m_settings.setServerAddress(DPName->text());
        accept();
    });
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void SetregistryForm::restoreDefault() {
    m_settings.setServerAddress(DataModule::defaultServerAddress());
    DPName->setText(m_settings.serverAddress());
}

void SetregistryForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The keyboard layout is switched each time the dialog appears, before the field is filled.
    SetKeyboardLayout(0);
    DPName->setText(m_settings.serverAddress());
}

bool SetregistryForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label3 && event->type() == QEvent::MouseButtonRelease) {
        restoreDefault();
        // Returning true consumes the release, so nothing else handles it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
