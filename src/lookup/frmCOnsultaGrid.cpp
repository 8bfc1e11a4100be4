#include "frmCOnsultaGrid.h"

#include "Configuracion.h"
#include "DB_Dll.h"
#include "ExisteArticulo.h"
#include "ModErrores.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "SubConsultaLike.h"
#include "TextUtil.h"
#include "Utilidades.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

namespace lookup {

namespace {

constexpr int kTwips = 15;

QString celda(QTableWidget *g, int f, int c)
{
    const QTableWidgetItem *it = g->item(f, c);
    return it ? it->text() : QString();
}

void fijarCelda(QTableWidget *g, int f, int c, const QString &t)
{
    QTableWidgetItem *it = g->item(f, c);
    if (!it) {
        it = new QTableWidgetItem;
        g->setItem(f, c, it);
    }
    it->setText(t);
}

// A colour number of the configuration (blue, green, red from the high byte
// down) as a colour.
QColor colorNumero(qint32 c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

void LimpiarFilaGrilla(QTableWidget *g, int fila, int desde)
{
    for (int c = desde; c < g->columnCount(); ++c)
        fijarCelda(g, fila, c, QString());
}

} // namespace

frmCOnsultaGrid::frmCOnsultaGrid(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCOnsultaGrid"));
    setWindowTitle(QStringLiteral("Consulta Articulos"));
    setFixedSize(7260 / kTwips, 3705 / kTwips);
    m_grilla = new QTableWidget(1, 3, this);
    m_grilla->setObjectName(QStringLiteral("MSFlexGrid1"));
    m_grilla->setGeometry(120 / kTwips, 120 / kTwips, 7005 / kTwips, 2880 / kTwips);
    m_grilla->setHorizontalHeaderLabels({QString(), QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION")});
    m_grilla->verticalHeader()->hide();
    m_grilla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grilla->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_grilla->setColumnWidth(0, 400 / kTwips);
    m_grilla->setColumnWidth(1, 2000 / kTwips);
    m_grilla->setColumnWidth(2, 4500 / kTwips);
    m_grilla->setCurrentCell(0, 1);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("txtEdit"));
    m_edit->resize(855 / kTwips, 285 / kTwips);
    m_edit->hide();
    m_aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    m_aceptar->setObjectName(QStringLiteral("CmdAceptar"));
    m_aceptar->setGeometry(4800 / kTwips, 3120 / kTwips, 1575 / kTwips, 495 / kTwips);
    m_salir = new QPushButton(QStringLiteral("Cancelar"), this);
    m_salir->setObjectName(QStringLiteral("cmdSalir"));
    m_salir->setGeometry(840 / kTwips, 3120 / kTwips, 1575 / kTwips, 495 / kTwips);
    connect(m_aceptar, &QPushButton::clicked, this, &frmCOnsultaGrid::CmdAceptar_Click);
    connect(m_salir, &QPushButton::clicked, this, &frmCOnsultaGrid::cmdSalir_Click);
    connect(m_grilla, &QTableWidget::currentCellChanged, this, [this](int, int, int, int) {
        if (m_edit->isVisible())
            ocultarEditor(true);
        else
            m_edit->clear();
        TextPropiedades(m_edit, m_grilla->currentColumn());
    });
    connect(m_grilla, &QTableWidget::cellDoubleClicked, this, [this](int, int) { MsflexGridEdt(32); });
    m_grilla->installEventFilter(this);
    m_edit->installEventFilter(this);
    TextPropiedades(m_edit, 1);
}

frmCOnsultaGrid &frmCOnsultaGrid::instancia()
{
    static frmCOnsultaGrid *unica = new frmCOnsultaGrid;
    return *unica;
}

void frmCOnsultaGrid::TextPropiedades(QLineEdit *Texto, int Columna)
{
    Texto->setProperty("DataField", QString());
    Texto->setProperty("Tag", QString());
    Texto->setMaxLength(32767);
    switch (Columna) {
    case 0: Texto->setProperty("DataField", QStringLiteral("Posicion")); break;
    case 1:
        Texto->setProperty("DataField", QStringLiteral("IdArt"));
        Texto->setProperty("Tag", QStringLiteral("V_MA_ARTICULOS"));
        Texto->setMaxLength(25);
        break;
    case 2: Texto->setProperty("DataField", QStringLiteral("Descripcion")); break;
    case 3: Texto->setProperty("DataField", QStringLiteral("Imagen")); break;
    default: break;
    }
}

void frmCOnsultaGrid::moverEditorACelda()
{
    const int f = m_grilla->currentRow(), c = m_grilla->currentColumn();
    const QRect r = m_grilla->visualRect(m_grilla->model()->index(f, c));
    const QPoint p = m_grilla->viewport()->mapTo(this, r.topLeft());
    m_edit->setGeometry(p.x(), p.y(), r.width(), m_edit->height());
    m_edit->show();
    TextPropiedades(m_edit, c);
    desplazarUnaFila();
    m_edit->setFocus();
}

bool frmCOnsultaGrid::desplazarUnaFila()
{
    const int f = m_grilla->currentRow(), c = m_grilla->currentColumn();
    if (f < 0 || c < 0)
        return false;
    const QRect r = m_grilla->visualRect(m_grilla->model()->index(f, c));
    const int fondo = m_grilla->viewport()->mapTo(m_grilla, QPoint(0, r.top() + r.height())).y();
    if (fondo <= m_grilla->height())
        return false;
    QScrollBar *barra = m_grilla->verticalScrollBar();
    const int antes = barra->value();
    barra->setValue(antes + 1);
    return barra->value() != antes;
}

void frmCOnsultaGrid::txtEdit_GotFocus()
{
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Base, colorNumero(ModGlobal::ColorFondo));
    pal.setColor(QPalette::Text, colorNumero(ModGlobal::ColorLetra));
    m_edit->setPalette(pal);
}

void frmCOnsultaGrid::MsflexGridEdt(int KeyAscii)
{
    const int c = m_grilla->currentColumn();
    if (c == 0 || c == 2 || m_grilla->currentRow() < 0)
        return;
    if (KeyAscii >= 0 && KeyAscii <= 32) {
        m_edit->setText(celda(m_grilla, m_grilla->currentRow(), c));
        m_edit->setCursorPosition(m_edit->text().length());
    } else {
        m_edit->setText(QString(QChar(KeyAscii)));
        m_edit->setCursorPosition(1);
    }
    moverEditorACelda();
}

void frmCOnsultaGrid::ocultarEditor(bool pasarTexto)
{
    if (pasarTexto && m_edit->isVisible() && m_grilla->currentRow() >= 0)
        fijarCelda(m_grilla, m_grilla->currentRow(), m_grilla->currentColumn(), m_edit->text());
    m_edit->hide();
}

void frmCOnsultaGrid::EditKeyCode(int KeyCode)
{
    switch (KeyCode) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ocultarEditor(true);
        m_grilla->setFocus();
        if (m_grilla->currentColumn() == 1) {
            const int f = m_grilla->currentRow();
            if (f + 1 >= m_grilla->rowCount())
                m_grilla->insertRow(m_grilla->rowCount());
            m_grilla->setCurrentCell(f + 1, 1);
        }
        break;
    case Qt::Key_Escape:
        ocultarEditor(false);
        m_grilla->setFocus();
        break;
    case Qt::Key_Up:
        ocultarEditor(true);
        m_grilla->setFocus();
        if (m_grilla->currentRow() > 0)
            m_grilla->setCurrentCell(m_grilla->currentRow() - 1, m_grilla->currentColumn());
        break;
    case Qt::Key_Down:
        ocultarEditor(true);
        m_grilla->setFocus();
        if (m_grilla->currentRow() + 1 < m_grilla->rowCount())
            m_grilla->setCurrentCell(m_grilla->currentRow() + 1, 0);
        break;
    default: break;
    }
    desplazarUnaFila();
}

void frmCOnsultaGrid::MsflexKey(int KeyCode)
{
    const int f = m_grilla->currentRow();
    if (KeyCode == Qt::Key_Delete && f >= 0) {
        if (m_grilla->rowCount() > 1)
            m_grilla->removeRow(f);
        else
            LimpiarFilaGrilla(m_grilla, f, 0);
    } else if (KeyCode == Qt::Key_Insert) {
        m_grilla->insertRow(f + 1);
    } else if (KeyCode == Qt::Key_End) {
        m_aceptar->setFocus();
    }
}

bool frmCOnsultaGrid::CampoValida(QLineEdit *Texto)
{
    m_campoInvalido = false;
    const QString codigo = Texto->text().trimmed();
    if (Texto->property("DataField").toString().trimmed() != QLatin1String("IdArt") || codigo.isEmpty())
        return true;
    auto rechazar = [this](const QString &texto) {
        platform::MsgBox(texto, vb::vbOKOnly | vb::vbCritical, QStringLiteral("Aviso al operador"));
        m_campoInvalido = true;
        return false;
    };
    QString resuelto = codigo;
    ado::Recordset rs;
    ArticuloBuscado a;
    // The check is the window's task: another station's lock costs it one
    // short wait and the busy question, however many searches it makes.
    const DB_Dll::TareaDeVentana tarea(DB_Dll::Main());
    if (!ExisteArticulo(resuelto, rs, a)) {
        if (a.LecturaFallida) {
            // Not read (the operator answered the question or the error box):
            // the code stays for another try, never called missing.
            m_campoInvalido = true;
            return false;
        }
        return rechazar(QStringLiteral("El artículo ingresado es inexistente!!!"));
    }
    Texto->setText(resuelto.trimmed());
    auto suspendido = [&rs](const char *campo) {
        return rs.HasField(QLatin1String(campo))
            && ModGlobal::ValorLogico(platform::nz(rs.Fields(QLatin1String(campo)).Value()), true);
    };
    if (suspendido("SUSPENDIDO") || suspendido("SUSPENDIDOV"))
        return rechazar(
            QStringLiteral("El Código Informado se encuentra suspendido, para utilizarlo debe habilitarlo desde "
                           "Maestro de Articulos"));
    const QString descripcion = platform::nz(rs.Fields(QStringLiteral("Descripcion")).Value()).trimmed();
    const int f = m_grilla->currentRow();
    fijarCelda(m_grilla, f, 1, resuelto.trimmed());
    fijarCelda(m_grilla, f, 0, QString::number(f + 1));
    fijarCelda(m_grilla, f, 2, descripcion);
    m_grilla->insertRow(m_grilla->rowCount());
    return true;
}

QString frmCOnsultaGrid::filtroArticulos()
{
    QString filtro;
    const QString lista = Cfg(QStringLiteral("SAVR_LISTAPR")).trimmed();
    // a blank price list does not count as set
    if (!lista.isEmpty())
        filtro = QStringLiteral(" (v_ma_precios.Idlista = '")
            + platform::codeWidth(lista, 4).replace(QLatin1Char('\''), QStringLiteral("''"))
            + QStringLiteral("' and v_ma_precios.TipoLista = 'V') ");
    if (filtro.trimmed().isEmpty())
        return QStringLiteral(" (SUSPENDIDO=0 OR SUSPENDIDO IS NULL) AND (SUSPENDIDOV=0 OR SUSPENDIDOV IS NULL)");
    return filtro
        + QStringLiteral(" AND (SUSPENDIDO=0 OR SUSPENDIDO IS NULL) AND (SUSPENDIDOV=0 OR SUSPENDIDOV IS NULL)");
}

void frmCOnsultaGrid::CmdConsultar()
{
    const QString tag = m_edit->property("Tag").toString();
    if (tag.isEmpty() || tag.compare(QLatin1String("V_MA_ARTICULOS"), Qt::CaseInsensitive) != 0)
        return;
    const QString tabla =
        ModGlobal::MostrarStockenConsultas ? QStringLiteral("Stk_MA_Articulos") : QStringLiteral("V_MA_Articulos");
    QString clave, e1, e2, e3;
    {
        // One task for the price list's setting and the search.
        const DB_Dll::TareaDeVentana tarea(DB_Dll::Main());
        const QString filtro = filtroArticulos();
        if (tarea.cancelada())
            return;
        SubConsultaLike(tabla, m_edit->text(), clave, 0, filtro, e1, e2, e3);
        if (tarea.cancelada())
            return;
    }
    m_edit->clear();
    if (clave.trimmed().isEmpty())
        return;
    if (m_grilla->currentColumn() != 1)
        m_grilla->setCurrentCell(qMax(0, m_grilla->currentRow()), 1);
    m_edit->setText(clave.trimmed());
    moverEditorACelda();
    if (CampoValida(m_edit))
        EditKeyCode(Qt::Key_Return);
}

void frmCOnsultaGrid::CmdAceptar_Click()
{
    QStringList codigos;
    for (int f = 0; f < m_grilla->rowCount(); ++f) {
        const QString c = celda(m_grilla, f, 1).trimmed();
        if (!c.isEmpty())
            codigos << c;
    }
    idArts = codigos.join(QStringLiteral(", "));
    lAcepto = true;
    hide();
    done(QDialog::Accepted);
}

void frmCOnsultaGrid::cmdSalir_Click()
{
    lAcepto = false;
    hide();
    done(QDialog::Rejected);
}

bool frmCOnsultaGrid::eventFilter(QObject *obj, QEvent *ev)
{
    if (obj == m_edit && ev->type() == QEvent::FocusIn)
        txtEdit_GotFocus();
    if (ev->type() != QEvent::KeyPress)
        return QDialog::eventFilter(obj, ev);
    try {
        if (teclaEn(obj, static_cast<QKeyEvent *>(ev)))
            return true;
    } catch (...) {
        InformarFalla(objectName(),
                      obj == m_edit ? QStringLiteral("txtEdit_KeyDown") : QStringLiteral("MSFlexGrid1_KeyDown"));
        return true;
    }
    return QDialog::eventFilter(obj, ev);
}

bool frmCOnsultaGrid::teclaEn(QObject *obj, QKeyEvent *k)
{
    if (k->key() == Qt::Key_F5) {
        CmdConsultar();
        return true;
    }
    if (obj == m_edit) {
        const int key = k->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Up
            || key == Qt::Key_Down) {
            if (CampoValida(m_edit))
                EditKeyCode(key);
            return true;
        }
    } else if (obj == m_grilla) {
        const int key = k->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Insert || key == Qt::Key_End) {
            MsflexKey(key);
            return true;
        }
        const QString t = k->text();
        if (!t.isEmpty() && t.at(0).isPrint()) {
            MsflexGridEdt(t.at(0).unicode());
            return true;
        }
    }
    return false;
}

void frmCOnsultaGrid::keyPressEvent(QKeyEvent *ev)
{
    if (ev->key() == Qt::Key_F5) {
        try {
            CmdConsultar();
        } catch (...) {
            InformarFalla(objectName(), QStringLiteral("CmdConsultar"));
        }
        return;
    }
    QDialog::keyPressEvent(ev);
}

} // namespace lookup
