/*
 * Main window: builds the menu bar from MainMenuTable, opens list windows as tabs in an MDI area
 * through factories keyed by menu name, and runs the other menu commands directly. m_logic holds
 * the menu model, the five status panel texts and the hooks; refresh copies its visibility flags
 * and texts into the widgets after each command, on the first show and after a background
 * double-click. Through the hooks, m_logic can run the logon, server and update dialogs and close
 * every tab. A one-second timer ticks m_logic and rewrites panel 1.
 */
#include "MainMenuForm.h"

#include "LogonForm.h"
#include "Prompter.h"
#include "SetregistryForm.h"
#include "Startup.h"
#include "Updater.h"
#include "core/Settings.h"
#include "commissions/CommissionForms.h"
#include "customers/CustomersInvoiceListForm.h"
#include "customers/EditCustomerNoteForm.h"
#include "customers/EnterCustomerForm.h"
#include "customers/InputCustomerForm.h"
#include "customers/SearchCustomerForm.h"
#include "payments/ProformaPaymentsForms.h"
#include "inventory/BalanceMatForm.h"
#include "inventory/InventoryListForm.h"
#include "proformas/InputProformasForm.h"
#include "proformas/ProformaPrint.h"
#include "proformas/SearchMatForm.h"
#include "proformas/ShowArtsForm.h"
#include "invoices/InputInvoicesForm.h"
#include "invoices/TaxpayerForm.h"
#include "payments/AccountListForms.h"
#include "report/FilesManageForm.h"
#include "reports/SalesGlanceForm.h"
#include "tools/QueryExecute.h"
#include "users/UsersForms.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QStatusBar>
#include <QStyle>
#include <QSvgRenderer>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

// The pictures live in this static library: their resource must be registered by hand.
static void InitAppResources() { Q_INIT_RESOURCE(app); }

namespace {

// The customer search as the proforma entry dialog asks for it.
std::optional<ProformaCustomerChoice> RunCustomerSearch(QWidget*) {
    // One shared search dialog is reused on every call; rejecting it gives nullopt.
    TSearchCustomerForm& search = TSearchCustomerForm::instance();
    if (search.exec() != QDialog::Accepted) return std::nullopt;
    return ProformaCustomerChoice{search.csKey,    search.csDetCode, search.csTitle,
                                  search.csMobile, search.csAddress, search.csCustGroupKey};
}

// Stands in for a list window that is not part of the program yet.
QWidget* Placeholder(const QString& caption) {
    // openChild shows this window when no factory is registered for a menu name.
    auto* w = new QWidget;
    auto* label = new QLabel(caption + QStringLiteral("\n\nاین پنجره در نسخه بعدی فعال می شود."));
    label->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(w))->addWidget(label);
    return w;
}

// The client area: the background picture, centred, and the double-click that publishes the running version.
class BackgroundArea : public QMdiArea {
public:
    std::function<void()> onDoubleClick;

protected:
    // Paints a light fill, then the picture at 80% of the viewport, keeping its proportions and
    // centring it. Example: a 1000x600 viewport and a 400x200 picture give an 800x400 target at
    // (100,100). Returning true skips QMdiArea's own background painting.
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            QPainter p(viewport());
            p.fillRect(viewport()->rect(), QColor(0xe9, 0xef, 0xf6));
            QSvgRenderer svg(QStringLiteral(":/vezured/background.svg"));
            QSize size = svg.defaultSize();
            size.scale(viewport()->size() * 0.8, Qt::KeepAspectRatio);
            const QRect target(
                QPoint((viewport()->width() - size.width()) / 2, (viewport()->height() - size.height()) / 2), size);
            svg.render(&p, target);
            return true;
        }
        // Without a handler, the double-click goes on to QMdiArea.
        if (event->type() == QEvent::MouseButtonDblClick && onDoubleClick) {
            onDoubleClick();
            return true;
        }
        return QMdiArea::viewportEvent(event);
    }
};

}  // namespace

