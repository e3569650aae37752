/*
 * Keeps editor widgets and the fields of one dataset in step in both directions. Each bind()
 * overload registers show, read-only and optional commit callbacks through add(); dataset signals
 * call refresh or showField to put record values into the widgets, and widget signals call
 * beginChange, which puts the dataset into edit, and then write. Two flags break the loops:
 * m_showing makes widget handlers ignore changes made while showing, and m_writing makes dataset
 * handlers ignore changes the binding made itself.
 */
#include "grid/FieldBinding.h"

#include "db/DbError.h"
#include "grid/Combos.h"
#include "grid/NumericEdit.h"
#include "grid/SolarDateEdit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextCursor>

namespace {

// An invalid or null value counts as null, and editors show it empty.
bool IsNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

}  // namespace

FieldBinding::FieldBinding(Dataset& dataset, QObject* parent) : QObject(parent), m_ds(dataset) {
    connect(&m_ds, &Dataset::afterOpen, this, &FieldBinding::refresh);
    connect(&m_ds, &Dataset::afterScroll, this, &FieldBinding::refresh);
    connect(&m_ds, &Dataset::afterPost, this, &FieldBinding::refresh);
    connect(&m_ds, &Dataset::afterRefresh, this, &FieldBinding::refresh);
    connect(&m_ds, &Dataset::afterClose, this, &FieldBinding::refresh);
    connect(&m_ds, &Dataset::stateChanged, this, [this](Dataset::State state) {
        // A row appended by code starts empty: show it. (An edit the user's typing started keeps the typing.)
        if (state == Dataset::State::Insert && !m_writing) refresh();
        // The buttons follow every state change, not only Insert.
        updateButtons();
    });
    connect(&m_ds, &Dataset::dataChanged, this, [this](const QString& field) {
        // Only widgets bound to that field are re-shown; a value the binding wrote itself is not
        // pushed back into the editor that sent it.
        if (!m_writing) showField(field);
    });
}

void FieldBinding::add(QWidget* widget, const QString& field, std::function<void()> show,
                       std::function<void()> readOnly, std::function<void()> commit) {
    m_bindings.append({widget, field, std::move(show), std::move(readOnly), std::move(commit)});
    const Binding& b = m_bindings.constLast();
    // The widget takes the current read-only state and record value at once; show runs under
    // m_showing so the signals it fires do not start an edit.
    b.setReadOnly();
    QScopedValueRollback guard(m_showing, true);
    b.show();
}

QVariant FieldBinding::fieldValue(const QString& field) const {
    // A closed dataset or unknown field gives an invalid value, which the editors show as empty.
    if (!m_ds.isOpen() || !m_ds.hasField(field)) return {};
    return m_ds.value(field);
}

bool FieldBinding::isEditing() const {
    return m_ds.state() == Dataset::State::Edit || m_ds.state() == Dataset::State::Insert;
}

bool FieldBinding::beginChange() {
    // Changes made while showing are not the user's and never start an edit.
    if (m_showing) return false;
    if (m_readOnly || !m_ds.isOpen()) return false;
    if (isEditing()) return true;
    try {
        // m_writing keeps the stateChanged handler from refreshing the widgets while the dataset
        // enters Edit, which would replace the typing.
        QScopedValueRollback guard(m_writing, true);
        m_ds.edit();
    } catch (const DbError&) {
        return false;  // the dataset cannot be edited: the editor goes back to the record
    }
    // edit() can return without reaching an editing state, so the state is checked again.
    return isEditing();
}

void FieldBinding::write(const QString& field, const QVariant& value) {
    // A field the dataset does not have is ignored without error.
    if (!m_ds.hasField(field)) return;
    QScopedValueRollback guard(m_writing, true);
    m_ds.setValue(field, value);
}

void FieldBinding::showField(const QString& field) {
    QScopedValueRollback guard(m_showing, true);
    // Names match case-insensitively, and every widget bound to the field is updated.
    for (const Binding& b : std::as_const(m_bindings))
        if (b.widget && b.field.compare(field, Qt::CaseInsensitive) == 0) b.show();
}

