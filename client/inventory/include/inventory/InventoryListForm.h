#pragma once

#include "grid/ListWindow.h"
#include "inventory/InventoryListLogic.h"

#include <QHash>

class Session;
class Settings;
class ValComboBox;
class QLineEdit;
class QPushButton;

// "لیست نقل و انتقال انبار": the transfers sent to one store of the user's shops and the receipts it booked,
// with pairing by hand (both ways or one way), automatic detection of pairs and receipt making. The main window
// shows it in its MDI area (one instance); it is freed when closed.
class TInventoryListForm : public ListWindow {
    Q_OBJECT
public:
    TInventoryListForm(Connection& connection, const Session& session, QWidget* parent = nullptr);
    TInventoryListForm(Connection& connection, const Session& session, Settings& settings, QWidget* parent = nullptr);

    static QString caption() { return QStringLiteral("لیست نقل و انتقال انبار"); }

    void refreshList() override;

    const InventoryListLogic& logic() const { return m_logic; }
    QAction* commandAction(InventoryCommand command) const { return m_actions.value(int(command)); }
    // The chosen store's centre key (0 when there is none).
    qint64 store() const;

    ValComboBox* cbStore() const { return m_cbStore; }
    QLineEdit* eArtKey() const { return m_eArtKey; }
    QPushButton* saveBtn() const { return m_saveBtn; }
    QPushButton* directSaveBtn() const { return m_directSaveBtn; }

    // Ctrl+F7: shows "ایجاد سند ورود به انبار" whatever the user's key in the accounting system.
    void unlockReceipt();

protected:
    void firstShow() override;
    void aroundRefresh() override;

private:
    void build();
    void run(InventoryCommand command);
    void startPairing(QPushButton* button);
    void finishPairing(bool twoWay);
    void makeReceipt();

    Connection& m_conn;
    const Session& m_session;
    InventoryListLogic m_logic;
    QHash<int, QAction*> m_actions;
    ValComboBox* m_cbStore;
    QLineEdit* m_eArtKey;
    QPushButton* m_saveBtn;
    QPushButton* m_directSaveBtn;
    bool m_receiptUnlocked = false;
};

// For the main window: a new transfer list, to be shown under TInventoryListForm::caption().
QWidget* CreateInventoryListForm(Connection& connection, const Session& session, Settings& settings, QWidget* parent);
