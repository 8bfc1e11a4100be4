/*
 * Saves and restores a window's control values through QSettings, under a group built from the
 * user name and the window name. saveFormState first wipes that group, then writes one subgroup
 * per named control, so a control removed from the window leaves no stale keys. restoreFormState
 * walks the same control list and sets a control only when its stored key is present. Both sides
 * get their keys from namedControls and keyPart, so the keys they build always match. The
 * control-array helpers share one pattern, which splits a name like "OptTipoRep(9)" into its base
 * and its index.
 */
#include "FormState.h"

#include "SysInfo.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>

namespace platform {

namespace {

// Stays empty until setFormStateUser is called; formStateUser then falls back to
// windowsUserName().
QString g_user;

const QRegularExpression &arrayName()
{
    // The first group is greedy and the name must end in a parenthesised number: "A(1)(2)" gives
    // base "A(1)" and index 2, while "A()" or "A(x)" does not match.
    static const QRegularExpression re(QStringLiteral("^(.+)\\((\\d+)\\)$"));
    return re;
}

// Names used as settings keys keep no "/" or "\" (group separators).
QString keyPart(QString name)
{
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name;
}

// Example: user "ana/b" and window "Rep" with suffix "_1" give the group "FormState/ana_b/Rep_1".
QString groupFor(const QWidget *window, const QString &suffix)
{
    return QStringLiteral("FormState/") + keyPart(formStateUser()) + QLatin1Char('/')
        + keyPart(formStateWindowName(window) + suffix);
}

// The window's named controls that hold a value of their own (the inner
// editors of combo, spin and date boxes and Qt's own parts are left out).
QList<QWidget *> namedControls(QWidget *window)
{
    QList<QWidget *> out;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        bool inner = false;
        // Walks all the way up to the window, so a control nested at any depth inside a combo or
        // spin box is skipped; QDateTimeEdit counts here because it is a QAbstractSpinBox.
        for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p))
                inner = true;
        if (!inner)
            out.append(w);
    }
    return out;
}

QStringList itemTexts(const QListWidget *list, bool checked)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem *item = list->item(i);
        // With checked true this collects the texts of rows whose state is Checked; with false it
        // collects the selected rows. Restore matches rows by text, so every row carrying a stored
        // text gets the state.
        if (checked ? item->checkState() == Qt::Checked : item->isSelected())
            out.append(item->text());
    }
    return out;
}

void saveControl(QSettings &s, QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        s.setValue(QStringLiteral("text"), e->text());
    } else if (auto *pe = qobject_cast<QPlainTextEdit *>(w)) {
        s.setValue(QStringLiteral("text"), pe->toPlainText());
    } else if (auto *te = qobject_cast<QTextEdit *>(w)) {
        s.setValue(QStringLiteral("text"), te->toPlainText());
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        s.setValue(QStringLiteral("index"), c->currentIndex());
        s.setValue(QStringLiteral("text"), c->currentText());
    } else if (auto *cb = qobject_cast<QCheckBox *>(w)) {
        // Stored as an int so that a tristate box's partial state comes back too.
        s.setValue(QStringLiteral("checkState"), int(cb->checkState()));
    } else if (auto *rb = qobject_cast<QRadioButton *>(w)) {
        s.setValue(QStringLiteral("checked"), rb->isChecked());
    } else if (auto *l = qobject_cast<QListWidget *>(w)) {
        s.setValue(QStringLiteral("checked"), itemTexts(l, true));
        s.setValue(QStringLiteral("selected"), itemTexts(l, false));
    } else if (auto *sp = qobject_cast<QSpinBox *>(w)) {
        s.setValue(QStringLiteral("value"), sp->value());
    } else if (auto *dsp = qobject_cast<QDoubleSpinBox *>(w)) {
        // Stored as text with 17 significant digits so the double comes back exactly, whatever
        // type the settings format keeps.
        s.setValue(QStringLiteral("value"), QString::number(dsp->value(), 'g', 17));
    } else if (auto *de = qobject_cast<QDateTimeEdit *>(w)) {
        // ISO text, which the restore side parses with the same format.
        s.setValue(QStringLiteral("dateTime"), de->dateTime().toString(Qt::ISODate));
    } else if (auto *tw = qobject_cast<QTabWidget *>(w)) {
        s.setValue(QStringLiteral("index"), tw->currentIndex());
    }
}

void restoreCombo(QSettings &s, QComboBox *c)
{
    if (!s.contains(QStringLiteral("index")))
        return;
    const int index = s.value(QStringLiteral("index")).toInt();
    const QString text = s.value(QStringLiteral("text")).toString();
    // Choice order: the stored index if its text still matches; else the first item with the
    // stored text; else the stored index if it is in range. Example: stored index 2 "Caja", and
    // "Caja" is now at 0, so index 0 is chosen. When neither fits, the current item stays.
    const bool indexHolds = index >= 0 && index < c->count();
    int target = -1;
    if (indexHolds && c->itemText(index) == text)
        target = index;
    else if (c->findText(text) >= 0)
        target = c->findText(text);
    else if (indexHolds)
        target = index;
    if (target >= 0)
        c->setCurrentIndex(target);
    // An editable combo shows the stored text even when no item holds it.
    if (c->isEditable())
        c->setEditText(text);
}

