#pragma once
// The key filter object: finds a box of a control array by its data field,
// and filters keys typed in filter boxes. One shared instance (keyFilter()).
//
// Key codes are the Windows virtual-key numbers (13 Enter, 9 Tab, 27 Esc,
// 116 F5, ...); characters are their Windows-1252 codes.
#include <QString>
#include <QVector>

class QLineEdit;
class QWidget;

namespace platform {

class KeyFilter {
public:
    // Index of the element whose dynamic property "DataField" equals
    // `dataField` without regard to case; -1 when none.
    int findBox(const QString &dataField, const QVector<QLineEdit *> &boxes) const;
    // The element itself, or nullptr.
    QLineEdit *box(const QString &dataField, const QVector<QLineEdit *> &boxes) const;

    // Key down: leaves the code as it is; true when the key ends the editing
    // of a grid cell (Enter, Tab, Esc, Up, Down).
    bool keyDown(int &keyCode, int shift = 0) const;

    // Key press in a text box: a date box (property "Tag" or "DataField"
    // holding "FECHA", case ignored) takes digits and "/" only ("-" and "."
    // become "/"); other characters give 0 (discarded). Control characters
    // (below 32) always pass. Other boxes take every character.
    void keyPress(QWidget *box, int &keyAscii) const;
};

KeyFilter &keyFilter();

// The Windows virtual-key number of a Qt key (Qt::Key_F5 -> 116, Qt::Key_Return
// and Qt::Key_Enter -> 13, letters -> 65..90, digits -> 48..57, or 96..105
// with `keypad`); 0 for keys without one.
int windowsKeyCode(int qtKey, bool keypad = false);

// The data field of a control (dynamic property "DataField"), "" when none.
QString dataFieldOf(const QWidget *control);

} // namespace platform
