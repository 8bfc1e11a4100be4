/*
 * Saves and restores the state of a window's controls in TA_CONFIG_FORM, one row per control
 * property, keyed by the window's object name plus a suffix and by the user.
 * GrabarConfigFormulario walks the named controls, turns each one into rows with filasDe and
 * replaces the stored rows in one transaction. LeerConfigFormulario loads the rows in id order
 * into FilasGuardadas, hands each control to aplicarControl and then restores the window's
 * geometry. Templates reuse the same rows under a suffix of the form "@form@name", and because the
 * suffix holds '@' they are stored with an empty user. Sizes are stored as pixels multiplied by
 * kTwipsPorPixel.
 */
#include "ConfigFormulario.h"

#include "DB_Dll.h"
#include "FormState.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "Principal.h"
#include "TextUtil.h"

#include <QCheckBox>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTextEdit>
#include <QTreeWidget>
#include <cmath>

namespace {

// A 200-pixel column is saved as 3000 and read back as 200.
constexpr int kTwipsPorPixel = 15;
// Form keys are cut to this length before they are written or compared.
constexpr int kLargoFormulario = 100; // TA_CONFIG_FORM.FORMULARIO
const QString kPlantilla = QStringLiteral("CboPlantilla");

// One saved row (without the form key and user).
struct Fila {
    QString tipo, nombre, propiedad, dataField, valor;
};

// Writes and lookups both cut text to the column width, so they compare the same stored prefix.
QString ajustar(const QString &s, int ancho)
{
    return s.left(ancho);
}

QString claveFormulario(QWidget *v, const QString &sufijo)
{
    return v->objectName() + sufijo;
}
QString usuarioDe(const QString &sufijo)
{
    // A suffix with '@' marks a template, which uses an empty user; any other suffix is tied to
    // the logged user.
    return sufijo.contains(QLatin1Char('@')) ? QString() : ModGlobal::UsuarioLogeado;
}

QString dataFieldDe(const QWidget *w)
{
    return w->property("DataField").toString();
}
QString nombreDe(const QWidget *w)
{
    return platform::controlArrayName(w);
}
QString tipoDe(const QWidget *w)
{
    return QString::fromLatin1(w->metaObject()->className());
}
QString indiceODe(const QWidget *w, const QString &otro)
{
    // Members of a control array are told apart by their index, which then takes the place of the
    // DATAFIELD value.
    return platform::isControlArrayMember(w) ? QString::number(platform::controlArrayIndex(w)) : otro;
}

bool esTexto(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w)
        || qobject_cast<const QPlainTextEdit *>(w);
}
QString textoDe(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLineEdit *>(w))
        return l->text();
    if (auto *t = qobject_cast<const QTextEdit *>(w))
        return t->toPlainText();
    // Called only after esTexto has matched, so w is one of the three editor types.
    return qobject_cast<const QPlainTextEdit *>(w)->toPlainText();
}
void ponerTexto(QWidget *w, const QString &s)
{
    if (auto *l = qobject_cast<QLineEdit *>(w))
        l->setText(s);
    else if (auto *t = qobject_cast<QTextEdit *>(w))
        t->setPlainText(s);
    else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        p->setPlainText(s);
}

bool textoOmitido(const QWidget *w)
{
    // Only the first element of the Txtfields array is left out, and only when it is bound to
    // Codigo, Cuenta or a field starting with ID; its text is then not saved.
    if (nombreDe(w).compare(QStringLiteral("Txtfields"), Qt::CaseInsensitive) != 0
        || platform::controlArrayIndex(w) != 0)
        return false;
    const QString df = dataFieldDe(w);
    return platform::isOneOf(df, {QStringLiteral("Codigo"), QStringLiteral("Cuenta")})
        || platform::isOneOf(df.left(2), {QStringLiteral("ID")});
}

