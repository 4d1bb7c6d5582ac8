#pragma once
// The consumption analysis: the one statement that lists, per material passing the filters, stock,
// minimum and maximum, consumption, receipts, open orders and requests, average cost, lead time,
// the quantity available and the purchase suggestion; the period filter that may replace its
// marker; how the filters become its parameters; and the coverage text the main window adds.
//
// The statement lives here only. The main window (Q_BacMateriais / Q_Material) and the host's
// headless "zavra analyse" both take it from here and run it through db::Query, so a change to it
// reaches both. Header-only because the host program does not link the module library.
//
// Free functions and plain values; user-interface thread (they touch a Query and the process's
// format settings).
#include "platform/core/Formats.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace zavra::compras::analise {

// The line the period filter replaces.
inline const QString marcadorFiltro = QStringLiteral("/*FILTRO*/");

// The statement, one entry per line. The HAVING clause stands before GROUP BY on purpose: that is
// how the server's dialect has always received it.
inline QStringList sqlAnalise() {
    return {
        QStringLiteral("SELECT /*PRG# 2075*/ /*+RULE*/ CODIGO_MATERIAL, NOME, XYZ, CODIGO_UNIDADE_MEDIDA, "
                       "SUM(ESTOQUE_ATUAL) ESTOQUE_ATUAL, ESTOQUE_MINIMO, ESTOQUE_MAXIMO,"),
        QStringLiteral("       CODIGO_ALMOXARIFADO, CODIGO_FAMILIA, FAMILIA, CODIGO_GRUPO, GRUPO, APLICACAO_DIRETA, "
                       "CONSUMO_MEDIO,"),
        QStringLiteral("       SUM(CONSUMO_MES_ATUAL) \"CONSUMO_MES_ATUAL\", SUM(CONSUMO_MES_ANTERIOR) "
                       "\"CONSUMO_MES_ANTERIOR\","),
        QStringLiteral("       ENTRADA_MES, QUANTIDADE_PENDENTE, QUANTIDADE_SOLICITACAO, CUSTO_MEDIO, POSICAO, "
                       "MEDIA_CONSUMO,"),
        QStringLiteral("       CONSUMO_PERIODO, LEAD_TIME, OC_PENDENTE,"),
        QStringLiteral("       NVL(MEDIA_CONSUMO,0) * NVL(LEAD_TIME,0) CONSUMO_RESSUPRIMENTOS,"),
        QStringLiteral("       NVL(SUM(ESTOQUE_ATUAL),0) + NVL(OC_PENDENTE,0) - (NVL(MEDIA_CONSUMO,0) * "
                       "NVL(LEAD_TIME,0)) DISPONIVEL,"),
        QStringLiteral("       CASE WHEN (NVL(SUM(ESTOQUE_ATUAL),0) + NVL(OC_PENDENTE,0) - (NVL(MEDIA_CONSUMO,0) * "
                       "NVL(LEAD_TIME,0))) < ESTOQUE_MINIMO"),
        QStringLiteral("            THEN ESTOQUE_MAXIMO - (NVL(SUM(ESTOQUE_ATUAL),0) + NVL(OC_PENDENTE,0) - "
                       "(NVL(MEDIA_CONSUMO,0) * NVL(LEAD_TIME,0)))"),
        QStringLiteral("            ELSE 0 END SUGESTAO_COMPRA"),
        QStringLiteral("  FROM("),
        QStringLiteral("SELECT DISTINCT M.CODIGO_MATERIAL \"CODIGO_MATERIAL\","),
        QStringLiteral("       M.NOME \"NOME\","),
        QStringLiteral("       M.XYZ XYZ,"),
        QStringLiteral("       M.CODIGO_UNIDADE_MEDIDA \"CODIGO_UNIDADE_MEDIDA\","),
        QStringLiteral("       ZAVRA_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(M.CODIGO_MATERIAL, DECODE(:CODIGO_ALMOXARIFADO, 0, "
                       "NVL(E.CODIGO_ALMOXARIFADO,M.CODIGO_ALMOXARIFADO), :CODIGO_ALMOXARIFADO), :PARAMETRO_DATA) "
                       "\"ESTOQUE_ATUAL\","),
        QStringLiteral("       E.ESTOQUE_MINIMO \"ESTOQUE_MINIMO\","),
        QStringLiteral("       E.ESTOQUE_MAXIMO \"ESTOQUE_MAXIMO\","),
        QStringLiteral("       A.CODIGO_ALMOXARIFADO CODIGO_ALMOXARIFADO,"),
        QStringLiteral("       M.CODIGO_FAMILIA \"CODIGO_FAMILIA\","),
        QStringLiteral("       F.NOME \"FAMILIA\","),
        QStringLiteral("       M.CODIGO_GRUPO \"CODIGO_GRUPO\","),
        QStringLiteral("       G.NOME \"GRUPO\","),
        QStringLiteral("       M.APLICACAO_DIRETA \"APLICACAO_DIRETA\","),
        QStringLiteral("       ZAVRA_MAT.CONSUMO_MEDIO(M.CODIGO_MATERIAL, :PARAMETRO_DATA) \"CONSUMO_MEDIO\","),
        QStringLiteral("       ZAVRA_MAT.CONSUMO_ACUMULADO(DECODE(:CODIGO_ALMOXARIFADO, 0, "
                       "NVL(E.CODIGO_ALMOXARIFADO,M.CODIGO_ALMOXARIFADO), :CODIGO_ALMOXARIFADO), M.CODIGO_MATERIAL, "
                       ":PARAMETRO_DATA, 'AT') \"CONSUMO_MES_ATUAL\","),
        QStringLiteral("       ZAVRA_MAT.CONSUMO_ACUMULADO(DECODE(:CODIGO_ALMOXARIFADO, 0, "
                       "NVL(E.CODIGO_ALMOXARIFADO,M.CODIGO_ALMOXARIFADO), :CODIGO_ALMOXARIFADO), M.CODIGO_MATERIAL, "
                       ":PARAMETRO_DATA, 'AN') \"CONSUMO_MES_ANTERIOR\","),
        QStringLiteral("       ZAVRA_MAT.Entradas(M.CODIGO_MATERIAL, (:PARAMETRO_ENT_DATA), LAST_DAY(:PARAMETRO_ENT_DATA), "
                       "A.CODIGO_EMPRESA) \"ENTRADA_MES\","),
        QStringLiteral("       ZAVRA_MAT.PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE(M.CODIGO_MATERIAL) "
                       "\"QUANTIDADE_PENDENTE\","),
        QStringLiteral("       ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.QUANTIDADE_SOLICITACAO(M.CODIGO_MATERIAL, "
                       "DECODE(:CODIGO_ALMOXARIFADO, 0, NVL(E.CODIGO_ALMOXARIFADO,M.CODIGO_ALMOXARIFADO), "
                       ":CODIGO_ALMOXARIFADO), :CODIGO_EMPRESA, :PARAMETRO_DATA, :ANO_SOLICITACAO, "
                       ":NUMERO_SOLICITACAO) \"QUANTIDADE_SOLICITACAO\","),
        QStringLiteral("       ZAVRA_MAT.CUSTO_MEDIO(M.CODIGO_MATERIAL, :PARAMETRO_DATA, A.CODIGO_EMPRESA) "
                       "\"CUSTO_MEDIO\","),
        QStringLiteral("       (ZAVRA_MAT.ESTOQUE_ATUAL(M.CODIGO_MATERIAL, :PARAMETRO_DATA, A.CODIGO_EMPRESA)) - "
                       "E.ESTOQUE_MINIMO \"POSICAO\","),
        QStringLiteral("       ZAVRA_MAT.Consumo_Medio_Periodo_Mes(M.CODIGO_MATERIAL,:primeira_data,"
                       "LAST_DAY(:terceira_data),3) MEDIA_CONSUMO,"),
        QStringLiteral("       ZAVRA_MAT.CONSUMO_MEDIO_PERIODO(M.CODIGO_MATERIAL, :DATA_INICIAL, :DATA_FINAL, "
                       "A.CODIGO_EMPRESA) CONSUMO_PERIODO,"),
        QStringLiteral("       M.LEAD_TIME LEAD_TIME,"),
        QStringLiteral("       ZAVRA_MAT.PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE(M.CODIGO_MATERIAL, :CODIGO_EMPRESA) "
                       "OC_PENDENTE"),
        QStringLiteral("  FROM ZAVRA_MAT.ESTOQUE E, ZAVRA_MAT.MATERIAL M, ZAVRA_MAT.FAMILIA F, ZAVRA_MAT.GRUPO G, "
                       "ZAVRA_MAT.ALMOXARIFADO A"),
        QStringLiteral(" WHERE M.CODIGO_MATERIAL = E.CODIGO_MATERIAL(+)"),
        QStringLiteral("   AND M.CODIGO_FAMILIA = F.CODIGO_FAMILIA"),
        QStringLiteral("   AND M.CODIGO_GRUPO = G.CODIGO_GRUPO"),
        QStringLiteral("   AND F.CODIGO_FAMILIA = G.CODIGO_FAMILIA"),
        QStringLiteral("   AND G.ATIVO = 1"),
        QStringLiteral("   AND A.CODIGO_ALMOXARIFADO = M.CODIGO_ALMOXARIFADO"),
        QStringLiteral("   AND M.CODIGO_MATERIAL = DECODE(:CODIGO_MATERIAL, 0, M.CODIGO_MATERIAL, :CODIGO_MATERIAL)"),
        QStringLiteral("   AND M.CODIGO_IDENTIFICACAO = DECODE(:CODIGO_IDENTIFICACAO, 0, M.CODIGO_IDENTIFICACAO, "
                       ":CODIGO_IDENTIFICACAO)"),
        QStringLiteral("   AND M.CODIGO_FAMILIA = DECODE(:CODIGO_FAMILIA, 0, M.CODIGO_FAMILIA, :CODIGO_FAMILIA)"),
        QStringLiteral("   AND M.CODIGO_GRUPO = DECODE(:CODIGO_GRUPO, 0, M.CODIGO_GRUPO, :CODIGO_GRUPO)"),
        QStringLiteral("   AND NVL(E.CODIGO_ALMOXARIFADO,M.CODIGO_ALMOXARIFADO) = DECODE(:CODIGO_ALMOXARIFADO, 0, "
                       "M.CODIGO_ALMOXARIFADO, :CODIGO_ALMOXARIFADO)"),
        QStringLiteral("   AND M.XYZ IN (:X, :Y, :Z)"),
        QStringLiteral("   AND E.ATIVO = 1"),
        QStringLiteral("       /*FILTRO*/"),
        QString(),
        QStringLiteral(")"),
        QStringLiteral("HAVING (((:ESTOQUE = 1) AND SUM(ESTOQUE_ATUAL) <= ESTOQUE_MINIMO ) OR (:ESTOQUE = 0)) AND "
                       "(((:ESTOQUE = 1) AND ESTOQUE_MAXIMO > 0 ) OR (:ESTOQUE = 0))"),
        QString(),
        QStringLiteral("GROUP BY CODIGO_MATERIAL, NOME, XYZ, CODIGO_UNIDADE_MEDIDA, ESTOQUE_MINIMO, ESTOQUE_MAXIMO, "
                       "CODIGO_ALMOXARIFADO, CODIGO_FAMILIA, FAMILIA, CODIGO_GRUPO, GRUPO, APLICACAO_DIRETA, "
                       "CONSUMO_MEDIO, ENTRADA_MES, QUANTIDADE_PENDENTE, QUANTIDADE_SOLICITACAO, CUSTO_MEDIO, "
                       "POSICAO, MEDIA_CONSUMO, CONSUMO_PERIODO, LEAD_TIME, OC_PENDENTE"),
        QStringLiteral("ORDER BY NOME"),
    };
}

