/*
 * Forwards each prompter call to the program's message boxes.
 */
#include "Prompter.h"

#include "common/MessageBoxes.h"

void BoxPrompter::info(const QString& text) { InfoBox(text); }

bool BoxPrompter::confirm(const QString& text) { return ConfirmBox(text); }