void restoreList(QSettings &s, QListWidget *l)
{
    const QStringList checked = s.value(QStringLiteral("checked")).toStringList();
    const QStringList selected = s.value(QStringLiteral("selected")).toStringList();
    for (int i = 0; i < l->count(); ++i) {
        QListWidgetItem *item = l->item(i);
        // Only rows that show a check box get their state back: a check state
        // given to a plain row would show one (list items are checkable by default).
        if ((item->flags() & Qt::ItemIsUserCheckable) && item->data(Qt::CheckStateRole).isValid())
            item->setCheckState(checked.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
        // Selection is set on every row, so rows not stored as selected are deselected.
        item->setSelected(selected.contains(item->text()));
    }
}

void restoreControl(QSettings &s, QWidget *w)
{
    const QString textKey = QStringLiteral("text");
    const QString valueKey = QStringLiteral("value");
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        if (s.contains(textKey))
            e->setText(s.value(textKey).toString());
    } else if (auto *pe = qobject_cast<QPlainTextEdit *>(w)) {
        if (s.contains(textKey))
            pe->setPlainText(s.value(textKey).toString());
    } else if (auto *te = qobject_cast<QTextEdit *>(w)) {
        if (s.contains(textKey))
            te->setPlainText(s.value(textKey).toString());
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        restoreCombo(s, c);
    } else if (auto *cb = qobject_cast<QCheckBox *>(w)) {
        if (s.contains(QStringLiteral("checkState")))
            cb->setCheckState(Qt::CheckState(s.value(QStringLiteral("checkState")).toInt()));
    } else if (auto *rb = qobject_cast<QRadioButton *>(w)) {
        // Only a stored true is applied; checking one button of an exclusive group unchecks its
        // siblings, so the button stored as checked decides.
        if (s.value(QStringLiteral("checked")).toBool())
            rb->setChecked(true);
    } else if (auto *l = qobject_cast<QListWidget *>(w)) {
        if (s.contains(QStringLiteral("checked")) || s.contains(QStringLiteral("selected")))
            restoreList(s, l);
    } else if (auto *sp = qobject_cast<QSpinBox *>(w)) {
        if (s.contains(valueKey))
            sp->setValue(s.value(valueKey).toInt());
    } else if (auto *dsp = qobject_cast<QDoubleSpinBox *>(w)) {
        if (s.contains(valueKey))
            dsp->setValue(s.value(valueKey).toString().toDouble());
    } else if (auto *de = qobject_cast<QDateTimeEdit *>(w)) {
        // A missing key gives an empty string, which parses as invalid, so the edit keeps its
        // current value.
        const QDateTime dt = QDateTime::fromString(s.value(QStringLiteral("dateTime")).toString(), Qt::ISODate);
        if (dt.isValid())
            de->setDateTime(dt);
    } else if (auto *tw = qobject_cast<QTabWidget *>(w)) {
        // Defaults to -1 when nothing is stored; a tab disabled since the save is not opened.
        const int index = s.value(QStringLiteral("index"), -1).toInt();
        if (index >= 0 && index < tw->count() && tw->isTabEnabled(index))
            tw->setCurrentIndex(index);
    }
}

} // namespace

void setFormStateUser(const QString &user)
{
    g_user = user;
}

QString formStateUser()
{
    return g_user.isEmpty() ? windowsUserName() : g_user;
}

QString formStateWindowName(const QWidget *window)
{
    // A window without an objectName shares its group with every other unnamed window of the same
    // class.
    return window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                          : window->objectName();
}

bool saveFormState(QWidget *window, const QString &suffix)
{
    if (!window)
        return true;
    QSettings settings;
    const QString group = groupFor(window, suffix);
    // Clearing the whole group first means controls that are gone, or now unnamed, keep no old
    // values.
    settings.remove(group);
    for (QWidget *w : namedControls(window)) {
        settings.beginGroup(group + QLatin1Char('/') + keyPart(w->objectName()));
        saveControl(settings, w);
        settings.endGroup();
    }
    // Forces the write now, so that status() reports whether it reached storage; a caller can name
    // formStateFile() in its message.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString formStateFile()
{
    // A default-constructed QSettings, the same kind save and restore use, so this names their
    // file.
    return QSettings().fileName();
}

void restoreFormState(QWidget *window, const QString &suffix)
{
    if (!window)
        return;
    QSettings settings;
    const QString group = groupFor(window, suffix);
    for (QWidget *w : namedControls(window)) {
        settings.beginGroup(group + QLatin1Char('/') + keyPart(w->objectName()));
        restoreControl(settings, w);
        settings.endGroup();
    }
}

bool isControlArrayMember(const QWidget *control)
{
    return control && arrayName().match(control->objectName()).hasMatch();
}

QString controlArrayName(const QWidget *control)
{
    if (!control)
        return QString();
    const QRegularExpressionMatch m = arrayName().match(control->objectName());
    return m.hasMatch() ? m.captured(1) : control->objectName();
}

int controlArrayIndex(const QWidget *control)
{
    if (!control)
        return -1;
    const QRegularExpressionMatch m = arrayName().match(control->objectName());
    // A digit run too long for an int makes toInt return 0.
    return m.hasMatch() ? m.captured(2).toInt() : -1;
}

} // namespace platform
