#pragma once
// The printing tests' environment: the demo database as start-up leaves it,
// at the station pc-caja1|ana (tests/common/CajaDemo.h).
#include "CajaDemo.h"
#include "ModGlobal.h"

#include <QString>
#include <ostream>

namespace impresiontest {

class BaseImpresion : public testsupport::CajaDemo {
protected:
    BaseImpresion() : CajaDemo(QStringLiteral("impresion_")) {}
};

} // namespace impresiontest
