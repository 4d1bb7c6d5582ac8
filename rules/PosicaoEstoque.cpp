/*
 * Reads the nine stock-position figures of a line's material into a PosicaoEstoque, turns them
 * into panel texts, and opens the pending-requests list. The texts from textos() are what
 * passoPendentes in recording tests with textoZero, at positions 6 and 7, so their order and zero
 * spelling matter beyond the panel.
 */
#include "rules/PosicaoEstoque.h"

#include "platform/core/Formats.h"
#include "platform/db/Query.h"
#include "rules/DetalheStatements.h"

namespace zavra::compras {

namespace {
const QString kFormato = QStringLiteral("###,##0.00");
const QString kZeroPonto = QStringLiteral("0.00");
} // namespace

QStringList PosicaoEstoque::textos() const {
    // A line without material shows nine literal "0.00" texts, not passed through the number
    // format.
    if (semMaterial)
        return QStringList(9, kZeroPonto);
    QStringList out;
    // This list order is the panel order, so positions 6 and 7 are the pending requests and the
    // pending orders.
    for (double v : {estoqueAtual, estoqueMinimo, estoqueMaximo, consumoMesAtual, consumoMesAnterior,
                     consumoMedioTrimestral, solicitacoesPendentes, ordensPendentes, precoUltimaCompra})
        out << formatFloat(v, kFormato);
    return out;
}

PosicaoEstoque lePosicaoEstoque(db::Database& db, double material, double empresa, const QDateTime& data,
                                double almoxarifado, double ano, double numero) {
    PosicaoEstoque p;
    // A material of 0 or less returns with semMaterial still true and runs no query.
    if (material <= 0)
        return p;
    db::Query q(db, QStringLiteral("Q_PosicaoEstoque"));
    q.setSqlText(sql::kPosicaoEstoque);
    q.param(QStringLiteral("codigo_almoxarifado")).setAsFloat(almoxarifado);
    q.param(QStringLiteral("codigo_material")).setAsFloat(material);
    q.param(QStringLiteral("codigo_empresa")).setAsFloat(empresa);
    q.param(QStringLiteral("ano_solicitacao")).setAsFloat(ano);
    q.param(QStringLiteral("numero_solicitacao")).setAsFloat(numero);
    q.param(QStringLiteral("data_solicitacao")).setAsDate(data);
    q.open();
    // Cleared before the empty test: a material with no position row gets nine formatted zeros
    // rather than the literal "0.00".
    p.semMaterial = false;
    if (q.isEmpty())
        return p;
    const auto v = [&q](const char* name) { return q.field(QLatin1String(name)).asFloat(); };
    p.estoqueAtual = v("ESTOQUE_ATUAL");
    p.estoqueMinimo = v("ESTOQUE_MINIMO");
    p.estoqueMaximo = v("ESTOQUE_MAXIMO");
    p.consumoMesAtual = v("CONSUMO_MES_ATUAL");
    p.consumoMesAnterior = v("CONSUMO_MES_ANTERIOR");
    p.consumoMedioTrimestral = v("CONSUMO_MEDIO_TRIMESTRAL");
    p.solicitacoesPendentes = v("QTDE_SOLICITACAO_PENDENTE");
    p.ordensPendentes = v("OC_PENDENTE");
    p.precoUltimaCompra = v("PRECO_ULTIMA_COMPRA");
    return p;
}

bool textoZero(const QString& texto) {
    // Both spellings count, so the test holds whichever decimal separator the formatted text uses.
    return texto == QLatin1String("0,00") || texto == QLatin1String("0.00");
}

void abreSolicitacoesPendentes(db::Query& query, double material, double empresa, double almoxarifado,
                               const QDateTime& dataBase, double ano, double numero) {
    // Closed first so the new binds take effect when it reopens; the statement is set only when
    // empty, so a caller's own statement stays.
    query.close();
    if (query.sql().isEmpty())
        query.setSqlText(sql::kSolicitacoesPendentes);
    query.param(QStringLiteral("p_codigo_material")).setAsFloat(material);
    query.param(QStringLiteral("p_codigo_empresa")).setAsFloat(empresa);
    query.param(QStringLiteral("p_codigo_almoxarifado")).setAsFloat(almoxarifado);
    query.param(QStringLiteral("p_ano_solicitacao")).setAsFloat(ano);
    query.param(QStringLiteral("p_numero_solicitacao")).setAsFloat(numero);
    query.param(QStringLiteral("p_data_base")).setAsDate(dataBase);
    query.open();
}

} // namespace zavra::compras
