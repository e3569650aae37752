#pragma once

#include "report/FileStore.h"

#include <QDialog>

#include <functional>

class QPushButton;
class QStandardItemModel;
class QTableView;

namespace report {

// The file-management window ("مدیریت فایل های جانبی"): the stored files by name; "جدید / ویرایش" uploads a
// local file (replacing the stored file of that name), "حذف" deletes the current one after asking, a double
// click writes a file into the template folder. Opened modally from the main menu:
//     report::FilesManageForm form(connection, session.folders().templateFolder, mainWindow);
//     form.exec();
class FilesManageForm : public QDialog {
    Q_OBJECT
public:
    FilesManageForm(Connection& connection, const QString& templateFolder, QWidget* parent = nullptr);
    ~FilesManageForm() override;

    FileStore& store() { return store_; }
    QTableView* grid() const { return grid_; }
    QPushButton* newButton() const { return newButton_; }
    QPushButton* deleteButton() const { return deleteButton_; }

    // Picks the local file to upload; the default is a file dialog offering the store's kinds of files,
    // print templates first. An empty answer cancels. Tests put their own picker here.
    using FilePicker = std::function<QString(QWidget* parent)>;
    void setFilePicker(FilePicker picker) { picker_ = std::move(picker); }
    static QString PickFile(QWidget* parent);

    // The commands, as the buttons and the double click run them.
    void newOrEdit();
    void deleteCurrent();
    void downloadRow(int row);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void showList();

    FileStore store_;
    FilePicker picker_ = &FilesManageForm::PickFile;
    QStandardItemModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QPushButton* newButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
};

}  // namespace report
