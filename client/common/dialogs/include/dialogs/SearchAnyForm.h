#pragma once

#include "dialogs/SearchAny.h"

#include <QDialog>

class Connection;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// TSearchAnyForm: the generic picker. Usage: SetInformation(...), set csKey, exec(); on Accepted read csKey,
// csCode and csName of query().
class SearchAnyForm : public QDialog {
    Q_OBJECT
public:
    explicit SearchAnyForm(Connection& connection, QWidget* parent = nullptr);

    SearchAny& query() { return m_query; }
    void SetInformation(const QString& captions, const QString& tableName, const QString& keyField,
                        const QString& codeField, const QString& desField, const QString& orderBy,
                        const QString& filter);

    QLineEdit* eTitle;
    QPushButton* SearchBtn;
    QCheckBox* cbSearch;
    QLineEdit* eCode;
    QTableWidget* MainGrid;
    QLabel* footer;
    QLabel* loadingNote;

    // Runs the query with the typed values and fills the grid.
    void search();

    static const QColor MarkedRowColour;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void choose();
    void headerClicked(int column);

    Connection& m_conn;
    SearchAny m_query;
    int m_sortColumn = 1;
    bool m_descending = false;
};
