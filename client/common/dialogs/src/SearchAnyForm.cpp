/*
 * Puts SearchAny behind a window with a title edit, a search button, an all-items check box and a
 * code edit above a two-column grid, and a row count below it. Each show recentres the window on
 * its parent, resets the order, clears the title and searches at once. Every search shows a note
 * over the grid, runs the query and refills the grid from the query's rows, colouring the row
 * whose key is csKey. A click on a column title changes the order and searches again; choosing
 * copies the current row into the query and accepts.
 */
#include "dialogs/SearchAnyForm.h"

#include "common/GridLook.h"
#include "dialogs/SearchDialogKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// Text colour for the row whose key matches the csKey the caller passed in.
const QColor SearchAnyForm::MarkedRowColour = QColor(0x80, 0x00, 0x00);  // maroon

SearchAnyForm::SearchAnyForm(Connection& connection, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      m_conn(connection) {
    setWindowTitle(m_query.caption);
    setLayoutDirection(Qt::RightToLeft);

    eTitle = new QLineEdit;
    eTitle->setPlaceholderText(QStringLiteral("عنوان+enter"));
    SearchBtn = new QPushButton(QStringLiteral("جستجو"));
    // Not auto-default, so focusing it never turns Enter into a click; Enter is left to
    // SearchDialogKeys.
    SearchBtn->setAutoDefault(false);
    cbSearch = new QCheckBox(QStringLiteral("همه موارد"));
    eCode = new QLineEdit;
    eCode->setPlaceholderText(QStringLiteral("کد+enter"));
    // Codes are typed left to right inside the right-to-left window.
    eCode->setLayoutDirection(Qt::LeftToRight);
    eCode->setMaximumWidth(140);
    auto* top = new QHBoxLayout;
    top->addWidget(eTitle, 1);
    top->addWidget(SearchBtn);
    top->addWidget(cbSearch);
    top->addWidget(eCode);

    MainGrid = new QTableWidget(0, 2);
    MainGrid->setHorizontalHeaderLabels({QStringLiteral("کد"), QStringLiteral("عنوان")});
    MainGrid->setColumnWidth(0, 80);
    MainGrid->setColumnWidth(1, 400);
    MainGrid->horizontalHeader()->setStretchLastSection(true);
    MainGrid->horizontalHeader()->setSortIndicatorShown(true);
    // Matches the starting values of m_sortColumn (1) and m_descending (false).
    MainGrid->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    MainGrid->horizontalHeader()->setSectionsClickable(true);
    MainGrid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    MainGrid->verticalHeader()->hide();
    MainGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    MainGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    MainGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MainGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    SetGridLook(MainGrid, 0);

    footer = new QLabel(QStringLiteral("0"));
    footer->setLayoutDirection(Qt::LeftToRight);
    footer->setMinimumWidth(80);
    footer->setStyleSheet(QStringLiteral("background: #cacaca; padding: 2px 6px"));
    auto* footerRow = new QHBoxLayout;
    footerRow->addWidget(footer);
    footerRow->addStretch();

    // A child of the grid's viewport, so it floats over the rows; search() centres it and shows it
    // only while the query runs.
    loadingNote = new QLabel(QStringLiteral("... خواهشمند است شکيبا باشيد"), MainGrid->viewport());
    loadingNote->setStyleSheet(QStringLiteral("background: #fff8d0; color: #1d3f6b; padding: 6px"));
    loadingNote->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(MainGrid, 1);
    layout->addLayout(footerRow);
    resize(560, 460);

    auto* popup = new QMenu(this);
    QAction* SelectBtn = popup->addAction(QStringLiteral("انتخاب"));
    connect(SelectBtn, &QAction::triggered, this, &SearchAnyForm::choose);
    // The position arrives in viewport coordinates, so it is mapped to the screen from the
    // viewport.
    connect(MainGrid, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& p) { popup->exec(MainGrid->viewport()->mapToGlobal(p)); });
    // Enter, Down, Up on the first row, Escape and the double click, as in every search dialog.
    new SearchDialogKeys(
        this, MainGrid, eTitle, [this] { search(); }, [this] { choose(); });
    connect(SearchBtn, &QPushButton::clicked, this, &SearchAnyForm::search);
    connect(MainGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, &SearchAnyForm::headerClicked);
}

void SearchAnyForm::SetInformation(const QString& captions, const QString& tableName, const QString& keyField,
                                   const QString& codeField, const QString& desField, const QString& orderBy,
                                   const QString& filter) {
    m_query.SetInformation(captions, tableName, keyField, codeField, desField, orderBy, filter);
    setWindowTitle(captions);
}

void SearchAnyForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centres on the parent: a parent centred at (500,400) and this 560x460 window (rect centre
    // 279,229) give (221,171).
    if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
    // Resets the order to csOrderby, so a title-click order from an earlier exec() does not carry
    // over.
    m_query.start();
    eTitle->clear();
    // The list loads at once, with the code edit as it was left and the title empty.
    search();
    const int marked = m_query.markedRow();
    // Puts the current cell on the caller's row when it came back among the results.
    if (marked >= 0) MainGrid->setCurrentCell(marked, 0);
}

void SearchAnyForm::search() {
    loadingNote->adjustSize();
    loadingNote->move((MainGrid->viewport()->width() - loadingNote->width()) / 2, 20);
    loadingNote->show();
    // Lets the note paint before the blocking query; keys and clicks stay queued until later.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_query.run(m_conn, eCode->text(), eTitle->text(), cbSearch->isChecked());
    loadingNote->hide();

    const QList<SearchAny::Row>& rows = m_query.rows();
    // setRowCount drops the rows beyond the new count, and setItem replaces the items of the rest,
    // so no old text survives.
    MainGrid->setRowCount(int(rows.size()));
    const int marked = m_query.markedRow();
    for (int i = 0; i < rows.size(); ++i) {
        auto* code = new QTableWidgetItem(rows[i].code);
        auto* name = new QTableWidgetItem(rows[i].name.isNull() ? QString() : rows[i].name.toString());
        // marked is -1 when csKey is negative or not among the rows, and then no row is coloured.
        if (i == marked) {
            code->setForeground(MarkedRowColour);
            name->setForeground(MarkedRowColour);
        }
        MainGrid->setItem(i, 0, code);
        MainGrid->setItem(i, 1, name);
    }
    footer->setText(QString::number(rows.size()));
    // Only when no row is current, so a current row still in range stays where it was.
    if (!rows.isEmpty() && MainGrid->currentRow() < 0) MainGrid->setCurrentCell(0, 0);
}

void SearchAnyForm::choose() {
    // An empty list gives nothing to take: the window stays open.
    if (m_query.choose(MainGrid->currentRow())) accept();
}

void SearchAnyForm::headerClicked(int column) {
    // The same column flips the direction and another column starts ascending: title twice gives
    // name DESC, then code gives code ascending.
    m_descending = column == m_sortColumn ? !m_descending : false;
    m_sortColumn = column;
    MainGrid->horizontalHeader()->setSortIndicator(column, m_descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Column 0 orders by the code alias and column 1 by the name alias that buildSql gives the
    // fields.
    m_query.sortBy(column == 0 ? QStringLiteral("code") : QStringLiteral("name"), m_descending);
    // The server sorts, not the grid: with top(300) a different order can bring back different
    // rows.
    search();
}
