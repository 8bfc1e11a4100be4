#pragma once
// "Control de Acceso": the window in which the operator chooses the database
// connection and types the application user and password. It answers with
// `Aceptar` and the texts of its boxes; it never opens the main connection.
#include <QDialog>
#include <QVector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class frmAcceso : public QDialog {
    Q_OBJECT
public:
    explicit frmAcceso(QWidget *parent = nullptr);

    // True when the operator confirmed with "Conectar"; every other way out
    // ("Cancelar", Esc, a close request from the window manager) leaves it
    // false, also when the same window was confirmed before.
    bool Aceptar = false;
    void reject() override;

    QVector<QLabel *> Label1;
    QLabel *Label7 = nullptr;
    QLabel *Label8 = nullptr;
    QLineEdit *TxtUserId = nullptr;
    QLineEdit *TxtUserPassword = nullptr;
    QLineEdit *TxtDbName = nullptr;
    QLineEdit *TxtServidor = nullptr;
    QComboBox *CboPlataformaDB = nullptr;
    QLineEdit *TxtPuerto = nullptr;
    QListWidget *lstBases = nullptr;
    QPushButton *CmdRegistrar = nullptr;
    QPushButton *CmdLineaComando = nullptr;
    QPushButton *bcAceptar = nullptr;
    QPushButton *bcCancelar = nullptr;

    // Runs a command (program and arguments split as a command line is, no
    // shell) and waits for its end, the window's events going on meanwhile.
    // False, with "Error al ejecutar el comando" in ErrDevuelto, when it
    // could not be started.
    bool EjecutarCmdRegDB(const QString &comando, QString &ErrDevuelto);
    // The platform choices: 0 "SQL Server", 1 "ORACLE", 2 the embedded
    // database (server "LOCAL").
    static constexpr int kPlataformaLocal = 2;
    // The choice that fits a server text ("LOCAL" the embedded database, a
    // "#" Oracle, anything else SQL Server).
    static int plataformaDe(const QString &servidor);
    // After an opening that succeeded: with no list file yet, the connection
    // used is registered in "BASES.TXT" (never one that failed).
    static void RegistrarConexionUsada(const QString &servidor, const QString &db);
    // Fills lstBases from "BASES.TXT" and selects the first entry.
    void llenarlist();
    // Looks an entry up by name (exact, after trimming) and keeps its values;
    // no match leaves the kept values as they were.
    void DatosBase(const QString &nombre);
    // Tests a connection (on a separate connection; the main one is left
    // as it is).
    bool ExisteBaseDeDatos(const QString &Servidor, const QString &Dbname, const QString &Usuario,
                           const QString &PassWord, const QString &Proveedor);
    // Copies the selected entry into the boxes (user and password emptied).
    void AsignarDatosBase();
    // Gives a box its cue text (a placeholder: it never counts as input).
    void MensajeInicial(QLineEdit *ObjTxt);

    // Values kept by the last lookup (server empty when none was found).
    QString servidorHallado() const { return m_servidor; }
    QString baseHallada() const { return m_base; }
    QString usuarioHallado() const { return m_usuario; }
    QString claveHallada() const { return m_clave; }

    // The product name and the maker's address shown at the top.
    static QString nombreProducto();
    static QString direccionWeb();
    // The desktop shortcut's file for this program.
    static QString archivoAccesoDirecto();
    // The contents of the desktop shortcut for a connection.
    static QString contenidoAccesoDirecto(const QString &programa, const QString &servidor, const QString &db,
                                          const QString &usuario);

public slots:
    void bcAceptar_Click();
    void bcCancelar_Click();
    void CmdRegistrar_Click();
    void CmdLineaComando_Click();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void construirCabecera();
    void construirAutenticacion();
    void construirConexiones();
    void conectarSenales();
    QString nombreEscrito() const;
    QString m_servidor, m_base, m_usuario, m_clave;
    QString m_puerto;
};
