/*
 * Builds the two transfer progress windows from fixed twip layouts and keeps each as a lazily
 * created global until descargarVentanasDeProgreso deletes it. Both constructors place centred
 * labels and a 0–100 bar, then call CargarSkin, which reads the style number and stores the chosen
 * skin paths as dynamic properties. The ini section names combine the user name with the name from
 * the registered database source; sections built before a source is registered use an empty
 * database part. Wide byte counts go through setBarRange and setBarValue, which share a scale kept
 * on the bar.
 */
#include "FrmMsg.h"

#include "FontPoints.h"
#include "IniFile.h"
#include "ProgramFolder.h"
#include "SysInfo.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStyle>
#include <cmath>
#include <climits>

namespace {

// Function-local static, built on first call; it stays empty until setStyleDatabaseNameSource
// stores a callback.
std::function<QString()> &dbNameSource()
{
    static std::function<QString()> source;
    return source;
}

// Twips to pixels at 96 dpi.
int px(int twips)
{
    return int(std::nearbyint(twips / 15.0));
}

QLabel *centredLabel(QWidget *parent, const char *name, const QString &text, int l, int t, int w, int h)
{
    auto *lbl = new QLabel(text, parent);
    lbl->setObjectName(QString::fromLatin1(name));
    lbl->setAlignment(Qt::AlignCenter);
    lbl->setGeometry(px(l), px(t), px(w), px(h));
    return lbl;
}

QProgressBar *progressBar(QWidget *parent, int l, int t, int w, int h)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("pb"));
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setGeometry(px(l), px(t), px(w), px(h));
    return bar;
}

// Example: user "op", database "main" and key "Font" give the section "OP_MAINFont"; with no
// source registered the result is "OP_Font".
QString styleSection(const QString &key)
{
    return platform::windowsUserName().toUpper() + QLatin1Char('_') + styleDatabaseName().toUpper() + key;
}

// Leading number of a text ("." decimals), 0 when it has none.
double leadingNumber(const QString &text)
{
    // Compiled once; accepts an optional sign and forms such as "12", "12." and ".5", so "9pt"
    // yields 9 and "Arial" yields 0.
    static const QRegularExpression re(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)"));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

// Set only by the instance() functions and deleted and reset together in
// descargarVentanasDeProgreso.
FrmMsg *g_frmMsg = nullptr;
FrmNotificacionRecepcioon *g_frmNotif = nullptr;

} // namespace

SkinChoice skinForStyle(const QString &styleText)
{
    const QString folder = platform::programFolder() + QStringLiteral("/Styles/");
    // The style text is rounded to a whole number, so "2.6" selects case 3; text with no leading
    // number gives 0 and falls to the default skin.
    switch (int(std::nearbyint(leadingNumber(styleText)))) {
    case 1: return {folder + QStringLiteral("Vista.cjstyles"), QString()};
    case 2: return {folder + QStringLiteral("WinXP.Luna.cjstyles"), QString()};
    case 3: return {folder + QStringLiteral("WinXP.Royale.cjstyles"), QString()};
    case 4: return {folder + QStringLiteral("iTunes"), QStringLiteral("Normalitunes.ini")};
    default: return {folder + QStringLiteral("Office2007.cjstyles"), QString()};
    }
}

void setStyleDatabaseNameSource(std::function<QString()> source)
{
    dbNameSource() = std::move(source);
}

QString styleDatabaseName()
{
    return dbNameSource() ? dbNameSource()() : QString();
}

void setBarRange(QProgressBar *bar, qint64 maximum)
{
    // Example: maximum 5,000,000,000 exceeds INT_MAX (2,147,483,647), so scale = 2 + 1 = 3 and the
    // range becomes 0..1,666,666,666.
    const qint64 scale = maximum > INT_MAX ? maximum / INT_MAX + 1 : 1;
    bar->setProperty("byteScale", scale);
    bar->setRange(0, int(qMax<qint64>(0, maximum) / scale));
}

