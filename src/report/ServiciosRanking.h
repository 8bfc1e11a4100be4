#pragma once
// The ranking logic's services over the data layer: configuration values,
// the one-transaction rewrite of configuration keys, the names of codes in
// the master tables and the message service.
#include "GruposDepositos.h"

class DB_Dll;

class ServiciosRanking : public ranking::RankingServices {
public:
    explicit ServiciosRanking(DB_Dll &db);
    QString Cfg(const QString &clave) override;
    bool ReescribirClaves(const QStringList &sentencias, const QVector<ranking::ClaveConfiguracion> &claves,
                          QString *error) override;
    int MsgBox(const QString &text, int style, const QString &title) override;
    QString Descripcion(const QString &tabla, const QString &codigo, const QString &campoClave) override;
    QString CodigoGuardado(const QString &tabla, const QString &codigo, const QString &campoClave) override;
    bool PedidoCancelado() override;

private:
    DB_Dll &m_db;
};
