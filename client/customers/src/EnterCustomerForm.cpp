/*
 * Creates, edits or shows one customer. The editors are built from CustomerFields and bound to the
 * address-book dataset that loadRecord opens through CustomerEntryLogic; the kind combo is kept
 * outside the binding. save copies the dataset into a CustomerRecord and checks the required
 * fields. It then creates the three linked rows or updates them, and stores new keys and codes in
 * the cs fields. csModalresult carries the last save's outcome to the close button.
 */
#include "customers/EnterCustomerForm.h"

#include "appsvc/Session.h"
#include "common/MessageBoxes.h"
#include "customers/CustomerListLogic.h"
#include "grid/Combos.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

TEnterCustomerForm::TEnterCustomerForm(Connection& connection, const Session&, QWidget* parent)
    : EntryDialog(connection, parent), m_logic(connection) {
    setObjectName(QStringLiteral("TEnterCustomerForm"));
    setWindowTitle(CustomerEntryLogic::caption());
    panel()->setObjectName(QStringLiteral("MainPanel"));
    saveButton()->setObjectName(QStringLiteral("SaveBtn"));
    cancelButton()->setObjectName(QStringLiteral("CancelBtn"));

    auto* grid = new QGridLayout(panel());
    grid->setHorizontalSpacing(8);
    int slot = 0;
    // Lays out captions and editors two pairs per row by counting slots: slot n goes to row n / 2
    // and grid column (n % 2) * 2. In the order below, name is slot 0, surname 1, national id 2,
    // mobile 3, phone 4, gender 5, area code 6, kind 7, second national id 8 and eco code 9. The
    // address, at even slot 10, fills row 5 across three grid columns.
    const auto place = [&](const QString& caption, QWidget* editor, bool wide = false) {
        auto* label = new QLabel(caption, panel());
        label->setBuddy(editor);
        if (wide && slot % 2 == 1) ++slot;  // a wide editor starts a row of its own
        const int row = slot / 2, col = (slot % 2) * 2;
        grid->addWidget(label, row, col);
        grid->addWidget(editor, row, col + 1, 1, wide ? 3 : 1);
        slot += wide ? 2 : 1;
    };
    for (const CustomerField& f : CustomerFields()) {
        const QString field = QLatin1String(f.field);
        QWidget* editor;
        // The only entry with length 0 is the gender. It gets a combo whose item data is the
        // caption index.
        if (f.maxLength == 0) {
            auto* combo = new ValComboBox(panel());
            const QStringList captions = GenderCaptions();
            for (int i = 0; i < captions.size(); ++i) combo->addItem(captions[i], i);
            editor = combo;
            binding().bind(combo, field);
        } else {
            auto* edit = new QLineEdit(panel());
            if (f.leftToRight) {
                edit->setLayoutDirection(Qt::LeftToRight);
                edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            }
            // Name, surname and address, with lengths of 100 or more, get the wider editor.
            edit->setMinimumWidth(f.maxLength >= 100 ? 220 : 150);
            editor = edit;
            binding().bind(edit, field, f.maxLength);
        }
        editor->setObjectName(QLatin1String(f.control));
        // Editors are kept under lower-cased column names, and save and showEvent look them up the
        // same way.
        m_editors.insert(field.toLower(), editor);
        // These three are placed later, so the kind, the two firm codes and the full-width address
        // come last.
        if (field != QLatin1String("ab_Address") && field != QLatin1String("ab_NationalId2") &&
            field != QLatin1String("ab_EcoCode"))
            place(QString::fromUtf8(f.caption), editor);
    }
    // The kind is not bound: ab_IsFirm is written from it before every save.
    m_cbType = new QComboBox(panel());
    m_cbType->setObjectName(QStringLiteral("cbType"));
    m_cbType->addItems(KindCaptions());
    place(QStringLiteral("نوع:"), m_cbType);
    for (const char* field : {"ab_NationalId2", "ab_EcoCode"})
        for (const CustomerField& f : CustomerFields())
            if (qstrcmp(f.field, field) == 0)
                place(QString::fromUtf8(f.caption), m_editors.value(QString::fromLatin1(field).toLower()));
    for (const CustomerField& f : CustomerFields())
        if (qstrcmp(f.field, "ab_Address") == 0)
            place(QString::fromUtf8(f.caption), m_editors.value(QStringLiteral("ab_address")), true);
    // Only a loaded record outside View mode that is still in browse state is switched to edit; an
    // inserted row is left as it is.
    connect(m_cbType, &QComboBox::activated, this, [this] {
        // Choosing a kind edits the record like typing does.
        if (recordLoaded() && mode() != View && mainQ().state() == Dataset::State::Browse) mainQ().edit();
    });

    // "بستن" at the left edge: closes with the result of the last save.
    m_exit = new QPushButton(QStringLiteral("بستن"), this);
    m_exit->setObjectName(QStringLiteral("ExitBtn"));
    m_exit->setAutoDefault(false);
    buttonBar()->addWidget(m_exit);
    // Closing reports Accepted only when a save during this showing succeeded.
    connect(m_exit, &QPushButton::clicked, this, [this] { done(csModalresult == 1 ? Accepted : Rejected); });
    setSaveErrorText(CustomerEntryLogic::saveFailedText());
}

