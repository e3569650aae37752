/*
 * Implements the three user windows and the role colouring they share. TDefineUsersForm is the
 * list: a search tab builds its SQL, and a context menu of rights commands works on the current
 * row. Editing and picking go through the replaceable m_entry and m_pick callbacks, which by
 * default open TEnterUsersForm and TUserListForm modally. TEnterUsersForm binds its edits to
 * UserEntryLogic's record through FieldBinding. It reads csUserCode, csMode and csActive only in
 * showEvent, so the opener sets them before exec(). TUserListForm re-queries on each show from
 * csFilter and returns the choice in csCode and csTitle.
 */
#include "users/UsersForms.h"

#include "common/GridLook.h"
#include "common/MessageBoxes.h"
#include "core/Settings.h"
#include "core/Text.h"
#include "db/Objects.h"
#include "db/QueryRoutines.h"
#include "dialogs/SearchAnyForm.h"
#include "grid/Columns.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "grid/FieldBinding.h"
#include "grid/GridSearchPanel.h"
#include "grid/SolarDateEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QTabWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor RoleColour(0, 128, 0);

// Roles are drawn in green in every user grid.
void ColourRoles(DataGrid* grid) {
    // Reads sh_usertype from each row, so any grid coloured this way needs that column, even
    // hidden. Kind 3 (RoleKind) is green. Other rows get an invalid QColor, which leaves the
    // default colour.
    grid->gridModel()->setRowTextColour([](const DatasetModel& model, int row) {
        return model.value(row, QStringLiteral("sh_usertype")).toInt() == RoleKind ? RoleColour : QColor();
    });
}

}  // namespace

// ---- TEnterUsersForm ----------------------------------------------------------------------------------------

