#include "proformas/InputProformasForm.h"

#include "common/MessageBoxes.h"
#include "db/QueryRoutines.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "grid/NumericEdit.h"
#include "grid/SolarDateEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace {

QLineEdit* HintEdit(QWidget* parent, const char* name, const QString& hint, int width) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(hint);
    edit->setToolTip(hint);
    edit->setFixedWidth(width);
    return edit;
}

GridColumn Amount(const char* field, const QString& title, const char* format = ",0.") {
    GridColumn c;
    c.field = QLatin1String(field);
    c.title = title;
    c.width = 105;
    c.format = QLatin1String(format);
    c.footer = FooterKind::Sum;
    return c;
}

GridColumn Text(const char* field, const QString& title, int width) {
    GridColumn c;
    c.field = QLatin1String(field);
    c.title = title;
    c.width = width;
    return c;
}

}  // namespace

TInputProformasForm::TInputProformasForm(Connection& connection, const Session& session, QWidget* parent)
    : ListWindow(connection, parent), m_conn(connection), m_session(session), m_logic(session) {
    setObjectName(QStringLiteral("TInputProformasForm"));
    setWindowTitle(caption());
    setAttribute(Qt::WA_DeleteOnClose);
    mainGrid()->setGridStyle(0);
    mainQ().setKeyFields({QStringLiteral("pr_Key")});

    // Panel1: the always-visible filters.
    m_eNum = HintEdit(this, "eNum", QStringLiteral("شماره پیش فاکتور"), 130);
    m_eTitle = HintEdit(this, "eTitle", QStringLiteral("نام مشتری"), 170);
    m_eCode = HintEdit(this, "eCode", QStringLiteral("کد مشتری"), 100);
    for (QLineEdit* e : {m_eNum, m_eTitle, m_eCode}) {
        topPanel()->insertWidget(topPanel()->count() - 1, e);
        connect(e, &QLineEdit::returnPressed, this, &TInputProformasForm::refreshList);
    }
    enableRowLimit(QStringLiteral("همه پیش فاکتورها"), true);
    topPanel()->insertStretch(topPanel()->count() - 1);

    // FilterPanel: the floating panel with the rest.
    QGridLayout* g = filterPanelLayout();
    m_cbDept = new CheckedComboBox(filterPanel());
    m_cbDept->setObjectName(QStringLiteral("cbDept"));
    m_cbDept->setMinimumWidth(200);
    m_cbFlags = new QComboBox(filterPanel());
    m_cbFlags->setObjectName(QStringLiteral("cbFlags"));
    m_cbFlags->addItems(ProformaListLogic::stateCaptions());
    m_cbPayType = new QComboBox(filterPanel());
    m_cbPayType->setObjectName(QStringLiteral("cbPayType"));
    m_cbPayType->addItems(ProformaListLogic::payTypeCaptions());
    m_bDate = new SolarDateEdit(filterPanel());
    m_bDate->setObjectName(QStringLiteral("BDate"));
    m_eDate = new SolarDateEdit(filterPanel());
    m_eDate->setObjectName(QStringLiteral("EDate"));
    m_cbRemAmount = new QCheckBox(QStringLiteral("مانده مبلغ از : "), filterPanel());
    m_cbRemAmount->setObjectName(QStringLiteral("cbRemAmount"));
    m_bFee = new NumericEdit(filterPanel());
    m_bFee->setObjectName(QStringLiteral("bFee"));
    m_eFee = new NumericEdit(filterPanel());
    m_eFee->setObjectName(QStringLiteral("eFee"));
    m_cbReject = new QCheckBox(QStringLiteral("نمایش مرجوع شده ها"), filterPanel());
    m_cbReject->setObjectName(QStringLiteral("cbReject"));
    auto label = [this](const QString& text) { return new QLabel(text, filterPanel()); };
    g->addWidget(label(QStringLiteral("از تاریخ :")), 0, 0);
    g->addWidget(m_bDate, 0, 1);
    g->addWidget(label(QStringLiteral("تا تاریخ :")), 0, 2);
    g->addWidget(m_eDate, 0, 3);
    g->addWidget(label(QStringLiteral("وضعیت :")), 1, 0);
    g->addWidget(m_cbFlags, 1, 1);
    g->addWidget(label(QStringLiteral("روش پرداخت :")), 1, 2);
    g->addWidget(m_cbPayType, 1, 3);
    g->addWidget(m_cbRemAmount, 2, 0);
    g->addWidget(m_bFee, 2, 1);
    g->addWidget(label(QStringLiteral("تا :")), 2, 2);
    g->addWidget(m_eFee, 2, 3);
    g->addWidget(m_cbDept, 3, 0, 1, 2);
    g->addWidget(m_cbReject, 3, 2, 1, 2);
    const auto remToggled = [this] {
        m_bFee->setEnabled(m_cbRemAmount->isChecked());
        m_eFee->setEnabled(m_cbRemAmount->isChecked());
    };
    connect(m_cbRemAmount, &QCheckBox::toggled, this, remToggled);
    connect(m_cbReject, &QCheckBox::toggled, this, remToggled);
    remToggled();

    buildColumns();
    buildCommands();
}

