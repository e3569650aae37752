#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class Connection;

namespace report {

// Longest name the store keeps (sh_fastreport.filename is 50 characters).
inline constexpr int kStoredNameLength = 50;

// True for a bare file name that can be written inside a folder and nowhere else: not empty, no folder part
// ("\", "/", ":"), no "..", no characters Windows refuses in file names (< > " | ? * and control
// characters), and no trailing blank or dot (Windows drops them, which would write another name).
bool IsPlainFileName(const QString& name);

// The file store behind the file-management window: the files kept in sh_fastreport (print templates and
// the pictures, PDF files and spreadsheets they use), listed by name.
//
// The list holds the names only; a file's content is read when it is downloaded, so opening the window
// does not fetch every stored picture and PDF.
class FileStore : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool ok = false;
        QString message;  // why not, for the user (empty when ok)
        QString path;     // the file written by download()
    };

    FileStore(Connection& connection, QString templateFolder, QObject* parent = nullptr);
    ~FileStore() override;

    QString templateFolder() const { return folder_; }

    // The list, ordered by name. open() raises DbError when it cannot be read.
    void open();
    void close();
    bool isOpen() const;
    QStringList names() const;
    int current() const { return current_; }  // -1 when the list is empty
    void setCurrent(int row);
    QString currentName() const;

    // Delete is offered only while a row is current and no upload is being written.
    bool canDelete() const;

    // Stores the file at `localPath` under its own name without the folder: the content of the row of that
    // name (any letter case) is replaced, otherwise a row is added; the content goes as a blob parameter.
    // The stored row becomes current.
    Result upload(const QString& localPath);
    // Deletes the current row. A failure changes nothing here and is not reported (the list is read again,
    // in case another user deleted it first).
    bool removeCurrent();
    // Writes the current row's content into the template folder under its stored name, replacing a file of
    // that name. A stored name that is not a plain file name is refused: nothing is written.
    Result downloadCurrent();

signals:
    // The list was read again or its current row moved.
    void changed();

private:
    // Reads the list again and makes the row named `keep` current (any letter case), else the row at the
    // same position.
    void reload(const QString& keep);

    Connection& connection_;
    QString folder_;
    QStringList names_;
    int current_ = -1;
    bool open_ = false;
    bool writing_ = false;
};

}  // namespace report
