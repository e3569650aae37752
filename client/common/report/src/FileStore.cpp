/*
 * Keeps the names of the files stored in the report table and moves a file's content between a
 * local path and that table. open, upload and removeCurrent all go through reload, which reads the
 * names again, ordered by name, picks the current row and emits changed. Both upload and download
 * check the name with IsPlainFileName before they touch the table or the disk. writing_ is set
 * only while upload runs its statements, and canDelete reads it. Database failures in upload and
 * download come back as a Result message, while removeCurrent and the reload after an upload
 * swallow them.
 */
#include "report/FileStore.h"

#include "db/Connection.h"
#include "db/Objects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace report {

namespace {

QString Table() { return QString::fromLatin1(obj::FastReport); }

// Device names Windows opens instead of a file, whatever extension follows.
bool IsDeviceName(const QString& name) {
    // The base is the part before the first dot, trimmed and upper case: "com3.txt" gives "COM3"
    // and "nul.pdf" gives "NUL".
    const QString base = name.section(u'.', 0, 0).trimmed().toUpper();
    static const QStringList devices = {u"CON"_qs, u"PRN"_qs, u"AUX"_qs, u"NUL"_qs};
    if (devices.contains(base)) return true;
    // Only COM1 to COM9 and LPT1 to LPT9 match, so "COM0" and "COM10" are ordinary names.
    return base.size() == 4 && (base.startsWith(u"COM"_qs) || base.startsWith(u"LPT"_qs)) && base[3] >= u'1' &&
           base[3] <= u'9';
}

}  // namespace

bool IsPlainFileName(const QString& name) {
    // A name of blanks only is refused, and so is ".." anywhere in it, even "a..b".
    if (name.trimmed().isEmpty() || name.contains(u".."_qs) || name.endsWith(u' ') || name.endsWith(u'.')) return false;
    for (const QChar c : name) {
        // Code points below 0x20 are the control characters; the view lists the folder separators,
        // the drive colon and the characters Windows refuses.
        if (c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c)) return false;
    }
    return !IsDeviceName(name);
}

FileStore::FileStore(Connection& connection, QString templateFolder, QObject* parent)
    : QObject(parent), connection_(connection), folder_(std::move(templateFolder)) {}

FileStore::~FileStore() = default;

void FileStore::open() {
    // If reading the list fails here, the error leaves before open_ is set, so the store stays
    // closed.
    reload(QString());
    open_ = true;
    // Opening always starts on the first row, overriding the row that reload chose.
    setCurrent(names_.isEmpty() ? -1 : 0);
}

void FileStore::close() {
    open_ = false;
    names_.clear();
    current_ = -1;
    emit changed();
}

bool FileStore::isOpen() const { return open_; }

QStringList FileStore::names() const { return names_; }

void FileStore::setCurrent(int row) {
    // An out-of-range row keeps the previous current row. With three names, current row 1 and
    // setCurrent(7), the current row stays 1. An empty list gives -1.
    current_ = row >= 0 && row < names_.size() ? row : (names_.isEmpty() ? -1 : current_);
    emit changed();
}

QString FileStore::currentName() const { return current_ >= 0 ? names_.at(current_) : QString(); }

bool FileStore::canDelete() const { return open_ && !writing_ && current_ >= 0; }

void FileStore::reload(const QString& keep) {
    const ExecResult result = connection_.execute(u"select filename from %1\r\norder by filename"_qs.arg(Table()));
    const int oldRow = current_;
    names_.clear();
    if (const ResultSet* rows = result.lastRows()) {
        for (const QVariantList& row : rows->rows) names_.append(row.value(0).toString());
    }
    current_ = -1;
    for (int i = 0; i < names_.size() && !keep.isEmpty(); ++i) {
        if (names_[i].compare(keep, Qt::CaseInsensitive) == 0) current_ = i;
    }
    // When no name matches `keep`, the old position is clamped to the new list: old row 5 with 3
    // names gives row 2, and old row -1 gives row 0.
    if (current_ < 0 && !names_.isEmpty()) current_ = std::clamp(oldRow, 0, int(names_.size()) - 1);
    emit changed();
}

