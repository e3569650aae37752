/*
 * A dialog that lists the files of a FileStore, built from the connection and template folder, in
 * a one-column grid. It has buttons to upload a new or replacement file, delete the current one,
 * and close. The store holds the truth: each `changed` signal from it redraws the grid through
 * showList, and the grid's current row is written back into the store. Each side checks before
 * setting, so the two selections follow each other without looping. The store is opened on the
 * first show and closed in done, however the dialog ends. Uploads take their path from picker_
 * when one is set.
 */
#include "report/FilesManageForm.h"

#include "common/GridLook.h"
#include "common/MessageBoxes.h"
#include "db/DbError.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace report {

FilesManageForm::FilesManageForm(Connection& connection, const QString& templateFolder, QWidget* parent)
    : QDialog(parent), store_(connection, templateFolder) {
    setWindowTitle(u"مدیریت فایل های جانبی"_qs);
    // A fixed frame with a title and no buttons on it: the window closes with its own "بستن".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setLayoutDirection(Qt::RightToLeft);

    // Starts with no rows and one column; showList fills the rows from the store.
    model_ = new QStandardItemModel(0, 1, this);
    model_->setHorizontalHeaderLabels({u"Fast report file name"_qs});
    grid_ = new QTableView(this);
    grid_->setLayoutDirection(Qt::LeftToRight);  // file names read left to right
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setStretchLastSection(true);
    // Row height is the font height plus 6 pixels of padding, so a 13-pixel font gives 19-pixel
    // rows.
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->verticalHeader()->hide();
    SetGridLook(grid_, 0);

    newButton_ = new QPushButton(u"جدید / ویرایش"_qs, this);
    deleteButton_ = new QPushButton(u"حذف"_qs, this);
    auto* closeButton = new QPushButton(u"بستن"_qs, this);
    for (QPushButton* b : {newButton_, deleteButton_, closeButton}) {
        // No button becomes the dialog's default, so Enter pressed in the grid does not press one.
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    connect(newButton_, &QPushButton::clicked, this, &FilesManageForm::newOrEdit);
    connect(deleteButton_, &QPushButton::clicked, this, &FilesManageForm::deleteCurrent);
    // accept ends in done, which closes the store.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { downloadRow(index.row()); });
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        // The check skips the store when the change came from showList setting the grid to the
        // store's own row.
        if (current.isValid() && current.row() != store_.current()) store_.setCurrent(current.row());
    });
    connect(&store_, &FileStore::changed, this, &FilesManageForm::showList);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(newButton_);
    buttons->addWidget(deleteButton_);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
    setFixedSize(440, 380);
    // Fills the grid from whatever the store holds before showEvent opens it.
    showList();
}

FilesManageForm::~FilesManageForm() = default;

QString FilesManageForm::PickFile(QWidget* parent) {
    // The print-form filter is third in the list and is also passed as the selected filter, so the
    // dialog opens on it. A cancelled dialog returns an empty string.
    QString selected = u"Print form (*.FR3)"_qs;
    return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                        u"Arm (*.JPG);;Pic (*.BMP);;%1;;Pdf (*.PDF);;Excel (*.xlsx)"_qs.arg(selected),
                                        &selected);
}

void FilesManageForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // showEvent runs on every show, so the store is opened only once. A failure is reported and
    // the dialog stays open with the list as it is.
    if (store_.isOpen()) return;
    try {
        store_.open();
    } catch (const DbError& e) {
        InfoBox(u"فهرست فایل ها خوانده نشد: %1"_qs.arg(e.message()));
    }
}

void FilesManageForm::done(int result) {
    // done is reached by accept, reject and closing alike, so the store is always closed before
    // the dialog finishes.
    store_.close();
    QDialog::done(result);
}

void FilesManageForm::showList() {
    const QStringList names = store_.names();
    // The model is rebuilt only when the names differ in count or order. A change that only moves
    // the current row keeps the existing rows.
    bool same = model_->rowCount() == names.size();
    for (int i = 0; same && i < names.size(); ++i) same = model_->item(i)->text() == names[i];
    if (!same) {
        model_->setRowCount(0);
        for (const QString& name : names) model_->appendRow(new QStandardItem(name));
    }
    const int row = store_.current();
    // Setting the grid index fires currentRowChanged, whose comparison with store_.current() stops
    // it from going back into the store.
    if (row >= 0 && grid_->currentIndex().row() != row) grid_->setCurrentIndex(model_->index(row, 0));
    deleteButton_->setEnabled(store_.canDelete());
}

void FilesManageForm::newOrEdit() {
    // With no picker set, or a cancelled picker, the path is empty and nothing is uploaded.
    const QString path = picker_ ? picker_(this) : QString();
    if (path.isEmpty()) return;
    const FileStore::Result result = store_.upload(path);
    if (!result.ok) InfoBox(result.message);
}

void FilesManageForm::deleteCurrent() {
    if (!store_.canDelete() || !ConfirmBox(u"مطمئن هستید؟"_qs)) return;
    store_.removeCurrent();  // a failure leaves the row; nothing to report
}

void FilesManageForm::downloadRow(int row) {
    // A double-click that does not land on a row gives row -1 and is ignored.
    if (row < 0) return;
    // downloadCurrent acts on the store's current row, so the clicked row is made current first.
    store_.setCurrent(row);
    const FileStore::Result result = store_.downloadCurrent();
    if (!result.ok) InfoBox(result.message);
}

}  // namespace report