// Replaces the marker when the user restricts the analysis to a movement period: only materials
// with a stock-account movement in the period stay.
inline QString filtroPeriodo() {
    return QStringLiteral(" AND EXISTS (SELECT 1 FROM ZAVRA_MAT.CONTA_CORRENTE_ESTOQUE WHERE "
                          "CONTA_CORRENTE_ESTOQUE.CODIGO_MATERIAL = M.CODIGO_MATERIAL AND "
                          "CONTA_CORRENTE_ESTOQUE.DATA_SALDO BETWEEN :DATA_INICIAL AND :DATA_FINAL) ");
}

// The fields shown with two decimals and thousands grouping.
inline const QString formatoQuantidade = QStringLiteral("###,##0.00");
inline QStringList camposFormatados() {
    return {QStringLiteral("ESTOQUE_ATUAL"),        QStringLiteral("ESTOQUE_MINIMO"),
            QStringLiteral("ESTOQUE_MAXIMO"),       QStringLiteral("POSICAO"),
            QStringLiteral("MEDIA_CONSUMO"),        QStringLiteral("CONSUMO_PERIODO"),
            QStringLiteral("SUGESTAO_COMPRA"),      QStringLiteral("CONSUMO_MES_ATUAL"),
            QStringLiteral("CONSUMO_MES_ANTERIOR"), QStringLiteral("ENTRADA_MES"),
            QStringLiteral("QUANTIDADE_PENDENTE"),  QStringLiteral("QUANTIDADE_SOLICITACAO"),
            QStringLiteral("CUSTO_MEDIO"),          QStringLiteral("LEAD_TIME"),
            QStringLiteral("OC_PENDENTE"),          QStringLiteral("CONSUMO_RESSUPRIMENTOS"),
            QStringLiteral("DISPONIVEL")};
}

