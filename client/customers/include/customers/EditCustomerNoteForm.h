#pragma once

#include "grid/EntryDialog.h"

class QPlainTextEdit;

// TEditCustomerNoteForm "فرم ویرایش یادداشت مشتری": the customer note of one proforma. Set csprKey and exec();
// Accepted = saved. A failed save keeps the typed note and the dialog open.
class TEditCustomerNoteForm : public EntryDialog {
    Q_OBJECT
public:
    TEditCustomerNoteForm(Connection& connection, QWidget* parent = nullptr);

    qint64 csprKey = 0;

    QPlainTextEdit* noteEdit() const { return m_note; }

protected:
    void loadRecord() override;
    bool save() override;
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* m_note;
};

// For the proforma list's "ویرایش یادداشت مشتری": true when the note was saved.
bool EditCustomerNote(Connection& connection, qint64 prKey, QWidget* parent);