FileStore::Result FileStore::upload(const QString& localPath) {
    const QString name = QFileInfo(localPath).fileName();
    if (!IsPlainFileName(name)) return {false, u"نام فایل مجاز نیست."_qs, {}};
    if (name.size() > kStoredNameLength)
        return {false, u"نام فایل بیش از %1 حرف است و در بانک جا نمی گیرد."_qs.arg(kStoredNameLength), {}};
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        return {false, u"فایل «%1» خوانده نشد: %2"_qs.arg(name, file.errorString()), {}};
    const QByteArray content = file.readAll();

    // The row of that name keeps its stored spelling; the store's key ignores letter case.
    QString stored = name;
    for (const QString& existing : names_) {
        if (existing.compare(name, Qt::CaseInsensitive) == 0) stored = existing;
    }
    // The same parameters serve both the update and the insert.
    const Params params{{u"name"_qs, stored}, {u"prn"_qs, content}};
    // While the statements run, canDelete answers false. The flag is cleared before the reload
    // whether or not the write failed.
    writing_ = true;
    Result result{true, {}, {}};
    try {
        // Replace first: when another user deleted the row meanwhile, the file is added instead.
        const qint64 replaced =
            connection_.execute(u"update %1 set fileprn=:prn\r\nwhere filename=:name"_qs.arg(Table()), params)
                .rowsAffected;
        if (replaced < 1)
            connection_.execute(u"insert into %1 (filename, fileprn)\r\nvalues (:name, :prn)"_qs.arg(Table()), params);
    } catch (const DbError& e) {
        result = {false, u"ذخیره فایل در بانک انجام نشد: %1"_qs.arg(e.message()), {}};
    }
    writing_ = false;
    try {
        // Reloading with the stored spelling makes the uploaded row current.
        reload(stored);
    } catch (const DbError&) {
        // the write stands; the list shows what it had
    }
    return result;
}

bool FileStore::removeCurrent() {
    if (!canDelete()) return false;
    bool deleted = false;
    try {
        // The result is true only when a row was actually deleted. The list is read again even
        // when no row matched.
        deleted = connection_
                      .execute(u"delete from %1\r\nwhere filename=:name"_qs.arg(Table()), {{u"name"_qs, currentName()}})
                      .rowsAffected > 0;
        reload(QString());
    } catch (const DbError&) {
        // nothing was deleted; the list stays as it is
    }
    return deleted;
}

FileStore::Result FileStore::downloadCurrent() {
    const QString name = currentName();
    if (name.isEmpty()) return {false, u"فایلی انتخاب نشده است."_qs, {}};
    // The name comes from the database: it must not lead the file out of the template folder.
    if (!IsPlainFileName(name)) return {false, u"نام این فایل مجاز نیست؛ فایل نوشته نشد."_qs, {}};
    const QDir folder(folder_);
    const QString target = folder.absoluteFilePath(name);
    // This is a second guard: the folder that the resolved target lands in must be the template
    // folder itself.
    if (QDir::cleanPath(QFileInfo(target).absolutePath()) != QDir::cleanPath(folder.absolutePath()))
        return {false, u"نام این فایل مجاز نیست؛ فایل نوشته نشد."_qs, {}};

    QByteArray content;
    try {
        const ExecResult result = connection_.execute(u"select fileprn from %1\r\nwhere filename=:name"_qs.arg(Table()),
                                                      {{u"name"_qs, name}});
        const ResultSet* rows = result.lastRows();
        if (!rows || rows->rows.isEmpty()) return {false, u"این فایل دیگر در بانک نیست."_qs, {}};
        // A null content becomes an empty byte array, so an empty file is written.
        content = rows->rows.first().value(0).toByteArray();
    } catch (const DbError& e) {
        return {false, u"خواندن فایل از بانک انجام نشد: %1"_qs.arg(e.message()), {}};
    }

    if (!folder.exists() && !QDir().mkpath(folder.absolutePath()))
        return {false, u"پوشه «%1» ساخته نشد."_qs.arg(folder.absolutePath()), {}};
    // QSaveFile replaces the target only on commit, so a failed write leaves an existing file as
    // it was; a short write counts as a failure.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit())
        return {false, u"نوشتن فایل «%1» انجام نشد: %2"_qs.arg(target, out.errorString()), {}};
    return {true, {}, target};
}

}  // namespace report
