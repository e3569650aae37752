/*
 * Declares the two Qt dialogs, each owning its logic object by value. The widget pointers are
 * public, are created in the constructors, and belong to the dialog through its layouts.
 */
#pragma once

#include "Logon.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

// TLogonForm: the logon dialog over Logon.
class LogonForm : public QDialog {
    Q_OBJECT
public:
    LogonForm(DataModule& dataModule, Session& session, Settings& settings, Prompter& prompter,
              QWidget* parent = nullptr);

    QLineEdit* NameEdit;
    QLineEdit* PassEdit;
    QRadioButton* byCode;
    QRadioButton* byName;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* ForgotPassword;

    // Gives callers the dialog's Logon, for example to read userQ() after an accepted logon.
    Logon& logic() { return m_logon; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    int method() const;
    void methodChanged();
    void ok();

    DataModule& m_dm;
    Session& m_session;
    Settings& m_settings;
    Prompter& m_prompter;
    Logon m_logon;
};

// TChangePasswordForm: the password change dialog over ChangePassword.
class ChangePasswordForm : public QDialog {
    Q_OBJECT
public:
    ChangePasswordForm(Connection& connection, const Session& session, Prompter& prompter, QWidget* parent = nullptr);

    QLineEdit* OldPass;
    QLineEdit* NewPass;
    QLineEdit* ConfirmPass;
    QPushButton* OKBtn;
    QPushButton* SpeedButton2;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ok();
    Prompter& m_prompter;
    // Closed through done() whenever the dialog finishes.
    ChangePassword m_logic;
};
