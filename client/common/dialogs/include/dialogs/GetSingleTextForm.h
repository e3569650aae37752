#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// TGetSingleTextForm: asks for one line of text. Set csCaptionStr, the label ML and csText, exec(); on Accepted
// read csText.
class GetSingleTextForm : public QDialog {
    Q_OBJECT
public:
    explicit GetSingleTextForm(QWidget* parent = nullptr);

    QString csCaptionStr;
    QString csText;
    QLabel* ML;
    QLineEdit* eText;
    QPushButton* RzBitBtn1;
    QPushButton* RzBitBtn2;

protected:
    void showEvent(QShowEvent* event) override;
};
