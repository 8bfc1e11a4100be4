// The window's commands and its report request: toolbar dispatch, the
// request (statistics, formulas, wait window, report run, hand-off of an
// exported file) and the report run through the report control.
#include "Rp_Corvix.h"
#include "RevisionBase.h"
#include "eMailAux.h"

#include "Ado.h"
#include "Configuracion.h"
#include "DB_Dll.h"
#include "Dll_Display.h"
#include "FrmEsperaRpts.h"
#include "ModErrores.h"
#include "ModGlobal.h"
#include "TextCodec1252.h"
#include "FormulaSeleccion.h"
#include "TextoParametros.h"
#include "MsgBox.h"
#include "PrintObject.h"
#include "ProgramFolder.h"
#include "ReportControl.h"
#include "ServiciosRanking.h"
#include "NombresCodigos.h"
#include "TBarRep.h"
#include "Utility.h"
#include "UtilidadesDatos.h"
#include "DateText.h"
#include "SqliteWaitPump.h"

#include "ReportEngine.h"
#include "BusquedaCodigo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTime>
#include <QElapsedTimer>
#include <QWindow>
#include <functional>

using namespace ranking;

namespace {

const char *const kComandos[] = {"PANTALLA", "IMPRESORA", "COMPARTIR"};

// A control hidden by itself or by a frame (tab pages that are not current
// still count as shown).
bool visibleEnDiseno(const QWidget *w, const QWidget *ventana)
{
    for (const QWidget *p = w; p && p != ventana; p = p->parentWidget()) {
        if (p->isHidden() && !qobject_cast<const QStackedWidget *>(p->parentWidget()))
            return false;
    }
    return true;
}

// What the operator reads when the report engine refuses a step.
QString textoFallaReporte(int numero, const QString &texto)
{
    namespace err = platform::reporterror;
    QString causa;
    switch (numero) {
    case err::ReportNotFound:
    case err::LogonError:
    case err::OutputError: causa = texto.trimmed(); break;
    case err::DataError: causa = QStringLiteral("La base de datos no pudo entregar los datos del reporte."); break;
    default: causa = QStringLiteral("El reporte no admite la combinación de opciones elegida."); break;
    }
    return QStringLiteral("No se pudo generar el reporte.\r\n") + causa
        + QStringLiteral("\r\nEl detalle quedó en el registro de errores.");
}

// The damaged file's message when the engine's failure to deliver the data
// is damage the file's check confirms; "" otherwise.
QString textoDanio(int numero, const QString &texto)
{
    if (numero != platform::reporterror::DataError)
        return QString();
    return revision::textoSiDanada(DB_Dll::Main(), texto);
}

// One line in the error log for a failure the operator saw in plain words.
void registrarEnLog(const QString &rutina, const QString &mensaje, int respuesta)
{
    AgregarLineaLog(QStringLiteral(" - ") + rutina, mensaje, respuesta);
}

// While a request runs, the statements it waits for let the window paint:
// every 50 ms the events waiting are processed (the wait window paints and
// animates, its "_" answers), and while they are, input to every other
// window is dropped: nothing else may start while a statement is running.
class EsperaActiva : public QObject {
public:
    explicit EsperaActiva(std::function<QWidget *()> espera) : m_espera(std::move(espera))
    {
        qApp->installEventFilter(this);
        sqlitefn::setWaitPump([this] {
            m_procesando = true;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            m_procesando = false;
        });
    }
    ~EsperaActiva() override
    {
        sqlitefn::setWaitPump({});
        qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_procesando)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Close: {
            // input reaches the window system's window first, then the widget under it
            const QWidget *espera = m_espera();
            if (!espera)
                return true;
            if (const auto *ventana = qobject_cast<const QWindow *>(watched))
                return ventana != espera->windowHandle();
            const auto *w = qobject_cast<const QWidget *>(watched);
            return !(w && (w == espera || espera->isAncestorOf(w)));
        }
        default: return false;
        }
    }

private:
    std::function<QWidget *()> m_espera;
    bool m_procesando = false;
};

} // namespace

// ---------------------------------------------------------------- state

std::unique_ptr<platform::ReportControl> Rp_Corvix::crearControl()
{
    if (fabricaControlActual())
        return fabricaControlActual()();
    return std::make_unique<reportengine::ReportEngineControl>();
}

