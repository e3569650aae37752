#pragma once

#include "db/Connection.h"
#include "db/Dataset.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The values of one address-book entry as the entry dialog holds them.
struct CustomerRecord {
    QString name;         // ab_Name
    QString surname;      // ab_SurnameFirm
    QString nationalId;   // ab_NationalId
    QString phone;        // ab_MainPhoneNum
    QString mobile;       // ab_CellPhoneNum
    int gender = 1;       // ab_Gender: 0 not chosen, 1 male, 2 female
    QString address;      // ab_Address
    QString areaCode;     // ab_AreaCode
    int isFirm = 0;       // ab_IsFirm: 0 natural, 1 legal person
    QString nationalId2;  // ab_NationalId2
    QString ecoCode;      // ab_EcoCode

    // The entry's current (or edited / inserted) row; a NULL reads as "" or 0.
    static CustomerRecord of(const Dataset& addressBook);
};

// The edit fields of the dialog, in the order of the required-field check and then the rest.
struct CustomerField {
    const char* field;    // _AddressBook column
    const char* control;  // object name of the edit
    const char* caption;
    bool leftToRight;
    int maxLength;  // the column's length; 0 = not a text edit
};
const std::array<CustomerField, 10>& CustomerFields();  // every bound field; eSex has maxLength 0
QStringList GenderCaptions();                           // eSex: 0, 1, 2
QStringList KindCaptions();                             // cbType: 0, 1

// The keys and codes of a customer the creation wrote.
struct CreatedCustomer {
    qint64 abKey = 0;
    qint64 detKey = 0;
    qint64 icKey = 0;
    QString detCode;
    QString icCode;
};

// What the entry dialog does without a screen: reading the address-book entry, the required fields, and the
// two writes. A new customer is one request: the address-book entry, the detail account under the shop's
// parent and the invoice centre under its sales centre, with their running numbers and keys read inside it.
// An edit is one request too: the address-book entry and the name, address and mobile copied into the other
// two rows, each checked to change exactly the one row of this customer. A failed request writes nothing.
class CustomerEntryLogic {
public:
    enum Mode { View = 1, New = 2, Edit = 4 };

    explicit CustomerEntryLogic(Connection& connection) : m_conn(connection) {}

    static QString caption() { return QStringLiteral("فرم ثبت و ویرایش اطلاعات مشتری"); }
    static QString createdText() { return QStringLiteral("مشتری جدید با موفقیت تعریف شد."); }
    static QString createFailedText() {
        return QStringLiteral("ایراد در ایجاد مشتری جدید، با راهبر سامانه تماس بگیرید.");
    }
    static QString saveFailedText() { return QStringLiteral("ایراد در ذخیره سازی، با راهبر سامانه تماس بگیرید."); }
    // Any mode but view and new edits.
    static Mode modeOf(int csMode) { return csMode == 1 ? View : csMode == 2 ? New : Edit; }

    // Opens the entry `abKey` into `addressBook` ("select * from _AddressBook where ab_key = :p1"); in the new
    // mode appends an empty entry with the defaults. False when an existing entry (view or edit) was not found
    // or could not be read: nothing may then be saved. Throws nothing.
    bool open(Dataset& addressBook, Mode mode, qint64 abKey);

    // The first required field left empty (index into CustomerFields()) with its message; nullopt when all
    // five are there.
    struct Missing {
        int field;
        QString message;
    };
    static std::optional<Missing> firstMissing(const CustomerRecord& record);

    // Name and address as the detail account and invoice centre keep them (ToArabicLetters).
    static QString accountName(const CustomerRecord& record);
    static QString accountAddress(const CustomerRecord& record);

    // Writes a new customer under the parents; nullopt on any failure (nothing of it exists then).
    std::optional<CreatedCustomer> create(const CustomerRecord& record, qint64 detParentKey, qint64 icParentKey);
    // Writes an edit of the customer with these three keys; false on failure (nothing changed).
    bool update(const CustomerRecord& record, qint64 abKey, qint64 detKey, qint64 icKey);

    // The failure of the last create or update, for the log of the caller (never shown to the user).
    const QString& lastError() const { return m_lastError; }

private:
    Connection& m_conn;
    QString m_lastError;
};