void TEnterCustomerForm::showEvent(QShowEvent* event) {
    // Reset to 2 on each show, so a save from an earlier showing does not count.
    csModalresult = 2;
    setMode(csMode);
    EntryDialog::showEvent(event);
    // When the record could not be loaded, the editors stay disabled and read-only.
    const bool enabled = m_loaded && mode() != View;
    panel()->setEnabled(enabled);
    if (!m_loaded) binding().setReadOnly(true);
    // The kind follows ab_IsFirm: 0 picks the first kind, and any other value picks the second.
    m_cbType->setCurrentIndex(CustomerRecord::of(mainQ()).isFirm == 0 ? 0 : 1);
    if (enabled) m_editors.value(QStringLiteral("ab_name"))->setFocus();
    setFixedSize(sizeHint());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TEnterCustomerForm::loadRecord() { m_loaded = m_logic.open(mainQ(), CustomerEntryLogic::modeOf(csMode), csABKey); }

// Returns false and keeps the dialog open when nothing is loaded, a required field is blank or the
// write fails. The kind is written into ab_IsFirm before the check. A dataset in Insert state
// leads to create with the two parent keys; otherwise the three rows are updated using the stored
// keys.
bool TEnterCustomerForm::save() {
    if (!m_loaded) return false;
    CustomerRecord record = CustomerRecord::of(mainQ());
    record.isFirm = m_cbType->currentIndex() == 1 ? 1 : 0;
    mainQ().setValue(QStringLiteral("ab_IsFirm"), record.isFirm);
    if (const auto missing = CustomerEntryLogic::firstMissing(record)) {
        InfoBox(missing->message);
        // missing->field indexes CustomerFields, whose first five entries follow firstMissing's
        // order.
        m_editors.value(QString::fromLatin1(CustomerFields()[missing->field].field).toLower())->setFocus();
        return false;
    }
    if (mainQ().state() == Dataset::State::Insert) {
        const auto made = m_logic.create(record, csParentKey, csICParentKey);
        if (!made) {
            // Nothing of the customer exists; the typed values stay for another try.
            csModalresult = 2;
            InfoBox(CustomerEntryLogic::createFailedText());
            return false;
        }
        // The new keys and codes stay in the cs fields for the caller to read after exec.
        csABKey = made->abKey;
        csDetkey = made->detKey;
        csICKey = made->icKey;
        csDetCode = made->detCode;
        csICCode = made->icCode;
        csModalresult = 1;
        InfoBox(CustomerEntryLogic::createdText());
        return true;
    }
    if (!m_logic.update(record, csABKey, csDetkey, csICKey)) {
        InfoBox(CustomerEntryLogic::saveFailedText());
        return false;
    }
    csModalresult = 1;
    return true;
}

// Nothing opens when the proforma's keys are not valid. The dialog allows editing when the session
// has the EditCustomerInfo right; otherwise it only shows the customer.
void ShowCustomerOfProforma(Connection& connection, const Session& session, qint64 prKey, QWidget* parent) {
    const CustomerKeys keys = CustomerKeysOfProforma(connection, prKey);
    if (!keys.isValid()) return;
    TEnterCustomerForm dialog(connection, session, parent);
    dialog.csABKey = keys.abKey;
    dialog.csDetkey = keys.detKey;
    dialog.csICKey = keys.icKey;
    dialog.csMode =
        session.rights().allow(Right::EditCustomerInfo) ? CustomerEntryLogic::Edit : CustomerEntryLogic::View;
    dialog.exec();
}
