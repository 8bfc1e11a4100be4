#include "KeyFilter.h"

#include <QHash>
#include <QLineEdit>
#include <QVariant>

namespace platform {

QString dataFieldOf(const QWidget *control)
{
    return control ? control->property("DataField").toString() : QString();
}

int KeyFilter::findBox(const QString &dataField, const QVector<QLineEdit *> &boxes) const
{
    const QString wanted = dataField.trimmed();
    for (int i = 0; i < boxes.size(); ++i)
        if (boxes.at(i) && dataFieldOf(boxes.at(i)).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QLineEdit *KeyFilter::box(const QString &dataField, const QVector<QLineEdit *> &boxes) const
{
    const int i = findBox(dataField, boxes);
    return i < 0 ? nullptr : boxes.at(i);
}

bool KeyFilter::keyDown(int &keyCode, int /*shift*/) const
{
    switch (keyCode) {
    case 9:  // Tab
    case 13: // Enter
    case 27: // Esc
    case 38: // Up
    case 40: // Down
        return true;
    default: return false;
    }
}

void KeyFilter::keyPress(QWidget *box, int &keyAscii) const
{
    if (!box || keyAscii < 32)
        return;
    const QString tag = box->property("Tag").toString();
    const bool dateBox = tag.contains(QLatin1String("FECHA"), Qt::CaseInsensitive)
        || dataFieldOf(box).contains(QLatin1String("FECHA"), Qt::CaseInsensitive);
    if (!dateBox)
        return;
    if (keyAscii >= '0' && keyAscii <= '9')
        return;
    keyAscii = (keyAscii == '/' || keyAscii == '-' || keyAscii == '.') ? '/' : 0;
}

int windowsKeyCode(int qtKey, bool keypad)
{
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey; // same numbers as the Windows codes
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return keypad ? 96 + (qtKey - Qt::Key_0) : qtKey;
    static const QHash<int, int> codes{
        {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},        {Qt::Key_Backtab, 9},  {Qt::Key_Return, 13},
        {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},     {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},
        {Qt::Key_Pause, 19},    {Qt::Key_Escape, 27},    {Qt::Key_Space, 32},   {Qt::Key_PageUp, 33},
        {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},       {Qt::Key_Home, 36},    {Qt::Key_Left, 37},
        {Qt::Key_Up, 38},       {Qt::Key_Right, 39},     {Qt::Key_Down, 40},    {Qt::Key_Insert, 45},
        {Qt::Key_Delete, 46},   {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107},   {Qt::Key_Minus, 109},
    };
    return codes.value(qtKey, 0);
}

KeyFilter &keyFilter()
{
    static KeyFilter instance;
    return instance;
}

} // namespace platform
