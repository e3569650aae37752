/*
 * Edits the note of one proforma, held in its pr_DeliveryAddr column. EditCustomerNote sets the
 * proforma key and runs the dialog modally. loadRecord opens the row for csprKey, and save posts
 * only an edit in progress.
 */
#include "customers/EditCustomerNoteForm.h"

#include "common/MessageBoxes.h"
#include "customers/CustomerNoteLogic.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TEditCustomerNoteForm::TEditCustomerNoteForm(Connection& connection, QWidget* parent)
    : EntryDialog(connection, parent), m_note(new QPlainTextEdit(panel())) {
    setObjectName(QStringLiteral("TEditCustomerNoteForm"));
    setWindowTitle(CustomerNoteLogic::caption());
    saveButton()->setObjectName(QStringLiteral("SaveBtn"));
    cancelButton()->setObjectName(QStringLiteral("CancelBtn"));
    auto* layout = new QVBoxLayout(panel());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("یادداشت مشتری:"), panel());
    label->setBuddy(m_note);
    m_note->setObjectName(QStringLiteral("eNote"));
    m_note->setTabChangesFocus(true);
    layout->addWidget(label);
    layout->addWidget(m_note);
    binding().bind(m_note, QStringLiteral("pr_DeliveryAddr"));
    setSaveErrorText(CustomerNoteLogic::saveFailedText());
    setFixedSize(420, 220);
}

void TEditCustomerNoteForm::showEvent(QShowEvent* event) {
    setMode(Edit);
    EntryDialog::showEvent(event);
    // A proforma that cannot be read shows nothing to edit.
    const bool found = mainQ().isOpen() && !mainQ().isEmpty();
    // When nothing was found, the binding is read-only and the panel is disabled.
    binding().setReadOnly(!found);
    panel()->setEnabled(found);
    m_note->setFocus();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// A failed open closes the dataset, which showEvent then treats as not found.
void TEditCustomerNoteForm::loadRecord() {
    try {
        CustomerNoteLogic::open(mainQ(), csprKey);
    } catch (const std::exception&) {
        mainQ().close();
    }
}

// Returning false keeps the dialog open. The message appears for any failed save, including a save
// with nothing edited.
bool TEditCustomerNoteForm::save() {
    if (CustomerNoteLogic::save(mainQ())) return true;
    InfoBox(CustomerNoteLogic::saveFailedText());
    return false;
}

// Returns true only when the dialog closes as Accepted.
bool EditCustomerNote(Connection& connection, qint64 prKey, QWidget* parent) {
    TEditCustomerNoteForm dialog(connection, parent);
    dialog.csprKey = prKey;
    return dialog.exec() == QDialog::Accepted;
}