ranking::RankingState Rp_Corvix::EstadoActual() const
{
    RankingState s;
    s.SSTab1 = SSTab1->currentIndex();
    s.txtfields.clear();
    for (QLineEdit *t : txtfields)
        // a disabled box filters nothing: the operator cannot change what it holds
        s.txtfields.append(
            {t->property("DataField").toString(), t->isEnabled() ? t->text() : QString(), visibleEnDiseno(t, this)});
    for (int i = 0; i < kCantidadOpciones; ++i)
        s.OptTipoRep[i] = OptTipoRep[i]->isChecked();
    for (int i = 0; i < kCantidadRanking; ++i)
        s.optTipoRanking[i] = optTipoRanking[i]->isChecked();
    auto v = [](const QCheckBox *c) { return c->isChecked() ? 1 : 0; };
    s.chkResumido = v(chkResumido);
    s.chkDescendente = v(chkDescendente);
    s.chkDescendenteTag = chkDescendente->property("Tag").toString();
    s.ChkMonedaOrigen = v(ChkMonedaOrigen);
    s.ChkIncluyeGrafico = v(ChkIncluyeGrafico);
    s.ChkUnidadNegocio = v(ChkUnidadNegocio);
    s.ChkMuestraImportes = v(ChkMuestraImportes);
    s.CHKMuestraCantidades = v(CHKMuestraCantidades);
    s.chkMuestraUtlPorc = v(chkMuestraUtlPorc);
    s.chkMuestraUtlPesos = v(chkMuestraUtlPesos);
    s.chkDetalleMensual = v(chkDetalleMensual);
    s.chkRMensual = v(chkRMensual);
    s.chkFamilias = v(chkFamilias);
    s.ChkComparativo = v(ChkComparativo);
    s.chkGTorta = v(chkGTorta);
    s.chkGBarras = v(chkGBarras);
    s.chkGLineas = v(chkGLineas);
    s.FrmCantidadVisible = !FrmCantidad->isHidden();
    ServiciosRanking servicios(DB_Dll::Main());
    ranking::NombrarCodigos(s, servicios);
    s.CboCol1ListIndex = CboCol1->currentIndex();
    s.CboCol1Text = CboCol1->currentText();
    s.cboCol2ListIndex = cboCol2->currentIndex();
    s.cboCol2Text = cboCol2->currentText();
    s.cboLista2ListIndex = cboLista2->currentIndex();
    s.cboLista2Text = cboLista2->currentText();
    s.cboLista2Items.clear();
    for (int i = 0; i < cboLista2->count(); ++i)
        s.cboLista2Items << cboLista2->itemText(i);
    s.LstUNeg.clear();
    for (int i = 0; i < LstUNeg->count(); ++i) {
        // Marked: selected, or ticked where a row shows a check box.
        const QListWidgetItem *it = LstUNeg->item(i);
        s.LstUNeg.append({it->text(), it->isSelected() || it->checkState() == Qt::Checked});
    }
    for (int i = 0; i < kCantidadCampos; ++i)
        s.LstCampos[i] = m_camposOtros.estaTildado(i);
    s.txtotro = m_camposOtros.txtotro();
    s.GrupoOtros = m_camposOtros.GrupoOtros();
    s.NOMBRE = Cfg(QStringLiteral("NOMBRE"));
    s.EstHorario = Cfg(QStringLiteral("EstHorario"));
    s.hoy = QDate::currentDate();
    if (s.chkDetalleMensual) {
        QString desde, hasta;
        ObtenerFechasEjercicio(desde, hasta);
        s.finEjercicio = platform::parseDate(hasta);
    }
    return s;
}

// ---------------------------------------------------------------- commands

