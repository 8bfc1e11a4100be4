#pragma once
// The sending window's decisions as plain routines: splitting and checking
// the recipient list and the attachment list, refusing line breaks in header
// values, choosing the reply address, the subject's letter case and the body,
// choosing the SMTP account (host, port, TLS) from the configuration, naming
// the setting that is missing when nothing can be chosen, and the operator's
// message for a failed transport.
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
    QStringList escritas;  // the same recipients as written (trimmed), display names kept
    QStringList invalidas; // pieces as written (trimmed)
};
// The "Para" text split at ";" and "," (not inside a quoted display name or
// "<...>": "\"Perez, Juan\" <juan@x.com>" is one); empty pieces are skipped.
Destinatarios separarDestinatarios(const QString &texto);

// The text's characters, a surrogate pair (an emoji) as one: what is encoded
// or cut one character at a time never splits it.
QStringList caracteresEnteros(const QString &texto);

// True when the text holds a line break (CR, LF or any other control
// character but the tab), which must never reach a mail header or an SMTP
// command.
bool tieneSaltoDeLinea(const QString &texto);

// "No se envió el correo: <campo> contiene un salto de línea."
QString textoSaltoDeLinea(const QString &campo);

// The first header value with a line break, by its name for the operator
// ("De", "Responder a", "Cuenta de correo"); empty when none has one.
QString campoConSaltoDeLinea(const QString &de, const QString &responderA, const QString &cuenta);

// The reply address: "De" when it holds an "@", else the configured sender
// ("email_de", trimmed); empty when neither (the send is refused).
QString elegirResponderA(const QString &de, const QString &deConfigurado);

// ---- attachments ----
// The "Adjuntos" text split at ";", each piece trimmed, empty pieces skipped.
QStringList piezasAdjuntos(const QString &texto);

// ---- subject and body ----
// The subject as sent: all lower case but the first letter.
QString asuntoConMayusculaInicial(const QString &asunto);

// The HTML body with the accented vowels plain (á -> a, Á -> A, ...).
QString sinAcentos(QString texto);

enum class CuerpoCorreo {
    Escrito,        // the "Mensaje" box as written, as text and as HTML
    EnlaceAdjuntos, // the attachments published and their link sent (else Limpio)
    Limpio,         // the message and its HTML with the control characters removed
};
// A message box on show is sent cleaned; a hidden one goes as written to the
// providers, and for "Otro" as the link of the published attachments.
CuerpoCorreo elegirCuerpo(bool mensajeVisible, const QString &servidorCorreo);

// ---- settings ----
// True when the setting says "SI" (case and blanks ignored), as "eMail_Outlook".
bool configuradoSi(const QString &valor);

// Where the user's default message is kept: "UM_" + user + program; empty
// for the batch sender "v_Lotemisor", which keeps none.
QString claveMensajePorDefecto(const QString &usuario, const QString &programa);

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

// ---- transport failures ----
struct AvisoCorreo {
    QString texto;
    QString titulo;
};
// The operator's message for a failure raised by the mail transport (number
// and description of MailError): refused account, no connection, missing
// data, wrong password; anything else shows its own description.
AvisoCorreo avisoErrorCorreo(long numero, const QString &descripcion);

// The mail server could not be reached (no connection, unknown name, no
// answer at all): "Falló la conexión con el servidor SMTP: " + what failed
// (`motivo`, a text of textoFallaRed; "No se pudo conectar con el servidor."
// when empty).
QString textoServidorInalcanzable(const QString &motivo);

// What the network layer could not do, in the operator's words, for a
// libcurl result of the mail, the upload or the file transfer; `segundos`
// is the silence allowed (named when the server fell silent).
QString textoFallaRed(int codigoCurl, int segundos);

} // namespace sending
