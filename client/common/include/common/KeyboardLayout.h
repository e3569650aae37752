#pragma once

// 1 switches the input to the Persian keyboard layout, anything else to US English. On Windows it loads and
// activates the layout ("00000429" / "00000409"); when the Persian layout is not installed the current one
// stays. Elsewhere the desktop owns the input method and this does nothing.
void SetKeyboardLayout(int layout);
