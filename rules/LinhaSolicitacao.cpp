/*
 * Stateless rules for request lines over a db::Database: numbering from the server sequence, the
 * material checks, the requester lookup, building and writing a new line's values, and removal.
 * novaLinha builds a new line from an analysis row, the identification's confirmaCompra and a
 * number from proximoNumero. escreveLinha and escreveSolicitante then write it into the list's
 * record. Refusals come back as values carrying the message text and are never shown here.
 */
#include "rules/LinhaSolicitacao.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "rules/SolicitacaoStatements.h"

namespace zavra::compras::solicitacao {

const QString kMaterialBloqueado =
    QStringLiteral("Não é possível realizar esta operação com um material bloqueado !");
const QString kMaterialNaoLiberado =
    QStringLiteral("ATENÇÃO: Este material não está liberado para compra.") + QLatin1Char('\r') +
    QStringLiteral("Por favor entre em contato com o Departamento de Compras.");
const QString kIdentificacaoNaoCompra = QStringLiteral(
    "ATENÇÃO: De acordo com a identificação deste material, ele não está liberado para compra ! ");
const QString kSolicitacaoEmProcesso =
    QStringLiteral("ATENÇÃO: Esta solicitação já está no processo de compras e não pode ser removida !");

// The statement is set only when the query has none, so a caller's own statement is kept;
// close-then-open re-runs it and draws a fresh number on every call.
double proximoNumero(db::Query& numero) {
    if (numero.sql().isEmpty()) numero.setSql(sql::numeroSolicitacao);
    numero.close();
    numero.open();
    return numero.field(QStringLiteral("NUMERO")).asFloat();
}

double proximoNumero(db::Database& database) {
    // A named query of its own, released when the function returns.
    db::Query numero(database, QStringLiteral("Q_Numero_Solicitacao"));
    return proximoNumero(numero);
}

std::optional<Recusa> verificaBloqueio(db::Database& database, double codigoMaterial) {
    db::Query q(database);
    q.setSql(sql::materialBloqueado);
    q.param(QStringLiteral("codigo_material")).setAsFloat(codigoMaterial);
    q.open();
    if (!q.isEmpty()) return Recusa{kMaterialBloqueado};
    return std::nullopt;
}

Identificacao verificaIdentificacao(db::Database& database, double codigoMaterial) {
    db::Query q(database);
    q.setSql(sql::identificacao);
    q.param(QStringLiteral("material")).setAsFloat(codigoMaterial);
    q.open();
    Identificacao r;
    // No row reads as a null date seen: the material is not released.
    if (q.isEmpty() || q.field(QStringLiteral("Data_visto")).isNull()) {
        r.recusa = Recusa{kMaterialNaoLiberado};
        return r;
    }
    // confirmaCompra is read before the purchase test, so a material refused for EFETUA_COMPRA 0
    // still reports its confirmation setting; the not-released case above leaves it 0.
    r.confirmaCompra = static_cast<int>(q.field(QStringLiteral("CONFIRMA_COMPRA")).asInteger());
    if (q.field(QStringLiteral("EFETUA_COMPRA")).asFloat() == 0) r.recusa = Recusa{kIdentificacaoNaoCompra};
    return r;
}

Identificacao verificaMaterial(db::Database& database, double codigoMaterial) {
    // A blocked material returns here with confirmaCompra 0, and the identification query never
    // runs.
    if (auto recusa = verificaBloqueio(database, codigoMaterial)) return Identificacao{std::move(recusa), 0};
    return verificaIdentificacao(database, codigoMaterial);
}

Solicitante solicitante(db::Database& database, const QString& usuario) {
    db::Query q(database);
    q.setSql(sql::solicitante);
    q.param(QStringLiteral("username")).setAsText(usuario);
    q.open();
    Solicitante s;
    // No row for the user leaves both codes at 0.
    if (!q.isEmpty()) {
        s.codigoObjetoCusto = q.field(QStringLiteral("codigo_objeto_custo")).asFloat();
        s.codigoFuncionario = q.field(QStringLiteral("codigo_funcionario")).asFloat();
    }
    return s;
}

MaterialAnalisado materialAnalisado(const db::Query& analise) {
    MaterialAnalisado m;
    m.codigoMaterial = analise.field(QStringLiteral("CODIGO_MATERIAL")).asFloat();
    m.nome = analise.field(QStringLiteral("NOME")).asText();
    m.estoqueAtual = analise.field(QStringLiteral("ESTOQUE_ATUAL")).asFloat();
    m.mediaConsumo = analise.field(QStringLiteral("MEDIA_CONSUMO")).asFloat();
    m.sugestaoCompra = analise.field(QStringLiteral("SUGESTAO_COMPRA")).asFloat();
    m.codigoUnidadeMedida = analise.field(QStringLiteral("CODIGO_UNIDADE_MEDIDA")).asText();
    return m;
}

QString aprovado(int confirmaCompra) {
    // Example: 0 gives "S", 1 gives "P", and 2 or -1 give an empty approval.
    switch (confirmaCompra) {
    case 0:
        return QStringLiteral("S");
    case 1:
        return QStringLiteral("P");
    default:
        return QString();
    }
}

NovaLinha novaLinha(const EntradaLinha& e) {
    NovaLinha l;
    l.aprovado = aprovado(e.confirmaCompra);
    l.material = e.material;
    l.codigoEmpresa = e.codigoEmpresa;
    l.codigoAlmoxarifado = e.codigoAlmoxarifado;
    l.numeroSolicitacao = e.numero;
    // The request year is taken from the local date passed in, not from the number.
    l.anoSolicitacao = e.hoje.year();
    l.data = e.hoje;
    // With the suggestion hidden from requesters the buyer types the quantity.
    l.quantidade = e.visualizaSugestaoCompra != 0 ? 0 : e.material.sugestaoCompra;
    return l;
}

// Each value goes through db::Variant into the field of the same name, so the list must already be
// inserting or editing; the requester's fields are left to escreveSolicitante.
void escreveLinha(db::Query& lista, const NovaLinha& l) {
    const auto set = [&lista](const char* campo, const db::Variant& valor) {
        lista.field(QLatin1String(campo)).setValue(valor);
    };
    set("APROVADO", l.aprovado);
    set("CODIGO_MATERIAL", l.material.codigoMaterial);
    set("NOME", l.material.nome);
    set("ESTOQUE_ATUAL", l.material.estoqueAtual);
    set("MEDIA_CONSUMO", l.material.mediaConsumo);
    set("SUGESTAO_COMPRA", l.material.sugestaoCompra);
    set("CODIGO_UNIDADE_MEDIDA", l.material.codigoUnidadeMedida);
    set("CODIGO_EMPRESA", l.codigoEmpresa);
    set("CODIGO_ALMOXARIFADO", l.codigoAlmoxarifado);
    set("NUMERO_SOLICITACAO", l.numeroSolicitacao);
    set("ANO_SOLICITACAO", l.anoSolicitacao);
    set("CODIGO_EMPENHO", l.codigoEmpenho);
    set("DATA", l.data);
    set("TIPO", l.tipo);
    set("FORMA", l.forma);
    set("PRIORIDADE", l.prioridade);
    set("QUANTIDADE", l.quantidade);
}

void escreveSolicitante(db::Query& lista, const Solicitante& s) {
    lista.field(QStringLiteral("CODIGO_OBJETO_CUSTO_ORCAMENTO")).setAsFloat(s.codigoObjetoCusto);
    lista.field(QStringLiteral("CODIGO_FUNCIONARIO")).setAsFloat(s.codigoFuncionario);
}

Remocao removeSolicitacao(db::Database& database, const db::Variant& ano, const db::Variant& numero) {
    // A line without a key was never stored: no statement at all, so none can reach another row.
    if (ano.isNull() || numero.isNull() || ano.toFloat() <= 0 || numero.toFloat() <= 0)
        return Remocao::NaoGravada;
    const auto bind = [&](db::Query& q) {
        q.param(QStringLiteral("numero")).setAsFloat(numero.toFloat());
        q.param(QStringLiteral("Ano")).setAsFloat(ano.toFloat());
    };
    {
        db::Query remove(database);
        remove.setSql(sql::removeSolicitacao);
        bind(remove);
        remove.execute();
        // If the delete removed a row, the result is settled. Zero rows means either nothing is
        // stored or the delete left the row, and the count below tells these apart.
        if (remove.rowsAffected() > 0) return Remocao::Removida;
    }
    db::Query existe(database);
    existe.setSql(sql::existeSolicitacao);
    bind(existe);
    existe.open();
    // A count above zero means the row is still there after the delete, which is reported as
    // EmProcesso; zero means nothing was stored.
    return existe.field(QStringLiteral("QTDE")).asFloat() > 0 ? Remocao::EmProcesso : Remocao::NaoGravada;
}

} // namespace zavra::compras::solicitacao
