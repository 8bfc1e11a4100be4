#pragma once
// The property store a host window keeps for each toolbar it holds: named
// values saved with the window. Names are matched without regard to case; a
// read gives a default for an absent name and converts a present value to the
// type asked for; a write with a default stores nothing when the value equals
// it.
//
// Text form, one entry a line (";" starts a comment line):
//   Name = True | False | number | "text" (a quote inside doubled)
#include <QString>
#include <QVariant>
#include <QVector>

namespace toolbar {

class PropertyStore {
public:
    // --- reading (conversion failures raise ToolbarError) ---
    bool contiene(const QString &name) const { return indice(name) >= 0; }
    QVariant valor(const QString &name) const;
    bool leerBool(const QString &name, bool def) const;
    qint16 leerEntero16(const QString &name, qint16 def) const;
    float leerReal(const QString &name, float def) const;
    QString leerTexto(const QString &name, const QString &def) const;

    // --- writing ---
    void escribir(const QString &name, const QVariant &value);                      // always stored
    void escribir(const QString &name, const QVariant &value, const QVariant &def); // not stored when equal

    QStringList nombres() const;
    int size() const { return static_cast<int>(m_entradas.size()); }
    void limpiar() { m_entradas.clear(); }

    // --- text form ---
    QString aTexto() const;
    static PropertyStore desdeTexto(const QString &text);
    // A file or a Qt resource (":/..."); an empty store when it cannot be read.
    static PropertyStore desdeArchivo(const QString &path);
    bool guardar(const QString &path) const;

private:
    int indice(const QString &name) const;
    QVector<QPair<QString, QVariant>> m_entradas;
};

// The stores saved with the system's two windows, shipped with the library:
// the ranking window's "TBarRep1" and the sending window's "UtilVex1".
PropertyStore almacenTBarRep1Ranking();
PropertyStore almacenUtilVex1Enviar();

} // namespace toolbar