// The header (list view) or the grid whose column widths are kept.
QHeaderView *encabezadoDe(QWidget *w, bool *esVista)
{
    *esVista = false;
    // A tree widget's columns are addressed by their titles, while a table view's columns are
    // addressed by position.
    if (auto *t = qobject_cast<QTreeWidget *>(w)) {
        *esVista = true;
        return t->header();
    }
    if (auto *g = qobject_cast<QTableView *>(w))
        return g->horizontalHeader();
    return nullptr;
}

// A tree without a header item gives empty titles, so all of its columns then share the same
// lookup key.
QString tituloColumna(QTreeWidget *t, int c)
{
    return t->headerItem() ? t->headerItem()->text(c) : QString();
}

// The rows a control gives.
QList<Fila> filasDe(QWidget *w, bool listas)
{
    QList<Fila> filas;
    const QString tipo = tipoDe(w);
    const QString nombre = nombreDe(w);
    if (esTexto(w)) {
        if (!textoOmitido(w))
            filas.append({tipo, nombre, QStringLiteral("Text"), dataFieldDe(w), textoDe(w)});
    } else if (auto *c = qobject_cast<QCheckBox *>(w)) {
        // The stored values are 1 for checked, 2 for partly checked and 0 for unchecked, and
        // aplicarControl maps them back the same way.
        filas.append({tipo, nombre, QStringLiteral("Value"), indiceODe(w, dataFieldDe(w)),
                      QString::number(c->checkState() == Qt::Checked                ? 1
                                          : c->checkState() == Qt::PartiallyChecked ? 2
                                                                                    : 0)});
    } else if (auto *o = qobject_cast<QRadioButton *>(w)) {
        // Without an array index, the button's own object name fills DATAFIELD.
        filas.append({tipo, nombre, QStringLiteral("Value"), indiceODe(w, w->objectName()),
                      o->isChecked() ? QStringLiteral("True") : QStringLiteral("False")});
    } else if (auto *cb = qobject_cast<QComboBox *>(w)) {
        filas.append({tipo, nombre, QStringLiteral("ListIndex"), dataFieldDe(w), QString::number(cb->currentIndex())});
    } else if (auto *l = qobject_cast<QListWidget *>(w)) {
        // List contents are saved only when asked for. Each item gives a List row followed by its
        // Selected row, in item order.
        if (listas)
            for (int i = 0; i < l->count(); ++i) {
                filas.append({tipo, nombre, QStringLiteral("List"), dataFieldDe(w), l->item(i)->text()});
                filas.append({tipo, nombre, QStringLiteral("Selected"), dataFieldDe(w),
                              l->item(i)->isSelected() ? QStringLiteral("True") : QStringLiteral("False")});
            }
    } else {
        bool esVista = false;
        QHeaderView *h = encabezadoDe(w, &esVista);
        if (!h)
            return filas;
        if (esVista) {
            auto *t = static_cast<QTreeWidget *>(w);
            // All widths come first, then all positions, each indexed by logical column;
            // visualIndex records where that column is currently shown.
            for (int c = 0; c < h->count(); ++c)
                filas.append({tipo, nombre, QStringLiteral("ColWidth"), tituloColumna(t, c),
                              QString::number(h->sectionSize(c) * kTwipsPorPixel)});
            for (int c = 0; c < h->count(); ++c)
                filas.append({tipo, nombre, QStringLiteral("ColPosition"), tituloColumna(t, c),
                              QString::number(h->visualIndex(c))});
        } else {
            // PageSize and CamposSel are saved only if the widget has a property of that name.
            for (const char *p : {"PageSize", "CamposSel"})
                if (w->property(p).isValid())
                    filas.append({tipo, nombre, QString::fromLatin1(p), QString(), w->property(p).toString()});
            // Grid widths carry no title, so on reading they are matched to columns by the order
            // of their rows.
            for (int c = 0; c < h->count(); ++c)
                filas.append({tipo, nombre, QStringLiteral("ColWidth"), QString(),
                              QString::number(h->sectionSize(c) * kTwipsPorPixel)});
        }
    }
    return filas;
}