void setBarValue(QProgressBar *bar, qint64 value)
{
    // A bar never given a range has no byteScale property, so toLongLong gives 0 and qMax turns it
    // into 1.
    const qint64 scale = qMax<qint64>(1, bar->property("byteScale").toLongLong());
    bar->setValue(int(value / scale));
}

void FrmNotificacionRecepcioon::CargarSkin(QWidget *Formulario)
{
    if (!Formulario)
        return;
    // The default "4" gives a station without a Styles entry the iTunes skin.
    const QString style = platform::iniRead(QStringLiteral("tq300xm.ini"), styleSection(QStringLiteral("Styles")),
                                            QStringLiteral("Styles"), QStringLiteral("4"));
    const SkinChoice choice = skinForStyle(style);
    Formulario->setProperty("Skin", choice.skin);
    Formulario->setProperty("SkinIni", choice.iniName);
}

FrmMsg::FrmMsg()
{
    setObjectName(QStringLiteral("FrmMsg"));
    setWindowTitle(QStringLiteral("FPT-Vex"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon));
    setFixedSize(px(6585), px(1740));
    lbllinea1 = centredLabel(this, "lbllinea1", QStringLiteral("..."), 120, 120, 6375, 255);
    Label1 = centredLabel(this, "Label1", QStringLiteral("..."), 120, 480, 6375, 255);
    pb = progressBar(this, 120, 1080, 6375, 495);
    // Load: the user's font for the labels and the station's skin.
    const QString font = platform::iniRead(QStringLiteral("TQ300xm.INI"), styleSection(QStringLiteral("Font")),
                                           QStringLiteral("Font"), QStringLiteral("Segoe UI"));
    const QString size = platform::iniRead(QStringLiteral("TQ300xm.INI"), styleSection(QStringLiteral("FontSize")),
                                           QStringLiteral("FontSize"), QStringLiteral("9"));
    const double points = platform::fontPointsShown(leadingNumber(size));
    for (QLabel *lbl : {lbllinea1, Label1}) {
        QFont f = lbl->font();
        f.setFamily(font);
        // A size that is not a positive number keeps the label's current size and changes only the
        // family.
        if (points > 0)
            f.setPointSizeF(points);
        lbl->setFont(f);
    }
    FrmNotificacionRecepcioon::CargarSkin(this);
}

FrmMsg *FrmMsg::instance()
{
    // Built without a parent on the first call; after descargarVentanasDeProgreso the next call
    // builds a new window that reads the ini settings again.
    if (!g_frmMsg)
        g_frmMsg = new FrmMsg;
    return g_frmMsg;
}

bool FrmMsg::isLoaded()
{
    return g_frmMsg != nullptr;
}

FrmNotificacionRecepcioon::FrmNotificacionRecepcioon()
{
    setObjectName(QStringLiteral("FrmNotificacionRecepcioon"));
    setWindowTitle(QStringLiteral("Recepcionando..."));
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(px(6285), px(1830));
    LblTitulo = centredLabel(this, "LblTitulo", QStringLiteral("Recepcionando información de Puntos de Venta"), 0, 0,
                             6255, 255);
    LblInfo = centredLabel(this, "LblInfo", QStringLiteral("..."), 0, 360, 6255, 495);
    LblProgreso = centredLabel(this, "LblProgreso", QStringLiteral("."), 0, 960, 6255, 255);
    pb = progressBar(this, 0, 1200, 6255, 615);
    CargarSkin(this);
}

FrmNotificacionRecepcioon *FrmNotificacionRecepcioon::instance()
{
    if (!g_frmNotif)
        g_frmNotif = new FrmNotificacionRecepcioon;
    return g_frmNotif;
}

void descargarVentanasDeProgreso()
{
    // Each pointer is reset right after its delete, so isLoaded reports false and instance()
    // builds a new window; deleting a window never created deletes a null pointer.
    delete g_frmMsg;
    g_frmMsg = nullptr;
    delete g_frmNotif;
    g_frmNotif = nullptr;
}
