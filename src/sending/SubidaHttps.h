#pragma once
// The HTTPS upload of the sending window: one multipart/form-data POST (form
// field "archivo") to the upload page, with the destination path in the
// query key "ruta_destino". Certificates are checked (the configured
// authority file, else the system's store); the exchange fails after
// tiempoEspera seconds of silence (no byte moved, no answer), however long it
// takes in all.
#include <QByteArray>
#include <QString>

namespace sending {

struct OpcionesSubida {
    QString certificadoCA;
    int tiempoEspera = 60; // seconds of silence allowed
    QString codificacionRuta = QStringLiteral("windows-1252");
    bool silencioso = false; // no message boxes
};

// The request body for a file (tests): part head, bytes, closing text.
QByteArray cuerpoMultiparte(const QString &limite, const QString &nombreArchivo, const QByteArray &datos);
// The boundary: 27 "-" and the milliseconds since midnight in upper-case hex.
QString limiteMultiparte();

// True only when the server answered 200. Messages (critical icon, title
// "Error"): "Error: El archivo especificado no existe: " + path; "Error en la
// subida: " + status + " - " + the server's text; "Se produjo un error: " +
// what failed (an empty file, no connection, an untrusted certificate, a
// server silent for tiempoEspera seconds).
bool SubirArchivoHTTPS(const QString &sURL, const QString &sRutaArchivo, const QString &sRutaDestino,
                       const OpcionesSubida &opciones, QString *error = nullptr);

} // namespace sending