void FieldBinding::refresh() {
    {
        QScopedValueRollback guard(m_showing, true);
        for (const Binding& b : std::as_const(m_bindings))
            if (b.widget) b.show();
    }
    updateButtons();
}

void FieldBinding::commitPending() {
    // Only bindings given a commit callback take part; in this file those are the numeric and date
    // editors.
    for (const Binding& b : std::as_const(m_bindings))
        if (b.widget && b.commit) b.commit();
}

void FieldBinding::setReadOnly(bool readOnly) {
    // Each read-only callback reads m_readOnly, so the flag is stored before they run.
    m_readOnly = readOnly;
    for (const Binding& b : std::as_const(m_bindings))
        if (b.widget) b.setReadOnly();
}

void FieldBinding::attachButtons(QAbstractButton* save, QAbstractButton* cancel) {
    m_buttons = {save, cancel};
    updateButtons();
}

void FieldBinding::updateButtons() {
    const bool editing = isEditing();
    for (const auto& button : std::as_const(m_buttons))
        if (button) button->setEnabled(editing);
    // editingChanged is emitted only on a change of state, not on every update.
    if (editing != m_editing) {
        m_editing = editing;
        emit editingChanged(editing);
    }
}

// ---- editors -------------------------------------------------------------------------------------------------

void FieldBinding::bind(QLineEdit* edit, const QString& field, int maxLength) {
    if (maxLength > 0) edit->setMaxLength(maxLength);
    auto show = [this, edit, field] {
        const QVariant v = fieldValue(field);
        edit->setText(IsNull(v) ? QString() : v.toString());
        // Back to the start so a long value shows from its beginning.
        edit->setCursorPosition(0);
    };
    // textChanged also fires on setText, hence the m_showing check; a refused edit puts the
    // record's value back under the guard.
    connect(edit, &QLineEdit::textChanged, this, [this, edit, field, show](const QString& text) {
        if (m_showing) return;
        if (!beginChange()) {
            QScopedValueRollback guard(m_showing, true);
            show();
            return;
        }
        Q_UNUSED(edit);
        write(field, text);
    });
    add(edit, field, show, [this, edit] { edit->setReadOnly(m_readOnly); });
}

void FieldBinding::bind(QPlainTextEdit* edit, const QString& field, int maxLength) {
    auto show = [this, edit, field] {
        const QVariant v = fieldValue(field);
        edit->setPlainText(IsNull(v) ? QString() : v.toString());
    };
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, field, maxLength, show] {
        if (m_showing) return;
        if (!beginChange()) {
            QScopedValueRollback guard(m_showing, true);
            show();
            return;
        }
        QString text = edit->toPlainText();
        // Example: with maxLength 5, pasting to get "abcdefg" with the cursor at 7 keeps "abcde"
        // with the cursor at 5.
        if (maxLength > 0 && text.size() > maxLength) {
            // A memo has no length limit of its own: cut what passes it, keeping the cursor where it was.
            text.truncate(maxLength);
            const int at = std::min(edit->textCursor().position(), maxLength);
            {
                QScopedValueRollback guard(m_showing, true);
                // setPlainText would re-enter this handler, so it runs under m_showing; it also
                // moves the cursor, which is put back below.
                edit->setPlainText(text);
            }
            QTextCursor cursor = edit->textCursor();
            cursor.setPosition(at);
            edit->setTextCursor(cursor);
        }
        write(field, text);
    });
    add(edit, field, show, [this, edit] { edit->setReadOnly(m_readOnly); });
}

