/*
 * Implements the login dialog, built in code with twip geometry. Choosing a registered connection
 * from the list, which is read from LBM_Common's list file, loads its server, database and port
 * into the boxes through DatosBase, which fills the m_ members. Conectar checks the database name,
 * loads the matching record, copies the typed user and password into ModGlobal and accepts,
 * leaving Aceptar for the caller. Registrar tests a connection before appending it to the list
 * file, and the shortcut button writes a desktop entry.
 */
#include "frmAcceso.h"

#include "Estilo.h"
#include "FileWrite.h"
#include "LBM_Common.h"
#include "LineaComando.h"
#include "ModErrores.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "Pantalla.h"
#include "PasswordCodec.h"
#include "Principal.h"
#include "ProgramFolder.h"
#include "Utilidades.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QEventLoop>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>

namespace {

// Each helper gives its widget a parent, so Qt's parent ownership frees it along with the dialog,
// and none is deleted by hand.
QLabel *etiqueta(QWidget *padre, const QString &nombre, const QString &texto, const QRect &r)
{
    auto *l = new QLabel(texto, padre);
    l->setObjectName(nombre);
    l->setGeometry(r);
    return l;
}

QLabel *cabecera(QWidget *padre, const QString &nombre, const QString &texto, const QRect &r, const QColor &fondo)
{
    QLabel *l = etiqueta(padre, nombre, texto, r);
    l->setAlignment(Qt::AlignCenter);
    // Without auto-fill, the Window colour set below would not be painted behind the text.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, fondo);
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QLineEdit *caja(QWidget *padre, const QString &nombre, const QString &ayuda, const QRect &r)
{
    auto *t = new QLineEdit(padre);
    t->setObjectName(nombre);
    t->setToolTip(ayuda);
    t->setGeometry(r);
    return t;
}

QPushButton *boton(QWidget *padre, const QString &nombre, const QString &texto, const QRect &r)
{
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    b->setGeometry(r);
    return b;
}

// Characters that would add pairs or lines to the shortcut's command line.
bool tieneSeparadores(const QString &s)
{
    for (QChar c : s)
        if (c == QLatin1Char(';') || c == QLatin1Char('=') || c.category() == QChar::Other_Control)
            return true;
    return false;
}

// One argument of a desktop entry's Exec key, quoted as the format asks:
// inside double quotes, `"`, "`", "$" and "\" get a backslash; then the value
// itself escapes "\" once more and "%" is doubled.
QString argumentoExec(const QString &arg)
{
    QString q;
    for (QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            q += QLatin1Char('\\');
        q += c;
    }
    q = QLatin1Char('"') + q + QLatin1Char('"');
    q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    q.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return q;
}

// Placeholder texts for three boxes only. The password box gets none.
const QString kCueUsuario = QStringLiteral("Ingrese el usuario");
const QString kCueBase = QStringLiteral("ingrese el nombre de la base de datos");
const QString kCueServidor = QStringLiteral("ingrese el nombre del servidor e instancia");

} // namespace

QString frmAcceso::nombreProducto()
{
    return QStringLiteral("Corvix Gestion");
}
QString frmAcceso::direccionWeb()
{
    return QStringLiteral("https://www.corvix.example/");
}

frmAcceso::frmAcceso(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmAcceso"));
    setWindowTitle(QStringLiteral("Control de Acceso"));
    setFixedSize(pantalla::twips(8685), pantalla::twips(4695));

    // The widgets must exist before conectarSenales connects to them, and the list before
    // llenarlist fills it.
    construirCabecera();
    construirAutenticacion();
    construirConexiones();
    conectarSenales();

    // Load steps.
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
    }
    llenarlist();
    for (QLineEdit *t : {TxtUserId, TxtUserPassword, TxtDbName, TxtServidor})
        MensajeInicial(t);
    AplicarEstiloFormulario(this, true);
}

