#pragma once
// The stock position panel of the request detail window (nine figures of the line's material)
// and the pending requests list behind its button.
//
// Statements on the Database given, in queries of their own. Plain values; user-interface thread
// (or the headless command's thread).
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zavra::db {
class Database;
class Query;
} // namespace zavra::db

namespace zavra::compras {

struct PosicaoEstoque {
    bool semMaterial = true; // a line without material: every figure reads "0.00" with a point
    double estoqueAtual = 0, estoqueMinimo = 0, estoqueMaximo = 0;
    double consumoMesAtual = 0, consumoMesAnterior = 0, consumoMedioTrimestral = 0;
    double solicitacoesPendentes = 0, ordensPendentes = 0, precoUltimaCompra = 0;

    // The nine texts in panel order (Estoque: atual, mínimo, máximo; Consumo: mês atual, mês
    // anterior, médio; pending requests, pending orders, last price).
    QStringList textos() const;
};

// Reads the panel's figures (atualiza_posicao_estoque). A material of 0 or less reads nothing.
PosicaoEstoque lePosicaoEstoque(db::Database& db, double material, double empresa, const QDateTime& data,
                                double almoxarifado, double ano, double numero);

// A figure text counts as zero when it is exactly "0,00" or "0.00": the pending button hides and
// recording asks no question on its account.
bool textoZero(const QString& texto);

// Prepares and opens the pending requests list (atualiza_Grid's statement and binds).
void abreSolicitacoesPendentes(db::Query& query, double material, double empresa, double almoxarifado,
                               const QDateTime& dataBase, double ano, double numero);

} // namespace zavra::compras