// The window's own named controls, in creation order (the inner editors of
// combo and spin boxes are not controls of their own).
QList<QWidget *> controlesDe(QWidget *v)
{
    QList<QWidget *> lista;
    // findChildren searches every descendant, not only direct children; unnamed widgets and Qt's
    // internal qt_ parts are skipped.
    for (QWidget *w : v->findChildren<QWidget *>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QStringLiteral("qt_")))
            continue;
        if (qobject_cast<QComboBox *>(w->parentWidget()) || qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
            continue;
        lista.append(w);
    }
    return lista;
}

bool coincideFiltro(const QString &filtro, const Fila &f)
{
    // An empty filter matches every row; otherwise the type or the control name must match, in any
    // case.
    return filtro.isEmpty() || f.tipo.compare(filtro, Qt::CaseInsensitive) == 0
        || f.nombre.compare(filtro, Qt::CaseInsensitive) == 0;
}

bool ajustable(QWidget *v)
{
    // A window whose minimum and maximum sizes are equal counts as fixed, and its stored width and
    // height are ignored.
    return v->minimumSize() != v->maximumSize();
}

} // namespace

bool GrabarConfigFormulario(QWidget *Ventana, const QString &Sufijo, const QString &Filtro, bool GrabarListas,
                            QString *Error)
{
    // Without a window or an open connection nothing is written, and the error text is set if the
    // caller asked for it.
    if (!Ventana || !Principal::abierta()) {
        if (Error)
            *Error = QStringLiteral("La conexion no esta abierta");
        return false;
    }
    // A long window name plus suffix is cut to the 100 characters of the FORMULARIO column.
    const QString clave = ajustar(claveFormulario(Ventana, Sufijo), kLargoFormulario);
    const QString usuario = ajustar(usuarioDe(Sufijo), 50);
    QList<Fila> filas;
    QString ultimoDataField;
    for (QWidget *w : controlesDe(Ventana)) {
        for (const Fila &f : filasDe(w, GrabarListas)) {
            filas.append(f);
            // The window rows below reuse the DATAFIELD of the last control row produced, which is
            // why aplicarGeometria looks them up whatever DATAFIELD they carry.
            ultimoDataField = f.dataField;
        }
    }
    // Geometry is saved only for the window's own configuration, never for templates or any other
    // suffix.
    if (Sufijo.isEmpty()) {
        const QString nombre = Ventana->objectName();
        const QRect g = Ventana->geometry();
        // Values and names are paired by position: a window at top 10 and left 20, sized 800 by
        // 600, gives Top 150, Left 300, Width 12000 and Height 9000.
        const int valores[4] = {g.top(), g.left(), g.width(), g.height()};
        const char *props[4] = {"Top", "Left", "Width", "Height"};
        for (int i = 0; i < 4; ++i)
            filas.append({nombre, nombre, QString::fromLatin1(props[i]), ultimoDataField,
                          QString::number(valores[i] * kTwipsPorPixel)});
    }
    QString error;
    // The statements raise: a failure (another station's lock included) ends
    // the transaction before anything is asked, so no lock is held while the
    // operator reads the question.
    ado::Connection &cn = Principal::instancia().gCnn;
    const bool ok = Principal::enTransaccion(
        [&] {
            // The old rows are deleted inside the same transaction as the inserts, so a failure
            // leaves the previous configuration in place. With a filter, only rows whose name or
            // type matches it are deleted and rewritten.
            QString borrar = QStringLiteral("DELETE FROM TA_CONFIG_FORM WHERE FORMULARIO = ? AND USUARIO = ?");
            QVariantList valores{clave, usuario};
            if (!Filtro.isEmpty()) {
                borrar += QStringLiteral(" AND (NOMBRE = ? OR TIPOOBJETO = ?)");
                valores << ajustar(Filtro, 50) << ajustar(Filtro, 50);
            }
            cn.Execute(borrar, valores);
            for (const Fila &f : filas) {
                if (!coincideFiltro(Filtro, f))
                    continue;
                cn.Execute(QStringLiteral("INSERT INTO TA_CONFIG_FORM (FORMULARIO,USUARIO,TIPOOBJETO,NOMBRE,PROPIEDAD,"
                                          "DATAFIELD,VALOR) VALUES (?,?,?,?,?,?,?)"),
                           {clave, usuario, ajustar(f.tipo, 50), ajustar(f.nombre, 50), ajustar(f.propiedad, 50),
                            ajustar(f.dataField, 50), f.valor});
            }
            return true;
        },
        Principal::Instancia::Principal, &error);
    // A failure that comes with no text gets a generic message, so the caller always has something
    // to show.
    if (!ok && Error)
        *Error = error.trimmed().isEmpty() ? QStringLiteral("No se pudo completar la grabacion") : error;
    return ok;
}

