#pragma once

class QWidget;

// The one transient window last opened from the board interface (about, settings, pen width).
QWidget *currentPopup();
// Closes and deletes the previous pop-up, then keeps w and activates it.
void setCurrentPopup(QWidget *w);
// Closes and deletes the current pop-up, if any.
void closeCurrentPopup();
