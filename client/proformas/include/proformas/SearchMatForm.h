#pragma once

#include "dialogs/SearchDialog.h"
#include "proformas/SearchLogic.h"

class QLineEdit;

// TSearchMatForm: finds sellable goods with their stock in the user's shop and central stock. Shown modally
// without arguments; on OK csKey, csMatCode and csTitle hold the chosen goods. Every show starts empty.
class TSearchMatForm : public SearchDialog {
    Q_OBJECT
public:
    TSearchMatForm(Connection& connection, const Session& session, QWidget* parent = nullptr);

    qint64 csKey = 0;
    QString csMatCode;
    QString csTitle;

    QLineEdit* eCode;
    QLineEdit* eTitle;

    const GoodsSearchLogic& logic() const { return m_logic; }

    void search() override;  // RefreshList
    void choose() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    GoodsSearchLogic m_logic;
};

// TSearchPreformaForm: finds a proforma of any shop and state by number or customer name. On OK csprKey holds
// its key.
class TSearchPreformaForm : public SearchDialog {
    Q_OBJECT
public:
    explicit TSearchPreformaForm(Connection& connection, QWidget* parent = nullptr);

    qint64 csprKey = 0;

    QLineEdit* eNum;
    QLineEdit* eTitle;

    void search() override;  // RefreshList
    void choose() override;
};