TEnterUsersForm::TEnterUsersForm(Connection& connection, const Session& session, const Settings& settings,
                                 QWidget* parent)
    : QDialog(parent), m_conn(connection), m_logic(connection, session, settings) {
    setObjectName(QStringLiteral("TEnterUsersForm"));
    setWindowTitle(UsersText::EntryCaption);
    setLayoutDirection(Qt::RightToLeft);
    // The binding ties widgets to the logic's record; every bind below goes through it.
    m_binding = new FieldBinding(m_logic.mainQ(), this);

    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    // Right column: who the user is; left column: where and when the user works.
    addEdit(grid, 0, 0, QStringLiteral("کد کاربر"), "sh_userid", 10, true);
    addEdit(grid, 1, 0, QStringLiteral("نام کاربر"), "sh_name", 50);
    grid->addWidget(new QLabel(QStringLiteral("گذر واژه")), 2, 0);
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("ePassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setLayoutDirection(Qt::LeftToRight);
    m_password->setMaxLength(50);
    grid->addWidget(m_password, 2, 1);
    // Typing a password is a change of the record like any other.
    connect(m_password, &QLineEdit::textEdited, this, [this] {
        // The first typed character puts a browsing record into Edit. A record already in Edit or
        // Insert is left as it is.
        if (m_logic.mainQ().state() == Dataset::State::Browse) m_logic.mainQ().edit();
    });

    grid->addWidget(new QLabel(QStringLiteral("نوع")), 3, 0);
    auto* kind = new ValComboBox;
    kind->setObjectName(QStringLiteral("cbUserType"));
    // Item data is the index, so the combo's value is the sh_usertype number in UserKindTitles'
    // order.
    for (int i = 0; i < UserKindTitles().size(); ++i) kind->addItem(UserKindTitles()[i], i);
    grid->addWidget(kind, 3, 1);
    m_binding->bind(kind, QStringLiteral("sh_usertype"));
    grid->addWidget(new QLabel(QStringLiteral("جایگاه")), 4, 0);
    auto* place = new ValComboBox;
    place->setObjectName(QStringLiteral("cbFlags"));
    for (int i = 0; i < UserPlaceTitles().size(); ++i) place->addItem(UserPlaceTitles()[i], i);
    grid->addWidget(place, 4, 1);
    m_binding->bind(place, QStringLiteral("sh_flags"));
    addEdit(grid, 5, 0, QStringLiteral("دوره مالی جاری"), "sh_years", 4, true);
    addEdit(grid, 6, 0, QStringLiteral("شماره موبایل"), "sh_mobile", 15, true);
    addEdit(grid, 7, 0, QStringLiteral("زمان شروع فروشگاه"), "sh_starttime", 5, true);
    addEdit(grid, 8, 0, QStringLiteral("زمان پایان فروشگاه"), "sh_endtime", 5, true);

    addEdit(grid, 0, 2, QStringLiteral("کد بخش"), "shc_dept", 10, true);
    addEdit(grid, 1, 2, QStringLiteral("کد مرکز هزینه"), "shc_center", 10, true);
    addEdit(grid, 2, 2, QStringLiteral("کد انبار فروشگاه"), "shc_stock1", 10, true);
    addEdit(grid, 3, 2, QStringLiteral("کد انبار مرکزی"), "shc_stock2", 10, true);
    addEdit(grid, 4, 2, QStringLiteral("کد اصلی تفصیلی"), "shc_detparentkey", 25, true);
    addEdit(grid, 5, 2, QStringLiteral("کد اصلی مرکز هزینه"), "shc_centerparentkey", 25, true);
    grid->addWidget(new QLabel(QStringLiteral("از تاریخ")), 6, 2);
    auto* bdate = new SolarDateEdit;
    bdate->setObjectName(QStringLiteral("eBDate"));
    grid->addWidget(bdate, 6, 3);
    m_binding->bind(bdate, QStringLiteral("sh_bdate"));
    grid->addWidget(new QLabel(QStringLiteral("تا تاریخ")), 7, 2);
    auto* edate = new SolarDateEdit;
    edate->setObjectName(QStringLiteral("eEDate"));
    grid->addWidget(edate, 7, 3);
    m_binding->bind(edate, QStringLiteral("sh_edate"));
    m_ravokLink = new QLabel(QStringLiteral("<a href=\"#\">کد کاربر در راوک</a>"));
    m_ravokLink->setObjectName(QStringLiteral("RavokLink"));
    connect(m_ravokLink, &QLabel::linkActivated, this, &TEnterUsersForm::pickRavokUser);
    grid->addWidget(m_ravokLink, 8, 2);
    auto* ravok = new QLineEdit;
    ravok->setObjectName(QStringLiteral("eRavokKey"));
    // The accounting key cannot be typed; only pickRavokUser sets it.
    ravok->setEnabled(false);
    ravok->setLayoutDirection(Qt::LeftToRight);
    grid->addWidget(ravok, 8, 3);
    m_binding->bind(ravok, QStringLiteral("sh_ravokkey"));

    auto* boxes = new QHBoxLayout;
    auto* suspended = new QCheckBox(QStringLiteral("تعلیق"));
    suspended->setObjectName(QStringLiteral("cbSuspended"));
    auto* activeMac = new QCheckBox(QStringLiteral("اجرای سامانه از این کامپیوتر"));
    activeMac->setObjectName(QStringLiteral("cbActiveMac"));
    boxes->addWidget(suspended);
    boxes->addWidget(activeMac);
    boxes->addStretch();
    outer->addLayout(boxes);
    m_binding->bind(suspended, QStringLiteral("sh_SUSPENDED"));
    m_binding->bind(activeMac, QStringLiteral("SH_ACTIVEMAC"));

    auto* buttons = new QHBoxLayout;
    m_saveBtn = new QPushButton(QStringLiteral("ذخیره"));
    m_saveBtn->setObjectName(QStringLiteral("SaveBtn"));
    m_cancelBtn = new QPushButton(QStringLiteral("صرفنظر"));
    m_cancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(m_saveBtn);
    buttons->addWidget(m_cancelBtn);
    buttons->addStretch();
    outer->addLayout(buttons);
    m_binding->attachButtons(m_saveBtn, m_cancelBtn);
    connect(m_saveBtn, &QPushButton::clicked, this, &TEnterUsersForm::trySave);
    connect(m_cancelBtn, &QPushButton::clicked, this, &TEnterUsersForm::tryCancel);
    // The dialog is fixed at the size its layout asks for.
    setFixedSize(sizeHint());
}

// Labels go in `column` and edits in `column + 1`. The object name is "e_" plus the field. The map
// key is lower-cased, so editOf("SH_USERID") and editOf("sh_userid") find the same edit.
QLineEdit* TEnterUsersForm::addEdit(QGridLayout* grid, int row, int column, const QString& label, const char* field,
                                    int maxLength, bool leftToRight) {
    grid->addWidget(new QLabel(label), row, column);
    auto* edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("e_") + QLatin1String(field));
    if (leftToRight) edit->setLayoutDirection(Qt::LeftToRight);
    grid->addWidget(edit, row, column + 1);
    m_binding->bind(edit, QLatin1String(field), maxLength);
    m_edits.insert(QString::fromLatin1(field).toLower(), edit);
    return edit;
}