void PrepararConfigFormulario(QWidget *, const QString &) {}

namespace {

// The saved rows of one window and user, looked up by control and property.
class FilasGuardadas {
public:
    // Takes the rows by value and moves them in; every lookup then scans this list.
    explicit FilasGuardadas(QList<QSqlRecord> filas) : m_filas(std::move(filas)) {}
    // Rows of one control property, in ID order. `cualquierDataField`: the
    // window's own rows, found whatever DATAFIELD they carry.
    QStringList buscar(const QString &tipo, const QString &nombre, const QString &df, const QString &prop,
                       bool cualquierDataField = false) const
    {
        QStringList valores;
        for (const QSqlRecord &r : m_filas) {
            // The probe is cut to 50 characters and compared without case, matching how the values
            // were cut when they were written.
            auto igual = [&](const char *col, const QString &v) {
                return r.value(QString::fromLatin1(col)).toString().compare(ajustar(v, 50), Qt::CaseInsensitive) == 0;
            };
            if (igual("TIPOOBJETO", tipo) && igual("NOMBRE", nombre) && (cualquierDataField || igual("DATAFIELD", df))
                && igual("PROPIEDAD", prop))
                valores.append(platform::nz(r.value(QStringLiteral("VALOR"))));
        }
        return valores;
    }

private:
    // All rows of one form key and user, in the id order the query returned.
    QList<QSqlRecord> m_filas;
};

// Column widths and positions of a list or grid control.
void aplicarEncabezado(const FilasGuardadas &g, QWidget *w, const QString &tipo, const QString &nombre)
{
    bool esVista = false;
    QHeaderView *h = encabezadoDe(w, &esVista);
    if (!h)
        return;
    if (esVista) {
        auto *t = static_cast<QTreeWidget *>(w);
        for (int c = 0; c < h->count(); ++c) {
            // A missing row leaves that column as it is.
            const QStringList ancho = g.buscar(tipo, nombre, tituloColumna(t, c), QStringLiteral("ColWidth"));
            if (!ancho.isEmpty())
                h->resizeSection(c, int(platform::textToLong(ancho.first()) / kTwipsPorPixel));
        }
        for (int c = 0; c < h->count(); ++c) {
            const QStringList pos = g.buscar(tipo, nombre, tituloColumna(t, c), QStringLiteral("ColPosition"));
            if (!pos.isEmpty())
                h->moveSection(h->visualIndex(c), int(platform::textToLong(pos.first())));
        }
        return;
    }
    for (const char *p : {"PageSize", "CamposSel"}) {
        const QStringList v = g.buscar(tipo, nombre, QString(), QString::fromLatin1(p));
        // A stored value is applied, trimmed, only if the widget still has that property.
        if (!v.isEmpty() && w->property(p).isValid())
            w->setProperty(p, v.first().trimmed());
    }
    const QStringList anchos = g.buscar(tipo, nombre, QString(), QStringLiteral("ColWidth"));
    // Stored widths beyond the grid's column count are ignored, and columns with no stored width
    // keep their size.
    for (int k = 0; k < anchos.size() && k < h->count(); ++k)
        h->resizeSection(k, int(platform::textToLong(anchos[k]) / kTwipsPorPixel));
}

// One control's saved value (the template list keeps its own).
void aplicarControl(const FilasGuardadas &g, QWidget *w)
{
    const QString tipo = tipoDe(w);
    const QString nombre = nombreDe(w);
    if (esTexto(w)) {
        const QStringList v = g.buscar(tipo, nombre, dataFieldDe(w), QStringLiteral("Text"));
        if (!v.isEmpty())
            ponerTexto(w, v.first().trimmed());
    } else if (auto *c = qobject_cast<QCheckBox *>(w)) {
        const QStringList v = g.buscar(tipo, nombre, indiceODe(w, dataFieldDe(w)), QStringLiteral("Value"));
        if (!v.isEmpty()) {
            const int n = int(platform::textToLong(v.first()));
            // Any stored number other than 1 or 2 unchecks the box.
            c->setCheckState(n == 1 ? Qt::Checked : n == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
        }
    } else if (auto *o = qobject_cast<QRadioButton *>(w)) {
        const QStringList v = g.buscar(tipo, nombre, indiceODe(w, w->objectName()), QStringLiteral("Value"));
        // Only a True row checks the button; a False row leaves it as it is.
        if (!v.isEmpty() && v.first().trimmed().compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
            o->setChecked(true);
    } else if (auto *cb = qobject_cast<QComboBox *>(w)) {
        if (w->objectName().compare(kPlantilla, Qt::CaseInsensitive) == 0)
            return;
        // The first entry is a choice like any other; -1 (nothing chosen)
        // leaves the box as it is.
        const QStringList v = g.buscar(tipo, nombre, dataFieldDe(w), QStringLiteral("ListIndex"));
        const qint64 n = v.isEmpty() ? -1 : platform::textToLong(v.first());
        // An index past the current items is ignored as well; a saved 5 is skipped when the box
        // has 3 entries.
        if (n >= 0 && n < cb->count())
            cb->setCurrentIndex(int(n));
    } else {
        aplicarEncabezado(g, w, tipo, nombre);
    }
}

// The window's saved position and size, kept on the screen and not below
// the smallest size a window may have.
void aplicarGeometria(const FilasGuardadas &filas, QWidget *Ventana)
{
    const QString nombre = Ventana->objectName();
    auto valor = [&](const char *prop, int *destino) {
        // Position rows are found by the window's name whatever control was
        // handled before them.
        const QStringList v = filas.buscar(nombre, nombre, QString(), QString::fromLatin1(prop), true);
        if (v.isEmpty())
            return false;
        *destino = int(std::lround(platform::textToLong(v.first()) / double(kTwipsPorPixel)));
        return true;
    };
    QRect g = Ventana->geometry();
    int n = 0;
    if (valor("Top", &n))
        g.moveTop(n);
    if (valor("Left", &n))
        g.moveLeft(n);
    // Only a resizable window gets its stored width and height.
    if (ajustable(Ventana)) {
        if (valor("Width", &n))
            g.setWidth(n);
        if (valor("Height", &n))
            g.setHeight(n);
    }
    const QRect pantalla =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1280, 800);
    // 3500 stored units make 233 pixels with integer division.
    const int minimo = 3500 / kTwipsPorPixel;
    // A position left of the screen or beyond its width goes back to 0; for example, a left of
    // 1300 on a 1280-wide screen becomes 0.
    if (g.left() < 0 || g.left() > pantalla.width())
        g.moveLeft(0);
    if (g.top() < 0 || g.top() > pantalla.height())
        g.moveTop(0);
    if (ajustable(Ventana)) {
        // The width is capped at the screen width, while the height is only raised to the minimum.
        if (g.width() > pantalla.width())
            g.setWidth(pantalla.width());
        if (g.width() < minimo)
            g.setWidth(minimo);
        if (g.height() < minimo)
            g.setHeight(minimo);
    }
    Ventana->setGeometry(g);
}

} // namespace

void LeerConfigFormulario(QWidget *Ventana, const QString &Sufijo, const QString &Filtro)
{
    if (!Ventana)
        return;
    PrepararConfigFormulario(Ventana, Sufijo);
    QList<QSqlRecord> guardadas;
    // If the query fails, the window is left untouched.
    if (!Principal::consultar(QStringLiteral("SELECT * FROM TA_CONFIG_FORM  with(nolock)  WHERE FORMULARIO = ? AND "
                                             "USUARIO = ? order by id"),
                              {ajustar(claveFormulario(Ventana, Sufijo), 100), ajustar(usuarioDe(Sufijo), 50)},
                              &guardadas))
        return;
    const FilasGuardadas filas(std::move(guardadas));
    for (QWidget *w : controlesDe(Ventana)) {
        // With a filter, only a control whose object name or array name matches it is applied.
        if (!Filtro.isEmpty() && w->objectName().compare(Filtro, Qt::CaseInsensitive) != 0
            && nombreDe(w).compare(Filtro, Qt::CaseInsensitive) != 0)
            continue;
        aplicarControl(filas, w);
    }
    // Geometry is applied only for the window's own configuration, matching what
    // GrabarConfigFormulario saves.
    if (Sufijo.isEmpty())
        aplicarGeometria(filas, Ventana);
}

namespace {
QComboBox *plantillaDe(QWidget *v)
{
    return v ? v->findChild<QComboBox *>(kPlantilla) : nullptr;
}
QString sufijoPlantilla(const QString &formulario, const QString &nombre)
{
    // Form "Ventas" with name "Mayo" gives "@Ventas@Mayo".
    return QLatin1Char('@') + formulario + QLatin1Char('@') + nombre;
}
} // namespace

int largoMaximoPlantilla(const QString &NombreFormulario, QWidget *Ventana)
{
    // The room left for a name is 100 minus the length of the object name plus "@form@"; an object
    // name of 10 characters and a form name of 8 leave 100 - 20 = 80.
    return kLargoFormulario - int(claveFormulario(Ventana, sufijoPlantilla(NombreFormulario, QString())).size());
}

bool GrabarPlantilla(const QString &NombreFormulario, QWidget *Ventana)
{
    QComboBox *cbo = plantillaDe(Ventana);
    if (!cbo)
        return false;
    // The name is kept as it reads (no blanks around it), and whole: the
    // form key holds 100 characters, so a longer name would be cut and could
    // overwrite another template sharing its start.
    const QString nombre = cbo->currentText().trimmed();
    const int maximo = largoMaximoPlantilla(NombreFormulario, Ventana);
    QString aviso;
    if (nombre.isEmpty())
        aviso = QStringLiteral("Escriba el nombre de la plantilla.");
    else if (nombre.size() > maximo)
        aviso = QStringLiteral("El nombre de la plantilla es demasiado largo: admite hasta %1 caracteres.").arg(maximo);
    if (!aviso.isEmpty()) {
        platform::MsgBox(aviso, vb::vbCritical, QStringLiteral("Aviso al Operador"));
        return false;
    }
    QString error;
    // Another station holding the database: one short wait, the busy
    // question; Cancelar leaves the template unsaved with nothing more shown.
    const DB_Dll::TareaDeVentana tarea(Principal::instancia());
    // Lists are not saved for templates, and with no filter the whole stored template is replaced.
    if (!GrabarConfigFormulario(Ventana, sufijoPlantilla(NombreFormulario, nombre), QString(), false, &error)) {
        if (tarea.cancelada())
            return false;
        // Nothing was saved (the save is one transaction): say so, and do not
        // show the name as if it were stored.
        // The list is left as it was (without the name); the typed name stays
        // in the box for another try.
        platform::MsgBox(QStringLiteral("No se pudo grabar la plantilla \"") + nombre + QStringLiteral("\".\r\n")
                             + error,
                         vb::vbCritical, QStringLiteral("Aviso al Operador"));
        return false;
    }
    // The list is reloaded from the table, and then the saved name is set back into the box.
    CargarPlantillas(NombreFormulario, Ventana);
    cbo->setCurrentText(nombre);
    return true;
}

void AplicarPlantilla(const QString &NombreFormulario, QWidget *Ventana)
{
    QComboBox *cbo = plantillaDe(Ventana);
    if (!cbo)
        return;
    const DB_Dll::TareaDeVentana tarea(Principal::instancia());
    // The box text is used as it stands, without trimming.
    LeerConfigFormulario(Ventana, sufijoPlantilla(NombreFormulario, cbo->currentText()), QString());
}

void EliminarPlantilla(const QString &NombreFormulario, QWidget *Ventana)
{
    QComboBox *cbo = plantillaDe(Ventana);
    if (!cbo)
        return;
    // The name as listed and as it reads trimmed: a template saved with a
    // blank in front of its name is deleted too.
    const QString escrito = cbo->currentText();
    const DB_Dll::TareaDeVentana tarea(Principal::instancia());
    QString error;
    // The statement has no USUARIO condition, so every row under either key is removed.
    const bool borrada = Principal::ejecutar(
        QStringLiteral("DELETE FROM ta_config_form WHERE formulario = ? OR formulario = ?"),
        {ajustar(claveFormulario(Ventana, sufijoPlantilla(NombreFormulario, escrito)), kLargoFormulario),
         ajustar(claveFormulario(Ventana, sufijoPlantilla(NombreFormulario, escrito.trimmed())), kLargoFormulario)},
        Principal::Instancia::Principal, &error);
    // A deletion the database refused is told (the busy question answered
    // Cancelar shows nothing more); the template stays listed as stored.
    if (!borrada && !tarea.cancelada())
        platform::MsgBox(QStringLiteral("No se pudo borrar la plantilla \"") + escrito.trimmed()
                             + QStringLiteral("\".\r\n") + error,
                         vb::vbCritical, QStringLiteral("Aviso al Operador"));
    // The list is reloaded even after a failure, so it shows what the table holds.
    CargarPlantillas(NombreFormulario, Ventana);
}

void CargarPlantillas(const QString &NombreFormulario, QWidget *Ventana)
{
    QComboBox *cbo = plantillaDe(Ventana);
    if (!cbo)
        return;
    const QString marca = QLatin1Char('@') + NombreFormulario + QLatin1Char('@');
    QList<QSqlRecord> filas;
    const DB_Dll::TareaDeVentana tarea(Principal::instancia());
    if (!Principal::consultar(
            QStringLiteral("select formulario from ta_config_form where formulario like ? group by formulario"),
            {QStringLiteral("%") + data::likeLiteral(marca) + QStringLiteral("%")}, &filas)) {
        // a list that could not be read is left as it was
        if (cbo->count() == 0)
            cbo->addItem(QStringLiteral("General"));
        return;
    }
    cbo->clear();
    QStringList nombres;
    for (const QSqlRecord &r : filas) {
        // The stored key is trimmed, then cut after the first case-insensitive match of the
        // marker: "frmVentas@Ventas@Mayo" gives "Mayo".
        const QString f = r.value(0).toString().trimmed();
        const qsizetype pos = f.indexOf(marca, 0, Qt::CaseInsensitive);
        if (pos >= 0)
            nombres.append(f.mid(pos + marca.size()));
    }
    // With no templates stored, the list holds only General.
    if (nombres.isEmpty())
        cbo->addItem(QStringLiteral("General"));
    else
        cbo->addItems(nombres);
    cbo->setCurrentText(QStringLiteral("General"));
}
