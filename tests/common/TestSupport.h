#pragma once
// Helpers shared by the tests of every subsystem.
#include "SysInfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <ostream>
#include <type_traits>
#include <utility>

// Readable texts in the tests' failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace testsupport {

// A temporary program folder: a copy of the shipped files (the build's
// program folder) that becomes platform::programFolder() while it lives.
class TempProgramFolder {
public:
    explicit TempProgramFolder(bool copyShipped = true);
    ~TempProgramFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }

private:
    QTemporaryDir m_dir;
};

// Copies a folder recursively.
bool copyTree(const QString &from, const QString &to);
// Reads a whole file (empty when missing).
QByteArray readAll(const QString &path);
bool writeAll(const QString &path, const QByteArray &bytes);
// What a write of the program killed halfway leaves in `folder`: a child
// process starts platform::FileWriter on `folder`/`target`, writes part of it
// and ends without committing. The new file's name, or empty when the child
// failed.
QString restoDeEscrituraInterrumpida(const QString &folder, const QString &target = QStringLiteral("destino"));

// The id of a process that ran and has ended (a child started and collected
// here): a real owner that no longer runs.
qint64 procesoTerminado();

// A small filesystem of its own (a tmpfs of `bytes`, mounted while it lives)
// to fill up: a full disk for real; or a disk of another kind (`tipo`:
// "ramfs", which has no size limit and no user extended attributes).
// Mounting needs the right to mount (root); without it ok() is false and
// why() says so.
class DiscoPequeno {
public:
    explicit DiscoPequeno(qint64 bytes, const char *tipo = "tmpfs");
    ~DiscoPequeno();
    bool ok() const { return m_montado; }
    QString why() const { return m_motivo; }
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // Fills the filesystem until a write fails; false when it never filled.
    bool llenar();
    DiscoPequeno(const DiscoPequeno &) = delete;
    DiscoPequeno &operator=(const DiscoPequeno &) = delete;

private:
    QTemporaryDir m_dir;
    bool m_montado = false;
    QString m_motivo;
};

// /usr/bin/python3 (Debian's interpreter with the test peers' modules).
QString systemPython();
// A free TCP port on 127.0.0.1.
int freePort();

// Runs `restaurar` when it goes out of scope: a test that replaces a hook
// or a setting puts it back however the test ends (a failed assertion
// included).
class AlSalir {
public:
    explicit AlSalir(std::function<void()> restaurar) : m_restaurar(std::move(restaurar)) {}
    ~AlSalir()
    {
        if (m_restaurar)
            m_restaurar();
    }
    AlSalir(const AlSalir &) = delete;
    AlSalir &operator=(const AlSalir &) = delete;

private:
    std::function<void()> m_restaurar;
};

// A hook of the program (a handler, a factory, a clock, a test setting) set
// for a scope: `fijar(valor)` now, `fijar(enReposo)` when the scope ends,
// enReposo being the hook's value at rest (empty or null unless given).
// `cambiar` sets another value within the same scope; `restaurar` puts the
// value at rest back before the scope ends (the rest of the test runs
// without the hook).
//   testsupport::Gancho modal(&platform::setModalHandler, [&](QDialog *d) { ... });
template <typename Valor>
class Gancho {
public:
    using Fijar = std::function<void(Valor)>;
    Gancho(Fijar fijar, Valor valor, Valor enReposo = Valor{})
        : m_fijar(std::move(fijar)), m_reposo(std::move(enReposo))
    {
        m_fijar(std::move(valor));
    }
    ~Gancho() { m_fijar(m_reposo); }
    void cambiar(Valor valor) { m_fijar(std::move(valor)); }
    void restaurar() { m_fijar(m_reposo); }
    Gancho(const Gancho &) = delete;
    Gancho &operator=(const Gancho &) = delete;

private:
    Fijar m_fijar;
    Valor m_reposo;
};

// The value type comes from the setter: void set(T) or void set(const T &).
template <typename T, typename V, typename... R>
Gancho(void (*)(T), V &&, R &&...) -> Gancho<std::decay_t<T>>;

