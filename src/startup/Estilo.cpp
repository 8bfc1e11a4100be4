#include "Estilo.h"

#include "FontPoints.h"
#include "IniFile.h"
#include "ModErrores.h"
#include "ModGlobal.h"
#include "Principal.h"
#include "SysInfo.h"
#include "Utilidades.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <cmath>

namespace {

const QString kIni = QStringLiteral("TQ300xm.INI");

// The INI's font size kept within what the windows show (0: none given, the
// controls keep theirs); a size out of bounds is logged once.
double tamanoDeFuente(double puntos, const QString &seccion)
{
    const double acotado = platform::fontPointsShown(puntos);
    static QSet<QString> registrados;
    const QString clave = seccion + QLatin1Char('|') + QString::number(puntos, 'g', 17);
    if (acotado != 0 && acotado != puntos && !registrados.contains(clave)) {
        registrados.insert(clave);
        AgregarLineaLog(QStringLiteral(" - AplicarEstiloFormulario"),
                        QStringLiteral("FontSize %1 de [%2] en %3 fuera de los límites (%4 a %5): se usa %6")
                            .arg(QString::number(puntos, 'g', 17), seccion, kIni,
                                 QString::number(platform::kFontPointsMin), QString::number(platform::kFontPointsMax),
                                 QString::number(acotado)),
                        vb::vbOK);
    }
    return acotado;
}

// The suite's control kinds as Qt widgets.
enum class Tipo { Otro, Boton, Etiqueta, Texto, Marca, Opcion, Combo, Lista, Pestanas, Vista, Grilla };

Tipo tipoDe(const QWidget *w)
{
    if (qobject_cast<const QPushButton *>(w))
        return Tipo::Boton;
    if (qobject_cast<const QLabel *>(w))
        return Tipo::Etiqueta;
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w)
        || qobject_cast<const QPlainTextEdit *>(w))
        return Tipo::Texto;
    if (qobject_cast<const QCheckBox *>(w))
        return Tipo::Marca;
    if (qobject_cast<const QRadioButton *>(w))
        return Tipo::Opcion;
    if (qobject_cast<const QComboBox *>(w))
        return Tipo::Combo;
    if (qobject_cast<const QTabWidget *>(w))
        return Tipo::Pestanas;
    if (qobject_cast<const QTreeView *>(w))
        return Tipo::Vista;
    if (qobject_cast<const QTableView *>(w))
        return Tipo::Grilla;
    if (qobject_cast<const QListView *>(w))
        return Tipo::Lista;
    return Tipo::Otro;
}

QPalette paletaSkin(qint16 n)
{
    QPalette p = QStyleFactory::create(QStringLiteral("Fusion"))->standardPalette();
    QColor ventana, boton, resalte;
    switch (n) {
    case 1:
        ventana = QColor(236, 241, 247);
        boton = QColor(225, 234, 245);
        resalte = QColor(51, 153, 255);
        break;
    case 2:
        ventana = QColor(236, 233, 216);
        boton = QColor(241, 239, 226);
        resalte = QColor(49, 106, 197);
        break;
    case 3:
        ventana = QColor(235, 235, 238);
        boton = QColor(244, 244, 246);
        resalte = QColor(51, 94, 168);
        break;
    case 4:
        ventana = QColor(214, 214, 214);
        boton = QColor(230, 230, 230);
        resalte = QColor(110, 110, 110);
        break;
    default:
        ventana = QColor(221, 231, 245);
        boton = QColor(233, 240, 250);
        resalte = QColor(35, 95, 185);
        break;
    }
    p.setColor(QPalette::Window, ventana);
    p.setColor(QPalette::Button, boton);
    p.setColor(QPalette::Highlight, resalte);
    return p;
}

QStyle *estiloFusion()
{
    static QStyle *s = QStyleFactory::create(QStringLiteral("Fusion"));
    return s;
}

} // namespace

qint16 IndiceEstiloColor(qint16 n)
{
    return (n >= 0 && n <= 4) ? qint16(n + 1) : qint16(2);
}

QString NombreSkin(qint16 n)
{
    switch (n) {
    case 1: return QStringLiteral("Vista");
    case 2: return QStringLiteral("WinXP.Luna");
    case 3: return QStringLiteral("WinXP.Royale");
    case 4: return QStringLiteral("iTunes");
    default: return QStringLiteral("Office2007");
    }
}

