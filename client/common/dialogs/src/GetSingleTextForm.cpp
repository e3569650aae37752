/*
 * Builds a modal prompt with a label, one line edit and confirm and cancel buttons. The caller's
 * csCaptionStr and csText are copied into the window on every show, and csText is overwritten from
 * the edit only on confirm, so a cancelled dialog leaves csText as the caller set it.
 */
#include "dialogs/GetSingleTextForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

GetSingleTextForm::GetSingleTextForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("ثبت و ویرایش داده رشته ای"));
    setLayoutDirection(Qt::RightToLeft);
    ML = new QLabel(QStringLiteral("لطفا داده مورد نظر را وارد کنید:"));
    eText = new QLineEdit;
    eText->setMinimumWidth(300);
    RzBitBtn1 = new QPushButton(QStringLiteral("تائید"));
    RzBitBtn2 = new QPushButton(QStringLiteral("صرفنظر"));
    // Default button, so Enter in the edit confirms just as a click does.
    RzBitBtn1->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ML);
    layout->addWidget(eText);
    layout->addLayout(buttons);
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] {
        csText = eText->text();
        accept();
    });
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// Runs on every show, so a reused instance picks up the caption and text set since its last
// exec().
void GetSingleTextForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    setWindowTitle(csCaptionStr);
    eText->setText(csText);
    eText->setFocus();
}
