#pragma once
// Every statement the server's routines run, in one place so that a test can ask SQLite how each
// one is executed (an index search, never a scan of a whole table). Positional parameters are
// described beside each statement. Internal to the server library.

namespace zavra::server::sql {

// ---- stock ledger ----------------------------------------------------------------------------
// ?1 material, ?2 last instant, ?3 warehouse: the newest row up to the instant
inline constexpr const char* kBalanceOfWarehouse =
    "SELECT SALDO, CUSTO_MEDIO, DATA_SALDO FROM CONTA_CORRENTE_ESTOQUE"
    " WHERE CODIGO_MATERIAL = ?1 AND CODIGO_ALMOXARIFADO = ?3 AND DATA_SALDO <= ?2"
    " ORDER BY DATA_SALDO DESC LIMIT 1";

// ?1 material, ?2 warehouse: the next warehouse (by code) the material has ledger rows in
inline constexpr const char* kNextWarehouse =
    "SELECT MIN(CODIGO_ALMOXARIFADO) FROM CONTA_CORRENTE_ESTOQUE WHERE CODIGO_MATERIAL = ?1 AND CODIGO_ALMOXARIFADO > ?2";

inline constexpr const char* kWarehouseCompany = "SELECT CODIGO_EMPRESA FROM ALMOXARIFADO WHERE CODIGO_ALMOXARIFADO = ?1";

// The sums read a material's rows through the primary key, by day then warehouse: the order the
// routines' tables (RoutineTables.h) add them in, so both give the same figure to the last bit.
// ROUTINE_TOTAL adds in that order without compensation (RoutineSupport.h), whatever the engine's
// own TOTAL does.
// ?1 material, ?2 first instant, ?3 last instant, ?4 company (0 = all)
inline constexpr const char* kMovementsOfCompany =
    "SELECT ROUTINE_TOTAL(C.QUANTIDADE_ENTRADA), ROUTINE_TOTAL(C.QUANTIDADE_SAIDA)"
    "  FROM CONTA_CORRENTE_ESTOQUE C NOT INDEXED CROSS JOIN ALMOXARIFADO A"
    " WHERE A.CODIGO_ALMOXARIFADO = C.CODIGO_ALMOXARIFADO"
    "   AND C.CODIGO_MATERIAL = ?1 AND C.DATA_SALDO BETWEEN ?2 AND ?3 AND (?4 = 0 OR A.CODIGO_EMPRESA = ?4)";

// ?1 material, ?2 first instant, ?3 last instant, ?4 warehouse (0 = all)
inline constexpr const char* kExitsOfWarehouse =
    "SELECT ROUTINE_TOTAL(QUANTIDADE_SAIDA) FROM CONTA_CORRENTE_ESTOQUE NOT INDEXED"
    " WHERE CODIGO_MATERIAL = ?1 AND DATA_SALDO BETWEEN ?2 AND ?3 AND (?4 = 0 OR CODIGO_ALMOXARIFADO = ?4)";

// ?1 material, ?2 last instant, ?3 company (0 = all); newest first
inline constexpr const char* kReceiptsOfCompany =
    "SELECT C.DATA_SALDO, C.QUANTIDADE_ENTRADA, C.VALOR_ENTRADA"
    "  FROM CONTA_CORRENTE_ESTOQUE C CROSS JOIN ALMOXARIFADO A"
    " WHERE A.CODIGO_ALMOXARIFADO = C.CODIGO_ALMOXARIFADO"
    "   AND C.CODIGO_MATERIAL = ?1 AND C.DATA_SALDO <= ?2 AND C.QUANTIDADE_ENTRADA > 0"
    "   AND (?3 = 0 OR A.CODIGO_EMPRESA = ?3)"
    " ORDER BY C.DATA_SALDO DESC";

// ---- purchasing ------------------------------------------------------------------------------
// ?1 material, ?2 company (0 = all)
inline constexpr const char* kPendingOnOrders =
    "SELECT ROUTINE_TOTAL(MAX(I.QUANTIDADE - IFNULL(I.QUANTIDADE_RECEBIDA, 0), 0))"
    "  FROM ITEM_ORDEM_COMPRA I INDEXED BY ITEM_ORDEM_COMPRA_MATERIAL CROSS JOIN ORDEM_COMPRA O"
    " WHERE O.ANO_ORDEM_COMPRA = I.ANO_ORDEM_COMPRA AND O.NUMERO_ORDEM_COMPRA = I.NUMERO_ORDEM_COMPRA"
    "   AND I.CODIGO_MATERIAL = ?1 AND O.SITUACAO = 'A' AND (?2 = 0 OR O.CODIGO_EMPRESA = ?2)";

// ?1 material, ?2 warehouse (0 = all), ?3 company (0 = all), ?4 last instant, ?5 year, ?6 number left out
inline constexpr const char* kPendingOnRequests =
    "SELECT ROUTINE_TOTAL(MAX(QUANTIDADE - CASE WHEN DATA_BAIXA IS NOT NULL AND DATA_BAIXA <= ?4"
    "                                   THEN IFNULL(QUANTIDADE_BAIXADA, QUANTIDADE) ELSE 0 END, 0))"
    "  FROM SOLICITACAO_COMPRA INDEXED BY SOLICITACAO_COMPRA_MATERIAL"
    " WHERE CODIGO_MATERIAL = ?1 AND DATA <= ?4"
    "   AND APROVADO IN ('S', 'P') AND ID_ITEM_COMPRA IS NULL"
    "   AND (?2 = 0 OR CODIGO_ALMOXARIFADO = ?2) AND (?3 = 0 OR CODIGO_EMPRESA = ?3)"
    "   AND NOT (ANO_SOLICITACAO = ?5 AND NUMERO_SOLICITACAO = ?6)";

// ---- session and rights ----------------------------------------------------------------------
inline constexpr const char* kCompanyExists = "SELECT 1 FROM EMPRESA WHERE CODIGO_EMPRESA = ?1";
// ?1 user, ?2 company
inline constexpr const char* kCompanyAllowed =
    "SELECT 1 FROM USUARIO_EMPRESA WHERE USUARIO = ?1 AND CODIGO_EMPRESA = ?2";
// ?1 user, ?2 window, ?3 action ('*' in a row stands for every window or every action)
inline constexpr const char* kWindowAllowed =
    "SELECT 1 FROM PERMISSAO_USUARIO WHERE USUARIO = ?1 AND NOME_TELA IN (?2, '*') AND ACAO IN (?3, '*') LIMIT 1";
inline constexpr const char* kRole = "SELECT SAL, HASH_SENHA, ITERACOES FROM PAPEL WHERE NOME = ?1";

// ---- accounting ------------------------------------------------------------------------------
inline constexpr const char* kHasChildren = "SELECT 1 FROM CONTA_CONTABIL WHERE CODIGO_CONTA_PAI = ?1 LIMIT 1";
inline constexpr const char* kServerSetting = "SELECT VALOR FROM PARAMETRO_SERVIDOR WHERE NOME = ?1";
// one-row table
inline constexpr const char* kChartSetting = "SELECT PLANO_CONTAS_UNIFICADO FROM CONFIG_ZAVRA LIMIT 1";
// ?1 account number, ?2 company: the company's own account first, then its head office's
inline constexpr const char* kAccountOfCompany =
    "SELECT CODIGO_CONTA_CONTABIL, POSSUI_CENTRO_CUSTO FROM CONTA_CONTABIL"
    " WHERE CONTA = ?1 AND (CODIGO_EMPRESA = ?2"
    "       OR CODIGO_EMPRESA IN (SELECT CODIGO_EMPRESA FROM FILIAL WHERE CODIGO_EMPRESA_FILIAL = ?2))"
    " ORDER BY CODIGO_EMPRESA = ?2 DESC LIMIT 1";
// ?1 account, ?2 cost object: how many are allowed, and whether ?2 is one of them
inline constexpr const char* kAccountCostObjects =
    "SELECT COUNT(*), TOTAL(CODIGO_OBJETO_CUSTO = ?2) FROM CONTA_CONTABIL_OBJETO_CUSTO"
    " WHERE CODIGO_CONTA_CONTABIL = ?1";
inline constexpr const char* kCostObject = "SELECT ATIVO FROM OBJETO_CUSTO WHERE CODIGO_OBJETO_CUSTO = ?1";
inline constexpr const char* kCommitment = "SELECT ATIVO FROM EMPENHO WHERE CODIGO_EMPENHO = ?1";
inline constexpr const char* kRecordInconsistency =
    "INSERT INTO temp.INCONSISTENCIA_CONTABILIZACAO"
    " (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
inline constexpr const char* kClearInconsistencies = "DELETE FROM temp.INCONSISTENCIA_CONTABILIZACAO";

// ---- messages and sequences ------------------------------------------------------------------
inline constexpr const char* kErrorMessage = "SELECT MENSAGEM, MENSAGEM_DETALHE FROM ERRO_MENSAGEM WHERE CODIGO_ERRO = ?1";
inline constexpr const char* kNextValue =
    "UPDATE SEQUENCIA SET ULTIMO_VALOR = ULTIMO_VALOR + INCREMENTO WHERE NOME = ?1 RETURNING ULTIMO_VALOR";
inline constexpr const char* kSequenceExists = "SELECT 1 FROM SEQUENCIA WHERE NOME = ?1";

// Statements that read or write the database's own tables (the ones a plan check covers).
inline constexpr const char* kAll[] = {
    kBalanceOfWarehouse, kNextWarehouse,     kWarehouseCompany, kMovementsOfCompany, kExitsOfWarehouse, kReceiptsOfCompany,
    kPendingOnOrders,    kPendingOnRequests, kCompanyExists,      kCompanyAllowed,   kWindowAllowed,
    kRole,               kHasChildren,       kServerSetting,      kAccountOfCompany, kAccountCostObjects,
    kCostObject,         kCommitment,        kErrorMessage,       kNextValue,
    kSequenceExists,
};

} // namespace zavra::server::sql