QString SeccionEstilo(const QString &clave)
{
    return platform::windowsUserName().toUpper() + QLatin1Char('_') + Principal::nombreBase().toUpper() + clave;
}

void AplicarEstiloFormulario(QWidget *Frm, bool EstiloPlano)
{
    if (!Frm)
        return;
    const QString fuente = platform::iniRead(kIni, SeccionEstilo(QStringLiteral("Font")), QStringLiteral("Font"),
                                             QStringLiteral("Segoe UI"))
                               .trimmed();
    const QString seccionTamano = SeccionEstilo(QStringLiteral("FontSize"));
    const double tam = tamanoDeFuente(
        ModGlobal::ValorNumerico(
            platform::iniRead(kIni, seccionTamano, QStringLiteral("FontSize"), QStringLiteral("9")).trimmed()),
        seccionTamano);
    const double skin = ModGlobal::ValorNumerico(platform::iniRead(kIni, SeccionEstilo(QStringLiteral("Styles")),
                                                                   QStringLiteral("Styles"), QStringLiteral("4")));
    ModGlobal::NumeroSkin = (std::fabs(skin) < 32768) ? qint16(std::nearbyint(skin)) : qint16(0);
    const qint16 n = ModGlobal::NumeroSkin;
    const qint16 estiloColor = IndiceEstiloColor(n);

    // The skin: one Qt style and a palette per skin number.
    Frm->setStyle(estiloFusion());
    Frm->setPalette(paletaSkin(n));
    Frm->setProperty("Skin", NombreSkin(n));

    const bool sinFuentes = Frm->objectName().compare(QStringLiteral("FRMMdi"), Qt::CaseInsensitive) == 0
        || QFileInfo(QCoreApplication::applicationFilePath())
                .baseName()
                .compare(QStringLiteral("v_ta_parvel"), Qt::CaseInsensitive)
            == 0;
    const QList<QWidget *> controles = Frm->findChildren<QWidget *>();
    for (QWidget *c : controles) {
        c->setStyle(estiloFusion());
        if (sinFuentes)
            continue;
        const Tipo t = tipoDe(c);
        if (t == Tipo::Otro)
            continue;
        QFont f = c->font();
        if (f.family().compare(QStringLiteral("Marlett"), Qt::CaseInsensitive) != 0 && f.pointSizeF() <= 12) {
            f.setFamily(fuente);
            if (tam > 0)
                f.setPointSizeF(tam);
            c->setFont(f);
        }
        if (EstiloPlano) {
            if (t == Tipo::Texto) {
                c->setProperty("BorderStyle", 1);
                c->setProperty("Appearance", 0);
            } else if (t == Tipo::Combo) {
                c->setProperty("Appearance", 0);
            } else if (t == Tipo::Boton) {
                c->setProperty("Style", 1);
                c->setProperty("Appearance", 0);
            }
        }
    }

    // General toolbars, reached by type name.
    for (QObject *o : Frm->findChildren<QObject *>()) {
        const QString tipo = QString::fromLatin1(o->metaObject()->className());
        if (tipo.compare(QStringLiteral("UtilVexBar"), Qt::CaseInsensitive) != 0
            && tipo.compare(QStringLiteral("UtilVex"), Qt::CaseInsensitive) != 0)
            continue;
        o->setProperty("Theme", estiloColor);
        QMetaObject::invokeMethod(o, "ApplyColorStyle", Q_ARG(int, int(estiloColor)));
    }
}

void AsignarIconoFormulario(QWidget *Frm)
{
    if (!Frm)
        return;
    if (Frm->windowIcon().isNull()) {
        const QIcon icono(QStringLiteral("quelmar.ico"));
        if (!icono.isNull())
            Frm->setWindowIcon(icono);
    }
    if (QString::fromLatin1(Frm->metaObject()->className()).compare(QStringLiteral("FRMMDI"), Qt::CaseInsensitive)
        != 0) {
        for (const char *nombre : {"UtilVex1", "TBarRep1", "Util0011"}) {
            QObject *c = Frm->findChild<QObject *>(QString::fromLatin1(nombre));
            if (c
                && (c->metaObject()->indexOfProperty("StyleBar") >= 0
                    || c->dynamicPropertyNames().contains("StyleBar")))
                c->setProperty("StyleBar", ModGlobal::FlatToolbars);
        }
    }
    QCoreApplication::processEvents();
}
