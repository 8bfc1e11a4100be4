#pragma once
// The printing tests' environment: the demo database as start-up leaves it,
// at the station pc-caja1|ana (tests/common/CajaDemo.h).
#include "CajaDemo.h"
#include "DataServices.h"
#include "ModGlobal.h"

#include <QString>
#include <ostream>

namespace impresiontest {

class BaseImpresion : public testsupport::CajaDemo {
protected:
    BaseImpresion() : CajaDemo(QStringLiteral("impresion_")) {}
};

// The data layer's services with confidentiality on (the start-up key
// "SS_CONFIDENCIALIDAD" "SI"), while it lives.
class Confidencialidad : public data::DataServices {
public:
    Confidencialidad() { data::setDataServices(this); }
    ~Confidencialidad() override { data::setDataServices(nullptr); }
    void showConnectionWindow(data::ConnectionWindowValues &values) override { values.Aceptar = false; }
    void GrabarErrorAuxErr(const QString &, const QString &, long, const QString &) override {}
    QString UsuarioLogeado() const override { return QStringLiteral("CORVIX_DEMO"); }
    QString ClaveUsuario() const override { return QString(); }
    bool SS_CONFIDENCIALIDAD() const override { return true; }
    void endProgram() override {}
};

} // namespace impresiontest
