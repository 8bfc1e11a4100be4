// Window styling with the real toolbar controls: the general toolbar takes the
// colour style of the skin, the report toolbar keeps its own, and the form-icon
// step passes over toolbars that have no StyleBar property.
#include <gtest/gtest.h>

#include "DB_Dll.h"
#include "Estilo.h"
#include "IniFile.h"
#include "ModGlobal.h"
#include "TBarRep.h"
#include "TestSupport.h"
#include "ToolbarCalc.h"
#include "UtilVex.h"

#include <QWidget>

namespace {

// A bare form owning one toolbar of each kind as children, so both are deleted with the form and
// are what the styling steps find under it.
struct Ventana {
    QWidget form;
    UtilVex *general;
    TBarRep *reporte;
    explicit Ventana(const QString &nombre)
    {
        form.setObjectName(nombre);
        general = new UtilVex(&form);
        general->setObjectName(QStringLiteral("UtilVex1"));
        reporte = new TBarRep(&form);
        reporte->setObjectName(QStringLiteral("TBarRep1"));
    }
};

struct Entorno {
    testsupport::TempProgramFolder pf{false};
    testsupport::VariableDeEntorno usuario{"USERNAME", "ana"};
    Entorno() { DB_Dll::Main().gDBName = QStringLiteral("Demo"); }
    // The database name is cleared so the next case's environment starts without one.
    ~Entorno() { DB_Dll::Main().gDBName.clear(); }
    void skin(const QString &valor)
    {
        platform::iniWrite(pf.file(QStringLiteral("TQ300xm.INI")), QStringLiteral("ANA_DEMOStyles"),
                           QStringLiteral("Styles"), valor);
    }
};

} // namespace

TEST(EstiloBarrasReales, LaBarraGeneralTomaElEstiloDelSkin)
{
    struct Caso {
        const char *skin;
        int estilo;
    };
    // Each case pairs a skin value with the style the general toolbar must end with: no value
    // gives 5, "0" gives 1, "7" gives 2, "2" gives 3.
    for (const Caso &c : {Caso{"", 5}, Caso{"0", 1}, Caso{"7", 2}, Caso{"2", 3}}) {
        Entorno e;
        // An empty skin writes nothing, so the style comes from the INI lacking the key.
        if (*c.skin)
            e.skin(QString::fromLatin1(c.skin));
        Ventana v(QStringLiteral("frmX"));
        // Read before styling, so the report toolbar's check compares against its own starting
        // style.
        const int estiloReporte = v.reporte->Estilo();
        AplicarEstiloFormulario(&v.form, true);
        EXPECT_EQ(v.general->Estilo(), c.estilo) << c.skin;
        EXPECT_EQ(v.general->NormalBackColor(), toolbar::coloresDeEstilo(c.estilo).normal) << c.skin;
        EXPECT_EQ(v.reporte->Estilo(), estiloReporte) << c.skin;
    }
}

TEST(EstiloBarrasReales, ElIconoDelFormularioPasaPorAltoLasBarrasSinStyleBar)
{
    Entorno e;
    Ventana v(QStringLiteral("frmX"));
    // Recorded first to show the icon step leaves the toolbar's style as it was.
    const int antes = v.general->Estilo();
    AsignarIconoFormulario(&v.form);
    EXPECT_FALSE(v.general->property("StyleBar").isValid());
    EXPECT_FALSE(v.reporte->property("StyleBar").isValid());
    EXPECT_EQ(v.general->Estilo(), antes);
}