void Rp_Corvix::TBarRep1_click(const QString &Caption)
{
    const QString c = Caption.toUpper();
    if (m_ocupado
        && (c == QLatin1String("MENSAJE") || c == QLatin1String("PANTALLA") || c == QLatin1String("IMPRESORA")
            || c == QLatin1String("CONSULTAR")))
        return;
    try {
        if (c == QLatin1String("MENSAJE")) {
            QString sinCarpeta;
            const std::optional<QString> archivo = nuevoArchivoExportado(&sinCarpeta);
            if (!archivo) { // nowhere private to export to: nothing is exported
                platform::MsgBox(sinCarpeta, vb::vbCritical, QStringLiteral("Aviso al Operador"));
                return;
            }
            m_control = crearControl();
            m_control->setDestination(platform::printObject().exportDestination());
            m_archivoExportado = *archivo;
            CrystalAsignarValores(QStringLiteral("PrintFileName"), m_archivoExportado);
            CrystalAsignarValores(QStringLiteral("PrintFileType"), 7);
            Aceptar();
        } else if (c == QLatin1String("PANTALLA")) {
            m_control = crearControl();
            m_control->setDestination(platform::printdest::Window);
            Aceptar();
        } else if (c == QLatin1String("IMPRESORA")) {
            m_control = crearControl();
            m_control->setDestination(platform::printdest::Printer);
            Aceptar();
        } else if (c == QLatin1String("CERRAR")) {
            Form_Unload();
        } else if (c == QLatin1String("CONSULTAR")) {
            ConsultarCampo();
        }
    } catch (...) {
        informarFalla(QStringLiteral("TBarRep1_click"));
    }
}

std::optional<QString> Rp_Corvix::nuevoArchivoExportado(QString *error) const
{
    // The sending window's temporary-file routine: the time of day as the
    // file's name, as the operator knows it, in the private temporary folder,
    // with a suffix only when that name is taken.
    QString prefijo, extension = QStringLiteral(".RPT");
    return sending::ArchivoTemporal(prefijo, extension, error);
}

void Rp_Corvix::bloquearComandos(bool bloquear)
{
    m_ocupado = bloquear;
    for (const char *k : kComandos)
        TBarRep1->SetItemEnabled(QLatin1String(k), !bloquear);
}

