#pragma once
// The rules of a request line, shared by the main window ("&Adiciona", "Re&move") and the host's
// headless request commands: the request number from the server's sequence, the checks that
// refuse a material (blocked; not released for purchase by its identification), the requester of
// the connected user, the values a new line starts with, and the removal of a stored request that
// purchasing has not taken up.
//
// Free functions over the connection (db::Database) and plain values. Nothing here shows anything:
// a refusal comes back as the message the caller shows before it stops. Every statement runs in a
// query of its own, released before the function returns, also on failure; server errors reach
// the caller as db::DatabaseError. User-interface thread (the data layer's rule).
#include "platform/db/Variant.h"

#include <QDate>
#include <QString>

#include <optional>

namespace zavra::db {
class Database;
class Query;
} // namespace zavra::db

namespace zavra::compras::solicitacao {

// The messages of the checks, as the user sees them.
extern const QString kMaterialBloqueado;
extern const QString kMaterialNaoLiberado;
extern const QString kIdentificacaoNaoCompra;
extern const QString kSolicitacaoEmProcesso;

// Why a material cannot become a request line: the message to show.
struct Recusa {
    QString mensagem;
};

// Closes and opens the request-number query (its statement set by the caller, or set here when it
// has none) and returns NUMERO. The number is spent whatever the caller does next.
double proximoNumero(db::Query& numero);
double proximoNumero(db::Database& database);

// Refused when the material's most recent block-history entry is a block.
std::optional<Recusa> verificaBloqueio(db::Database& database, double codigoMaterial);

// The identification check: refused when the material has no identification or was never seen
// for purchase, or when its identification does not allow buying; otherwise whether requests of
// it need confirmation (CONFIRMA_COMPRA, 0 when absent).
struct Identificacao {
    std::optional<Recusa> recusa;
    int confirmaCompra = 0;
};
Identificacao verificaIdentificacao(db::Database& database, double codigoMaterial);

// Both checks in the order the user meets them: blocked first, then the identification.
Identificacao verificaMaterial(db::Database& database, double codigoMaterial);

// The connected user's cost object and employee code (0 for no employee or a null value).
struct Solicitante {
    double codigoObjetoCusto = 0;
    double codigoFuncionario = 0;
};
Solicitante solicitante(db::Database& database, const QString& usuario);

// The figures of an analysis row that a new line copies.
struct MaterialAnalisado {
    double codigoMaterial = 0;
    QString nome;
    double estoqueAtual = 0;
    double mediaConsumo = 0;
    double sugestaoCompra = 0;
    QString codigoUnidadeMedida;
};
// The current row of an open analysis query.
MaterialAnalisado materialAnalisado(const db::Query& analise);

// Everything a new line is made from, read and converted before the line is inserted.
struct EntradaLinha {
    MaterialAnalisado material;
    int confirmaCompra = 0;
    double codigoEmpresa = 0;           // the session's current company
    double codigoAlmoxarifado = 0;      // the warehouse filter (0 = none)
    double numero = 0;                  // from the sequence
    QDate hoje;                         // the local date
    double visualizaSugestaoCompra = 0; // materials parameter: nonzero = the buyer types the quantity
};

// The values a new line starts with.
struct NovaLinha {
    double anoSolicitacao = 0;
    double numeroSolicitacao = 0;
    double codigoEmpresa = 0;
    double codigoAlmoxarifado = 0;
    QString aprovado; // "S", "P" or empty
    MaterialAnalisado material;
    double codigoEmpenho = 0;
    QDate data;
    double tipo = 1;
    double forma = 1;
    double prioridade = 0;
    double quantidade = 0;
};

// "S" when no confirmation is needed, "P" (pending) when it is, empty for any other value.
QString aprovado(int confirmaCompra);
NovaLinha novaLinha(const EntradaLinha& entrada);

// Writes the values into the request list's record being inserted or edited.
void escreveLinha(db::Query& lista, const NovaLinha& linha);
void escreveSolicitante(db::Query& lista, const Solicitante& solicitante);

// Removing a request line's stored request.
enum class Remocao {
    Removida,   // the stored request was deleted
    NaoGravada, // nothing stored under the key (or the line has no key): nothing deleted
    EmProcesso, // stored, but purchasing has taken it up: kept
};
Remocao removeSolicitacao(db::Database& database, const db::Variant& ano, const db::Variant& numero);

} // namespace zavra::compras::solicitacao