// The first family in the list that is installed is used; the size is in pixels, not points.
QFont ProgramFont(int pixelSize, bool bold) {
    QFont f;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Naskh Arabic"),
                   QStringLiteral("Noto Sans")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

MainMenuForm::MainMenuForm(Session& session, DataModule& dataModule, Settings& settings, Prompter& prompter,
                           QWidget* parent)
    : QMainWindow(parent),
      m_session(session),
      m_dm(dataModule),
      m_settings(settings),
      m_prompter(prompter),
      m_logic(session, dataModule, prompter, SmsAccount::fromSettings(settings),
              QCoreApplication::applicationVersion()) {
    InitAppResources();
    setObjectName(QStringLiteral("TMainMenuForm"));
    setWindowTitle(QStringLiteral("سامانه فروش تشک تالو"));
    setLayoutDirection(Qt::RightToLeft);
    setFont(ProgramFont(12));

    auto* area = new BackgroundArea;
    area->onDoubleClick = [this] {
        m_logic.publishVersion();
        refresh();
    };
    MainMDI = area;
    // Tabs sit at the bottom; LastVersionImage's position in eventFilter leaves room for them.
    MainMDI->setViewMode(QMdiArea::TabbedView);
    MainMDI->setTabPosition(QTabWidget::South);
    MainMDI->setTabsClosable(true);
    MainMDI->setTabsMovable(true);
    MainMDI->setDocumentMode(true);
    setCentralWidget(MainMDI);
    // The tab bar is looked up as a child once tabbed view is on; if none is found, only the
    // cursor is skipped.
    if (auto* tabs = MainMDI->findChild<QTabBar*>()) tabs->setCursor(Qt::PointingHandCursor);

    // A child of the MDI area, hidden until refresh finds it should be visible; eventFilter moves
    // it on each resize.
    LastVersionImage = new QLabel(MainMDI);
    LastVersionImage->setPixmap(QIcon(QStringLiteral(":/vezured/lastversion.svg")).pixmap(QSize(72, 72)));
    LastVersionImage->setToolTip(MainText::DownloadLatest);
    LastVersionImage->resize(72, 72);
    LastVersionImage->hide();
    MainMDI->installEventFilter(this);

    const QFont statusFont = ProgramFont(12, true);
    // The first two panels run left to right, and the last one takes the remaining width through
    // stretch 1.
    const int widths[5] = {90, 80, 80, 100, 150};
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel(m_logic.panel(i));
        m_panels[i]->setFont(statusFont);
        m_panels[i]->setStyleSheet(QStringLiteral("color: blue; padding: 0 4px"));
        m_panels[i]->setMinimumWidth(widths[i]);
        if (i < 2) m_panels[i]->setLayoutDirection(Qt::LeftToRight);
        if (i == 2) m_panels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        statusBar()->addWidget(m_panels[i], i == 4 ? 1 : 0);
    }

    // The menu actions look up m_factories only when triggered, so registering the factories after
    // buildMenu is enough.
    buildMenu();
    // Each call makes a new list and wires its callbacks; the callbacks capture the list as the
    // parent of the dialogs they open.
    setChildFactory(QStringLiteral("N2002"), [this] {
        auto* list = new TInputProformasForm(m_dm.connection(), m_session, m_settings);
        list->setDataModule(&m_dm);
        list->setSmsAccount(SmsAccount::fromSettings(m_settings));
        list->setCustomerNoteEditor(
            [this, list](qint64 prKey) { return EditCustomerNote(m_dm.connection(), prKey, list); });
        list->setCustomerInfoViewer(
            [this, list](qint64 prKey) { ShowCustomerOfProforma(m_dm.connection(), m_session, prKey, list); });
        list->setCustomerSearch(RunCustomerSearch);
        list->setPaymentsDialog(
            [this](qint64 prKey, int mode, qint64 dept, qint64 artDept, int payType, QWidget* parent) {
                return RunEnterPayForm(m_dm.connection(), m_session, &m_dm, prKey, mode, dept, artDept, payType, parent,
                                       voucherViewer());
            });
        list->setEntryPaymentsDialog(
            [this](qint64 prKey, int mode, qint64 dept, qint64 artDept, int payType, QWidget* parent) {
                return RunEnterPayFormFromEntry(m_dm.connection(), m_session, &m_dm, prKey, mode, dept, artDept,
                                                payType, parent, voucherViewer());
            });
        return list;
    });
    setChildFactory(QStringLiteral("N2005"),
                    [this] { return CreateInventoryListForm(m_dm.connection(), m_session, m_settings, nullptr); });
    setChildFactory(QStringLiteral("N4001"),
                    [this] { return CreateBalanceMatForm(m_dm.connection(), m_session, m_settings, nullptr); });
    setChildFactory(QStringLiteral("N2001"),
                    [this] { return CreateInputCustomerForm(m_dm.connection(), m_session, nullptr); });
    setChildFactory(QStringLiteral("N4002"),
                    [this] { return CreateCommissionReportForm(m_dm.connection(), m_session, m_settings, nullptr); });
    setChildFactory(QStringLiteral("N4004"),
                    [this] { return CreateSalesGlanceForm(m_dm.connection(), m_session, m_settings, nullptr); });
    setChildFactory(QStringLiteral("N2003"), [this] {
        auto* list = CreateInputPayCustomerForm(m_dm.connection(), m_session, m_settings);
        list->setTodayReader([this] { return m_dm.Get_TodayDate(); });
        list->setVoucherViewer(voucherViewer());
        list->setProformaViewer([this](qint64 prKey, QWidget* parent) {
            RunEnterProformaForm(m_dm.connection(), m_session, &m_dm, prKey, 1, parent);
        });
        list->setProformaPrinter([this](qint64 prKey, QWidget* parent) {
            PrintProforma(m_dm.connection(), m_session, SmsAccount::fromSettings(m_settings), prKey, parent);
        });
        list->setProformaSearch([this](QWidget* parent) -> std::optional<qint64> {
            TSearchPreformaForm search(m_dm.connection(), parent);
            if (search.exec() != QDialog::Accepted || search.csprKey <= 0) return std::nullopt;
            return search.csprKey;
        });
        return list;
    });
    // Parented to the main window and shared by every invoice list the factory below creates.
    auto* taxpayer = new TTaxpayerForm(m_dm.connection(), m_session, this);  // one for the run
    setChildFactory(QStringLiteral("N2004"), [this, taxpayer] {
        auto* list = new TInputInvoicesForm(m_dm.connection(), m_session, m_settings);
        list->setTaxpayerForm(taxpayer);
        list->setCustomerEditor([this, list](qint64 abKey, qint64 detKey, qint64 icKey) {
            TEnterCustomerForm dialog(m_dm.connection(), m_session, list);
            dialog.csMode = 4;
            dialog.csABKey = abKey;
            dialog.csDetkey = detKey;
            dialog.csICKey = icKey;
            dialog.exec();
        });
        return list;
    });
    setChildFactory(QStringLiteral("N3002"), [this] {
        auto* users = new TDefineUsersForm(m_dm.connection(), m_session, m_settings);
        users->setBankAccountsDialog([this](qint64 dept, QWidget* parent) {
            // unique_ptr deletes the dialog as soon as exec returns.
            std::unique_ptr<QDialog>(CreateEnterBranchPosForm(m_dm.connection(), dept, parent))->exec();
        });
        users->setChequeOwnersDialog([this](QWidget* parent) {
            std::unique_ptr<QDialog>(CreateInputChequeOwnerForm(m_dm.connection(), false, parent))->exec();
        });
        return users;
    });
    // The executor asks the menu's rule again: the command alone does not open it.
    setChildFactory(QLatin1String(QueryExecuteItem), [this]() -> QWidget* {
        // CheckAccessItems is passed in as the executor's right; a null result from the factory
        // makes openChild open nothing.
        return CreateQueryExecuteForm(
            m_dm.connection(), m_session,
            m_dm.access().CheckAccessItems(QLatin1String(QueryExecuteItem), QStringLiteral("Menu_Name")));
    });
    // Dialogs that live for the whole run.
    CreateSearchCustomerForm(m_dm.connection(), m_session, this);
    // Captures the data module and session by pointer rather than this.
    TcustomersInvoiceListForm::setProformaViewer([dm = &m_dm, session = &m_session](qint64 prKey, QWidget* parent) {
        RunEnterProformaForm(dm->connection(), *session, dm, prKey, 1, parent);
    });
    // The hook calls m_runLogon when it runs, so a later change to m_runLogon changes what the
    // hook does.
    m_runLogon = [this] { return runLogonForm(); };
    m_logic.setHooks({[this] { return m_runLogon(); }, [this] { return runServerForm(); },
                      [this] { closeAllChildren(); }, [this] { runUpdate(); }, [this] { repaintMenu(); }});

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    // Only panel 1 follows the timer; the other panels change in refresh.
    connect(Timer1, &QTimer::timeout, this, [this] {
        m_logic.tick();
        m_panels[1]->setText(m_logic.panel(1));
    });
    Timer1->start();
}

