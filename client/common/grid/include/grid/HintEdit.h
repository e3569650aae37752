#pragma once

#include <QString>

class QLineEdit;
class QWidget;

// A filter edit of a window's top bar: its object name, the placeholder shown while it is empty, the tool tip
// (the placeholder when none is given) and a fixed width. Codes, numbers and mobiles are typed left to right.
QLineEdit* HintEdit(QWidget* parent, const char* name, const QString& placeholder, int width,
                    const QString& toolTip = {}, bool leftToRight = false);
