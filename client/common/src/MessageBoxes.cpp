/*
 * Shows application-modal, right-to-left message boxes and builds the text of database errors.
 * Every box goes through Show, which blocks in exec until a button is clicked.
 */
#include "common/MessageBoxes.h"

#include "db/DbError.h"

#include <QMessageBox>

namespace {

QMessageBox::StandardButton Show(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, QString(), text, buttons);
    box.setWindowModality(Qt::ApplicationModal);
    box.setLayoutDirection(Qt::RightToLeft);
    return QMessageBox::StandardButton(box.exec());
}

}  // namespace

void InfoBox(const QString& text) { Show(QMessageBox::Information, text, QMessageBox::Ok); }

bool ConfirmBox(const QString& text) {
    const QString prompt = text.isEmpty() ? QStringLiteral("مطمئن هستيد؟") : text;
    // Any answer other than Yes counts as no.
    return Show(QMessageBox::Warning, prompt, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Puts the text, the error class and the message each on its own line, leaving out empty parts; an
// empty text falls back to a fixed general message.
QString DbErrorText(const DbError& error, const QString& text) {
    QString out = text.isEmpty() ? QStringLiteral("ایراد در اجرای عملیات") : text;
    if (!error.errorClass().isEmpty()) out += u'\n' + error.errorClass();
    if (!error.message().isEmpty()) out += u'\n' + error.message();
    return out;
}

void DbErrorBox(const DbError& error, const QString& text) { InfoBox(DbErrorText(error, text)); }
