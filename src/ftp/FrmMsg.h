#pragma once
// The two transfer progress windows. Each has one instance, created and
// loaded on first use (FrmMsg::instance()), then kept hidden until the
// program ends; nothing here shows or hides them.
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QProgressBar;

// The skin a style number names (the skin files are looked up in the
// program's "Styles" folder); the window keeps the choice in its dynamic
// properties "Skin" and "SkinIni".
struct SkinChoice {
    QString skin;
    QString iniName;
};
SkinChoice skinForStyle(const QString &styleText);

// The database name of the per-user style sections of "tq300xm.ini". The
// program registers where it comes from (the main connection's database);
// unset, the sections are made of the user and "_" alone.
void setStyleDatabaseNameSource(std::function<QString()> source);

// Unloads both progress windows; the next instance() loads them again (with
// the station's style as it is then).
void descargarVentanasDeProgreso();
QString styleDatabaseName();

// Progress bars take 64-bit byte counts: the range and values are scaled
// down to the bar's int range when needed.
void setBarRange(QProgressBar *bar, qint64 maximum);
void setBarValue(QProgressBar *bar, qint64 value);

class FrmMsg : public QDialog {
    Q_OBJECT
public:
    static FrmMsg *instance();
    static bool isLoaded();
    QLabel *lbllinea1 = nullptr;
    QLabel *Label1 = nullptr;
    QProgressBar *pb = nullptr;

private:
    FrmMsg();
};

class FrmNotificacionRecepcioon : public QDialog {
    Q_OBJECT
public:
    static FrmNotificacionRecepcioon *instance();
    QLabel *LblTitulo = nullptr;
    QLabel *LblInfo = nullptr;
    QLabel *LblProgreso = nullptr;
    QProgressBar *pb = nullptr;
    // Loads the station's skin into the window (never fails towards the caller).
    static void CargarSkin(QWidget *Formulario);

private:
    FrmNotificacionRecepcioon();
};
