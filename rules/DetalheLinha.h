#pragma once
// One purchase request line as the detail window edits it and recording stores it, in plain
// values, and the answer a check gives when it refuses something (the message, how it is shown,
// the box the focus goes back to, and whether it ends the action).
//
// The window copies the main window's current list line into a LinhaSolicitacao, hands it to the
// rules (DetalheRegras.h, GravaSolicitacao.h) and copies it back; the headless `zavra request`
// builds one from its options. Plain values; any thread.
#include <QDateTime>
#include <QString>

#include <optional>

namespace zavra::db {
class Query;
}

namespace zavra::compras {

// Request types (TIPO).
inline constexpr int kTipoEstoque = 1;
inline constexpr int kTipoAplicacaoDireta = 2;

struct LinhaSolicitacao {
    double ano = 0;
    double numero = 0;
    double empresa = 0;
    double material = 0;
    QString nome;
    int tipo = kTipoEstoque;
    QDateTime data;
    QDateTime previsao; // invalid: no forecast
    double almoxarifado = 0;
    double empenho = 0;              // 0: none
    double objetoCustoOrcamento = 0; // 0: none
    double funcionario = 0;
    QString unidade;
    QString observacao;
    QString usoInterno;
    QString marca;
    double quantidade = 0;
    int prioridade = 0;
    double forma = 1;
    QString aprovado;
    double ordemServico = 0; // 0: none
    double estoqueAtual = 0, mediaConsumo = 0, sugestaoCompra = 0; // copied from the analysis row

    bool operator==(const LinhaSolicitacao&) const = default;
};

// The list line under the query's current record (columns of the main window's request list).
LinhaSolicitacao lerLinha(const db::Query& lista);
// Writes the line's values into the current record, which must be in edit or insert state.
void escreverLinha(db::Query& lista, const LinhaSolicitacao& linha);

// The box a refusal sends the focus back to.
enum class Campo { Nenhum, Tipo, Empresa, Data, Almoxarifado, Material, Quantidade, OrdemServico, Empenho, ObjetoCusto, Marca };

// How a message is shown (message box kinds of the system).
enum class TipoMensagem { Erro, Advertencia, Informacao, Simples };

struct Falha {
    QString mensagem;
    TipoMensagem tipo = TipoMensagem::Erro;
    Campo campo = Campo::Nenhum;
    bool para = true; // the action ends here (the platform's silent stop after the message)
};

using Resultado = std::optional<Falha>;

} // namespace zavra::compras