// The title, the product's name and its web address.
void frmAcceso::construirCabecera()
{
    // Sized to three before the slots are filled. Slot 2 is the title bar, and slots 0 and 1 are
    // the two section headers.
    Label1.resize(3);
    Label1[2] = cabecera(this, QStringLiteral("Label1(2)"), QStringLiteral("Control de Acceso"),
                         pantalla::rectTwips(0, 0, 8775, 375), QColor(50, 50, 50));
    Label7 = etiqueta(this, QStringLiteral("Label7"), nombreProducto(), pantalla::rectTwips(0, 360, 8775, 735));
    Label7->setAlignment(Qt::AlignCenter);
    {
        QFont f(QStringLiteral("Tahoma"), 24);
        f.setBold(true);
        Label7->setFont(f);
        QPalette p = Label7->palette();
        p.setColor(QPalette::WindowText, QColor(35, 35, 35));
        Label7->setPalette(p);
    }
    Label8 = etiqueta(this, QStringLiteral("Label8"), direccionWeb(), pantalla::rectTwips(0, 900, 8775, 255));
    Label8->setAlignment(Qt::AlignCenter);
    {
        QFont f = Label8->font();
        f.setUnderline(true);
        Label8->setFont(f);
        QPalette p = Label8->palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        Label8->setPalette(p);
        Label8->setCursor(Qt::PointingHandCursor);
        // Routes clicks on the address to eventFilter, which opens it.
        Label8->installEventFilter(this);
    }
    const QColor azul(35, 95, 185);
    Label1[0] = cabecera(this, QStringLiteral("Label1(0)"), QStringLiteral("AUTENTICACION"),
                         pantalla::rectTwips(240, 1200, 4575, 255), azul);
    Label1[1] = cabecera(this, QStringLiteral("Label1(1)"), QStringLiteral("Conexiones registradas"),
                         pantalla::rectTwips(5040, 1200, 3375, 255), azul);
}

// The frame of the user, password, database, server, platform and port.
void frmAcceso::construirAutenticacion()
{
    auto *marco = new QFrame(this);
    marco->setObjectName(QStringLiteral("framAcceso"));
    marco->setFrameShape(QFrame::StyledPanel);
    marco->setGeometry(pantalla::rectTwips(120, 1440, 4695, 2340));
    const QStringList rotulos = {QStringLiteral("Usuario"), QStringLiteral("Contraseña"),
                                 QStringLiteral("Base de datos"), QStringLiteral("Servidor")};
    // Four labels named Label2 to Label5, placed 360 twips apart.
    for (int i = 0; i < 4; ++i)
        etiqueta(marco, QStringLiteral("Label%1").arg(i + 2), rotulos[i],
                 pantalla::rectTwips(120, 240 + 360 * i, 1320, 285));
    etiqueta(marco, QStringLiteral("Label6"), QStringLiteral("Plataforma"), pantalla::rectTwips(120, 1920, 1320, 285));
    TxtUserId = caja(marco, QStringLiteral("TxtUserId"), QStringLiteral("Ingrese el nombre de usuario"),
                     pantalla::rectTwips(1440, 240, 3135, 285));
    TxtUserPassword = caja(marco, QStringLiteral("TxtUserPassword"), QStringLiteral("Ingrese la contraseña"),
                           pantalla::rectTwips(1440, 600, 3135, 285));
    TxtUserPassword->setEchoMode(QLineEdit::Password);
    TxtDbName = caja(marco, QStringLiteral("TxtDbName"), QStringLiteral("ingrese el nombre de la base de datos"),
                     pantalla::rectTwips(1440, 960, 3135, 285));
    TxtServidor =
        caja(marco, QStringLiteral("TxtServidor"), QStringLiteral("ingrese el nombre del servidor e instancia"),
             pantalla::rectTwips(1440, 1320, 3135, 285));
    CboPlataformaDB = new QComboBox(marco);
    CboPlataformaDB->setObjectName(QStringLiteral("CboPlataformaDB"));
    CboPlataformaDB->addItems(
        {QStringLiteral("SQL Server"), QStringLiteral("ORACLE"), QStringLiteral("Base de datos local")});
    // The embedded database lives beside the program: its server is "LOCAL".
    connect(CboPlataformaDB, &QComboBox::activated, this, [this](int i) {
        if (i == kPlataformaLocal)
            TxtServidor->setText(QStringLiteral("LOCAL"));
    });
    CboPlataformaDB->setGeometry(pantalla::rectTwips(1425, 1890, 2190, 315));
    TxtPuerto = caja(marco, QStringLiteral("TxtPuerto"), QStringLiteral("Ingrese el Puerto "),
                     pantalla::rectTwips(3840, 1920, 735, 285));
    // This is only the starting text. AsignarDatosBase replaces it with m_puerto whenever a
    // connection is chosen.
    TxtPuerto->setText(QStringLiteral("1433"));
    setTabOrder(TxtUserId, TxtUserPassword);
    setTabOrder(TxtUserPassword, TxtDbName);
    setTabOrder(TxtDbName, TxtServidor);
}