// Each call returns a new callback that shows the voucher modally for the given key.
std::function<void(qint64, QWidget*)> MainMenuForm::voucherViewer() {
    return [this](qint64 artKey, QWidget* parent) {
        TShowArtsForm viewer(m_dm.connection(), parent);
        viewer.csArtkey = artKey;
        viewer.exec();
    };
}

// Separators are registered by name too, so refresh can hide them; only entries with a caption are
// connected to run.
void MainMenuForm::buildMenu() {
    menuBar()->setLayoutDirection(Qt::RightToLeft);
    for (const MenuTopEntry& t : MainMenuTable()) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(t.caption));
        menu->setLayoutDirection(Qt::RightToLeft);
        // The top menus' own actions are kept as well, so refresh can hide a whole menu.
        m_actions.insert(QLatin1String(t.name), menu->menuAction());
        for (const MenuEntry& c : t.items) {
            const QString name = QLatin1String(c.name);
            QAction* a = c.caption ? menu->addAction(QString::fromUtf8(c.caption)) : menu->addSeparator();
            a->setObjectName(name);
            m_actions.insert(name, a);
            if (c.caption) connect(a, &QAction::triggered, this, [this, name] { run(name); });
        }
    }
}

void MainMenuForm::setChildFactory(const QString& menuName, ChildFactory factory) {
    m_factories.insert(menuName, std::move(factory));
}

