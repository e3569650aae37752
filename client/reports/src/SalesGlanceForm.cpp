/*
 * Builds the dashboard window. The top panel gets a heading, month and year pickers, a shop filter
 * and three buttons; a daily chart goes above the inherited grid, and keyboard commands are added.
 * On first show, the shop filter is filled from the user's UserDeptList, the server's month is
 * selected and the data is read. Each refresh turns the picked month into a GlancePeriod, and
 * SalesGlanceLogic opens the grid's dataset mainQ() with it. The chart is then filled from the
 * per-day columns of those same rows; on a database error the chart is emptied instead.
 */
#include "reports/SalesGlanceForm.h"

#include "appsvc/Session.h"
#include "common/MessageBoxes.h"
#include "db/DbError.h"
#include "grid/Combos.h"
#include "grid/DailyChart.h"
#include "grid/DataGrid.h"
#include "grid/ListFilters.h"
#include "report/GridExport.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TSalesGlanceForm::TSalesGlanceForm(Connection& connection, const Session& session, Settings& settings, QWidget* parent)
    : ListWindow(connection, settings, parent), m_conn(connection), m_session(session), m_logic(session) {
    setObjectName(QStringLiteral("TSalesGlanceForm"));
    setWindowTitle(caption());
    setAttribute(Qt::WA_DeleteOnClose);
    mainGrid()->setGridStyle(0);
    mainGrid()->setColumns(SalesGlanceLogic::columns());
    // Drops every handler of this window on the grid's title clicks, so a click on a column title
    // sorts only through the grid's local sort of the rows already read.
    disconnect(mainGrid(), &DataGrid::titleClicked, this, nullptr);
    mainGrid()->setLocalSort(true);

    auto* heading = new QLabel(SalesGlanceLogic::heading(), this);
    heading->setObjectName(QStringLiteral("Heading"));
    QFont f = heading->font();
    f.setBold(true);
    f.setPixelSize(16);
    heading->setFont(f);

    m_year = new QSpinBox(this);
    m_year->setObjectName(QStringLiteral("eYear"));
    // The spin box clamps any year outside this range: setMonth({1425, 3}) leaves month()
    // returning {1420, 3}.
    m_year->setRange(1380, 1420);
    m_year->setLayoutDirection(Qt::LeftToRight);
    m_month = new QComboBox(this);
    m_month->setObjectName(QStringLiteral("cbMonth"));
    // Item index 0..11 stands for month 1..12; month() adds one and setMonth subtracts one, so the
    // items must stay in this order.
    for (int m = 1; m <= 12; ++m) m_month->addItem(SolarMonthName(m));
    m_cbDept = new CheckedComboBox(this);
    m_cbDept->setObjectName(QStringLiteral("cbDept"));
    m_cbDept->setMinimumWidth(200);
    auto* refresh = new QPushButton(QStringLiteral("تازه کردن"), this);
    refresh->setObjectName(QStringLiteral("RefreshBtn"));
    refresh->setToolTip(QStringLiteral("Ctrl+R"));
    auto* excel = new QPushButton(QStringLiteral("انتقال به اکسل"), this);
    excel->setObjectName(QStringLiteral("ExcelBtn"));
    auto* closeBtn = new QPushButton(QStringLiteral("بستن"), this);
    closeBtn->setObjectName(QStringLiteral("CloseBtn"));

    int at = 0;
    // Each widget is inserted at the next position, so they appear in call order ahead of what the
    // top panel already holds, with the stretch after them.
    auto put = [this, &at](QWidget* w) { topPanel()->insertWidget(at++, w); };
    put(heading);
    put(new QLabel(QStringLiteral("   ماه :"), this));
    put(m_month);
    put(m_year);
    put(m_cbDept);
    put(refresh);
    put(excel);
    put(closeBtn);
    topPanel()->insertStretch(at);

    // The chart above the grid; the grid keeps a few lines (one per shop).
    m_chart = new DailyChart(this);
    m_chart->setDivisor(1e6, QStringLiteral("میلیون ریال"));
    m_chart->setEmptyText(SalesGlanceLogic::noSalesText());
    m_chart->setCountName(QStringLiteral("تعداد پیش فاکتور"));
    // The chart is inserted just before the grid with stretch 2 against the grid's 1, so it takes
    // about two thirds of the spare height.
    if (auto* v = qobject_cast<QVBoxLayout*>(layout())) {
        const int gridAt = v->indexOf(mainGrid());
        v->insertWidget(gridAt, m_chart, 2);
        v->setStretchFactor(mainGrid(), 1);
    }
    // Titles of two lines, a few shops and the totals.
    mainGrid()->setMinimumHeight(210);

    connect(refresh, &QPushButton::clicked, this, &TSalesGlanceForm::refreshList);
    connect(excel, &QPushButton::clicked, this, &TSalesGlanceForm::exportToExcel);
    connect(closeBtn, &QPushButton::clicked, this, &QWidget::close);

    // The Excel command is enabled only while mainQ() is open; refreshList calls updateCommands()
    // after every reading, whether it succeeds or fails.
    addCommands({
        {QStringLiteral("RefreshCmd"),
         QStringLiteral("تازه کردن"),
         QKeySequence(QStringLiteral("Ctrl+R")),
         {},
         {},
         [this] { refreshList(); }},
        {QStringLiteral("ExcelCmd"),
         QStringLiteral("انتقال به اکسل"),
         QKeySequence(QStringLiteral("Ctrl+E")),
         {},
         [this] { return mainQ().isOpen(); },
         [this] { exportToExcel(); }},
        {QStringLiteral("Sep1"), {}, {}, {}, {}, {}},
        {QStringLiteral("CloseCmd"),
         QStringLiteral("بستن"),
         QKeySequence(QStringLiteral("Ctrl+W")),
         {},
         {},
         [this] { close(); }},
    });
}

