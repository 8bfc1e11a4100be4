#pragma once
// Accounts by payment medium: which kind of account an entry line posts to
// (cash, a withholding, a cheque, a card, the media DB and DC), read from
// MA_CUENTAS.MedioDePago and TipoVista, and the withholding and discount
// accounts of the installation (TA_CUENTASIVA and the configuration store).
// Every look-up goes through the data layer, values bound, so a user who is
// not an administrator sees only the confidential views.
#include <QString>

namespace recibos {

// The withholding and discount accounts for collections (EsCobranza) or
// payments: the column of the document kind, else the common column; the
// discount falls back to "CuentaDesCuentosOtorgados" (collections) or
// "CuentaDesCuentosObtenidos" (payments), also when TA_CUENTASIVA has no
// row. False when the table could not be read (the accounts are then empty).
bool CuentaIVADF(QString &CtaRetIVA, QString &CtaRetIB, QString &CtaRetGan, QString &CtaDescuento, bool EsCobranza);

// Cash and withholding accounts (EF, RI, RG, RB, RO). With CodigoExacto the
// account is looked up by that code only; otherwise Codigo by its
// alternative code first, then by its code. Descripcion is cleared first and
// gets the description of any account found.
bool ValidarCuentaEF(const QString &Codigo, QString &Descripcion, const QString &CodigoExacto);
// Cheque (CH) and card (TJ) accounts: as EF, but Descripcion is not cleared
// and without CodigoExacto only the alternative code is looked up.
bool ValidarCuentaCH(const QString &Codigo, QString &Descripcion, const QString &CodigoExacto);
bool ValidarCuentaTJ(const QString &Codigo, QString &Descripcion, const QString &CodigoExacto);

// View type BC with medium CH, and the media DB and DC: looked up by
// CodigoOpcional when given, else by Codigo (DC also with an empty code).
// An account found hands back its description and its trimmed code.
bool ValidarCuentaBC(const QString &CodigoOpcional, QString &Codigo, QString &Descripcion);
bool ValidarCuentaDB(const QString &CodigoOpcional, QString &Codigo, QString &Descripcion);
bool ValidarCuentaDC(const QString &CodigoOpcional, QString &Codigo, QString &Descripcion);

// The code itself when the account exists with medium RI, RG, RB or RO;
// empty text otherwise (an empty code asks nothing).
QString CuentaRetencionIVA(const QString &Codigo);
QString CuentaRetencionGanancias(const QString &Codigo);
QString CuentaRetencionIIBB(const QString &Codigo);
QString CuentaRetencionOtra(const QString &Codigo);

} // namespace recibos
