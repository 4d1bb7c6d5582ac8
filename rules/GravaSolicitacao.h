#pragma once
// Recording a request line ("&Grava" of the detail window, and `zavra request add`): the
// commitment, quantity and service order checks, the unified-chart checks, the stock derivations,
// the pending question, the warehouse check, and the replacement of the stored row as one unit of
// work (delete and insert take effect together, or neither does).
//
// Before replacing, the unit reads the stored row again: a row that purchasing has taken up
// (process, purchase item, write-off, approval changed) or that differs from what was read when the
// line was opened is left alone, with a message, and nothing is stored.
//
// Runs on ctx.db; the caller commits what is typed in the focused box into ctx.linha first.
// Database errors are thrown after the unit has rolled back. User-interface thread (or the
// headless command's one thread).
#include "rules/DetalheRegras.h"

#include <functional>

namespace zavra::compras {

struct GravacaoOpcoes {
    // The pending requests/orders question; true for Yes.
    std::function<bool(const QString& pergunta)> confirma;
    // Test seam: called at each point of the unit of work ("antes_delete", "apos_delete",
    // "apos_insert", "apos_update"); throwing there is a failure at that point.
    std::function<void(const char* ponto)> ponto;
};

// Runs every step; a refusal (a Falha with an empty message is a silent stop) means nothing was
// stored. On success ctx.linha holds what was stored and ctx.gravada the stored row.
Resultado gravaSolicitacao(DetalheContexto& ctx, const GravacaoOpcoes& opcoes);

// The texts of the module's refusals of a re-recording.
QString mensagemSolicitacaoAtendida();
QString mensagemSolicitacaoAlterada();

} // namespace zavra::compras
