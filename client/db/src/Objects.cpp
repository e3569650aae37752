/*
 * Turns enum values into the Persian captions shown to users. The switch-based functions return an
 * empty string for any value outside their listed enumerators. The two-way functions test one
 * enumerator and give the second caption to every other value.
 */
#include "db/Objects.h"

QString ProformaStateCaption(ProformaState state) {
    switch (state) {
    case ProformaState::Ravok:
        return QStringLiteral("ثبت های راوک");
    case ProformaState::NoRequest:
        return QStringLiteral("فاقد درخواست");
    case ProformaState::HasRequest:
        return QStringLiteral("دارای درخواست");
    case ProformaState::Settled:
        return QStringLiteral("تسویه شده");
    case ProformaState::Cancelled:
        return QStringLiteral("کنسل شده");
    }
    // Reached only for a value that none of the cases names, such as one cast from an unknown
    // stored number.
    return {};
}

QString PaymentMethodCaption(PaymentMethod m) {
    // Any value other than Cash gets the second caption, not only the second enumerator; the same
    // holds for the shop-door and note tests below.
    return m == PaymentMethod::Cash ? QStringLiteral("نقدی") : QStringLiteral("چکی (غیر نقدی)");
}

QString SalesKindCaption(SalesKind k) {
    switch (k) {
    case SalesKind::Normal:
        return QStringLiteral("عادی");
    case SalesKind::Promotion:
        return QStringLiteral("پروموشن");
    case SalesKind::Company:
        return QStringLiteral("خواب خوش تالو");
    }
    return {};
}

QString DeliveryTermsCaption(DeliveryTerms d) {
    return d == DeliveryTerms::ShopDoor ? QStringLiteral("درب مغازه") : QStringLiteral("درب منزل");
}

QString PaymentTypeCaption(PaymentType t) {
    switch (t) {
    case PaymentType::Cash:
        return QStringLiteral("نقدی");
    case PaymentType::Cheque:
        return QStringLiteral("چک");
    case PaymentType::CardService:
        return QStringLiteral("کیپا");
    }
    return {};
}

QString PaymentNatureCaption(PaymentNature n) {
    switch (n) {
    case PaymentNature::Payment:
        return QStringLiteral("واریزی");
    case PaymentNature::Refund:
        return QStringLiteral("استرداد");
    case PaymentNature::GoodsCancellation:
        return QStringLiteral("کنسلی کالا");
    }
    return {};
}

QString VatStateCaption(VatState s) {
    switch (s) {
    case VatState::NotDone:
        return QStringLiteral("انجام نشده");
    case VatState::ClientCreated:
        return QStringLiteral("ایجاد شده");
    case VatState::SystemAccepted:
        return QStringLiteral("سیستمی ایجاد شده");
    }
    return {};
}

QString VoucherStateCaption(VoucherState s) {
    return s == VoucherState::Note ? QStringLiteral("یادداشت") : QStringLiteral("عملیاتی");
}

QString UserKindCaption(UserKind k) {
    switch (k) {
    case UserKind::User:
        return QStringLiteral("کاربر");
    case UserKind::Reporter:
        return QStringLiteral("گزارشگیر");
    case UserKind::Administrator:
        return QStringLiteral("راهبر");
    case UserKind::Role:
        return QStringLiteral("نقش");
    }
    return {};
}