QList<GridColumn> ProformaListColumns() {
    GridColumn key = Text("pr_Key", QString(), 60);
    key.visible = false;
    GridColumn flags = Text("flags", QStringLiteral("وضعیت"), 95);
    flags.pickTitles = ProformaListLogic::stateCaptions().mid(0, 5);
    flags.pickKeys = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
    GridColumn printed = Text("Printed", QStringLiteral("وضعیت چاپ پیش فاکتور"), 70);
    printed.checkBox = true;
    GridColumn counts = Text("counts", QStringLiteral("تعداد اقلام"), 50);
    counts.format = QStringLiteral("0.");
    return {
        key, flags, printed,
        Text("dpt_Name", QStringLiteral("فروشگاه"), 110),
        Text("pr_Series", QStringLiteral("سری"), 45),
        Text("pr_Num", QStringLiteral("شماره"), 55),
        Text("sdate", QStringLiteral("تاریخ"), 80),
        counts,
        Text("ic_Name", QStringLiteral("مشتری"), 150),
        Text("pm_Name", QStringLiteral("روش پرداخت"), 95),
        Amount("prtr_Price", QStringLiteral("مبلغ کل")),
        Amount("prtr_DirectDiscount", QStringLiteral("تخفیف|فروشگاه")),
        Amount("bossdiscount", QStringLiteral("تخفیف|مدیریت")),
        Amount("prtr_DirectTax", QStringLiteral("مالیات برارزش افزوده")),
        Amount("pr_OCNationalId", QStringLiteral("وجه کنسلی کالا")),
        Amount("net_Price", QStringLiteral("خالص فروش")),
        Amount("pr_ImpID", QStringLiteral("استرداد وجه")),
        Amount("cust_pay", QStringLiteral("پرداختی مشتری|مالی")),
        Amount("sh_payamount", QStringLiteral("پرداختی مشتری|فروشگاه")),
        Amount("rem_fee", QStringLiteral("مبلغ مانده"), ",0;(,0)"),
        Text("sh_note", QStringLiteral("یادداشت مشتری"), 150),
        Text("pr_Desc", QStringLiteral("شرح"), 150),
        Text("u_name", QStringLiteral("کاربر"), 100),
    };
}

void TInputProformasForm::buildColumns() {
    mainGrid()->setColumns(ProformaListColumns());
}

void TInputProformasForm::buildCommands() {
    for (const ProformaCommandInfo& info : ProformaCommands()) {
        if (info.id == ProformaCommand::Final)
            addSeparator(QStringLiteral("N10"));
        if (info.id == ProformaCommand::Reject)
            addSeparator(QStringLiteral("RejectDash"));
        const ProformaCommand id = info.id;
        QAction* a = addCommand(QLatin1String(info.name), QString::fromUtf8(info.caption),
                                QKeySequence(QLatin1String(info.shortcut)), [this, id] { run(id); });
        m_actions.insert(int(id), a);
    }
}

void TInputProformasForm::firstShow() {
    // The wait window covers the first load (shops and the first list); the main window sets its hooks
    // between creating the window and showing it.
    showWait(loadingMessage());
    filterPanel()->move(5, 40);
    filterPanel()->hide();
    for (const ProformaCommandInfo& info : ProformaCommands())
        m_actions.value(int(info.id))->setVisible(m_logic.isVisible(info.id));
    command(QStringLiteral("N10"))->setVisible(m_logic.finalSeparatorVisible());
    command(QStringLiteral("RejectDash"))->setVisible(m_logic.rejectSeparatorVisible());
    FillCheckedComboBox(m_logic.shopListSql(), *m_cbDept, m_conn, QStringLiteral("انتخاب فروشگاه"));
    m_cbDept->setVisible(m_cbDept->itemCount() > 1);
    setOrderStr(ProformaListLogic::defaultOrder());
    setDefaultFilters();
    refreshList();
    mainGrid()->setFocus();
    hideWait();
}