// A window whose caption matches is brought forward instead of opening a second one; the match is
// on caption, not menu name.
QMdiSubWindow* MainMenuForm::openChild(const QString& caption, const ChildFactory& factory) {
    // In tab order (the creation order follows the tabs as they are moved).
    for (QMdiSubWindow* w : MainMDI->subWindowList(QMdiArea::CreationOrder)) {
        if (w->windowTitle() == caption) {
            MainMDI->setActiveSubWindow(w);
            return w;
        }
    }
    QWidget* content = factory ? factory() : Placeholder(caption);
    if (!content) return nullptr;  // the factory refused (a right it checks itself)
    content->setWindowTitle(caption);
    QMdiSubWindow* sub = MainMDI->addSubWindow(content);
    // Closing a tab deletes the sub-window along with its content.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(caption);
    sub->setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    sub->showMaximized();
    MainMDI->setActiveSubWindow(sub);
    return sub;
}

void MainMenuForm::closeAllChildren() {
    // Closing right away, not on the next event: the logon that follows must find no list open.
    for (QMdiSubWindow* w : MainMDI->subWindowList()) {
        w->close();
        delete w;
    }
}

// Entries with a tab caption open or raise a tab and return without refresh; every other name is
// dispatched below and then refreshed.
void MainMenuForm::run(const QString& name) {
    const MenuEntry* c = FindMenuEntry(name);
    if (c && c->tabCaption) {
        openChild(QString::fromUtf8(c->tabCaption), m_factories.value(name));
        return;
    }
    if (name == QLatin1String("N1001")) {
        m_logic.reconnectCommand();
    } else if (name == QLatin1String("N1002")) {
        m_logic.logonCommand();
    } else if (name == QLatin1String("N1003")) {
        ChangePasswordForm form(m_dm.connection(), m_session, m_prompter, this);
        form.exec();
    } else if (name == QLatin1String("N1004")) {
        close();
    } else if (name == QLatin1String("N1005")) {
        LockWorkstation();
    } else if (name == QLatin1String("N3003")) {
        report::FilesManageForm form(m_dm.connection(), m_session.folders().templateFolder, this);
        form.exec();
    }
    // N1006, N3001, N4003: no action in this version.
    refresh();
}

