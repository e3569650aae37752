#pragma once

#include <QString>

class DbError;

// The two message boxes every window uses: right to left, empty caption, no owner window, modal for the whole
// application. Texts are shown exactly as given.

// Information icon and an OK button.
void InfoBox(const QString& text);

// Warning icon with Yes and No; an empty text asks the default "مطمئن هستيد؟". True only when the user
// answers Yes (Escape answers No).
bool ConfirmBox(const QString& text = QString());

// Information box for a failed database call: `text` (default "ایراد در اجرای عملیات") and, on the lines
// after it, the gateway's error class and message, so support can tell what went wrong.
void DbErrorBox(const DbError& error, const QString& text = QString());

// The text DbErrorBox shows.
QString DbErrorText(const DbError& error, const QString& text = QString());
