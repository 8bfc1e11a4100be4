#pragma once
// Settings of the sending window that are not in the database: the fallback
// mail account, the SMTP hosts of the two mail providers, the trusted
// certificate authority, and the hosts of publishing, WhatsApp and document
// links. They live in "Rp_Corvix.mail.settings" (INI format) in the program
// folder; nothing of it is built into the program.
#include <QString>
#include <QStringList>

namespace sending {

struct SendSettings {
    // [Correo]
    QString cuentaUsuario;          // fallback sender account (address and SMTP user); empty: none
    QString cuentaClave;            // its password (stored encoded)
    QString cuentaServidor;         // its SMTP host
    QStringList direccionesPropias; // the suite's own sender addresses that force SSL on port 465
    QString servidorHotmail;
    QString servidorGmail;
    QString certificadoCA;       // PEM file of trusted authorities; empty: the system's store
    int tiempoEsperaCorreo = 60; // seconds
    // [Publicacion]
    QString paginaSubida;         // upload page, "https://host/path"
    QString hostPublicado;        // links of published files: "https://host"
    QString codificacionRuta;     // code page of "ruta_destino" (default windows-1252)
    bool exigeClienteFtp = false; // "SI": publishing needs "qmftp.exe" in the program folder
    QString certificadoCAPublicacion;
    int tiempoEsperaSubida = 60;
    // [WhatsApp]
    QString direccionWhatsapp; // "https://host" of the WhatsApp web send link
    // [Web]
    QString sitioDocumentos; // host of the document links (proposals)
};

// The settings file's name in the program folder.
QString settingsFileName();
// Reads the settings (defaults for what is missing). The password comes back
// decoded.
SendSettings loadSettings();

} // namespace sending