// An environment variable set for a scope (a null value unsets it); as it
// was (set or not) afterwards.
class VariableDeEntorno {
public:
    VariableDeEntorno(const char *nombre, const QByteArray &valor)
        : m_nombre(nombre), m_estaba(qEnvironmentVariableIsSet(nombre)), m_antes(qgetenv(nombre))
    {
        fijar(valor);
    }
    ~VariableDeEntorno() { restaurar(); }
    // The variable back as it was, before the scope ends.
    void restaurar()
    {
        if (m_estaba)
            qputenv(m_nombre, m_antes);
        else
            qunsetenv(m_nombre);
    }
    void fijar(const QByteArray &valor)
    {
        if (valor.isNull())
            qunsetenv(m_nombre);
        else
            qputenv(m_nombre, valor);
    }
    VariableDeEntorno(const VariableDeEntorno &) = delete;
    VariableDeEntorno &operator=(const VariableDeEntorno &) = delete;

private:
    const char *m_nombre;
    bool m_estaba;
    QByteArray m_antes;
};

// A disk that takes no more than `bytes` of any file, for this process and a
// scope: the file size limit (RLIMIT_FSIZE, its signal ignored), so a write
// that would grow a file beyond it fails as on a full disk, whoever runs the
// test (root included). The limit and the signal as they were afterwards.
class DiscoLleno {
public:
    explicit DiscoLleno(qint64 bytes);
    ~DiscoLleno();
    // Whether the limit is in place.
    bool puesto() const { return m_puesto; }
    DiscoLleno(const DiscoLleno &) = delete;
    DiscoLleno &operator=(const DiscoLleno &) = delete;

private:
    quint64 m_antes = 0;
    void (*m_senal)(int) = nullptr;
    bool m_puesto = false;
};

// The program's private temporary folders pointed, for a scope, at a folder
// of the test, through the environment the program reads: TMPDIR (the shared
// temporary folder, where Rp_Corvix-<uid> goes) and RP_CORVIX_DATA (the
// private data folder, whose "tmp" is the program's other choice). This
// run's folder is removed when the scope ends, so the next test makes its
// own; the real /tmp/Rp_Corvix-<uid> is never touched.
class CarpetasTemporalesDePrueba {
public:
    CarpetasTemporalesDePrueba();
    ~CarpetasTemporalesDePrueba();
    // <TMPDIR>/Rp_Corvix-<uid>
    QString primera() const;
    // <RP_CORVIX_DATA>/tmp
    QString propia() const;
    // A folder of the test outside both, for what is planted to point at.
    QString afuera() const { return m_dir.path() + QStringLiteral("/afuera"); }
    CarpetasTemporalesDePrueba(const CarpetasTemporalesDePrueba &) = delete;
    CarpetasTemporalesDePrueba &operator=(const CarpetasTemporalesDePrueba &) = delete;

private:
    QTemporaryDir m_dir;
    VariableDeEntorno m_temporal, m_datos;
};

// The process's current folder moved, for a scope, to an empty folder of the
// test: whatever is written to a bare name lands there (contenido()).
class CarpetaActualDePrueba {
public:
    CarpetaActualDePrueba();
    ~CarpetaActualDePrueba();
    QStringList contenido() const;
    CarpetaActualDePrueba(const CarpetaActualDePrueba &) = delete;
    CarpetaActualDePrueba &operator=(const CarpetaActualDePrueba &) = delete;

private:
    QTemporaryDir m_dir;
    QString m_antes;
};

// The desktop's opening of documents and addresses (platform::shellOpen)
// given to `manejador` for a scope; `resultado` is what shellOpen answers.
inline Gancho<platform::ShellOpenHandler> aperturas(platform::ShellOpenHandler manejador, bool resultado = true)
{
    return {[resultado](platform::ShellOpenHandler h) { platform::setShellOpenHandler(std::move(h), resultado); },
            std::move(manejador)};
}

} // namespace testsupport
