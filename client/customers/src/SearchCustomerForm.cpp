/*
 * Runs a modal customer search with code, title and mobile filters, plus an online option that
 * searches on every edit of a filter. One form is kept in g_instance: CreateSearchCustomerForm
 * replaces it, and instance() returns it. Each show clears the cs* result fields, and choose()
 * fills them from the current row before the base dialog closes. m_resetting blocks the online
 * search while the filters are changed by the code itself. A context menu on the grid opens the
 * entry dialog to add or edit a customer.
 */
#include "customers/SearchCustomerForm.h"

#include "customers/CustomerListLogic.h"
#include "customers/EnterCustomerForm.h"
#include "grid/DataGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include "grid/HintEdit.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

// Set only by CreateSearchCustomerForm and cleared by the destructor of the form it points to.
TSearchCustomerForm* g_instance = nullptr;

GridColumn TextColumn(const char* field, const QString& title, int width) {
    GridColumn c;
    c.field = QLatin1String(field);
    c.title = title;
    c.width = width;
    return c;
}

}  // namespace

TSearchCustomerForm::TSearchCustomerForm(Connection& connection, const Session& session, QWidget* parent)
    : SearchDialog(connection, parent), m_session(session), m_logic(session) {
    setObjectName(QStringLiteral("TSearchCustomerForm"));
    setWindowTitle(QStringLiteral("فرم جستجوی مشتریان"));
    searchButton()->setObjectName(QStringLiteral("SearchBtn"));
    chooseButton()->setObjectName(QStringLiteral("SelectBtn"));

    m_eCode = HintEdit(this, "eCode", QStringLiteral("کد تفصیلی"), 110, {}, true);
    m_eTitle = HintEdit(this, "eTitle", QStringLiteral("عنوان"), 200);
    m_eMobile = HintEdit(this, "eMobile", QStringLiteral("موبایل"), 120, {}, true);
    m_online = new QCheckBox(QStringLiteral("جستجوی برخط"), this);
    m_online->setObjectName(QStringLiteral("cbOnlineSearch"));
    // Left to right in the top bar come code, title, mobile and the online box, followed by a
    // stretch.
    for (QWidget* w : std::initializer_list<QWidget*>{m_eCode, m_eTitle, m_eMobile, m_online}) topBar()->addWidget(w);
    topBar()->addStretch(1);
    setTitleEdit(m_eTitle);
    // With the online box on, each character typed or deleted runs a new search; changes made
    // while m_resetting is set are ignored.
    for (QLineEdit* e : {m_eCode, m_eTitle, m_eMobile})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (m_online->isChecked() && !m_resetting) search();
        });

    GridColumn code = TextColumn("det_Code", QStringLiteral("کد"), 90);
    code.footer = FooterKind::Count;
    mainGrid()->setColumns({code, TextColumn("ic_Name", QStringLiteral("عنوان"), 200),
                            TextColumn("mobile", QStringLiteral("موبایل"), 110),
                            TextColumn("address", QStringLiteral("آدرس"), 330)});
    mainQ().setKeyFields({QStringLiteral("ic_key")});

    auto* menu = new QMenu(this);
    m_newAction = menu->addAction(QStringLiteral("تعریف مشتری جدید"), this, &TSearchCustomerForm::newCustomer);
    m_editAction = menu->addAction(QStringLiteral("ویرایش مشخصات مشتری"), this, &TSearchCustomerForm::editCustomer);
    mainGrid()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Edit is enabled afresh each time the menu opens, only when there is a valid current row. The
    // position is mapped from the viewport because the grid reports it in viewport coordinates.
    connect(mainGrid(), &QWidget::customContextMenuRequested, this, [this, menu](const QPoint& pos) {
        m_editAction->setEnabled(CustomerKeys::current(mainQ()).isValid());
        menu->popup(mainGrid()->viewport()->mapToGlobal(pos));
    });
    resize(780, 480);
}

// Clears the pointer only for the current instance, so deleting any other form leaves it alone.
TSearchCustomerForm::~TSearchCustomerForm() {
    if (g_instance == this) g_instance = nullptr;
}

// Requires CreateSearchCustomerForm to have run and its form to be alive; Q_ASSERT checks this
// only in debug builds.
TSearchCustomerForm& TSearchCustomerForm::instance() {
    Q_ASSERT(g_instance);
    return *g_instance;
}

// Clearing the results on every show means that a search cancelled later leaves csKey at 0.
void TSearchCustomerForm::showEvent(QShowEvent* event) {
    csKey = 0;
    csCustGroupKey = 0;
    csTitle.clear();
    csMobile.clear();
    csDetCode.clear();
    csAddress.clear();
    // Emptying the filters is no search, even with the online search on.
    m_resetting = true;
    SearchDialog::showEvent(event);
    m_resetting = false;
}

CustomerSearchFilters TSearchCustomerForm::filters() const {
    return {m_eCode->text(), m_eTitle->text(), m_eMobile->text()};
}

void TSearchCustomerForm::search() { openSearch(m_logic.buildSql(filters())); }

// With no chosen row, nothing is copied and the base choose() is not called, so the dialog stays
// open.
void TSearchCustomerForm::choose() {
    const auto chosen = ChosenCustomer::current(mainQ());
    if (!chosen) return;
    csKey = chosen->key;
    csCustGroupKey = chosen->custGroupKey;
    csTitle = chosen->title;
    csMobile = chosen->mobile;
    csDetCode = chosen->detCode;
    csAddress = chosen->address;
    SearchDialog::choose();
}

// The parent keys come straight from the logged-on user.
void TSearchCustomerForm::newCustomer() {
    // No working-hours check here: the proforma being written needs its customer.
    TEnterCustomerForm dialog(connection(), m_session, this);
    dialog.csABKey = 0;
    dialog.csMode = CustomerEntryLogic::New;
    dialog.csParentKey = m_session.user().userDetParentKey;
    dialog.csICParentKey = m_session.user().userCenterParentKey;
    if (dialog.exec() != QDialog::Accepted) return;
    // Without m_resetting, the clear and setText calls would each start an online search; instead
    // one search runs after them.
    m_resetting = true;
    m_eCode->clear();
    m_eMobile->clear();
    m_eTitle->setText(CustomerNameOf(connection(), dialog.csABKey));
    m_resetting = false;
    search();
}

void TSearchCustomerForm::editCustomer() {
    const CustomerKeys row = CustomerKeys::current(mainQ());
    if (!row.isValid()) return;
    TEnterCustomerForm dialog(connection(), m_session, this);
    dialog.csABKey = row.abKey;
    dialog.csDetkey = row.detKey;
    dialog.csICKey = row.icKey;
    dialog.csMode = CustomerEntryLogic::Edit;
    if (dialog.exec() != QDialog::Accepted) return;
    search();
    // The search reopens the query, so the cursor goes back to the edited customer by its
    // address-book key, but only when the query is open.
    if (mainQ().isOpen()) mainQ().locate(QStringLiteral("det_AddressBookKey"), row.abKey);
}

// The previous form is deleted before the new one is made, so any pointer kept to it becomes
// invalid; its destructor has already nulled g_instance by the time the new form is assigned.
TSearchCustomerForm* CreateSearchCustomerForm(Connection& connection, const Session& session, QWidget* mainWindow) {
    delete g_instance;
    g_instance = new TSearchCustomerForm(connection, session, mainWindow);
    return g_instance;
}
