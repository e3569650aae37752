#pragma once

#include "db/Dataset.h"

#include <QString>

#include <optional>

// Readers of the current row for command rules: nullopt when the field is NULL, missing, or there is no current
// row (closed or empty dataset), so a rule on an empty list is simply false.
std::optional<QString> CurrentText(const Dataset& dataset, const QString& field);
std::optional<double> CurrentNumber(const Dataset& dataset, const QString& field);

// Rule helpers: the value is present and equal.
inline bool ValueIs(const std::optional<QString>& value, const QString& text) { return value && *value == text; }
inline bool ValueIs(const std::optional<double>& value, double x) { return value && *value == x; }