// Runs on every show, so a reused dialog starts without a typed code or password. Persian digits
// in the code become Latin. Text that is not a number loads code 0. csMode 2 means New; any other
// value means Edit.
void TEnterUsersForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_codeTyped = false;
    m_password->clear();
    const QString code = LatinDigits(csUserCode.trimmed());
    m_logic.load(IsNumberText(code) ? code.toLongLong() : 0, csMode == 2 ? UserEntryLogic::New : UserEntryLogic::Edit);
    m_binding->setReadOnly(!csActive);
    m_password->setReadOnly(!csActive);
    m_ravokLink->setEnabled(csActive);
    // Code and name can be typed for a new user; for an existing one after Ctrl+F7.
    editOf(QStringLiteral("sh_userid"))->setReadOnly(!(csActive && csMode == 2));
    editOf(QStringLiteral("sh_name"))->setReadOnly(!(csActive && csMode == 2));
    // In view-only mode both buttons are disabled, so the dialog closes only by its window
    // controls.
    if (!csActive) {
        m_saveBtn->setEnabled(false);
        m_cancelBtn->setEnabled(false);
    }
}

void TEnterUsersForm::keyPressEvent(QKeyEvent* event) {
    // The modifier test is exact, so Ctrl+Shift+F7 falls through to QDialog.
    if (event->key() == Qt::Key_F7 && event->modifiers() == Qt::ControlModifier) {
        unlockCode();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TEnterUsersForm::unlockCode() {
    // Ignored in view-only mode. Otherwise the code and name become editable, and save is told the
    // code was typed.
    if (!csActive) return;
    editOf(QStringLiteral("sh_userid"))->setReadOnly(false);
    editOf(QStringLiteral("sh_name"))->setReadOnly(false);
    m_codeTyped = true;
}

void TEnterUsersForm::trySave() {
    const Dataset::State s = m_logic.mainQ().state();
    // Nothing to save unless the record is being edited or inserted; Save on a browsing record
    // does nothing.
    if (!csActive || (s != Dataset::State::Edit && s != Dataset::State::Insert)) return;
    m_binding->commitPending();
    switch (m_logic.save(m_password->text(), m_codeTyped)) {
    case UserEntryLogic::Outcome::Saved:
        // The accept is what tells the opener the user was saved.
        m_password->clear();
        accept();
        return;
    case UserEntryLogic::Outcome::Invalid:
        // An invalid value keeps the dialog open with its values for correction.
        InfoBox(m_logic.message());
        return;
    case UserEntryLogic::Outcome::Failed:
        // The typed values stay: the person can correct them and save again.
        InfoBox(m_logic.message() + u'\n' + m_logic.error());
        return;
    }
}

void TEnterUsersForm::tryCancel() {
    Dataset& q = m_logic.mainQ();
    // Only a record in Edit or Insert needs its changes dropped. The dialog is rejected in every
    // case.
    if (q.state() == Dataset::State::Edit || q.state() == Dataset::State::Insert) q.cancel();
    reject();
}

void TEnterUsersForm::pickRavokUser() {
    if (!csActive) return;
    Dataset& q = m_logic.mainQ();
    SearchAnyForm picker(m_conn, this);
    picker.SetInformation(UsersText::RavokCaption, QStringLiteral("dbo._users"), QStringLiteral("u_num"),
                          QStringLiteral("u_num"), QStringLiteral("cast(u_name as nvarchar(250))"),
                          QStringLiteral("u_num"), QString());
    // Opens the picker on the stored accounting key, or -1 when no record is open.
    picker.query().csKey = q.isOpen() ? q.field(QStringLiteral("sh_ravokkey")).asInt() : -1;
    if (picker.exec() != QDialog::Accepted) return;
    // On acceptance the record enters Edit if it was browsing and takes the chosen key. The
    // picker's name is copied only when the user's name is blank.
    if (q.state() == Dataset::State::Browse) q.edit();
    q.setValue(QStringLiteral("sh_ravokkey"), picker.query().csKey);
    if (q.field(QStringLiteral("sh_name")).asString().trimmed().isEmpty())
        q.setValue(QStringLiteral("sh_name"), picker.query().csName);
}

// ---- TUserListForm ------------------------------------------------------------------------------------------

TUserListForm::TUserListForm(Connection& connection, const Session& session, const Settings& settings, QWidget* parent)
    : QDialog(parent), m_conn(connection), m_session(session), m_settings(settings), m_mainQ(&connection) {
    setObjectName(QStringLiteral("TUserListForm"));
    setWindowTitle(UsersText::PickerCaption);
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    m_grid = new DataGrid;
    m_grid->setObjectName(QStringLiteral("MainGrid"));
    m_grid->setDataset(&m_mainQ);
    m_grid->setGridStyle(0);
    m_grid->setLocalSort(true);
    // sh_usertype is loaded but hidden, only so ColourRoles can read it.
    m_grid->setColumns({TextColumn(QStringLiteral("sh_userid"), QStringLiteral("کد کاربر"), 80),
                        TextColumn(QStringLiteral("sh_name"), QStringLiteral("نام کاربر"), 220),
                        HiddenColumn(QStringLiteral("sh_usertype"))});
    ColourRoles(m_grid);
    m_search = new GridSearchPanel(m_grid, this);
    layout->addWidget(m_search);
    layout->addWidget(m_grid, 1);
    // The filter sees the grid's keys before the grid does, so Enter chooses instead of moving the
    // cursor.
    m_grid->installEventFilter(this);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TUserListForm::choose);
    setFixedSize(360, 420);
}

void TUserListForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Re-queries on every show with the current csFilter. A query error leaves the list closed,
    // and choose() then does nothing.
    m_mainQ.close();
    m_mainQ.setSql(UserPickerSql(csFilter));
    try {
        m_mainQ.open();
    } catch (const DbError&) {
    }
    m_grid->setFocus();
}

