#include "ModErrores.h"

#include "DB_Dll.h"
#include "DataServices.h"
#include "FileWrite.h"
#include "MsgBox.h"
#include "ProgramFolder.h"
#include "TextCodec1252.h"

#include <QDateTime>
#include <QFile>
#include <stdexcept>

QString ModuleErrorLogPath()
{
    return platform::privateDataFolder() + QStringLiteral("/QMERR.LOG");
}

QString errorLogLine(const QDateTime &when, const QString &rutinaText, const QString &message, int answer)
{
    return when.toString(QStringLiteral("MM-dd-yyyy")) + QLatin1Char(' ') + when.toString(QStringLiteral("HH:mm:ss"))
        + QStringLiteral(" Rutina: ") + rutinaText.trimmed() + QStringLiteral(" Mensaje ") + message.trimmed()
        + QStringLiteral(" Respondió : ") + platform::answerWord(answer);
}

bool AgregarLineaLog(const QString &rutinaText, const QString &message, int answer, const QString &ruta)
{
    const QString destino = ruta.isEmpty() ? ModuleErrorLogPath() : ruta;
    const QString linea = errorLogLine(QDateTime::currentDateTime(), rutinaText, message, answer);
    if (platform::appendLine1252(destino, linea))
        return true;
    // A log the user cannot write (the program folder of an installation)
    // loses nothing: the line goes to the private log, saying where it was
    // meant to go.
    if (destino == ModuleErrorLogPath())
        return false;
    return platform::appendLine1252(ModuleErrorLogPath(),
                                    linea + QStringLiteral(" (no se pudo escribir en ") + destino + QLatin1Char(')'));
}

int TratamientoErrores(const platform::ErrInfo &CodErr, int Botones, const QString &Rutina)
{
    // the log is made before asking (an empty log appears even for error 0)
    const bool logOpen = platform::appendFile(ModuleErrorLogPath(), QByteArray());
    if (CodErr.number == 0)
        return 0;
    const QString message = platform::errorDialogText(CodErr);
    const QString rutinaText = Rutina.isNull() ? QString() : QStringLiteral(" - ") + Rutina;
    const QString title = CodErr.source + rutinaText + QStringLiteral(" Aviso al operador!!! - 2 ");
    const int answer = platform::MsgBox(message, Botones < 0 ? platform::kErrorDialogStyle : Botones, title);
    if (logOpen)
        AgregarLineaLog(rutinaText, message, answer);
    return answer;
}

int InformarFalla(const QString &Ventana, const QString &Rutina, int Botones)
{
    platform::ErrInfo e = platform::currentError(Ventana);
    if (e.number == 0)
        e.number = 5;
    e.source = Ventana;
    return TratamientoErrores(e, Botones, Rutina);
}

void RegistrarFalla(const QString &Origen, const QString &Rutina)
{
    platform::ErrInfo e = platform::currentError(Origen);
    AgregarLineaLog(QStringLiteral(" - ") + Rutina, e.source + QStringLiteral(": ") + platform::errorDialogText(e),
                    vb::vbOK);
}

// ---------------------------------------------------------------- builders

ListaCampos &ListaCamposSQL()
{
    static ListaCampos list;
    return list;
}

ListaCampos &ListaCamposInsert()
{
    return ListaCamposSQL();
}

void AgregarCampoSQL(const QString &Campo, const QString &Valor, const QString &Tipo, bool PrimerCampo)
{
    ListaCampos &l = ListaCamposSQL();
    if (PrimerCampo)
        l.clear();
    const QString value = Valor.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0
        ? QStringLiteral("Null")
        : DB_Dll::SQLValue(Valor, Tipo);
    l.append(CampoSQL{Campo, value});
}

static void requireFields(const ListaCampos &c)
{
    if (c.isEmpty())
        throw std::out_of_range("Subíndice fuera del intervalo");
}

