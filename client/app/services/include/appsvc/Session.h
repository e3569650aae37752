#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The process-wide values every window reads. One Session exists per process; it is owned by the app layer.
// Each group has one owner that writes it (the owner holds `Session&`); everyone else gets `const Session&`.

// Connection and settings. Owner: DataModule.
struct ConnectionValues {
    QString serverAddress;
    bool developerMode = false;
};

// System constants and the server's date. Owner: DataModule (GetConstant). Initial values apply until the first
// successful connection.
struct Constants {
    QString serverToday;
    QString updatePath;
    QString latestVersion;
    QString versionType;
    bool sendSmsToUser = false;
    double maxRemAmount = 0;
    qint64 itrKey = 0;
    qint64 iptrKey = 0;
    int paymentLength = 1;
    QStringList managerMobiles;
    int managerMobileCount = 0;
};

// The logged-on user. Owner: the logon.
struct LoggedOnUser {
    bool loggedOn = false;
    qint64 userCode = 0;
    qint64 userRavokKey = 0;
    QString userName = QStringLiteral("کاربري وارد سامانه نشده است.");
    QString userMobile;
    QString workStartTime = QStringLiteral("09:00");
    QString workEndTime = QStringLiteral("23:00");
    qint64 userDept = 0;
    qint64 defaultDept = 0;
    qint64 defaultCenter = 0;
    qint64 userStock1 = 0;
    qint64 userStock2 = 0;
    qint64 userDetParentKey = 0;
    qint64 userCenterParentKey = 0;
    int userYear = 0;
    QString userBeginDate;
    QString userEndDate;
    bool unrestrictedUser = false;
    int userType = 0;  // sh_usertype (UserKind)
    QString machineId;
};

// Command-level rights, one per tag of sh_vwmenuitems.FORM_NAME, in the order of kRightTags.
enum class Right {
    Export2Excel,
    Print,
    Designer,
    EditCustomerInfo,
    DeleteArts,
    DeleteSalesArt,
    CustomerFinal,
    CustomerUnfinal,
    CustomerReject,
    CustomerUnreject,
    CustomerRepay,
    ClearingAmount,
    BossDiscount,
    CentralStock,
    DateEdit,
    PrintEInvoice,
    SelectArtKey,
    ShowCenterBalance,
    ShowShoppingBalance,
    CancelPrint,
    EnterDirectArtKey,
    EnterArtKey,
    DeleteArtKey,
    DirectTax,
};
inline constexpr int kRightCount = 24;
inline constexpr std::array<const char*, kRightCount> kRightTags = {
    "CSEXPORT2EXCEL",      "CSPRINT",         "CSDESIGNER",          "CSEDITCUSTOMERINFO",    "CSDELETEARTS",
    "CSDELETESALESART",    "CSCUSTOMERFINAL", "CSCUSTOMERUNFINAL",   "CSCUSTOMERREJECT",      "CSCUSTOMERUNREJECT",
    "CSCUSTOMERREPAY",     "CLEARINGAMOUNT",  "BOSSDISCOUNT",        "CSACCESSCENTERALSTOCK", "DATEEDITABLE",
    "PRINTEINVOICE",       "SELECTARTKEY",    "CSSHOWCENTERBALANCE", "CSSHOWSHOPINGBALANCE",  "CSCANSELPRINT",
    "CSENTERDIRECTARTKEY", "CSENTERARTKEY",   "CSDELETEARTKEY",      "CSDIRECTTAX",
};

// Rights of the logged-on user. Owner: AccessControl (GetOtherAccess).
struct Rights {
    // Shops the user may see, ready for "in": "(5)" or "(5,12,14)"; empty before the first logon.
    QString userDeptList;
    std::array<bool, kRightCount> flags{};
    bool allow(Right r) const { return flags[static_cast<int>(r)]; }
};

// Folders of the program. Owner: start-up.
struct Folders {
    QString templateFolder;
    QString exportFolder;
};

class Session {
public:
    const ConnectionValues& connection() const { return m_connection; }
    const Constants& constants() const { return m_constants; }
    const LoggedOnUser& user() const { return m_user; }
    const Rights& rights() const { return m_rights; }
    const Folders& folders() const { return m_folders; }

    // Writers, for the owners named above.
    ConnectionValues& connectionForOwner() { return m_connection; }
    Constants& constantsForOwner() { return m_constants; }
    LoggedOnUser& userForOwner() { return m_user; }
    Rights& rightsForOwner() { return m_rights; }
    Folders& foldersForOwner() { return m_folders; }

private:
    ConnectionValues m_connection;
    Constants m_constants;
    LoggedOnUser m_user;
    Rights m_rights;
    Folders m_folders;
};
