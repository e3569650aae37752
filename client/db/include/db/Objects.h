#pragma once

// Names of the server objects the client uses, and the code tables shared by several windows. The names are
// written the way statements send them: sales-database objects fully qualified, accounting objects unqualified
// (the accounting database is the connection's default).

#include <QString>

namespace obj {

// The accounting database's name, for statements that need the qualified form.
inline constexpr const char* AccountingDbName = "_VavIR_4rarur";

// ---- sales database: tables ----
inline constexpr const char* Users = "sh_sale.dbo.sh_users";
inline constexpr const char* Menu = "sh_sale.dbo.sh_menu";
inline constexpr const char* UsersMenu = "sh_sale.dbo.sh_usersmenu";
inline constexpr const char* Constant = "sh_sale.dbo.sh_constant";
inline constexpr const char* ManagerMobile = "sh_sale.dbo.sh_ManagerMobile";
inline constexpr const char* FastReport = "sh_sale.dbo.sh_fastreport";
inline constexpr const char* CustomerPay = "sh_sale.dbo.sh_CustomerPay";
inline constexpr const char* BranchPos = "sh_sale.dbo.sh_branchpos";
inline constexpr const char* ChequeOwners = "sh_sale.dbo.sh_ChequeOwners";
inline constexpr const char* PrintProformas = "sh_sale.dbo.sh_PrintProformas";
inline constexpr const char* Relations = "sh_sale.dbo.sh_relations";
inline constexpr const char* BossDiscount = "sh_sale.dbo.sh_BossDiscount";
inline constexpr const char* Mats = "sh_sale.dbo.sh_mats";
inline constexpr const char* Moadian = "sh_sale.dbo.sh_moadian";
inline constexpr const char* Sales = "sh_sale.dbo.sh_Sales";
inline constexpr const char* Commission = "sh_sale.dbo.sh_Commission";
inline constexpr const char* Calendar = "sh_sale.dbo.sh_Calendar";

// ---- sales database: views ----
inline constexpr const char* VwMenuItems = "sh_sale.dbo.sh_vwmenuitems";
inline constexpr const char* VwCustomer = "sh_sale.dbo.sh_vwcustomer";
inline constexpr const char* VwCustomerProformas = "sh_sale.dbo.sh_vwCustomerProformas";
inline constexpr const char* VwProformas0 = "sh_sale.dbo.sh_vwProformas0";
inline constexpr const char* VwProformas = "sh_sale.dbo.sh_vwProformas";
inline constexpr const char* VwInvoice = "sh_sale.dbo.sh_vwInvoice";
inline constexpr const char* VwBossDiscount = "sh_sale.dbo.sh_vwBossDiscount";
inline constexpr const char* VwTariffs = "sh_sale.dbo.sh_vwTariffs";
inline constexpr const char* VwArts = "sh_sale.dbo.sh_vwArts";
inline constexpr const char* VwCustomerPay = "sh_sale.dbo.sh_vwCustomerPay";
inline constexpr const char* VwSaleArts = "sh_sale.dbo.sh_vwSaleArts";
inline constexpr const char* VwSaleTranses = "sh_sale.dbo.sh_vwSaleTranses";
inline constexpr const char* VwAllSales = "sh_sale.dbo.sh_vwAllSales";
inline constexpr const char* VwSend = "sh_sale.dbo.sh_vwSend";
inline constexpr const char* VwReceive = "sh_sale.dbo.sh_vwReceive";
inline constexpr const char* VwInvTranses = "sh_sale.dbo.sh_vwInvTranses";

// ---- sales database: procedures and functions ----
inline constexpr const char* GenerateInvArts = "sh_sale.dbo.sh_GenerateInvArts";
inline constexpr const char* GenerateBossDiscount = "sh_sale.dbo.sh_GenerateBossDiscount";
inline constexpr const char* GenerateCashPayArts = "sh_sale.dbo.sh_GenerateCashPayArts";
inline constexpr const char* GenerateChequePayArts = "sh_sale.dbo.sh_GenerateChequePayArts";
inline constexpr const char* GenerateNewRefundCashPayArts = "sh_sale.dbo.sh_GenerateNewRefundCashPayArts";
inline constexpr const char* GenerateNewRefundChequePayArts = "sh_sale.dbo.sh_GenerateNewRefundChequePayArts";
inline constexpr const char* GenerateRefundCashPayArts = "sh_sale.dbo.sh_GenerateRefundCashPayArts";
inline constexpr const char* GenerateRefundChequePayArts = "sh_sale.dbo.sh_GenerateRefundChequePayArts";
inline constexpr const char* GenerateReceiveArt = "sh_sale.dbo.sh_GenerateReceiveArt";
inline constexpr const char* CalculateTax = "sh_sale.dbo.sh_CalculateTax";
inline constexpr const char* UpdateMoadian = "sh_sale.dbo.sh_updatemoadian";
inline constexpr const char* GetAdvMatBalance = "sh_sale.dbo.sh_getAdvMatBalance";
inline constexpr const char* GetMatBalance = "sh_sale.dbo.sh_getMatBalance";
inline constexpr const char* GetCommission = "sh_sale.dbo.sh_getCommission";

// ---- accounting database: tables ----
inline constexpr const char* Proformas = "_Proformas";
inline constexpr const char* ProformaTranses = "_ProformaTranses";
inline constexpr const char* InvPreArts = "_InvPreArts";
inline constexpr const char* InvPreTranses = "_InvPreTranses";
inline constexpr const char* Arts = "_Arts";
inline constexpr const char* Transes = "_Transes";
inline constexpr const char* CFCDocs = "_CFCDocs";
inline constexpr const char* SalesArts = "_SalesArts";
inline constexpr const char* SalesTranses = "_SalesTranses";
inline constexpr const char* AddressBook = "_AddressBook";
inline constexpr const char* Dets = "_Dets";
inline constexpr const char* InvCenters = "_InvCenters";
inline constexpr const char* Mats_ = "_Mats";
inline constexpr const char* Units = "_Units";
inline constexpr const char* Stocks = "_Stocks";
inline constexpr const char* Depts = "_depts";
inline constexpr const char* SalesCenters = "_SalesCenters";
inline constexpr const char* Accs = "_accs";
inline constexpr const char* TariffChangeRules = "_TariffChangeRules";
inline constexpr const char* RavokUsers = "_users";

}  // namespace obj

