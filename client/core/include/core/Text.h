#pragma once

#include <QString>

// Text routines shared by every window. They never touch the database; the SQL helpers at the end only
// build literal text.

// quote + text + quote. The text is NOT escaped: never use it to build an SQL literal from typed or read
// data, use SqlText for that.
QString QuoteWith(const QString& text, const QString& quote);

// Persian keheh (U+06A9) -> Arabic kaf (U+0643), Persian yeh (U+06CC) -> Arabic yeh (U+064A); nothing else.
QString ToArabicLetters(const QString& text);

// Every occurrence of `from` replaced by `to`.
QString ReplaceChar(const QString& text, QChar from, QChar to);

// Replaces every occurrence of `pattern` in `source` by `replacement`, searching again from the start after
// each replacement (so a replacement can complete a new occurrence with the text around it). An empty pattern
// leaves the source unchanged. Special case kept for the existing callers: when the pattern is "," and the
// replacement holds a ",", the commas of the replacement travel as ";" and every ";" of the result is turned
// into "," at the end - including semicolons the source already had. See docs/core.md.
QString ReplaceAll(const QString& pattern, const QString& replacement, const QString& source);

// Persian (U+06F0-06F9) and Arabic-Indic (U+0660-0669) digits become Latin 0-9; everything else is kept.
// Apply it to typed numbers before IsNumberText / IsNumberList: the Persian keyboard layout types Persian digits.
QString LatinDigits(const QString& text);

// True when every character is '0'..'9'. An empty text gives true: use IsNumberText for typed numbers.
bool IsDigits(const QString& text);

// Removes leading and trailing characters at or below the space character (controls and NUL included,
// which QString::trimmed keeps).
QString TrimLow(const QString& text);

// ---- SQL safety helpers ------------------------------------------------------------------------------------

// The one way to write a text as an SQL string literal: ' + text with every ' doubled + '.
// Use it for every literal whose content was typed by someone or read back from data.
QString SqlText(const QString& text);

// A number typed as text that may go into SQL as is: non-empty and digits only.
bool IsNumberText(const QString& text);

// A comma-separated list of numbers typed as text ("12,7,300"): digit groups separated by single commas,
// no blanks, no empty group. Only then may it go into "in (...)" as is.
bool IsNumberList(const QString& text);

// Search condition for a WHERE clause: every blank-separated word of `text` becomes
// upper(field) like '%WORD%' (words joined by " and ", or by " or " when the text begins with "/"),
// preceded by `connector`. The words are normalised (ToArabicLetters, a-z upper-cased) and written through
// SqlText, so a quote in the text stays inside the literal. Blank text gives an empty result. `field` and
// `connector` are program constants and go in as they are.
QString BuildLikeCondition(const QString& field, const QString& text, const QString& connector);