bool TUserListForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            choose();
            // Returning true consumes the key so the grid never handles it.
            return true;
        }
        if (key->key() == Qt::Key_F3 && key->modifiers() == Qt::ControlModifier) {
            maintenanceReset();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TUserListForm::choose() {
    // Needs an open list with a current row. Otherwise csCode keeps its earlier value and the
    // dialog stays open.
    if (!m_mainQ.isOpen() || m_mainQ.recNo() < 0) return;
    csCode = m_mainQ.field(QStringLiteral("sh_userid")).asInt();
    csTitle = m_mainQ.field(QStringLiteral("sh_name")).asString();
    accept();
}

void TUserListForm::maintenanceReset() {
    // Checks run in order: permission, an open list, the question, then the stored password. A
    // missing password is reported only after the person has confirmed.
    if (!MaintenanceResetAllowed(m_session) || !m_mainQ.isOpen()) return;
    if (!ConfirmBox()) return;
    const std::optional<QString> password = m_settings.maintenancePassword();
    if (!password) {
        InfoBox(UsersText::NoMaintenancePassword);
        return;
    }
    // The rows the picker shows (the search panel's filter included).
    QList<qint64> codes;
    const DatasetModel* model = m_grid->gridModel();
    for (int r = 0; r < model->rowCount(); ++r)
        if (!m_grid->isRowHidden(r)) codes << model->value(r, QStringLiteral("sh_userid")).toLongLong();
    // Failure shows the save message without the gateway's error.
    if (!ResetPasswords(m_conn, codes, *password)) InfoBox(UsersText::SaveFailed);
}

// ---- TDefineUsersForm ---------------------------------------------------------------------------------------

TDefineUsersForm::TDefineUsersForm(Connection& connection, const Session& session, const Settings& settings,
                                   QWidget* parent)
    : QWidget(parent), m_conn(connection), m_session(session), m_settings(settings), m_mainQ(&connection) {
    setObjectName(QStringLiteral("TDefineUsersForm"));
    setWindowTitle(caption());
    // The Exit button's close() also deletes the window.
    setAttribute(Qt::WA_DeleteOnClose);
    setLayoutDirection(Qt::RightToLeft);
    // Rows are keyed by sh_userid.
    m_mainQ.setKeyFields({QStringLiteral("sh_userid")});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* title = new QLabel(UsersText::ListCaption);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto* bar = new QHBoxLayout;
    const QList<std::pair<const char*, QString>> buttons = {{"NewBtn", QStringLiteral("جدید")},
                                                            {"EditBtn", QStringLiteral("ویرایش")},
                                                            {"ViewBtn", QStringLiteral("جزئیات")},
                                                            {"RefreshBtn", QStringLiteral("تازه کردن")},
                                                            {"ExitBtn", QStringLiteral("بستن")}};
    // Buttons and commands are stored by object name. button(), command() and updateCommands look
    // them up by these exact names.
    for (const auto& [name, text] : buttons) {
        auto* b = new QPushButton(text);
        b->setObjectName(QLatin1String(name));
        bar->addWidget(b);
        m_buttons.insert(QLatin1String(name), b);
    }
    bar->addStretch();
    layout->addLayout(bar);
    connect(m_buttons["NewBtn"], &QPushButton::clicked, this, &TDefineUsersForm::newUser);
    // Edit opens the entry dialog editable; View opens it read-only.
    connect(m_buttons["EditBtn"], &QPushButton::clicked, this, [this] { openUser(true); });
    connect(m_buttons["ViewBtn"], &QPushButton::clicked, this, [this] { openUser(false); });
    connect(m_buttons["RefreshBtn"], &QPushButton::clicked, this, &TDefineUsersForm::refresh);
    connect(m_buttons["ExitBtn"], &QPushButton::clicked, this, &QWidget::close);

    m_pages = new QTabWidget;
    m_pages->setObjectName(QStringLiteral("PageControl"));
    auto* filter = new QWidget;
    auto* form = new QGridLayout(filter);
    form->addWidget(new QLabel(QStringLiteral("نام کاربر:")), 0, 0);
    m_eName = new QLineEdit;
    m_eName->setObjectName(QStringLiteral("eName"));
    form->addWidget(m_eName, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("نوع:")), 1, 0);
    m_cbTypes = new CheckedComboBox;
    m_cbTypes->setObjectName(QStringLiteral("cbTypes"));
    // Item data is the kind number, and search() reads it back through checkedNumbers().
    for (int i = 0; i < UserKindTitles().size(); ++i) m_cbTypes->addItem(UserKindTitles()[i], i);
    form->addWidget(m_cbTypes, 1, 1);
    auto* searchBtn = new QPushButton(QStringLiteral("جستجو"));
    searchBtn->setObjectName(QStringLiteral("SearchBtn"));
    auto* defaultBtn = new QPushButton(QStringLiteral("پیش فرض"));
    defaultBtn->setObjectName(QStringLiteral("DefaultBtn"));
    form->addWidget(searchBtn, 2, 0);
    form->addWidget(defaultBtn, 2, 1, Qt::AlignRight);
    form->setColumnStretch(2, 1);
    form->setRowStretch(3, 1);
    connect(searchBtn, &QPushButton::clicked, this, &TDefineUsersForm::search);
    connect(m_eName, &QLineEdit::returnPressed, this, &TDefineUsersForm::search);
    connect(defaultBtn, &QPushButton::clicked, this, &TDefineUsersForm::defaults);

    m_grid = new DataGrid;
    m_grid->setObjectName(QStringLiteral("MainGrid"));
    m_grid->setDataset(&m_mainQ);
    m_grid->setGridStyle(0);
    m_grid->setLocalSort(true);
    QStringList kinds = UserKindTitles();
    QStringList places = UserPlaceTitles();
    // The pick columns show the titles for the stored numbers: 0 or 1 for sh_flags, 0 to 3 for
    // sh_usertype.
    m_grid->setColumns({
        TextColumn(QStringLiteral("sh_userid"), QStringLiteral("کد کاربر"), 70),
        TextColumn(QStringLiteral("sh_name"), QStringLiteral("نام"), 160),
        TextColumn(QStringLiteral("sh_mobile"), QStringLiteral("شماره موبایل"), 100),
        TextColumn(QStringLiteral("shc_dept"), QStringLiteral("کد بخش"), 60),
        TextColumn(QStringLiteral("shc_center"), QStringLiteral("کد مرکز هزینه"), 80),
        TextColumn(QStringLiteral("shc_stock1"), QStringLiteral("کد انبار فروشگاه"), 90),
        TextColumn(QStringLiteral("shc_stock2"), QStringLiteral("کد انبار مرکزی"), 90),
        TextColumn(QStringLiteral("shc_detparentkey"), QStringLiteral("کد اصلی تفصیلی"), 90),
        TextColumn(QStringLiteral("shc_centerparentkey"), QStringLiteral("کد اصلی مرکز هزینه"), 100),
        PickColumn(QStringLiteral("sh_flags"), QStringLiteral("جایگاه"), 80, places, {0, 1}),
        PickColumn(QStringLiteral("sh_usertype"), QStringLiteral("نوع"), 70, kinds, {0, 1, 2, 3}),
        TextColumn(QStringLiteral("sh_years"), QStringLiteral("دوره مالی جاری"), 80),
        CheckColumn(QStringLiteral("SH_ACTIVEMAC"), QStringLiteral("اجرا از محل"), 60),
        CheckColumn(QStringLiteral("sh_SUSPENDED"), QStringLiteral("تعلیق"), 50),
        TextColumn(QStringLiteral("sh_macaddress"), QStringLiteral("سریال رایانه"), 130),
    });
    ColourRoles(m_grid);
    m_pages->addTab(m_grid, QStringLiteral("لیست کاربران"));
    m_pages->addTab(filter, QStringLiteral("فیلتر"));
    layout->addWidget(m_pages, 1);

    m_menu = new QMenu(this);
    m_menu->setLayoutDirection(Qt::RightToLeft);
    const QList<std::pair<const char*, QString>> commands = {
        {"AccessLevelBtn", QStringLiteral("تعیین سطح دسترسی")},
        {"ImportAccessRolsBtn", QStringLiteral("کپی دسترسی از روی نقش ها")},
        {"ImportAccessUsersBtn", QStringLiteral("کپی دسترسی از روی کاربر مشخص")},
        {"ClearAllAccessBtn", QStringLiteral("حذف کلیه دسترسی ها")},
        {"N4", QStringLiteral("تعیین حساب های بانکی")},
        {"N5", QStringLiteral("تعریف صاحبان سهام")}};
    for (const auto& [name, text] : commands) {
        QAction* a = m_menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        m_commands.insert(QLatin1String(name), a);
    }
    connect(m_commands["AccessLevelBtn"], &QAction::triggered, this, &TDefineUsersForm::accessLevel);
    connect(m_commands["ImportAccessRolsBtn"], &QAction::triggered, this, [this] { copyAccess(true); });
    connect(m_commands["ImportAccessUsersBtn"], &QAction::triggered, this, [this] { copyAccess(false); });
    connect(m_commands["ClearAllAccessBtn"], &QAction::triggered, this, &TDefineUsersForm::clearAccess);
    // Without a dialog from the main window the command only says it is not available. Otherwise
    // the dialog gets the current row's sh_dept, or 0 when there is no current row.
    connect(m_commands["N4"], &QAction::triggered, this, [this] {
        if (!m_bankAccounts) return InfoBox(UsersText::NotYet);
        m_bankAccounts(m_mainQ.isOpen() && m_mainQ.recNo() >= 0 ? m_mainQ.field(QStringLiteral("sh_dept")).asInt() : 0,
                       this);
    });
    connect(m_commands["N5"], &QAction::triggered, this, [this] {
        if (!m_chequeOwners) return InfoBox(UsersText::NotYet);
        m_chequeOwners(this);
    });
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_menu->popup(m_grid->viewport()->mapToGlobal(pos)); });
    // Buttons and commands are re-evaluated after every scroll, open, close and state change of
    // the list.
    connect(&m_mainQ, &Dataset::afterScroll, this, &TDefineUsersForm::updateCommands);
    connect(&m_mainQ, &Dataset::afterOpen, this, &TDefineUsersForm::updateCommands);
    connect(&m_mainQ, &Dataset::afterClose, this, &TDefineUsersForm::updateCommands);
    connect(&m_mainQ, &Dataset::stateChanged, this, &TDefineUsersForm::updateCommands);

    // The default entry dialog is modal. It is accepted only when trySave saved, so the list
    // reloads only after a save.
    m_entry = [this](const QString& code, int mode, bool active) {
        TEnterUsersForm dialog(m_conn, m_session, m_settings, this);
        dialog.csUserCode = code;
        dialog.csMode = mode;
        dialog.csActive = active;
        return dialog.exec() == QDialog::Accepted;
    };
    // A cancelled picker gives nullopt, and the caller then does nothing.
    m_pick = [this](const QString& filter) -> std::optional<qint64> {
        TUserListForm picker(m_conn, m_session, m_settings, this);
        picker.csFilter = filter;
        if (picker.exec() != QDialog::Accepted) return std::nullopt;
        return picker.csCode;
    };
    // Sets the enabled states before any data is loaded; with no current row every row command
    // starts disabled.
    updateCommands();
}

void TDefineUsersForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Loads the list only on the first show, so later shows keep the current search and position.
    if (m_shown) return;
    m_shown = true;
    m_pages->setCurrentIndex(0);
    open(UserListInitialSql());
}

// Remembers the SQL for refresh(). A query error is swallowed, leaving the list closed. The
// loading flag is cleared either way.
void TDefineUsersForm::open(const QStringList& sql) {
    m_lastSql = sql;
    m_mainQ.close();
    m_mainQ.setSql(sql);
    m_grid->setLoading(true);
    try {
        m_mainQ.open();
    } catch (const DbError&) {
    }
    m_grid->setLoading(false);
}

qint64 TDefineUsersForm::currentCode() const {
    // 0 means no usable row, because no command accepts a code below 1.
    if (!m_mainQ.isOpen() || m_mainQ.recNo() < 0) return 0;
    return m_mainQ.field(QStringLiteral("sh_userid")).asInt();
}

void TDefineUsersForm::updateCommands() {
    // Nothing works while the record is being edited. Row commands also need a current user with a
    // positive code. Clearing rights is further refused on the logged-on user's own row, so user 1
    // sitting on row 1 sees it disabled.
    const bool browsing = m_mainQ.state() == Dataset::State::Browse;
    const bool row = browsing && currentCode() > 0;
    m_buttons["NewBtn"]->setEnabled(browsing);
    m_buttons["EditBtn"]->setEnabled(row);
    m_buttons["ViewBtn"]->setEnabled(row);
    m_buttons["RefreshBtn"]->setEnabled(browsing);
    m_buttons["ExitBtn"]->setEnabled(browsing);
    m_commands["AccessLevelBtn"]->setEnabled(row);
    m_commands["ImportAccessRolsBtn"]->setEnabled(row);
    m_commands["ImportAccessUsersBtn"]->setEnabled(row);
    m_commands["ClearAllAccessBtn"]->setEnabled(row && ClearAccessAllowed(currentCode(), m_session.user().userCode));
}