// A new dialog each time; true only when the logon accepted it.
bool MainMenuForm::runLogonForm() {
    LogonForm form(m_dm, m_session, m_settings, m_prompter, this);
    return form.exec() == QDialog::Accepted;
}

bool MainMenuForm::runServerForm() {
    SetregistryForm form(m_settings, this);
    return form.exec() == QDialog::Accepted;
}

// The public key is read as hex from the "update" group of the settings.
void MainMenuForm::runUpdate() {
    const QByteArray publicKey = QByteArray::fromHex(
        m_settings.readString(QStringLiteral("update"), QStringLiteral("PublicKey"), QString()).toLatin1());
    Updater updater(m_session.constants().updatePath, m_logic.fileVersion(), publicKey,
                    QCoreApplication::applicationFilePath(), QStringLiteral("WUPDATE.LOG"));
    // Returns without any message when there is nothing newer.
    if (!updater.newVersionAvailable()) return;
    QProgressDialog progress(QStringLiteral("در حال دریافت نسخه جدید سامانه"), QString(), 0, 100, this);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    // Example: 300 of 1200 bytes gives 25; an unknown total of 0 shows 0.
    updater.progress = [&progress](qint64 received, qint64 total) {
        progress.setValue(total > 0 ? int(received * 100 / total) : 0);
    };
    updater.updateNow();
}

void MainMenuForm::repaintMenu() {
    refresh();
    // User input is excluded, so the menu repaints during a long operation without accepting
    // clicks.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void MainMenuForm::refresh() {
    MenuModel& menu = m_logic.menu();
    // Walks the items and their sub-items; a name with no action is skipped.
    std::function<void(const QList<MenuItem>&)> apply = [&](const QList<MenuItem>& items) {
        for (const MenuItem& m : items) {
            if (QAction* a = m_actions.value(m.name)) a->setVisible(m.visible);
            apply(m.items);
        }
    };
    apply(menu.topItems);
    for (int i = 0; i < 5; ++i) m_panels[i]->setText(m_logic.panel(i));
    LastVersionImage->setVisible(m_logic.lastVersionImageVisible());
}

void MainMenuForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // m_shown makes onShow run only on the first show.
    if (m_shown) return;
    m_shown = true;
    m_logic.onShow(QCoreApplication::applicationDirPath());
    refresh();
}

bool MainMenuForm::eventFilter(QObject* watched, QEvent* event) {
    // Example: a 1000x700 area puts the 72-pixel image at (920, 592).
    if (watched == MainMDI && event->type() == QEvent::Resize) {
        // Bottom right corner, above the tab bar.
        LastVersionImage->move(MainMDI->width() - LastVersionImage->width() - 8,
                               MainMDI->height() - LastVersionImage->height() - 36);
    }
    return QMainWindow::eventFilter(watched, event);
}