// The registered connections and the buttons.
void frmAcceso::construirConexiones()
{
    lstBases = new QListWidget(this);
    lstBases->setObjectName(QStringLiteral("lstBases"));
    lstBases->setFont(QFont(QStringLiteral("Segoe UI"), 9));
    lstBases->setGeometry(pantalla::rectTwips(5040, 1440, 3375, 1830));
    CmdRegistrar = boton(this, QStringLiteral("CmdRegistrar"), QStringLiteral("Registrar"),
                         pantalla::rectTwips(5040, 3480, 1095, 255));
    CmdLineaComando = boton(this, QStringLiteral("CmdLineaComando"), QStringLiteral("Crear Acceso Directo"),
                            pantalla::rectTwips(6360, 3480, 1950, 255));
    auto *linea = new QFrame(this);
    linea->setObjectName(QStringLiteral("Line1"));
    linea->setFrameShape(QFrame::HLine);
    linea->setGeometry(pantalla::twips(240), pantalla::twips(3960), pantalla::twips(8400 - 240), 2);
    bcAceptar = boton(this, QStringLiteral("bcAceptar"), QStringLiteral("Conectar"),
                      pantalla::rectTwips(2527, 4200, 1590, 375));
    bcCancelar = boton(this, QStringLiteral("bcCancelar"), QStringLiteral("Cancelar"),
                       pantalla::rectTwips(4567, 4200, 1590, 372));
    for (QPushButton *b : {bcAceptar, bcCancelar}) {
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        // With autoDefault off, Enter does not press a default button. keyPressEvent decides what
        // Enter does.
        b->setAutoDefault(false);
    }
    for (QPushButton *b : {CmdRegistrar, CmdLineaComando})
        b->setAutoDefault(false);
}

// What the buttons, the list and Enter in the boxes do.
void frmAcceso::conectarSenales()
{
    connect(bcAceptar, &QPushButton::clicked, this, &frmAcceso::bcAceptar_Click);
    connect(bcCancelar, &QPushButton::clicked, this, &frmAcceso::bcCancelar_Click);
    connect(CmdRegistrar, &QPushButton::clicked, this, &frmAcceso::CmdRegistrar_Click);
    connect(CmdLineaComando, &QPushButton::clicked, this, &frmAcceso::CmdLineaComando_Click);
    // setCurrentRow(0) in llenarlist fires currentRowChanged, which loads the first connection.
    // The -1 that clear() sends is skipped.
    connect(lstBases, &QListWidget::itemClicked, this, [this] { AsignarDatosBase(); });
    connect(lstBases, &QListWidget::currentRowChanged, this, [this](int fila) {
        if (fila >= 0)
            AsignarDatosBase();
    });
    // A double click loads the connection and then connects straight away.
    connect(lstBases, &QListWidget::itemDoubleClicked, this, [this] {
        AsignarDatosBase();
        bcAceptar_Click();
    });
    // Enter moves on: user, password, database, server, "Conectar".
    connect(TxtUserId, &QLineEdit::returnPressed, TxtUserPassword, qOverload<>(&QWidget::setFocus));
    connect(TxtUserPassword, &QLineEdit::returnPressed, TxtDbName, qOverload<>(&QWidget::setFocus));
    connect(TxtDbName, &QLineEdit::returnPressed, TxtServidor, qOverload<>(&QWidget::setFocus));
    connect(TxtServidor, &QLineEdit::returnPressed, bcAceptar, qOverload<>(&QWidget::setFocus));
}

void frmAcceso::MensajeInicial(QLineEdit *ObjTxt)
{
    // The password box, and any box not listed, gets an empty placeholder.
    if (!ObjTxt)
        return;
    QString cue;
    if (ObjTxt == TxtUserId)
        cue = kCueUsuario;
    else if (ObjTxt == TxtDbName)
        cue = kCueBase;
    else if (ObjTxt == TxtServidor)
        cue = kCueServidor;
    ObjTxt->setPlaceholderText(cue);
}

