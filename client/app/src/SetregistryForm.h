#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class Settings;

// TSetregistryForm: asks for the gateway's address and stores it (vederazo\http).
class SetregistryForm : public QDialog {
    Q_OBJECT
public:
    explicit SetregistryForm(Settings& settings, QWidget* parent = nullptr);

    QLabel* Label3;
    QLineEdit* DPName;
    QPushButton* RzBitBtn1;
    QPushButton* RzBitBtn2;

    // The prompt's click: the default address is stored at once and shown.
    void restoreDefault();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Settings& m_settings;
};
