/*
 * Reads and writes one customer, who is kept in three linked rows: an address-book entry, a detail
 * account that points to it, and an inventory center that points to that account. open loads the
 * address-book row into the dialog's dataset, or appends a new row with defaults.
 * CustomerRecord::of copies the typed values out, and firstMissing checks the required ones.
 * create or update then writes all three rows in one unit of work. When the unit fails, either
 * writer leaves a readable reason in m_lastError.
 */
#include "customers/CustomerEntryLogic.h"

#include "core/Text.h"
#include "db/DbError.h"
#include "db/UnitOfWork.h"

namespace {

// Reads a field as text. It gives an empty string when the dataset has no column of that name, so
// a view without that column still yields a record.
QString TextOf(const Dataset& ds, const char* field) {
    const QString name = QLatin1String(field);
    return ds.hasField(name) ? ds.field(name).asString() : QString();
}

// Works like TextOf for whole numbers: it gives 0 when the column is absent, and the value is
// narrowed to int.
int IntOf(const Dataset& ds, const char* field) {
    const QString name = QLatin1String(field);
    return ds.hasField(name) ? int(ds.field(name).asInt()) : 0;
}

// An empty text is stored as NULL, as a new entry's defaults are.
QVariant Nullable(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

// The address-book columns the dialog edits, as named parameters of the same name.
Params AddressBookParams(const CustomerRecord& r) {
    // Text fields go through Nullable, so an emptied field is written as NULL rather than as ''.
    // The mobile is first turned into Latin digits. Gender and isFirm are passed as plain numbers.
    return {
        {QStringLiteral("name"), Nullable(r.name)},
        {QStringLiteral("surname"), Nullable(r.surname)},
        {QStringLiteral("nationalId"), Nullable(r.nationalId)},
        {QStringLiteral("phone"), Nullable(r.phone)},
        {QStringLiteral("mobile"), Nullable(LatinDigits(r.mobile))},
        {QStringLiteral("gender"), r.gender},
        {QStringLiteral("address"), Nullable(r.address)},
        {QStringLiteral("areaCode"), Nullable(r.areaCode)},
        {QStringLiteral("isFirm"), r.isFirm},
        {QStringLiteral("nationalId2"), Nullable(r.nationalId2)},
        {QStringLiteral("ecoCode"), Nullable(r.ecoCode)},
    };
}

// Stops the request (and so undoes all of it) unless the statement before changed exactly one row.
const QString kOneRow = QStringLiteral("if @@ROWCOUNT <> 1 THROW 50001, 'customer row not written', 1");

}  // namespace

// Returns an all-empty record when the dataset is closed, or when it has no current row. A freshly
// appended row counts as current while the dataset is in Insert state. Columns missing from the
// dataset read as empty text or 0.
CustomerRecord CustomerRecord::of(const Dataset& ab) {
    CustomerRecord r;
    if (!ab.isOpen() || (ab.recNo() < 0 && ab.state() != Dataset::State::Insert)) return r;
    r.name = TextOf(ab, "ab_Name");
    r.surname = TextOf(ab, "ab_SurnameFirm");
    r.nationalId = TextOf(ab, "ab_NationalId");
    r.phone = TextOf(ab, "ab_MainPhoneNum");
    r.mobile = TextOf(ab, "ab_CellPhoneNum");
    r.gender = IntOf(ab, "ab_Gender");
    r.address = TextOf(ab, "ab_Address");
    r.areaCode = TextOf(ab, "ab_AreaCode");
    r.isFirm = IntOf(ab, "ab_IsFirm");
    r.nationalId2 = TextOf(ab, "ab_NationalId2");
    r.ecoCode = TextOf(ab, "ab_EcoCode");
    return r;
}

// Lists the ten editable address-book columns, each with its editor name, caption, left-to-right
// flag and maximum length. A length of 0 marks the gender choice. The first five entries are in
// the same order as firstMissing's required fields, and the entry dialog relies on that order to
// focus the right editor.
const std::array<CustomerField, 10>& CustomerFields() {
    static const std::array<CustomerField, 10> fields = {{
        {"ab_Name", "eName", "نام:", false, 100},
        {"ab_SurnameFirm", "eFamily", "نام خانوادگی:", false, 150},
        {"ab_NationalId", "eNationalID", "کد ملی:", true, 20},
        {"ab_CellPhoneNum", "eMobile", "شماره موبایل:", true, 20},
        {"ab_Address", "eAddress", "آدرس:", false, 500},
        {"ab_MainPhoneNum", "ePhone", "شماره تلفن ثابت:", true, 20},
        {"ab_Gender", "eSex", "جنسیت:", false, 0},
        {"ab_AreaCode", "eAreaCode", "کد شهر:", true, 10},
        {"ab_NationalId2", "eNationalID2", "شناسه ملی:", true, 20},
        {"ab_EcoCode", "eEcoCode", "کد اقتصادی:", true, 20},
    }};
    return fields;
}

// The entry dialog stores each caption's index as the gender value, so the value 1 that open gives
// a new record selects the second caption.
QStringList GenderCaptions() { return {QStringLiteral("انتخاب کنید"), QStringLiteral("آقا"), QStringLiteral("خانم")}; }

// The entry dialog maps index 0 to ab_IsFirm 0 and index 1 to ab_IsFirm 1.
QStringList KindCaptions() { return {QStringLiteral("حقیقی"), QStringLiteral("حقوقی")}; }

// Reloads the dataset for one address-book key. For View or Edit it returns whether that row
// exists. For New the query still runs, then a row is appended with ab_IsFirm 0, ab_FirmKind 0 and
// ab_Gender 1, and the result is true whatever the key matched. Any exception closes the dataset
// and returns false, so callers see a closed dataset rather than a half-opened one.
bool CustomerEntryLogic::open(Dataset& ab, Mode mode, qint64 abKey) {
    try {
        // Closing first lets the SQL and the parameter be replaced on a dataset left open by an
        // earlier show.
        ab.close();
        ab.setSql({QStringLiteral("select * from _AddressBook"), QStringLiteral("where ab_key = :p1")});
        ab.setParam(QStringLiteral("p1"), abKey);
        // Posting is never used to write (the writes are the units below); the table is named so the dataset
        // accepts the typed values into its record buffer.
        ab.setUpdateTable(QStringLiteral("_AddressBook"));
        ab.setKeyFields({QStringLiteral("ab_key")});
        ab.open();
        if (mode != New) return !ab.isEmpty();
        ab.append();
        ab.setValue(QStringLiteral("ab_IsFirm"), 0);
        ab.setValue(QStringLiteral("ab_FirmKind"), 0);
        ab.setValue(QStringLiteral("ab_Gender"), 1);
        return true;
    } catch (const std::exception&) {
        try {
            ab.close();
        } catch (const std::exception&) {
        }
        return false;
    }
}

// Checks the five required fields in a fixed order and reports the first one that is blank after
// trimming. For example, a name of three spaces gives index 0 with the first message. The index is
// a position in CustomerFields, so this order must match that table's first five entries.
std::optional<CustomerEntryLogic::Missing> CustomerEntryLogic::firstMissing(const CustomerRecord& r) {
    const QString* required[] = {&r.name, &r.surname, &r.nationalId, &r.mobile, &r.address};
    static const char* const messages[] = {
        "لطفا نام را وارد کنید.",          "لطفا  نام خانوادگی را وارد کنید.", "لطفا کد ملی را وارد کنید.",
        "لطفا شماره موبایل را وارد کنید.", "لطفا آدرس را وارد کنید.",
    };
    for (int i = 0; i < 5; ++i)
        if (required[i]->trimmed().isEmpty()) return Missing{i, QString::fromUtf8(messages[i])};
    return std::nullopt;
}

// Builds the name of the detail account and of the inventory center: first name, one space,
// surname, passed through ToArabicLetters. For example, name A and surname B give "A B". An empty
// surname still leaves the trailing space.
QString CustomerEntryLogic::accountName(const CustomerRecord& r) { return ToArabicLetters(r.name + u' ' + r.surname); }

QString CustomerEntryLogic::accountAddress(const CustomerRecord& r) { return ToArabicLetters(r.address); }

// Inserts the address-book row, then a detail account under detParentKey, then an inventory center
// under icParentKey, all in one unit. Each new key is kept in a T-SQL variable through
// SCOPE_IDENTITY for the next insert, and the last statement reads the keys and codes back.
// Returns nullopt with m_lastError set on a DbError, or when that read-back is not exactly one
// row.
std::optional<CreatedCustomer> CustomerEntryLogic::create(const CustomerRecord& r, qint64 detParentKey,
                                                          qint64 icParentKey) {
    m_lastError.clear();
    const Params names{{QStringLiteral("name"), accountName(r)},
                       {QStringLiteral("address"), accountAddress(r)},
                       {QStringLiteral("mobile"), LatinDigits(r.mobile)}};
    UnitOfWork unit(m_conn);
    // The variables last for the whole batch, so they are declared before any statement that sets
    // them.
    unit.add(QStringLiteral("declare @ab int; declare @det int; declare @ic int"));
    unit.add(QStringLiteral(
                 "insert into _AddressBook (ab_Name, ab_SurnameFirm, ab_NationalId, ab_MainPhoneNum, ab_CellPhoneNum,\n"
                 "  ab_Gender, ab_Address, ab_AreaCode, ab_IsFirm, ab_NationalId2, ab_EcoCode, ab_FirmKind, ab_GUID,\n"
                 "  ab_MainFaxNum, ab_PostalCode)\n"
                 "values (:name, :surname, :nationalId, :phone, :mobile, :gender, :address, :areaCode, :isFirm,\n"
                 "  :nationalId2, :ecoCode, 0, NEWID(), NULL, NULL)"),
             AddressBookParams(r));
    unit.add(QStringLiteral("set @ab = SCOPE_IDENTITY()"));
    // The detail account: numbered after the parent's last child, its shop copied from the parent. A parent
    // that does not exist gives no row, and the request stops.
    Params det = names;
    // det_Num is the parent's highest child number plus one: children 1, 2 and 5 give 6, and no
    // children give 1. A parent key of 0 or less is refused by the :parent > 0 condition.
    det.insert(QStringLiteral("parent"), detParentKey);
    unit.add(
        QStringLiteral(
            "insert into _Dets (det_ParentKey, det_Num, det_Name, det_OtherName, det_DeptFree, det_Dept, det_GovCode,\n"
            "  det_Kind, det_ChildrenDigitCount, det_DashChildrenCode, det_RC1, det_AddressBookKey)\n"
            "select p.det_Key, (select isnull(max(c.det_Num),0)+1 from _Dets c where c.det_ParentKey = :parent),\n"
            "  :name, :address, p.det_DeptFree, p.det_Dept, :mobile, 0, 0, 0, 1, @ab\n"
            "from _Dets p where p.det_Key = :parent and :parent > 0"),
        det);
    unit.add(kOneRow);
    unit.add(QStringLiteral("set @det = SCOPE_IDENTITY()"));
    // The center takes its name and other name from the detail row just written. It is numbered
    // under its own parent the same way the account is.
    unit.add(
        QStringLiteral(
            "insert into _InvCenters (ic_DetKey, ic_ParentKey, ic_Num, ic_CDC, ic_DCC, ic_Name, ic_OName, ic_Roles,\n"
            "  ic_SalesDebSide, ic_Blocked)\n"
            "select d.det_Key, p.ic_Key, (select isnull(max(c.ic_Num),0)+1 from _InvCenters c where c.ic_ParentKey = :parent),\n"
            "  0, 0, d.det_Name, d.det_OtherName, 5, 0, 0\n"
            "from _InvCenters p, _Dets d where p.ic_Key = :parent and :parent > 0 and d.det_Key = @det"),
        {{QStringLiteral("parent"), icParentKey}});
    unit.add(kOneRow);
    unit.add(QStringLiteral("set @ic = SCOPE_IDENTITY()"));
    unit.add(QStringLiteral(
        "select @ab as abkey, d.det_Key as detkey, d.det_code as detcode, i.ic_Key as ickey, i.ic_code as iccode\n"
        "from _Dets d, _InvCenters i where d.det_Key = @det and i.ic_Key = @ic"));
    // Only DbError is caught here; any other exception leaves this method.
    try {
        const ExecResult result = unit.commit();
        const ResultSet* rs = result.lastRows();
        if (!rs || rs->rows.size() != 1) {
            m_lastError = QStringLiteral("no keys read back");
            return std::nullopt;
        }
        const QVariantList& row = rs->rows.first();
        CreatedCustomer c;
        // Columns are looked up by name, so their order in the final select does not matter.
        c.abKey = row.value(rs->indexOf(QStringLiteral("abkey"))).toLongLong();
        c.detKey = row.value(rs->indexOf(QStringLiteral("detkey"))).toLongLong();
        c.detCode = row.value(rs->indexOf(QStringLiteral("detcode"))).toString();
        c.icKey = row.value(rs->indexOf(QStringLiteral("ickey"))).toLongLong();
        c.icCode = row.value(rs->indexOf(QStringLiteral("iccode"))).toString();
        return c;
    } catch (const DbError& e) {
        m_lastError = e.errorClass() + QStringLiteral(": ") + e.message();
        return std::nullopt;
    }
}

// Overwrites all three rows of an existing customer, with the one-row check after each update. The
// account update also requires det_AddressBookKey = abKey, and the center update requires
// ic_DetKey = detKey. So keys that do not belong together change nothing, and the whole unit is
// undone. Returns false with m_lastError set on a DbError.
bool CustomerEntryLogic::update(const CustomerRecord& r, qint64 abKey, qint64 detKey, qint64 icKey) {
    m_lastError.clear();
    Params ab = AddressBookParams(r);
    ab.insert(QStringLiteral("ab"), abKey);
    UnitOfWork unit(m_conn);
    // Every field of the dialog: the last save wins, and the three rows always agree.
    unit.add(
        QStringLiteral(
            "update _AddressBook set ab_Name = :name, ab_SurnameFirm = :surname, ab_NationalId = :nationalId,\n"
            "  ab_MainPhoneNum = :phone, ab_CellPhoneNum = :mobile, ab_Gender = :gender, ab_Address = :address,\n"
            "  ab_AreaCode = :areaCode, ab_IsFirm = :isFirm, ab_NationalId2 = :nationalId2, ab_EcoCode = :ecoCode\n"
            "where ab_key = :ab"),
        ab);
    unit.add(kOneRow);
    unit.add(QStringLiteral("update _dets set det_name = :name, det_OtherName = :address, det_GovCode = :mobile\n"
                            "where det_key = :det and det_AddressBookKey = :ab"),
             {{QStringLiteral("name"), accountName(r)},
              {QStringLiteral("address"), accountAddress(r)},
              {QStringLiteral("mobile"), LatinDigits(r.mobile)},
              {QStringLiteral("det"), detKey},
              {QStringLiteral("ab"), abKey}});
    unit.add(kOneRow);
    unit.add(QStringLiteral("update _InvCenters set ic_name = :name, ic_OName = :address\n"
                            "where ic_key = :ic and ic_DetKey = :det"),
             {{QStringLiteral("name"), accountName(r)},
              {QStringLiteral("address"), accountAddress(r)},
              {QStringLiteral("ic"), icKey},
              {QStringLiteral("det"), detKey}});
    unit.add(kOneRow);
    try {
        unit.commit();
        return true;
    } catch (const DbError& e) {
        m_lastError = e.errorClass() + QStringLiteral(": ") + e.message();
        return false;
    }
}