void ArmarSentenciaSQL(ListaCampos &Campos, QStringList &Sentencias, const QString &Tabla, bool Actualiza,
                       QString &Condicion, bool MantieneCampos)
{
    requireFields(Campos);
    QString sql;
    if (Actualiza) {
        QStringList pairs;
        for (const CampoSQL &c : Campos)
            pairs.append(c.nombre + QStringLiteral(" = ") + c.valor);
        if (!Condicion.contains(QLatin1String("WHERE"), Qt::CaseInsensitive))
            Condicion = QStringLiteral(" WHERE ") + Condicion;
        sql = QStringLiteral("UPDATE ") + Tabla + QStringLiteral(" SET ") + pairs.join(QLatin1Char(','))
            + QLatin1Char(' ') + Condicion;
    } else {
        sql = QStringLiteral("INSERT INTO ") + Tabla + QLatin1Char(' ');
        ArmarValoresInsert(sql, Campos, false);
    }
    Sentencias.append(sql);
    Sentencias.append(QString());
    if (!MantieneCampos) {
        Campos.clear();
        Campos.append(CampoSQL{});
    }
}

void ArmarValoresInsert(QString &Texto, ListaCampos &Campos, bool Limpia)
{
    requireFields(Campos);
    QStringList names, values;
    for (const CampoSQL &c : Campos) {
        names.append(c.nombre);
        values.append(c.valor);
    }
    Texto += QLatin1Char('(') + names.join(QLatin1Char(',')) + QLatin1Char(')') + QStringLiteral(" VALUES (")
        + values.join(QLatin1Char(',')) + QLatin1Char(')');
    if (Limpia)
        Campos.clear();
}

void GActualizarDatoScript(const QStringList &Sentencias, bool &HayError, long &NumeroError, bool IgnoraDuplicados,
                           bool IgnoraReferencias, QString &TextoScript, QString &TextoError, bool MuestraMensaje)
{
    HayError = false;
    QString batch = QStringLiteral("BEGIN TRANSACTION ") + QStringLiteral("\r\r");
    bool any = false;
    for (const QString &s : Sentencias) {
        if (s.trimmed().isEmpty())
            continue;
        batch += QLatin1Char('\r') + s;
        any = true;
    }
    if (!any)
        return;
    batch += QLatin1Char('\r');
    TextoScript = batch;
    DB_Dll &db = DB_Dll::Main();
    db.EjecutaConsultaSQL(batch);
    long numero = 0;
    QString texto;
    ado::Errors &errs = db.gCnn.Errors();
    if (errs.Count() > 0) {
        HayError = true;
        numero = errs[0].NativeError;
        auto line = [&](int i) {
            return QString::number(errs[i].NativeError) + QStringLiteral(" : ") + errs[i].Description
                + QStringLiteral("\r\n");
        };
        if (errs.Count() == 1)
            texto = line(0);
        else
            for (int i = 0; i < errs.Count() - 1; ++i)
                texto += line(i);
        TextoError = texto;
        if ((IgnoraDuplicados && numero == ado::kNativeDuplicateKey)
            || (IgnoraReferencias && numero == ado::kNativeReference)) {
            TextoError = errs[0].Description;
            texto.clear();
        }
        errs.Clear();
    }
    if (HayError) {
        db.EjecutaConsultaSQL(QStringLiteral("ROLLBACK TRANSACTION"));
        data::services().GrabarErrorAuxErr(batch, data::executableName(), numero, texto);
        if (!texto.trimmed().isEmpty() && MuestraMensaje)
            platform::MsgBox(texto, vb::vbCritical + vb::vbOKOnly, QStringLiteral("Aviso al Operador!"));
    } else {
        db.EjecutaConsultaSQL(QStringLiteral("COMMIT TRANSACTION"));
    }
    NumeroError = numero;
}

// ---------------------------------------------------------------- files into fields

bool TieneComilla(const QString &texto)
{
    return texto.contains(QLatin1Char('\''));
}

bool ArchivoACampo(ado::Field campo, const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    try {
        campo.setValue(bytes);
    } catch (const ado::Exception &) {
        // a field that refuses the bytes: the caller reports the file as not stored
        return false;
    }
    return true;
}

bool ArchivoACampoPorBloques(ado::Field campo, const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 length = f.size();
    try {
        campo.AppendChunk(f.read(length % 1024));
        for (qint64 i = 0; i < length / 1024; ++i) {
            const QByteArray block = f.read(1024);
            if (block.size() != 1024)
                return false;
            campo.AppendChunk(block);
        }
    } catch (const ado::Exception &) {
        // a field that refuses the bytes: the caller reports the file as not stored
        return false;
    }
    return true;
}
