/*
 * Scans the HTML once for table, row and cell tags, then rebuilds the text. In each table not
 * marked dir="ltr", every run of consecutive cells in a row is cut out whole and put back in
 * reverse order. Nested tables inside those cells are handled through Cell calling Mirror again.
 * Cell and Mirror share the tag index `i` by reference, so each tag is consumed once, and any text
 * between handled tags is copied as is. SwapTextSides separately exchanges left and right in CSS
 * text-align values.
 */
#include "Mirror.h"

#include <QList>
#include <QRegularExpression>

namespace report::detail {

namespace {

struct Tag {
    // Offsets into the scanned html string.
    qsizetype start = 0, end = 0;  // [start, end) of the tag text
    QString name;                  // lower case, "/td" for a closing tag
    QString text;
};

QList<Tag> TableTags(const QString& html) {
    // The \b keeps tags such as <thead> or <tbody> from being taken for <th> or <table>.
    static const QRegularExpression tag(uR"(<(/?)(table|tr|td|th)\b[^>]*>)"_qs,
                                        QRegularExpression::CaseInsensitiveOption);
    QList<Tag> tags;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        tags << Tag{m.capturedStart(), m.capturedEnd(), (m.captured(1) + m.captured(2)).toLower(), m.captured(0)};
    }
    return tags;
}

bool IsLeftToRight(const QString& tableTag) {
    // Only the table's own opening tag is checked, for example <table dir='ltr'>.
    static const QRegularExpression ltr(uR"(\bdir\s*=\s*["']?ltr)"_qs, QRegularExpression::CaseInsensitiveOption);
    return ltr.match(tableTag).hasMatch();
}

// Mirrors html[from, to) given the tags inside it; `i` walks the tag list.
QString Mirror(const QString& html, const QList<Tag>& tags, qsizetype& i, qsizetype from, qsizetype to,
               bool mirrorRows);

// The text of one cell starting at tags[i] (a <td>/<th>), nested tables mirrored; advances `i` past it.
QString Cell(const QString& html, const QList<Tag>& tags, qsizetype& i, qsizetype& end) {
    const Tag& open = tags[i];
    const QString closeName = u'/' + open.name;
    qsizetype j = i + 1;
    int depth = 0;
    // Searches for this cell's close at depth 0, skipping over the cells of any nested table.
    for (; j < tags.size(); ++j) {
        if (tags[j].name == u"table")
            ++depth;
        else if (tags[j].name == u"/table")
            --depth;
        else if (depth == 0 && tags[j].name == closeName)
            break;
    }
    if (j >= tags.size()) {  // unclosed: leave the rest as it is
        end = html.size();
        i = tags.size();
        return html.mid(open.start);
    }
    ++i;
    // Mirror starts this inner range with `true`, and a nested table then decides for itself from
    // its own dir.
    QString inside = Mirror(html, tags, i, open.end, tags[j].start, true);
    // Continues after the cell's closing tag, whatever the inner call consumed.
    i = j + 1;
    end = tags[j].end;
    return open.text + inside + tags[j].text;
}

QString Mirror(const QString& html, const QList<Tag>& tags, qsizetype& i, qsizetype from, qsizetype to,
               bool mirrorRows) {
    QString out;
    qsizetype at = from;
    // One flag per open table. The bottom entry is the caller's flag and is never popped, so a
    // stray </table> cannot empty the stack.
    QList<bool> mirrorStack{mirrorRows};
    while (i < tags.size() && tags[i].start < to) {
        const Tag& t = tags[i];
        if (t.name == u"table") {
            mirrorStack << !IsLeftToRight(t.text);
            ++i;
        } else if (t.name == u"/table") {
            if (mirrorStack.size() > 1) mirrorStack.removeLast();
            ++i;
        } else if ((t.name == u"td" || t.name == u"th") && mirrorStack.last()) {
            // The cells of one row, up to the next row or table boundary, reversed.
            out += QStringView(html).mid(at, t.start - at);
            QStringList cells;
            qsizetype end = t.start;
            // Collects cells until the next tag that is not a cell, such as <tr> or </tr>.
            while (i < tags.size() && tags[i].start < to && (tags[i].name == u"td" || tags[i].name == u"th")) {
                if (!cells.isEmpty())
                    cells.last() += QStringView(html).mid(end, tags[i].start - end);  // blanks between cells
                cells << Cell(html, tags, i, end);
            }
            std::reverse(cells.begin(), cells.end());
            out += cells.join(QString());
            // Copying resumes after the last cell of the run.
            at = end;
        } else {
            // Row tags and closing tags are skipped here and copied later as part of the text
            // between `at` and the next cell.
            ++i;
        }
    }
    out += QStringView(html).mid(at, to - at);
    return out;
}

}  // namespace

QString MirrorTables(const QString& html) {
    const QList<Tag> tags = TableTags(html);
    qsizetype i = 0;
    return Mirror(html, tags, i, 0, html.size(), true);
}

QString SwapTextSides(const QString& html) {
    static const QRegularExpression textAlign(uR"(text-align\s*:\s*(left|right)\b)"_qs,
                                              QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype at = 0;
    for (auto it = textAlign.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Only the side word is replaced, and the rest of the declaration is kept. "text-align:
        // left" becomes "text-align: right"; center and justify are left alone.
        out += QStringView(html).mid(at, m.capturedStart(1) - at);
        out += m.captured(1).compare(u"left", Qt::CaseInsensitive) == 0 ? u"right"_qs : u"left"_qs;
        at = m.capturedEnd(1);
    }
    out += QStringView(html).mid(at);
    return out;
}

}  // namespace report::detail
