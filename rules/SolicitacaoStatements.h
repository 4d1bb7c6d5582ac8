#pragma once
// The statements of the request list (the main window's "&Adiciona", "Re&move" and the detail
// window's recording), one entry per line, exactly as the server receives them. Parameters are
// described beside each statement; every parameter is bound, nothing is spliced into the text.
// Pure data; any thread.
#include <QString>
#include <QStringList>

namespace zavra::compras::solicitacao::sql {

// Q_Numero_Solicitacao: draws the next request number (field NUMERO).
inline const QStringList numeroSolicitacao{
    QStringLiteral("SELECT /*PRG# 2075*/ ZAVRA_MAT.SQ_SOLICITACAO_COMPRA.NEXTVAL \"NUMERO\" FROM DUAL"),
};

// :codigo_material (float, twice): a row when the material's latest block-history entry is a block.
inline const QStringList materialBloqueado{
    QStringLiteral("select /*PRG #1497*/ tipo from zavra_mat.historico_bloqueio_material "),
    QStringLiteral("where data = (select max(data)                                       "),
    QStringLiteral("                from zavra_mat.historico_bloqueio_material           "),
    QStringLiteral("               where codigo_material = :codigo_material)             "),
    QStringLiteral("  and tipo    = 'B'                                                "),
    QStringLiteral("  and codigo_material = :codigo_material                             "),
};

// :material (float): whether the material's identification lets it be bought, and when it was seen.
inline const QStringList identificacao{
    QStringLiteral("SELECT /*PRG# 2075*/ NVL(I.CONFIRMA,0) CONFIRMA_COMPRA, NVL(I.COMPRA,0) EFETUA_COMPRA, "
                   "M.Data_visto FROM ZAVRA_MAT.Material M, ZAVRA_MAT.Identificacao I"),
    QStringLiteral("WHERE (I.Codigo_Identificacao = M.Codigo_Identificacao)"),
    QStringLiteral("  AND (M.Codigo_Material=:material)"),
};

// :username (text): the connected user's employee code and cost object.
inline const QStringList solicitante{
    QStringLiteral("SELECT /*PRG# 2075*/ codigo_objeto_custo, codigo_funcionario FROM ZAVRA_RH.Funcionario"),
    QStringLiteral(" WHERE UPPER(username) = UPPER(:username) "),
};

// :numero, :Ano (float): deletes the request unless purchasing has taken it up (a purchase
// process, an order item or a write-off).
inline const QStringList removeSolicitacao{
    QStringLiteral("DELETE /*PRG# 2075*/ from ZAVRA_MAT.Solicitacao_Compra"),
    QStringLiteral("WHERE Numero_Solicitacao = :numero AND Ano_Solicitacao = :Ano"),
    QStringLiteral("  AND ANO_PROCESSO IS NULL AND ID_ITEM_COMPRA IS NULL AND DATA_BAIXA IS NULL"),
};

// :numero, :Ano (float): whether the request is stored (field QTDE).
inline const QStringList existeSolicitacao{
    QStringLiteral("SELECT /*PRG# 2075*/ COUNT(*) QTDE FROM ZAVRA_MAT.Solicitacao_Compra"),
    QStringLiteral("WHERE Numero_Solicitacao = :numero AND Ano_Solicitacao = :Ano"),
};

// Q_Verifica_Solicitacao, run by recording before it stores the line again:
// :numero_solicitacao, :ano_solicitacao (float).
inline const QStringList verificaSolicitacao{
    QStringLiteral("DELETE /*PRG# 2075*/ FROM ZAVRA_MAT.Solicitacao_Compra"),
    QStringLiteral(" WHERE Numero_Solicitacao = :numero_solicitacao"),
    QStringLiteral("   AND Ano_Solicitacao = :ano_solicitacao"),
};

} // namespace zavra::compras::solicitacao::sql