void TInputProformasForm::setDefaultFilters() {
    const ProformaFilters d = m_logic.defaults(filters());
    m_eNum->setText(d.numbers);
    m_eTitle->setText(d.title);
    m_eCode->setText(d.code);
    m_cbDept->uncheckAll();
    m_cbFlags->setCurrentIndex(d.state);
    m_cbPayType->setCurrentIndex(d.payType);
    const QString& begin = m_session.user().userBeginDate;
    const QString& end = m_session.user().userEndDate;
    m_bDate->setRange(begin, end);
    m_eDate->setRange(begin, end);
    m_bDate->setText(d.fromDate);
    m_eDate->setText(d.toDate);
    m_cbRemAmount->setChecked(d.remaining);
    m_bFee->setValue(d.remFrom);
    m_eFee->setValue(d.remTo);
}

ProformaFilters TInputProformasForm::filters() const {
    ProformaFilters f;
    f.numbers = m_eNum->text();
    f.title = m_eTitle->text();
    f.code = m_eCode->text();
    f.rowLimit = rowLimit();
    f.shops = m_cbDept->checkedNumbers();
    f.state = m_cbFlags->currentIndex();
    f.payType = m_cbPayType->currentIndex();
    f.fromDate = m_bDate->text();
    f.toDate = m_eDate->text();
    f.remaining = m_cbRemAmount->isChecked();
    f.remFrom = m_bFee->value();
    f.remTo = m_eFee->value();
    f.showCancelled = m_cbReject->isChecked();
    return f;
}

void TInputProformasForm::refreshList() {
    openList(m_logic.buildSql(filters(), orderStr()));
}

void TInputProformasForm::aroundRefresh() {
    hideWait();
    updateCommands();
    mainGrid()->setMarksEnabled(m_logic.multiSelect(m_bFee->value(), m_eFee->value()));
}

void TInputProformasForm::updateCommands() {
    const ProformaRow row = ProformaRow::current(mainQ());
    for (const ProformaCommandInfo& info : ProformaCommands())
        m_actions.value(int(info.id))->setEnabled(m_logic.isEnabled(info.id, row));
}

void TInputProformasForm::filterByCustomer() {
    const QString code = ProformaRow::current(mainQ()).customerCode.value_or(QString());
    setDefaultFilters();
    m_eCode->setText(code);
    refreshList();
}

void TInputProformasForm::run(ProformaCommand command) {
    switch (command) {
    case ProformaCommand::Conditions: showFilterPanel(); return;
    case ProformaCommand::Defaults:
        setDefaultFilters();
        refreshList();
        return;
    case ProformaCommand::FilterByCustomer: filterByCustomer(); return;
    case ProformaCommand::Refresh: refreshList(); return;
    case ProformaCommand::Exit: close(); return;
    case ProformaCommand::Excel: return;  // no action in this window
    case ProformaCommand::CustomerNote:
    case ProformaCommand::CustomerInfo: {
        const std::optional<qint64> key = ProformaRow::current(mainQ()).key;
        if (!key)
            return;  // an empty list: nothing to open
        if (command == ProformaCommand::CustomerNote && m_editNote) {
            if (m_editNote(*key))
                refreshAndReturn(QStringLiteral("pr_Key"));
            return;
        }
        if (command == ProformaCommand::CustomerInfo && m_showCustomer) {
            m_showCustomer(*key);
            return;
        }
        InfoBox(QStringLiteral("این عملیات هنوز در دسترس نیست."));
        return;
    }
    default:
        // The proforma actions arrive with the state-action, entry and payment windows.
        InfoBox(QStringLiteral("این عملیات هنوز در دسترس نیست."));
        return;
    }
}

QWidget* CreateInputProformasForm(Connection& connection, const Session& session, QWidget* parent) {
    return new TInputProformasForm(connection, session, parent);
}