void Rp_Corvix::mostrarEspera()
{
    cerrarEspera();
    m_espera = new FrmEsperaRpts(this);
    m_espera->show();
    // Painted before the request goes on: the window system shows it first
    // (a few events later), then it paints at once.
    QElapsedTimer espera;
    espera.start();
    while (m_espera && m_espera->windowHandle() && !m_espera->windowHandle()->isExposed() && espera.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    if (m_espera)
        m_espera->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Rp_Corvix::cerrarEspera()
{
    if (m_espera) {
        m_espera->hide();
        delete m_espera.data();
    }
    m_espera = nullptr;
}

// ---------------------------------------------------------------- the request

bool Rp_Corvix::ejecutarEstadisticas(const PlanEstadisticas &plan)
{
    if (!plan.ejecutar)
        return true;
    Dll_Display &cartel = Dll_Display::compartido();
    DB_Dll &db = DB_Dll::Main();
    cartel.CartelInicio(plan.titulo, false);
    bool fallo = false;
    QString falla;
    for (const PasoEstadisticas &p : plan.pasos) {
        bool cancelado = false;
        cartel.CartelMostrar(cancelado, plan.titulo, plan.espere, p.linea);
        long n = 0;
        if (!db.EjecutaConsultaSQL(p.sql, &n)) {
            fallo = true;
            falla = db.gCnn.Errors().Count() > 0 ? db.gCnn.Errors()[0].Description : QString();
            break;
        }
    }
    cartel.CartelCerrar();
    if (db.tareaCancelada())
        return false; // the operator cancelled at the busy question: nothing more is shown
    if (!fallo && db.gCnn.Errors().Count() == 0)
        return true;
    if (!fallo) {
        // The steps ran; the provider left a warning the operator sees as before.
        platform::MsgBox(db.gCnn.Errors()[0].Description, vb::vbOKOnly, QString());
        return true;
    }
    // A report never runs on statistics that failed to rebuild; a damaged
    // file is named at every request.
    const QString danio = revision::textoSiDanada(db, falla);
    platform::MsgBox(danio.isEmpty()
                         ? QStringLiteral("No se pudieron actualizar las estadísticas: el reporte no se generó.\r\n")
                             + falla
                         : danio,
                     vb::vbCritical, QStringLiteral("Aviso al Operador"));
    return false;
}

bool Rp_Corvix::Aceptar()
{
    if (!m_control)
        m_control = crearControl();
    bloquearComandos(true);
    const EsperaActiva activa([this]() -> QWidget * { return m_espera.data(); });
    // Another station holding the database costs the request one short wait
    // and the busy question; Cancelar ends the request there, quietly.
    std::optional<DB_Dll::TareaDeVentana> tarea(std::in_place, DB_Dll::Main());
    bool producido = false;
    try {
        if (!tecleadoAceptado()) {
            bloquearComandos(false);
            return false;
        }
        asegurarAgrupamiento();
        const std::optional<Periodo> periodo = fechasValidas();
        if (!periodo) {
            bloquearComandos(false);
            return false;
        }
        RankingState s = EstadoActual();
        if (tarea->cancelada()) { // a setting never read: the request does not go on without it
            bloquearComandos(false);
            return false;
        }
        s.periodo = *periodo;
        NormalizarFechas(s);
        if (!ejecutarEstadisticas(PlanEstadisticasDe(s))) {
            bloquearComandos(false);
            return false;
        }

        const ResultadoReporte r = ArmarReporte(s);
        ChkIncluyeGrafico->setChecked(r.ChkIncluyeGrafico != 0);
        m_tablaReporte = r.TablaReporte;
        if (r.cboLista2Items != s.cboLista2Items) {
            const QSignalBlocker b(cboLista2);
            cboLista2->clear();
            cboLista2->addItems(r.cboLista2Items);
        }
        cboLista2->setCurrentIndex(r.cboLista2ListIndex);
        // The report reads the groups of deposits rewritten now: groups that
        // could not be rewritten (told, or the busy question answered
        // Cancelar) run no report on an earlier request's groups.
        if (r.grabarGruposDepositos) {
            ServiciosRanking servicios(DB_Dll::Main());
            if (!GrabarGruposDepositos(servicios)) {
                bloquearComandos(false);
                return false;
            }
        }
        if (tarea->cancelada()) {
            bloquearComandos(false);
            return false;
        }
        // The report reads on a connection of its own; what follows (the
        // report, the sending window) is no part of the request's task.
        tarea.reset();
        if (r.fin == Fin::Detener) {
            avisarRechazo(r);
            bloquearComandos(false);
            return false;
        }
        m_control->setProperty(platform::reportprop::WindowState, 2);
        PrnOtrasFormulas(r.formulas, kCantidadTitulos);
        m_control->setProperty(platform::reportprop::WindowControls, true);
        m_control->setProperty(platform::reportprop::ProgressDialog, true);
        mostrarEspera();
        switch (r.fin) {
        case Fin::DetenerCerrandoEspera:
            cerrarEspera();
            avisarRechazo(r);
            bloquearComandos(false);
            return false;
        case Fin::PasoFinalSinReporte:
            cerrarEspera();
            avisarRechazo(r);
            pasoFinal(false);
            break;
        default: {
            for (int i = 0; i < r.parametros.size(); ++i)
                m_control->setParameterField(i, r.parametros.at(i));
            const QString archivo = platform::withTrailingSlash(platform::programFolder()) + r.archivoReporte;
            producido = Reporte(archivo, {QString(), QString()}, r.seleccion, ModGlobal::CadenaDSN, r.titulos);
            pasoFinal(producido);
            break;
        }
        }
    } catch (...) {
        Dll_Display::compartido().CartelCerrar();
        cerrarEspera();
        informarFalla(QStringLiteral("Aceptar"));
        producido = false;
    }
    bloquearComandos(false);
    return producido;
}

QString Rp_Corvix::rechazoDeCaja(int idx)
{
    QLineEdit *t = txtfields.value(idx);
    if (!t)
        return QString();
    const QString tabla = t->property("Tag").toString().trimmed();
    auto *b = static_cast<lookup::BusquedaCodigo *>(BusquedaCodigo1);
    // The check is the window's task (a part of the request's when it runs
    // inside one): the lookup's connection waits the window's short wait and
    // asks the one busy question; a code not read is refused.
    const DB_Dll::TareaDeVentana tarea(DB_Dll::Main());
    return RechazoDeCaja(t->property("DataField").toString(), t->text(), [&](const QString &codigo) {
        if (tabla.isEmpty())
            return CodigoComprobado(true);
        if (b->gConnString().trimmed().isEmpty())
            b->setgConnString(DB_Dll::Main().gConnString);
        const lookup::Comprobacion c = b->existeCodigoEn(tabla, codigo);
        return c.leida() ? CodigoComprobado(c.existe()) : CodigoComprobado::sinLeer(c.motivo);
    });
}

bool Rp_Corvix::codigoAceptado(int idx)
{
    return rechazoDeCaja(idx).isEmpty();
}

bool Rp_Corvix::tecleadoAceptado()
{
    static_cast<lookup::BusquedaCodigo *>(BusquedaCodigo1)->entregarTecleado();
    for (int i = 0; i < txtfields.size(); ++i) {
        QLineEdit *t = txtfields[i];
        // the boxes that take part in the filters, which the operator can correct
        if (!t->isEnabled() || !visibleEnDiseno(t, this))
            continue;
        const QString rechazo = rechazoDeCaja(i);
        if (DB_Dll::Main().tareaCancelada())
            return false; // the operator ended the request at the busy question: nothing more is shown
        if (rechazo.isEmpty())
            continue;
        platform::MsgBox(rechazo, vb::vbCritical, QStringLiteral("Aviso al Operador"));
        enfocarRechazada(t);
        return false;
    }
    return true;
}

void Rp_Corvix::enfocarRechazada(QLineEdit *t, bool seleccionar)
{
    if (!t || !t->isEnabled() || !t->isVisible())
        return;
    t->setFocus(Qt::OtherFocusReason);
    if (seleccionar)
        t->selectAll();
}

void Rp_Corvix::avisarRechazo(const ResultadoReporte &r)
{
    platform::MsgBox(TextoParaOperador(r.aviso.texto), r.aviso.estilo, r.aviso.titulo);
    if (!r.cajaAviso.isEmpty())
        enfocarRechazada(caja(r.cajaAviso));
}

std::optional<Periodo> Rp_Corvix::fechasValidas()
{
    QLineEdit *cajas[] = {caja(QStringLiteral("FECHA_DESDE")), caja(QStringLiteral("FECHA_Hasta"))};
    const LecturaPeriodo l =
        LeerPeriodo(cajas[0] ? cajas[0]->text() : QString(), cajas[1] ? cajas[1]->text() : QString());
    // The days read are written back once, before any refusal shows.
    const QDate dias[] = {l.periodo.desde, l.periodo.hasta};
    for (int i = 0; i < 2; ++i)
        if (cajas[i] && dias[i].isValid())
            cajas[i]->setText(platform::formatDate(dias[i]));
    if (l.valido())
        return l.periodo;
    platform::MsgBox(l.aviso, vb::vbCritical, QStringLiteral("Aviso al Operador"));
    enfocarRechazada(cajas[l.cajaRechazada], l.seleccionarTexto);
    return std::nullopt;
}

void Rp_Corvix::pasoFinal(bool entregarArchivo)
{
    cerrarEspera();
    // Only a produced export file goes to the sending window.
    if (entregarArchivo && m_control->destination() == platform::printObject().exportDestination()
        && QFileInfo::exists(m_archivoExportado) && envioActual())
        envioActual()(this, m_archivoExportado, windowTitle());
    m_control->callMethod(platform::reportmethod::PageClose);
    platform::printObject().finish(30);
}

// ---------------------------------------------------------------- report run

bool Rp_Corvix::Reporte(const QString &NombreRep, const QStringList &Orden, const QString &Formula,
                        const QString &gConnString, const QStringList &TituloParametros, const QString &SR1,
                        const QString &SR2, const QString &SR3)
{
    platform::ReportControl &rc = *m_control;
    const QString carpeta = platform::withTrailingSlash(platform::programFolder());
    if (carpeta.trimmed().isEmpty()) {
        platform::MsgBox(QStringLiteral("Se debe informar la Variable pPathSistema$ del Control DLL_Print"),
                         vb::vbCritical, QStringLiteral("Aviso al operador"));
        return false;
    }
    // Each operation: on failure Abort leaves, Retry repeats, Ignore goes on.
    bool abortado = false;
    auto paso = [&](const std::function<bool()> &op) {
        if (abortado)
            return false;
        for (;;) {
            if (op())
                return true;
            // The operator reads what went wrong in plain words; the
            // engine's number and text go to the error log.
            const QString tecnico = QStringLiteral("Ha ocurrido el siguiente error: %1 %2 ContErr% = 0")
                                        .arg(rc.lastErrorNumber())
                                        .arg(rc.lastErrorText());
            // Data the engine could not read from a damaged file: the file
            // is named and what to do said; trying again reads the same pages.
            if (const QString danio = textoDanio(rc.lastErrorNumber(), rc.lastErrorText()); !danio.isEmpty()) {
                registrarEnLog(QStringLiteral("Reporte"), tecnico, vb::vbAbort);
                platform::MsgBox(danio, vb::vbCritical, QStringLiteral("Aviso al Operador"));
                abortado = true;
                return false;
            }
            const int r =
                platform::MsgBox(textoFallaReporte(rc.lastErrorNumber(), rc.lastErrorText()),
                                 vb::vbAbortRetryIgnore + vb::vbCritical, QStringLiteral("Aviso al operador"));
            registrarEnLog(QStringLiteral("Reporte"), tecnico, r);
            if (r == vb::vbRetry)
                continue;
            if (r == vb::vbAbort)
                abortado = true;
            return false;
        }
    };
    auto logon = [&]() {
        // The logon text's pairs are read by key, never by position.
        paso([&] { return rc.setProperty(platform::reportprop::Connect, gConnString); });
        paso([&] {
            return rc.setProperty(platform::reportprop::LogonDataSource,
                                  ado::connectionStringValue(gConnString, QStringLiteral("DSN")));
        });
        paso([&] {
            return rc.setProperty(platform::reportprop::LogonUserName,
                                  ado::connectionStringValue(gConnString, QStringLiteral("UID")));
        });
        paso([&] {
            return rc.setProperty(platform::reportprop::LogonPassword,
                                  ado::connectionStringValue(gConnString, QStringLiteral("PWD")));
        });
    };
    if (!gConnString.trimmed().isEmpty())
        logon();
    const bool conRuta = NombreRep.contains(QLatin1Char('/')) || NombreRep.contains(QLatin1Char('\\'));
    const QString archivo = conRuta ? NombreRep : carpeta + NombreRep + QStringLiteral(".rpt");
    paso([&] { return rc.setReportFileName(archivo); });
    paso([&] { return rc.setSelectionFormula(Formula); });
    for (int k = 0; k < 5 && k < TituloParametros.size(); ++k)
        paso([&] { return rc.setFormula(k, TituloParametros.at(k)); });
    for (int i = 0; i < Orden.size(); ++i)
        paso([&] { return rc.setSortField(i, Orden.at(i)); });
    for (const QString &sr : {SR1, SR2, SR3}) {
        if (sr.trimmed().isEmpty())
            continue;
        paso([&] { return rc.setProperty(platform::reportprop::SubreportToChange, sr); });
        logon();
    }
    paso([&] { return rc.setProperty(platform::reportprop::SubreportToChange, QString()); });
    return paso([&] { return rc.run(); });
}

bool Rp_Corvix::PrnOtrasFormulas(const QStringList &Formulas, int PosInicial)
{
    qint16 pos = static_cast<qint16>(PosInicial);
    for (const QString &f : Formulas) {
        if (!m_control->setFormula(pos, f)) {
            const int r = platform::MsgBox(textoFallaReporte(m_control->lastErrorNumber(), m_control->lastErrorText()),
                                           vb::vbCritical, QStringLiteral("Aviso al operador"));
            registrarEnLog(QStringLiteral("OtrasFormulas"), m_control->lastErrorText(), r);
            return false;
        }
        ++pos;
    }
    return true;
}

void Rp_Corvix::CrystalAsignarValores(const QString &Parametro, const QVariant &Valor)
{
    if (!m_control)
        m_control = crearControl();
    if (!m_control->setPropertyByName(Parametro, Valor))
        platform::MsgBox(QStringLiteral("Se ha producido el siguiente Error: %1 %2")
                             .arg(m_control->lastErrorNumber())
                             .arg(m_control->lastErrorText()),
                         vb::vbCritical, QStringLiteral("Aviso al operador!!!"));
}

QVariant Rp_Corvix::CrysLeerValores(const QString &Parametro)
{
    if (!m_control)
        m_control = crearControl();
    const QVariant v = m_control->propertyByName(Parametro);
    if (!v.isValid())
        platform::MsgBox(QStringLiteral("Se ha producido el siguiente Error: %1 %2")
                             .arg(m_control->lastErrorNumber())
                             .arg(m_control->lastErrorText()),
                         vb::vbCritical, QStringLiteral("Aviso al operador!!!"));
    return v;
}

FrmEsperaRpts *Rp_Corvix::esperaActual() const
{
    return m_espera.data();
}