QString frmAcceso::nombreEscrito() const
{
    return LBM_Common::nombreConexion(TxtDbName->text(), TxtServidor->text());
}

bool frmAcceso::EjecutarCmdRegDB(const QString &comando, QString &ErrDevuelto)
{
    // finished is connected before the start so that a fast exit cannot be missed. The state check
    // below keeps espera.exec from waiting on a process that has already ended. Only an empty
    // command or a failed start returns false; the exit code is not looked at.
    QStringList partes = QProcess::splitCommand(comando);
    QProcess proceso;
    QEventLoop espera;
    connect(&proceso, &QProcess::finished, &espera, &QEventLoop::quit);
    if (!partes.isEmpty()) {
        const QString programa = partes.takeFirst();
        proceso.start(programa, partes);
    }
    if (proceso.program().isEmpty() || !proceso.waitForStarted()) {
        ErrDevuelto = QStringLiteral("Error al ejecutar el comando");
        return false;
    }
    if (proceso.state() != QProcess::NotRunning)
        espera.exec();
    return true;
}

void frmAcceso::llenarlist()
{
    lstBases->clear();
    const QString ruta = LBM_Common::rutaBasesTxt();
    // With no list file, the list stays empty and no message is shown.
    if (!ModGlobal::ExisteArchivoSinComillas(ruta))
        return;
    QList<LBM_Common::LineaDescartada> descartadas;
    for (const RegistroBase &r : LBM_Common::leerBases(ruta, &descartadas))
        if (!r.nombre.trimmed().isEmpty())
            lstBases->addItem(r.nombre);
    // The lines that are no connection are named once a run (the window
    // loads again at each login attempt).
    static QSet<QString> dichas;
    const QString texto = descartadas.isEmpty() ? QString() : LBM_Common::textoLineasDescartadas(ruta, descartadas);
    if (!texto.isEmpty() && !dichas.contains(texto)) {
        dichas.insert(texto);
        AgregarLineaLog(QStringLiteral(" - llenarlist"), texto, vb::vbOK);
        platform::MsgBox(texto, vb::vbExclamation, QStringLiteral("Aviso al Operador"));
    }
    if (lstBases->count() > 0)
        lstBases->setCurrentRow(0);
}

void frmAcceso::DatosBase(const QString &nombre)
{
    const QString ruta = LBM_Common::rutaBasesTxt();
    if (!ModGlobal::ExisteArchivoSinComillas(ruta))
        return;
    const QString buscado = nombre.trimmed();
    // Takes the first record whose trimmed name matches. With no match, the members keep their
    // previous values, which is why callers clear m_servidor first.
    for (const RegistroBase &r : LBM_Common::leerBases(ruta)) {
        if (r.nombre.trimmed() != buscado)
            continue;
        m_servidor = r.servidor;
        m_base = r.base;
        m_usuario = r.usuario;
        m_clave = platform::passwordDecode(r.clave);
        return;
    }
}

void frmAcceso::AsignarDatosBase()
{
    QListWidgetItem *item = lstBases->currentItem();
    if (!item)
        return;
    m_servidor.clear();
    DatosBase(item->text().trimmed());
    QString servidor = m_servidor;
    // A "host:port" server is split. "srv:1500" puts "SRV" in the server box and "1500" in the
    // port box. Without a colon, m_puerto keeps whatever it held before.
    const qsizetype dosPuntos = servidor.indexOf(QLatin1Char(':'));
    if (dosPuntos >= 0) {
        m_puerto = servidor.mid(dosPuntos + 1);
        servidor = servidor.left(dosPuntos).trimmed().toUpper();
    }
    TxtServidor->setText(servidor);
    // The stored user and password are not shown. The operator types them again.
    TxtUserId->clear();
    TxtUserPassword->clear();
    TxtDbName->setText(m_base);
    TxtPuerto->setText(m_puerto);
}

bool frmAcceso::ExisteBaseDeDatos(const QString &Servidor, const QString &Dbname, const QString &Usuario,
                                  const QString &PassWord, const QString &Proveedor)
{
    // The provider plays no part: probarConexion receives only the four values.
    Q_UNUSED(Proveedor);
    return Principal::probarConexion(Servidor, Dbname, Usuario, PassWord);
}

