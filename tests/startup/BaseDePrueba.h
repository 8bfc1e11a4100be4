#pragma once
// The start-up tests' environment: the one demo-database environment of the
// tests (tests/common/EntornoDemo.h), its own connections named "prueba_".
#include "EntornoDemo.h"

class BaseDePrueba : public testsupport::EntornoDemo {
public:
    explicit BaseDePrueba(bool abrirPrincipal = true) : EntornoDemo(abrirPrincipal, QStringLiteral("prueba_")) {}
};
