#pragma once
// Save and restore of a window's control state, per user and window, in the
// per-user settings store (QSettings, native format).
//
// Every named child control (objectName not empty) is kept under
// "FormState/<user>/<window name><suffix>/<control name>": line edits and
// plain/rich text edits (text), combo boxes (index and text), check boxes
// (check state), radio buttons (checked), list widgets (texts of the checked
// items and of the selected items), spin boxes, date edits, tab widgets
// (current index; a tab switched off since is not opened). Controls of a
// control array are named like "OptTipoRep(9)" and are kept one by one. The
// inner editors of combo, spin and date boxes are not kept separately.
#include <QString>

class QWidget;

namespace platform {

// The user the state is kept for (start-up sets the logged-in user); empty
// means windowsUserName().
void setFormStateUser(const QString &user);
QString formStateUser();

// The window's name used in the store: objectName, else the class name.
QString formStateWindowName(const QWidget *window);

// False when the store could not be written (a full disk, a folder the user
// cannot write): the state saved before is kept as it was.
bool saveFormState(QWidget *window, const QString &suffix = QString());
// The file of the store (for the operator's message).
QString formStateFile();
// Puts back what saveFormState stored for this user and window; controls
// without a stored value are left as they are. A combo index is restored only
// when the combo holds it (an editable combo gets its text back).
void restoreFormState(QWidget *window, const QString &suffix = QString());

// Control arrays: a control named "name(index)".
bool isControlArrayMember(const QWidget *control);
// "OptTipoRep" for "OptTipoRep(9)"; the whole name for other controls.
QString controlArrayName(const QWidget *control);
// 9 for "OptTipoRep(9)"; -1 for other controls.
int controlArrayIndex(const QWidget *control);

} // namespace platform