void frmAcceso::bcAceptar_Click()
{
    // The name is checked before anything is stored or accepted. Focus returns to the box with its
    // text selected.
    const QString nombreNoValido = ModGlobal::NombreDeBaseNoValido(TxtDbName->text());
    if (!nombreNoValido.isEmpty()) {
        platform::MsgBox(nombreNoValido, vb::vbCritical, QStringLiteral("Aviso al Operador"));
        TxtDbName->setFocus();
        TxtDbName->selectAll();
        return;
    }
    DatosBase(nombreEscrito());
    // These globals are what ServiciosDatos hands to the data layer as the logged-in user and
    // password.
    ModGlobal::UsuarioLogeado = TxtUserId->text();
    ModGlobal::ClaveUsuario = TxtUserPassword->text();
    Aceptar = true;
    // The connection is registered once it opened (RegistrarConexionUsada),
    // not here: what the operator typed may still fail.
    accept();
}

int frmAcceso::plataformaDe(const QString &servidor)
{
    const QString s = servidor.trimmed();
    // "LOCAL" in any case selects the embedded database. A '#' anywhere selects index 1, the
    // second entry in the combo, and anything else selects index 0.
    if (s.compare(QStringLiteral("LOCAL"), Qt::CaseInsensitive) == 0)
        return kPlataformaLocal;
    return s.contains(QLatin1Char('#')) ? 1 : 0;
}

void frmAcceso::RegistrarConexionUsada(const QString &servidor, const QString &db)
{
    // A list file is written here only when none exists yet, so this registers just the first
    // connection used. A blank database name is never registered.
    if (QFile::exists(LBM_Common::rutaBasesTxt()) || db.trimmed().isEmpty())
        return;
    // '#' sets the flag passed to AgregarBaseTXT and is removed from the stored host.
    const bool oracle = servidor.contains(QLatin1Char('#'));
    QString host = servidor;
    host.remove(QLatin1Char('#'));
    if (host.contains(QLatin1Char(',')) || db.contains(QLatin1Char(',')))
        return; // the list's fields are comma-separated
    LBM_Common::AgregarBaseTXT(LBM_Common::nombreConexion(db, host), db, db, db, host, oracle);
}

void frmAcceso::bcCancelar_Click()
{
    reject();
}

void frmAcceso::reject()
{
    // Escape and the Cancelar button both end up here, so Aceptar is false on every cancel path.
    Aceptar = false;
    QDialog::reject();
}

void frmAcceso::CmdRegistrar_Click()
{
    const QString nombre = nombreEscrito();
    m_servidor.clear();
    DatosBase(nombre);
    // A server was found, which means a record with this name is already listed.
    if (!m_servidor.isEmpty()) {
        platform::MsgBox(QStringLiteral("La conexion que intenta registrar ya existe "), vb::vbInformation,
                         QStringLiteral("Atencion"));
        return;
    }
    // The boxes are trimmed in place, so the values tested and stored match what the boxes show.
    for (QLineEdit *t : {TxtServidor, TxtUserId, TxtUserPassword, TxtDbName})
        t->setText(t->text().trimmed());
    const QString servidor = TxtServidor->text();
    const QString db = TxtDbName->text();
    // The list file holds five comma-separated fields: a comma inside a value
    // would shift every field after it.
    if (servidor.contains(QLatin1Char(',')) || db.contains(QLatin1Char(','))) {
        platform::MsgBox(QStringLiteral("Los datos de la conexion no pueden contener comas"), vb::vbCritical,
                         QStringLiteral("Aviso al Operador"));
        return;
    }
    const QString dbMayus = db.toUpper();
    // Tries first with the upper-cased database name as user and password, then with the typed
    // credentials. Either success registers the connection with the database name in three fields.
    bool conecta = ExisteBaseDeDatos(servidor, dbMayus, dbMayus, dbMayus, QStringLiteral("SQLOLEDB"));
    if (!conecta)
        conecta =
            ExisteBaseDeDatos(servidor, db, TxtUserId->text(), TxtUserPassword->text(), QStringLiteral("SQLOLEDB"));
    if (!conecta) {
        platform::MsgBox(QStringLiteral("NO SE PUDO CONECTAR AL SERVIDOR ") + servidor
                             + QStringLiteral(" VERIFIQUE EL NOMBRE DE USUARIO Y PASSWORD INGRESADO"),
                         vb::vbInformation, QStringLiteral("AVISO AL OPERADOR"));
        return;
    }
    if (!LBM_Common::AgregarBaseTXT(nombre, db, db, db, servidor, false))
        platform::MsgBox(QStringLiteral("Se ha producido un error: ") + QStringLiteral("no se pudo escribir ")
                             + LBM_Common::rutaBasesTxt(),
                         vb::vbCritical, QStringLiteral("Error"));
    // Reloads the list so the new connection appears.
    llenarlist();
}

