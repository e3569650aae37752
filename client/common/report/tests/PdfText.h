#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The text of a PDF (pages `first` to `last`, all when 0) as poppler reads it, with Arabic presentation forms
// folded back to letters and the direction marks removed, so it can be searched for the data's own text.
// `keepAs` leaves the PDF at that path to be looked at.
inline QString PdfText(const QByteArray& pdf, int first = 0, int last = 0, const QString& keepAs = QString()) {
    QTemporaryDir dir;
    const QString path = keepAs.isEmpty() ? dir.filePath(u"r.pdf"_qs) : keepAs;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    f.close();
    QStringList args{u"-enc"_qs, u"UTF-8"_qs};
    if (first > 0) args << u"-f"_qs << QString::number(first) << u"-l"_qs << QString::number(last);
    QProcess p;
    p.start(u"pdftotext"_qs, args << path << u"-"_qs);
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << "pdftotext (poppler-utils) missing or failing";
    QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    text.remove(QRegularExpression(u"[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]"_qs));
    return text;
}

// True when `text` holds `what`, blanks and line breaks aside (poppler moves blanks around direction changes
// and breaks long cells into lines).
inline bool Holds(const QString& text, const QString& what) {
    static const QRegularExpression blank(u"\\s+"_qs);
    return QString(text).remove(blank).contains(QString(what).remove(blank));
}