void FieldBinding::bind(NumericEdit* edit, const QString& field) {
    auto show = [this, edit, field] {
        const QVariant v = fieldValue(field);
        // Digits editors carry the field as text; the other kinds show a number, with 0 for null.
        if (edit->kind() == NumericEdit::Kind::Digits)
            edit->setText(IsNull(v) ? QString() : v.toString());
        else
            edit->setValue(IsNull(v) ? 0.0 : v.toDouble());
    };
    // Typing starts the edit at once (Save enables); the number goes into the record when it is taken
    // (Enter, leaving the editor, commitPending).
    connect(edit, &QLineEdit::textEdited, this, [this, edit, field, show](const QString& text) {
        // textEdited comes only from the user, so no m_showing check is needed here.
        if (!beginChange()) {
            QScopedValueRollback guard(m_showing, true);
            show();
            return;
        }
        // Digits text is written at once; the other kinds are written when valueChanged reports
        // the number.
        if (edit->kind() == NumericEdit::Kind::Digits) write(field, text);
    });
    connect(edit, &NumericEdit::valueChanged, this, [this, edit, field, show](double value) {
        if (m_showing || edit->kind() == NumericEdit::Kind::Digits) return;
        if (!beginChange()) {
            QScopedValueRollback guard(m_showing, true);
            show();
            return;
        }
        // Integer kind stores the value cut toward zero as a 64-bit integer: 3.7 is stored as 3.
        write(field, edit->kind() == NumericEdit::Kind::Integer ? QVariant(qint64(value)) : QVariant(value));
    });
    add(
        edit, field, show, [this, edit] { edit->setReadOnly(m_readOnly); },
        [edit] {
            // Reads typed text only; the formatted text it shows itself is left alone.
            if (edit->kind() != NumericEdit::Kind::Digits) emit edit->editingFinished();
        });
}

void FieldBinding::bind(ValComboBox* combo, const QString& field) {
    auto show = [this, combo, field] {
        const QVariant v = fieldValue(field);
        // A null value, or one the combo cannot select, leaves it with no current item.
        if (IsNull(v) || !combo->setValue(v)) combo->setCurrentIndex(-1);
    };
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, field, show](int) {
        if (m_showing) return;
        if (!beginChange()) {
            QScopedValueRollback guard(m_showing, true);
            show();
            return;
        }
        write(field, combo->value());
    });
    add(combo, field, show, [this, combo] { combo->setEnabled(!m_readOnly); });
}

void FieldBinding::bind(SolarDateEdit* edit, const QString& field) {
    auto show = [this, edit, field] {
        const QVariant v = fieldValue(field);
        edit->setText(IsNull(v) ? QString() : v.toString());
    };
    // Typing in the date's line edit only starts the edit; the date is written when dateChanged
    // reports it.
    connect(edit->lineEdit(), &QLineEdit::textEdited, this, [this, show] {
        if (!beginChange()) {
            QScopedValueRollback guard(m_showing, true);
            show();
        }
    });
    connect(edit, &SolarDateEdit::dateChanged, this, [this, field, show](const QString& date) {
        if (m_showing) return;
        if (!beginChange()) {
            QScopedValueRollback guard(m_showing, true);
            show();
            return;
        }
        write(field, date);
    });
    // On commitPending the line edit's editingFinished is emitted as though focus had left it.
    add(
        edit, field, show, [this, edit] { edit->setEnabled(!m_readOnly); },
        [edit] { emit edit->lineEdit()->editingFinished(); });
}

void FieldBinding::bind(QCheckBox* box, const QString& field) {
    auto show = [this, box, field] {
        const QVariant v = fieldValue(field);
        // Any non-zero number is checked; text that is not a number converts to 0 and shows
        // unchecked.
        box->setChecked(!IsNull(v) && v.toDouble() != 0);
    };
    connect(box, &QCheckBox::toggled, this, [this, field, show](bool checked) {
        if (m_showing) return;
        if (!beginChange()) {
            QScopedValueRollback guard(m_showing, true);
            show();
            return;
        }
        // The field always receives 1 or 0.
        write(field, checked ? 1 : 0);
    });
    add(box, field, show, [this, box] { box->setEnabled(!m_readOnly); });
}