void TDefineUsersForm::search() {
    UserSearch s;
    s.name = m_eName->text();
    // The ticked kinds go in as numbers; none ticked gives an empty list.
    for (const QVariant& k : m_cbTypes->checkedNumbers()) s.kinds << k.toInt();
    open(UserListSql(s));
    m_pages->setCurrentIndex(0);
}

void TDefineUsersForm::defaults() {
    m_eName->clear();
    m_cbTypes->uncheckAll();
    m_eName->setFocus();
}

void TDefineUsersForm::refresh() {
    // The current code is taken before reopening so the cursor can return to the same user. A user
    // who no longer matches is not found by locate.
    const qint64 code = currentCode();
    open(m_lastSql.isEmpty() ? UserListInitialSql() : m_lastSql);
    if (code > 0 && m_mainQ.isOpen()) m_mainQ.locate(QStringLiteral("sh_userid"), code);
}

void TDefineUsersForm::newUser() {
    qint64 code = 0;
    try {
        // The next free sh_userid is proposed as the new code. A database error shows its box and
        // opens no dialog.
        code = GetNextNumberChecked(QLatin1String(obj::Users), QStringLiteral("sh_userid"), m_conn, QString(), 1);
    } catch (const DbError& e) {
        DbErrorBox(e);
        return;
    }
    // Mode 2 with editing on; the list reloads only when the new user was saved.
    if (m_entry(QString::number(code), 2, true)) refresh();
}

