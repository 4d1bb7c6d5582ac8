#pragma once
// The rules of the request detail window, without widgets: the opening steps, the exit checks of
// its code boxes (company, warehouse, service order, commitment or account, cost object), the
// material and quantity checks, the account facts, and the stock panel. The window, the recording
// (GravaSolicitacao.h) and the headless `zavra request add` all run these.
//
// Everything works on a DetalheContexto: the line being edited, the configuration and rights read
// at opening, the label texts, the account facts and the panel figures. A check returns the
// refusal (message, kind, box, stop) or nothing; the caller shows it. Opening is a list of small
// steps run in order (abreDetalhe); a stop ends the list, but the steps that set rights and locks
// always run, so a stop never leaves the previous line's rights in force.
//
// Statements run on the Database given, each in a query of its own released before returning.
// Database errors and conversion errors (a code box text that is not a whole number) are thrown.
// User-interface thread (or the headless command's one thread).
#include "rules/DetalheLinha.h"
#include "rules/PosicaoEstoque.h"

#include <functional>
#include <optional>
#include <vector>

namespace zavra::db {
class Database;
}

namespace zavra::compras {

// The line's own material: family and group (codes and names) and the direct-application mark.
struct MaterialDaLinha {
    bool encontrado = false;
    double familia = 0, grupo = 0;
    QString nomeFamilia, nomeGrupo;
    int aplicacaoDireta = 0;
};

// What the account check leaves for the cost-object search and the recording (Q_ContaContabil's
// first row; an empty result reads as zeros and empties).
struct FatosConta {
    bool encontrada = false;
    int possuiCentroCusto = 0;
    int possuiObjetoCusto = 0;
    double codigoObjetoCusto = 0;
    double codigoContaContabil = 0;
    double conta = 0;
    QString descricao;
};

// How the cost-object box may be used after the account check.
enum class EstadoObjetoCusto {
    Travado, // read-only, lookup disabled (no cost object for the account, or none read yet)
    Forcado, // the account's single cost object, read-only
    Livre,   // editable, lookup enabled
};

// The stored row as read at opening: what recording compares before replacing it.
struct LinhaGravada {
    bool existe = false;
    QStringList valores; // the stored values of the written columns, as texts
    bool tomadaPelaCompra = false; // a process, a purchase item or a write-off is recorded on it
    QString aprovado;
};

struct DetalheContexto {
    explicit DetalheContexto(db::Database& database) : db(database) {}

    db::Database& db;
    LinhaSolicitacao linha;
    QString situacao = QStringLiteral("N"); // "N" a new line, "A" an existing one
    QString usuario;                        // the connected user
    QString filtroAlmoxarifado = QStringLiteral("0"); // the main window's warehouse box
    MaterialDaLinha material;

    // Configuration and rights; each opening starts from the restrictive state.
    int planoContasUnificado = 0;
    bool utilizaBaixa = false;
    bool utilizaLeadTime = false; // the forecast follows the lead time (its box is disabled)
    bool alteraEmpenho = false;
    bool empresaEditavel = false;
    bool verificaEmpenho = false;

    // Label texts.
    QString nomeEmpresa, nomeAlmoxarifado, nomeEmpenho, nomeObjetoCusto, nomeSolicitante, descricaoOrdemServico;

    FatosConta conta;
    EstadoObjetoCusto estadoObjetoCusto = EstadoObjetoCusto::Travado;
    PosicaoEstoque posicao;
    LinhaGravada gravada;

    Campo foco = Campo::Tipo;
    std::vector<Falha> avisos; // messages shown on the way that did not stop, in order
    Resultado parada;          // the refusal that ended the opening
};

// ---- opening ----
// Runs the opening steps on ctx.linha (which the caller copies back into the list line).
void abreDetalhe(DetalheContexto& ctx);
// The budget box "Verba Orçamentária" shows unless the chart is unified and the line is a stock line.
bool verbaVisivel(const DetalheContexto& ctx);
QString legendaEmpenho(const DetalheContexto& ctx); // "Conta Contábil" or "Empenho"

// ---- reading ----
MaterialDaLinha leMaterial(db::Database& db, double material);
LinhaGravada leGravada(db::Database& db, double ano, double numero);
// Label texts (empty for a code of 0 or without a row).
QString nomeEmpresa(db::Database& db, double empresa);
QString nomeFuncionario(db::Database& db, double funcionario);
QString descricaoEmpenho(db::Database& db, double empenho);
QString descricaoObjetoCusto(db::Database& db, double objeto);

// ---- exit checks (each may fill labels and the line) ----
// Company: must exist and be one the user may see.
Resultado verificaEmpresa(DetalheContexto& ctx);
// Warehouse box text: empty empties the label; otherwise a warehouse of the line's company.
Resultado verificaAlmoxarifado(DetalheContexto& ctx, const QString& texto);
// Service order box text: an open order, else a message that does not stop.
Resultado verificaOrdemServico(DetalheContexto& ctx, const QString& texto);
// Request type against the material's direct-application mark (a message that does not stop).
Resultado verificaTipoMaterial(const DetalheContexto& ctx);
// The material's identification must allow purchase.
Resultado verificaCompraMaterial(DetalheContexto& ctx);
// The quantity box: 0 or empty gives the information message (no stop).
Resultado verificaQuantidade(const DetalheContexto& ctx);
// The type switch: a stock line drops its service order.
void trocaTipo(DetalheContexto& ctx, int tipo);

// ---- accounts, commitments, cost objects ----
FatosConta leFatosConta(db::Database& db, double empenho, double empresa);
// verifica_conta_contabil: reads the facts for the code and applies them to the cost object.
void verificaContaContabil(DetalheContexto& ctx, double empenho);
struct ContaElegivel {
    QString descricao;
    double codigo = 0;
    QString mensagem; // "1": configured for the group; "0": any account of the company
};
std::vector<ContaElegivel> contasElegiveis(db::Database& db, double empresa, double grupo, double familia,
                                           std::optional<double> codigo);
// Commitment box exit (`texto` is the box). forcaExistencia: run the existence part whatever
// verificaEmpenho says (recording).
Resultado verificaEmpenho(DetalheContexto& ctx, const QString& texto, bool forcaExistencia = false);
// Cost-object box exit.
Resultado verificaObjetoCusto(DetalheContexto& ctx, const QString& texto);
// The statement of the commitment search (first-generation dialog; :WORDSEARCH bound by it).
QStringList pesquisaEmpenho(const DetalheContexto& ctx);
// The statement of the cost-object search and whether it needs :codigo_conta_contabil.
QStringList pesquisaObjetoCusto(const DetalheContexto& ctx, bool* usaConta);
// The statement of the warehouse search for the line's company.
QString pesquisaAlmoxarifado(double empresa);

// A code written into statement text: a whole number, independent of the locale.
QString inteiroSql(double valor);

} // namespace zavra::compras