// ---- code tables ----

// Proforma state: one character in pr_OCNationalId2, `flags` in the proforma views.
enum class ProformaState : char {
    Ravok = '0',       // recorded through Ravok; never written by the shop program
    NoRequest = '1',   // being edited, no warehouse request yet
    HasRequest = '2',  // warehouse request issued, editing closed
    Settled = '3',     // customer fully settled
    Cancelled = '4',
};
QString ProformaStateCaption(ProformaState state);

enum class PaymentMethod { Cash = 1, Cheque = 2 };                            // pr_PaymentMethodKey, pm_code
enum class SalesKind { Normal = 1, Promotion = 2, Company = 4 };              // pr_SalesKindKey
enum class DeliveryTerms { ShopDoor = 1, CustomerHome = 2 };                  // pr_DeliveryCondKey
enum class PaymentType { Cash = 1, Cheque = 2, CardService = 3 };             // sh_CustomerPay.paytype
enum class PaymentNature { Payment = 0, Refund = 1, GoodsCancellation = 2 };  // sh_CustomerPay.payflags
enum class ShopAccountKind { BankOrPos = 0, CardService = 1 };                // sh_branchpos.bp_type
enum class VatState { NotDone = 0, ClientCreated = 1, SystemAccepted = 2 };   // sart_OCEcoCode, `flags`
enum class VoucherState { Note = 0, Operational = 1 };                        // art_state
enum class UserKind { User = 0, Reporter = 1, Administrator = 2, Role = 3 };  // sh_usertype
enum class UserPlace { HeadOffice = 0, Shop = 1 };                            // sh_users.sh_flags
enum class TariffRuleResult { Discount = 0, Tax = 2 };           // tcr_ResultKind; other values take no part
enum class BossDiscountKind { WriteOff = 11, Management = 12 };  // fourth argument of sh_GenerateBossDiscount

QString PaymentMethodCaption(PaymentMethod m);
QString SalesKindCaption(SalesKind k);
QString DeliveryTermsCaption(DeliveryTerms d);
QString PaymentTypeCaption(PaymentType t);
QString PaymentNatureCaption(PaymentNature n);
QString VatStateCaption(VatState s);
QString VoucherStateCaption(VoucherState s);
QString UserKindCaption(UserKind k);

// A payment has an accounting voucher when payartkey > 0.
inline bool HasVoucher(qint64 payArtKey) { return payArtKey > 0; }
// Amounts of _ProformaTranses (and the boss-discount procedure's argument) are stored as shown / 100.
inline constexpr int AccountingLineScale = 100;
// Line order numbers step by 1024.
inline constexpr int LineOrderStep = 1024;

// Fixed keys the client relies on.
inline constexpr int CentralStockKey = 10;
inline constexpr int ShopsMenuFolder = 97;
inline constexpr const char* LogonMenuItem = "1002";
inline constexpr const char* LogoffMenuItem = "1004";
inline constexpr int IncomingTransferKind = 13;