void TDefineUsersForm::openUser(bool active) {
    const qint64 code = currentCode();
    if (code <= 0) return;
    // Mode 4; an accepted edit reloads the list.
    if (m_entry(QString::number(code), 4, active)) refresh();
}

void TDefineUsersForm::accessLevel() {
    const qint64 code = currentCode();
    if (code <= 0) return;
    // The rights dialog works on its own datasets, so the list is not reloaded afterwards.
    TDefineUsersAccessLevelForm dialog(m_conn, QString::number(code), this);
    dialog.exec();
}

void TDefineUsersForm::copyAccess(bool fromRoles) {
    const qint64 target = currentCode();
    if (target <= 0) return;
    // The picker lists roles, or users that are not roles, without user 0 and without the target
    // itself.
    const std::optional<qint64> source = m_pick(fromRoles ? RolePickerFilter(target) : UserPickerFilter(target));
    if (!source) return;
    if (!CopyUserAccess(m_conn, target, *source)) InfoBox(UsersText::SaveFailed);
}

void TDefineUsersForm::clearAccess() {
    const qint64 code = currentCode();
    // The own-row rule is checked again, since the command can run without going through
    // updateCommands. The question comes before anything is deleted.
    if (code <= 0 || !ClearAccessAllowed(code, m_session.user().userCode)) return;
    if (!ConfirmBox()) return;
    if (!ClearUserAccess(m_conn, code)) InfoBox(UsersText::SaveFailed);
    // Returns to the list tab after the attempt, whether it succeeded or failed.
    m_pages->setCurrentIndex(0);
}
