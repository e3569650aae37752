/*
 * Gives each search dialog a shared frame: a top widget whose layout the subclass fills, the two
 * buttons, and a DataGrid bound to mainQ, with SearchDialogKeys sending keys to the virtual
 * search() and choose(). The subclass's search() builds the lines and passes them to openSearch,
 * which reopens mainQ while the grid shows its loading state. showEvent resets the edits and
 * closes mainQ, and done closes it again once the dialog ends.
 */
#include "dialogs/SearchDialog.h"

#include "common/KeyboardLayout.h"
#include "db/DbError.h"
#include "dialogs/SearchDialogKeys.h"
#include "grid/DataGrid.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SearchDialog::SearchDialog(Connection& connection, QWidget* parent)
    : QDialog(parent),
      m_conn(connection),
      m_mainQ(&connection),
      m_top(new QWidget(this)),
      m_topBar(new QHBoxLayout(m_top)),
      m_searchBtn(new QPushButton(QStringLiteral("جستجو"), this)),
      m_chooseBtn(new QPushButton(QStringLiteral("انتخاب"), this)),
      m_grid(new DataGrid(this)) {
    setLayoutDirection(Qt::RightToLeft);
    // Enter is the search dialog's own key (SearchDialogKeys), never a default button's.
    m_searchBtn->setAutoDefault(false);
    m_chooseBtn->setAutoDefault(false);
    m_topBar->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout;
    top->addWidget(m_top, 1);
    top->addWidget(m_searchBtn);
    top->addWidget(m_chooseBtn);

    m_grid->setDataset(&m_mainQ);
    m_grid->setLocalSort(true);
    m_grid->setGridStyle(0);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    resize(720, 480);

    m_keys = new SearchDialogKeys(
        this, m_grid, nullptr, [this] { search(); }, [this] { choose(); });
    connect(m_searchBtn, &QPushButton::clicked, this, [this] { search(); });
    connect(m_chooseBtn, &QPushButton::clicked, this, [this] { choose(); });
}

void SearchDialog::setTitleEdit(QLineEdit* edit) {
    m_title = edit;
    m_keys->setTitleEdit(edit);
}

void SearchDialog::choose() {
    // A negative recNo() means no current row, so an empty result leaves the dialog open.
    if (m_mainQ.isOpen() && m_mainQ.recNo() >= 0) accept();
}

bool SearchDialog::openSearch(const QStringList& sql) {
    m_grid->setLoading(true);
    bool ok = true;
    try {
        // The rows shown stay until the new ones have arrived: emptying the grid first would only paint it
        // empty while the request runs.
        m_mainQ.setSql(sql);
        m_mainQ.reopen();
    } catch (const DbError&) {
        m_mainQ.close();
        ok = false;
    }
    // Reached after a success and after a caught DbError alike.
    m_grid->setLoading(false);
    return ok;
}

void SearchDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    SetKeyboardLayout(1);
    for (QLineEdit* edit : m_top->findChildren<QLineEdit*>()) edit->clear();
    // Drops the rows of the previous exec(), so a reused dialog opens empty.
    m_mainQ.close();
    if (m_title) m_title->setFocus();
}

void SearchDialog::done(int result) {
    // The base ends the dialog first and mainQ closes after it, so a subclass must read the
    // current row before accepting.
    QDialog::done(result);
    m_mainQ.close();
}