QString frmAcceso::archivoAccesoDirecto()
{
    // The file is named after the application title, with the same fallback used in
    // contenidoAccesoDirecto.
    QString escritorio = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QString titulo = platform::appTitle().trimmed();
    if (titulo.isEmpty())
        titulo = QStringLiteral("Rp_Corvix");
    return escritorio + QLatin1Char('/') + titulo + QStringLiteral(".desktop");
}

QString frmAcceso::contenidoAccesoDirecto(const QString &programa, const QString &servidor, const QString &db,
                                          const QString &usuario)
{
    QString titulo = platform::appTitle().trimmed();
    if (titulo.isEmpty())
        titulo = QStringLiteral("Rp_Corvix");
    // Exec holds the quoted program and one quoted argument built by
    // LineaComando::paraAccesoDirecto. Path sets the program folder as the working directory.
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=") + titulo + QStringLiteral("\nExec=")
        + argumentoExec(programa) + QLatin1Char(' ')
        + argumentoExec(LineaComando::paraAccesoDirecto(servidor, db, usuario)) + QStringLiteral("\nPath=")
        + platform::programFolder() + QStringLiteral("\nTerminal=false\n");
}

void frmAcceso::CmdLineaComando_Click()
{
    const QString servidor = TxtServidor->text();
    const QString db = TxtDbName->text();
    const QString usuario = TxtUserId->text();
    if (tieneSeparadores(servidor) || tieneSeparadores(db) || tieneSeparadores(usuario)) {
        platform::MsgBox(QStringLiteral("El servidor, la base de datos y el usuario no pueden contener ; ni ="),
                         vb::vbCritical, QStringLiteral("Aviso al Operador"));
        return;
    }
    const QString archivo = archivoAccesoDirecto();
    // An existing shortcut is never overwritten. The write below also uses Create mode.
    if (QFile::exists(archivo)) {
        platform::MsgBox(QStringLiteral("El acceso directo ya existe."), vb::vbInformation,
                         QStringLiteral("Acceso Directo"));
        return;
    }
    // Creates the desktop folder if it is missing, so the write cannot fail for that reason.
    QDir().mkpath(QFileInfo(archivo).absolutePath());
    const QString programa = platform::programFolder() + QStringLiteral("/Rp_Corvix");
    QString error;
    if (!platform::writeFile(archivo, contenidoAccesoDirecto(programa, servidor, db, usuario).toUtf8(), &error,
                             platform::FileWriteMode::Create)) {
        platform::MsgBox(QStringLiteral("Se ha producido un error: ") + error, vb::vbCritical, QStringLiteral("Error"));
        return;
    }
    // Adds the owner's execute bit to the permissions the file already has.
    QFile::setPermissions(archivo, QFile::permissions(archivo) | QFileDevice::ExeOwner);
    platform::MsgBox(QStringLiteral("Acceso directo creado correctamente en el escritorio."), vb::vbInformation,
                     QStringLiteral("Acceso Directo"));
}

void frmAcceso::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        bcCancelar_Click();
        return;
    }
    // Enter acts only when Conectar has focus. Otherwise it is swallowed, so QDialog's default
    // handling never accepts the dialog.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (focusWidget() == bcAceptar)
            bcAceptar_Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool frmAcceso::eventFilter(QObject *o, QEvent *e)
{
    if (o == Label8 && e->type() == QEvent::MouseButtonRelease) {
        ModGlobal::AbrirDocumento(direccionWeb(), true);
        // Opens the address with the desktop, minimised, and consumes the click.
        return true;
    }
    return QDialog::eventFilter(o, e);
}
