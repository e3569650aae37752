/*
 * A line edit that holds a number as m_value and shows it two ways: formatted by FormatNumber
 * while focus is elsewhere, and plain while focused. Leaving the edit or finishing editing parses
 * the text back through commit. setValue rounds, clamps and reports changes. The Digits kind only
 * limits typing to digits; its text is never formatted or parsed.
 */
#include "grid/NumericEdit.h"

#include "grid/DisplayFormat.h"

#include <QRegularExpressionValidator>

#include <cmath>

NumericEdit::NumericEdit(QWidget* parent) : QLineEdit(parent) {
    // Numbers are written left to right inside right-to-left windows.
    setLayoutDirection(Qt::LeftToRight);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    updateValidator();
    connect(this, &QLineEdit::editingFinished, this, &NumericEdit::commit);
    showValue(false);
}

void NumericEdit::setKind(Kind kind) {
    m_kind = kind;
    updateValidator();
    showValue(hasFocus());
}

void NumericEdit::setDisplayFormat(const QString& format) {
    m_format = format;
    showValue(hasFocus());
}

// A maximum of 0 or less means no limit; a lower maximum pulls the current value down at once.
void NumericEdit::setMaximum(double maximum) {
    m_max = maximum;
    if (m_max > 0 && m_value > m_max) setValue(m_max);
}

// Float and Integer accept a leading minus or enclosing parentheses, with thousands commas; Digits
// takes digits only.
void NumericEdit::updateValidator() {
    const char* pattern = m_kind == Kind::Float     ? "-?[0-9,]*\\.?[0-9]*|\\(?[0-9,]*\\.?[0-9]*\\)?"
                          : m_kind == Kind::Integer ? "-?[0-9,]*|\\(?[0-9,]*\\)?"
                                                    : "[0-9]*";
    setValidator(new QRegularExpressionValidator(QRegularExpression(QLatin1String(pattern)), this));
}

void NumericEdit::setValue(double value) {
    if (m_kind == Kind::Integer) value = std::round(value);
    if (m_max > 0 && value > m_max) value = m_max;
    const bool changed = value != m_value;
    m_value = value;
    showValue(hasFocus());
    if (changed) emit valueChanged(m_value);
}

void NumericEdit::commit() {
    // The formatted text as shown is not read back: it may have dropped decimals (0.25 shown as "0"), and
    // reading it (a late editingFinished after leaving the editor) would change the value.
    if (m_kind == Kind::Digits || (!m_editing && text() == m_shown)) return;
    // "(1,250.5)" is read as -1250.5; empty text gives 0, and text that does not parse keeps the
    // old value.
    QString t = text().trimmed();
    const bool parenthesised = t.startsWith(u'(') && t.endsWith(u')');
    t.remove(u',').remove(u'(').remove(u')');
    bool ok = false;
    double v = t.isEmpty() ? 0.0 : t.toDouble(&ok);
    if (!t.isEmpty() && !ok) v = m_value;
    setValue(parenthesised ? -std::fabs(v) : v);
    showValue(hasFocus());
}

// While editing, integers show without grouping and floats with up to 15 significant digits;
// m_shown keeps the formatted text for commit's comparison.
void NumericEdit::showValue(bool editing) {
    m_editing = editing;
    if (m_kind == Kind::Digits) return;
    if (editing)
        setText(m_kind == Kind::Integer ? QString::number(qint64(m_value)) : QString::number(m_value, 'g', 15));
    else
        setText(m_shown = FormatNumber(m_value, m_format));
}

void NumericEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    m_editing = true;
    showValue(true);
    selectAll();
}

void NumericEdit::focusOutEvent(QFocusEvent* event) {
    commit();
    QLineEdit::focusOutEvent(event);
    m_editing = false;
    showValue(false);
}
