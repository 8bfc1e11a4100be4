#pragma once
// The sending window's decisions as plain routines: splitting and checking
// the recipient list, refusing line breaks in header values, and choosing the
// SMTP account (host, port, TLS) from the configuration, naming the setting
// that is missing when nothing can be chosen.
#include "SendSettings.h"

#include <QString>
#include <QStringList>

namespace sending {

// ---- addresses ----
// The bare address of "Nombre <a@b>" or of "a@b" (trimmed).
QString direccionSola(const QString &texto);
// One address: a single "@" with text on both sides, no blank, comma,
// semicolon, angle bracket or control character in the bare address.
bool direccionValida(const QString &texto);

struct Destinatarios {
    QStringList validas;   // bare addresses, in the order written, repeats dropped
    QStringList invalidas; // pieces as written (trimmed)
};
// The "Para" text split at ";" and ","; empty pieces are skipped.
Destinatarios separarDestinatarios(const QString &texto);

// True when the text holds a line break (CR, LF or any other control
// character but the tab), which must never reach a mail header or an SMTP
// command.
bool tieneSaltoDeLinea(const QString &texto);

// "No se envió el correo: <campo> contiene un salto de línea."
QString textoSaltoDeLinea(const QString &campo);

// ---- SMTP account ----
struct DatosCuenta {
    QString servidorCorreo; // "Hotmail", "Gmail" or anything else ("Otro")
    QString otroServidor;   // host for "Otro"
    QString usuario;        // account (sender address and login)
    QString puerto;         // "email_puerto" as configured
    QString ssl;            // "eMail_SSL" as configured
};

struct CuentaSmtp {
    QString servidor;
    int puerto = 0; // 0: the protocol's default
    bool ssl = true;
    // Empty when the account can be used; otherwise which setting is missing,
    // in the operator's words (for "Faltan Datos. Verifique su Configuracion").
    QString faltante;
};

// Host: the settings file's host of the provider for "Hotmail" and "Gmail",
// the configured other host otherwise. Port: the number at the start of
// "email_puerto" (rounded), else 25 for Hotmail and 465 for Gmail; the
// suite's own sender addresses always use 465. TLS: always for the providers
// and the suite's own addresses, otherwise unless "eMail_SSL" is "NO".
CuentaSmtp elegirCuentaSmtp(const DatosCuenta &datos, const SendSettings &ajustes);

// "Faltan Datos. Verifique su Configuracion" followed by the missing setting.
QString textoFaltanDatos(const QString &faltante);

} // namespace sending