// The calculated coverage field: its name and width.
inline const QString campoCobertura = QStringLiteral("Cobertura");
constexpr int tamanhoCobertura = 10;

// What the filters of the main window (or the command line) ask for. Codes are already numbers;
// 0 means every code.
struct FiltroAnalise {
    bool estoqueMinimo = false; // only materials that reached their minimum stock
    double codigoMaterial = 0;
    double codigoEmpresa = 0;
    double codigoIdentificacao = 0;
    double codigoFamilia = 0;
    double codigoGrupo = 0;
    double codigoAlmoxarifado = 0;
    bool x = true, y = true, z = true; // XYZ classes kept
    std::optional<QDate> dataInicial;  // both set: the movement period
    std::optional<QDate> dataFinal;
    QDate dataBase; // base date of stock, consumption, cost and requests
    QDate hoje;     // today's local date (three-month average, period defaults)

    bool temPeriodo() const { return dataInicial.has_value() && dataFinal.has_value(); }
};

// Day 1 of the month two months before today's month (November of the year before for a January
// date, December for February).
inline QDate primeiraData(const QDate& hoje) {
    int mes = hoje.month();
    int ano = hoje.year();
    for (int i = 0; i < 2; ++i) {
        if (mes == 1) {
            mes = 12;
            --ano;
        } else {
            --mes;
        }
    }
    return QDate(ano, mes, 1);
}

