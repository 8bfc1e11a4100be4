#pragma once
// Fixtures of the sending tests: a program folder with the demo database and
// the sending tables, a test certificate authority made with openssl, and
// the local peers (SMTP, HTTPS upload) started with /usr/bin/python3.
#include "EntornoDemo.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QString>
#include <QVariant>
#include <memory>

namespace sendingtest {

// Program folder + demo database opened as DB_Dll::Main(), sending tables
// created from tests/sending/data/sending_schema.sql, user ADMIN logged in.
class Entorno : public testsupport::EntornoDemo {
public:
    Entorno();
    // Writes a key of the mail settings file of the program folder.
    void ajuste(const QString &seccion, const QString &clave, const QString &valor);
    // Writes a configuration key (group DATOS).
    void configuracion(const QString &clave, const QString &valor, const QString &aux = QString());
    // The tests' mail account (ventas@corvix.test) on the SMTP server at
    // 127.0.0.1:`puerto`, as the configuration keys hold it.
    void cuentaSmtp(int puerto);
    // Opens the statistics database (CfgQM) as DB_Dll::Estadisticas().
    static bool abrirEstadisticas();
    // Opens the statistics database and sets the customer code FTP_CODIGOCTA.
    bool codigoCliente(const QString &codigo);
    bool abierta = false;
};

// A certificate authority and a server certificate for 127.0.0.1, made at
// run time (nothing of it is kept in the source tree).
struct Autoridad {
    QString carpeta, ca, certificado, clave;
    bool ok = false;
    static Autoridad crear(const QString &carpeta, const QString &nombre);
};

// A peer process started with /usr/bin/python3; ready when it printed READY.
class Par {
public:
    Par(const QString &script, const QStringList &args);
    ~Par();
    bool listo() const { return m_listo; }
    QString salida() const { return m_salida; }

private:
    QProcess m_proc;
    bool m_listo = false;
    QString m_salida;
};

QString scriptPar(const QString &nombre); // tests/peers/<nombre>

// A received mail read back through Python's e-mail parser.
struct Correo {
    using Direcciones = QList<QPair<QString, QString>>; // display name, address
    QString de, para, responderA, asunto, texto, html;
    Direcciones listaDe, listaPara, listaResponderA;
    QList<QPair<QString, QByteArray>> adjuntos;
    bool ok = false;
};
Correo leerCorreo(const QString &archivoEml);

// What is wrong with the header lines of a received mail, one text a fault
// (empty: nothing): a line over 78 characters, a line holding an encoded word
// over 76, an encoded word over 75 or holding a cut character and, with
// `palabrasEnteras`, an encoded word followed by another of the same text
// that does not end at a blank of the text (a word cut between them).
QStringList faltasDeLasCabeceras(const QString &archivoEml, bool palabrasEnteras);

// A SMTP server on a free port (mode plain, starttls or tls) writing what it
// receives into `carpeta`.
struct ServidorSmtp {
    ServidorSmtp(const QString &carpeta, const QString &modo, const Autoridad &a,
                 const QString &usuario = QStringLiteral("ventas@corvix.test"),
                 const QString &clave = QStringLiteral("clave-prueba"));
    int puerto = 0;
    QString carpeta;
    std::unique_ptr<Par> par;
    QString eml(int n = 1) const;
};

// Waits (processing events) until the condition holds or the time is up.
bool esperar(const std::function<bool()> &cond, int ms = 10000);

// A test authority and an SMTP server (mode plain, starttls or tls) in a
// temporary folder.
struct PruebaSmtp {
    explicit PruebaSmtp(const QString &modo = QStringLiteral("starttls"));
    // A second authority that the server does not use.
    Autoridad otra();
    QTemporaryDir dir;
    Autoridad a;
    std::unique_ptr<ServidorSmtp> smtp;
};

// A test authority and the HTTPS upload page in a temporary folder.
struct PruebaWeb {
    PruebaWeb();
    QString url() const;
    // Writes the publishing settings (upload page, published host, authority).
    void ajustar(Entorno &e, const QString &hostPublicado) const;
    // The files the page stored under Clientes/.
    QStringList subidos() const;
    QTemporaryDir dir;
    Autoridad a;
    QString raiz;
    int puerto = 0;
    std::unique_ptr<Par> par;
};

// A slow line (tests/peers/linea_lenta.py) in front of a local server: what
// a client sends to `puerto` reaches the server at `bytesPorSegundo`, paced in
// small slices; the client's bytes wait in the machine's buffers meanwhile.
struct LineaLenta {
    LineaLenta(int puertoServidor, int bytesPorSegundo);
    int puerto = 0;
    std::unique_ptr<Par> par;
};

} // namespace sendingtest
