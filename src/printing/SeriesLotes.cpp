/*
 * Splits "|"-separated series and batch lists. Cuenta_Series_Lotes runs Cuenta_Series_Y_Lotes on
 * the code list and the quantity list, pairs their entries by position and keeps the codes whose
 * quantity parses above zero.
 */
#include "SeriesLotes.h"

namespace impresion {

int Cuenta_Series_Y_Lotes(const QString &lista, QStringList &entradas)
{
    // Starts with one empty slot; each entry overwrites the last slot, and then a new empty one is
    // appended.
    entradas = QStringList{QString()};
    QString resto = lista.trimmed();
    if (resto.startsWith(QLatin1Char('|')))
        resto.remove(0, 1);
    int n = 0;
    while (!resto.trimmed().isEmpty()) {
        const qsizetype pos = resto.indexOf(QLatin1Char('|'));
        // Example: "|A | B|" becomes ["A", "B", ""] and returns 2, because the empty rest after
        // the final "|" stops the loop.
        entradas.last() = (pos < 0 ? resto : resto.left(pos)).trimmed();
        entradas.append(QString());
        ++n;
        if (pos < 0)
            break;
        resto = resto.mid(pos + 1);
    }
    return n;
}

QString Cuenta_Series_Lotes(QString &codigos, const QString &cantidades, const QLocale &locale)
{
    codigos.remove(QChar(0xFF));
    QStringList codigosLista, cantidadesLista;
    Cuenta_Series_Y_Lotes(cantidades, cantidadesLista);
    Cuenta_Series_Y_Lotes(codigos, codigosLista);
    // Without quantities, the quantity list is rebuilt as blanks, as long as the code list.
    if (cantidades.isEmpty() && !codigos.isEmpty()) {
        cantidadesLista = QStringList();
        for (qsizetype i = 0; i < codigosLista.size(); ++i)
            cantidadesLista.append(QString());
    }
    QString resultado;
    for (qsizetype i = 0; i < codigosLista.size(); ++i) {
        // Codes beyond the last quantity are dropped.
        if (i >= cantidadesLista.size())
            break;
        bool ok = false;
        const double cantidad = locale.toDouble(cantidadesLista.at(i).trimmed(), &ok);
        if (ok && cantidad > 0)
            resultado += codigosLista.at(i) + QLatin1Char(' ');
    }
    return resultado;
}

} // namespace impresion
