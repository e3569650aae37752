#include "common/KeyboardLayout.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

void SetKeyboardLayout(int layout) {
#ifdef Q_OS_WIN
    // Messages are always right to left here, so 1 always means Persian.
    const wchar_t* name = layout == 1 ? L"00000429" : L"00000409";
    if (HKL hkl = LoadKeyboardLayoutW(name, KLF_ACTIVATE)) ActivateKeyboardLayout(hkl, 0);
#else
    // X11 and Wayland give applications no portable way to switch the user's layout; the user's own layout
    // switch stays in charge.
    Q_UNUSED(layout);
#endif
}