// Gives every parameter of the statement its value and type. The period itself (the marker) is
// the caller's: the window replaces it with SubstituiNoSQL before this.
inline void defineParametros(db::Query& q, const FiltroAnalise& f) {
    q.param(QStringLiteral("ESTOQUE")).setAsInteger(f.estoqueMinimo ? 1 : 0);
    q.param(QStringLiteral("CODIGO_MATERIAL")).setAsFloat(f.codigoMaterial);
    q.param(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(f.codigoEmpresa);
    q.param(QStringLiteral("CODIGO_IDENTIFICACAO")).setAsFloat(f.codigoIdentificacao);
    q.param(QStringLiteral("CODIGO_FAMILIA")).setAsFloat(f.codigoFamilia);
    q.param(QStringLiteral("CODIGO_GRUPO")).setAsFloat(f.codigoGrupo);
    q.param(QStringLiteral("CODIGO_ALMOXARIFADO")).setAsFloat(f.codigoAlmoxarifado);
    q.param(QStringLiteral("primeira_data")).setAsDate(primeiraData(f.hoje));
    q.param(QStringLiteral("TERCEIRA_DATA")).setAsDate(QDate(f.hoje.year(), f.hoje.month(), 1));
    q.param(QStringLiteral("PARAMETRO_DATA")).setAsDate(f.dataBase);
    q.param(QStringLiteral("ANO_SOLICITACAO")).setAsFloat(0);
    q.param(QStringLiteral("NUMERO_SOLICITACAO")).setAsFloat(0);
    // An unchecked class is an empty text, which binds as null and so matches nothing.
    q.param(QStringLiteral("X")).setAsText(f.x ? QStringLiteral("X") : QString());
    q.param(QStringLiteral("Y")).setAsText(f.y ? QStringLiteral("Y") : QString());
    q.param(QStringLiteral("Z")).setAsText(f.z ? QStringLiteral("Z") : QString());
    q.param(QStringLiteral("PARAMETRO_ENT_DATA"))
        .setAsDate(f.dataBase.isValid() ? QDate(f.dataBase.year(), f.dataBase.month(), 1) : QDate());
    q.param(QStringLiteral("DATA_INICIAL")).setAsDate(f.temPeriodo() ? *f.dataInicial : f.hoje);
    q.param(QStringLiteral("DATA_FINAL")).setAsDate(f.temPeriodo() ? *f.dataFinal : f.hoje);
}

// Weeks of stock at the average weekly consumption, as the grid's detail panel shows it: the
// general text of the quotient immediately followed by "Semanas", cut to the field's width (a long
// quotient loses the word). No consumption reads "0 Semanas".
inline QString cobertura(double estoqueAtual, double consumoMedio) {
    if (consumoMedio == 0)
        return QStringLiteral("0 Semanas");
    return (floatToText(estoqueAtual / consumoMedio) + QStringLiteral("Semanas")).left(tamanhoCobertura);
}

} // namespace zavra::compras::analise