void TSalesGlanceForm::firstShow() {
    // The shop filter must be filled before refreshList, which reads its ticked numbers; the month
    // is set first for the same reason.
    FillShopFilter(*m_cbDept, m_conn, m_session.rights().userDeptList);
    setMonth(m_logic.defaultMonth());
    refreshList();
}

SolarMonth TSalesGlanceForm::month() const { return {m_year->value(), m_month->currentIndex() + 1}; }

void TSalesGlanceForm::setMonth(SolarMonth month) {
    // A month below 1 is ignored, for example the {0, 0} that defaultMonth gives when the server
    // day is not a date; the pickers then keep their current values.
    if (month.month < 1) return;
    m_year->setValue(month.year);
    m_month->setCurrentIndex(month.month - 1);
}

// The period is taken from the pickers at the moment of the call. The loading state is switched
// off on both paths. On a DbError the chart is cleared so it does not go on showing an earlier
// reading.
void TSalesGlanceForm::refreshList() {
    const GlancePeriod period = m_logic.period(month());
    mainGrid()->setLoading(true);
    try {
        m_logic.open(mainQ(), period, m_cbDept->checkedNumbers());
    } catch (const DbError& e) {
        mainGrid()->setLoading(false);
        m_chart->setSeries({});
        DbErrorBox(e);
        updateCommands();
        return;
    }
    mainGrid()->setLoading(false);
    fillChart(period);
    updateCommands();
}

// The day labels and both loops run to period.days, the same bound buildSql uses for the dNN/nNN
// columns. For example, a 29-day Esfand reads d01..d29, and a d30 would not exist. Each row
// becomes one series named by dpt_name.
void TSalesGlanceForm::fillChart(const GlancePeriod& period) {
    QStringList days;
    for (int d = 1; d <= period.days; ++d) days << SolarDay(period.month, d);
    QList<ChartSeries> series;
    const Dataset& q = mainQ();
    for (int r = 0; r < q.recordCount(); ++r) {
        ChartSeries s;
        s.name = q.valueAt(r, q.fieldIndex(QStringLiteral("dpt_name"))).toString();
        for (int d = 1; d <= period.days; ++d) {
            s.values.append(q.valueAt(r, q.fieldIndex(SalesGlanceLogic::dayAmountField(d))).toDouble());
            s.counts.append(q.valueAt(r, q.fieldIndex(SalesGlanceLogic::dayCountField(d))).toLongLong());
        }
        series.append(s);
    }
    m_chart->setDays(days);
    m_chart->setSeries(series);
}

void TSalesGlanceForm::exportToExcel() {
    const DatasetModel& model = *mainGrid()->gridModel();
    // The export takes the grid's own columns; the last argument passes whether the user holds the
    // Export2Excel right.
    report::EhlibGridExport(this, model, report::ColumnsOf(model), caption(), true,
                            m_session.rights().allow(Right::Export2Excel));
}

QWidget* CreateSalesGlanceForm(Connection& connection, const Session& session, Settings& settings, QWidget* parent) {
    // The window is parented to `parent` and deletes itself on close (WA_DeleteOnClose).
    return new TSalesGlanceForm(connection, session, settings, parent);
}
