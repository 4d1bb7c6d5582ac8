/*
 * Copies one purchase-request line between the current record of a db::Query and a
 * LinhaSolicitacao, column by column. lerLinha reads numeric columns as floats and trims the name,
 * unit and approval texts, but keeps notes, internal use and brand exactly as stored.
 * escreverLinha writes back only the fields whose value differs from what the record already
 * holds, and stores a service order of 0 as null.
 */
#include "rules/DetalheLinha.h"

#include "platform/db/Query.h"

namespace zavra::compras {

namespace {
// Column names are plain ASCII, so the Latin-1 view of the literal is enough for the lookup.
double numero(const db::Query& q, const char* name) { return q.field(QLatin1String(name)).asFloat(); }
QString texto(const db::Query& q, const char* name) { return q.field(QLatin1String(name)).asText().trimmed(); }
// Turns a code of 0 into a null value, so "no code" is stored as an empty column. Any other value
// is stored as given; for example, 0 becomes null and 12 stays 12.
db::Variant codigoOuNulo(double valor) { return valor != 0 ? db::Variant(valor) : db::Variant(); }
} // namespace

LinhaSolicitacao lerLinha(const db::Query& q) {
    LinhaSolicitacao l;
    l.ano = numero(q, "ANO_SOLICITACAO");
    l.numero = numero(q, "NUMERO_SOLICITACAO");
    l.empresa = numero(q, "CODIGO_EMPRESA");
    l.material = numero(q, "CODIGO_MATERIAL");
    l.nome = texto(q, "NOME");
    l.tipo = static_cast<int>(q.field(QStringLiteral("TIPO")).asInteger());
    l.data = q.field(QStringLiteral("DATA")).asDateTime();
    l.previsao = q.field(QStringLiteral("PREVISAO_ENTREGA")).asDateTime();
    l.almoxarifado = numero(q, "CODIGO_ALMOXARIFADO");
    l.empenho = numero(q, "CODIGO_EMPENHO");
    l.objetoCustoOrcamento = numero(q, "CODIGO_OBJETO_CUSTO_ORCAMENTO");
    l.funcionario = numero(q, "CODIGO_FUNCIONARIO");
    l.unidade = texto(q, "CODIGO_UNIDADE_MEDIDA");
    // Free-text columns are left untrimmed, so their leading and trailing spaces survive a read
    // and write round trip.
    l.observacao = q.field(QStringLiteral("OBSERVACAO")).asText();
    l.usoInterno = q.field(QStringLiteral("USO_INTERNO")).asText();
    l.marca = q.field(QStringLiteral("MARCA")).asText();
    l.quantidade = numero(q, "QUANTIDADE");
    l.prioridade = static_cast<int>(q.field(QStringLiteral("PRIORIDADE")).asInteger());
    l.forma = numero(q, "FORMA");
    l.aprovado = texto(q, "APROVADO");
    l.ordemServico = numero(q, "SEQUENCIAL_ORDEM_SERVICO");
    l.estoqueAtual = numero(q, "ESTOQUE_ATUAL");
    l.mediaConsumo = numero(q, "MEDIA_CONSUMO");
    l.sugestaoCompra = numero(q, "SUGESTAO_COMPRA");
    return l;
}

void escreverLinha(db::Query& q, const LinhaSolicitacao& l) {
    // Only what changed is written, so a data-aware box holding a typed value hears of nothing else.
    // A number equal to what the field reads (a null reads as 0) is left alone, so an empty box
    // stays empty.
    const auto put = [&q](const char* name, const db::Variant& value) {
        db::Field& f = q.field(QLatin1String(name));
        // Numbers are compared through asFloat, so a null field and 0 count as equal and nothing
        // is written. For example, an empty QUANTIDADE with quantidade 0 is skipped. Other values
        // are compared after the field's own conversion of the new value.
        if (value.isNumber() ? (f.asFloat() == value.toFloat()) : (f.value() == f.converted(value)))
            return;
        f.setValue(value);
    };
    put("ANO_SOLICITACAO", l.ano);
    put("NUMERO_SOLICITACAO", l.numero);
    put("CODIGO_EMPRESA", l.empresa);
    put("CODIGO_MATERIAL", l.material);
    put("NOME", l.nome);
    put("TIPO", l.tipo);
    put("DATA", db::Variant(l.data));
    put("PREVISAO_ENTREGA", db::Variant(l.previsao));
    put("CODIGO_ALMOXARIFADO", l.almoxarifado);
    put("CODIGO_EMPENHO", l.empenho);
    put("CODIGO_OBJETO_CUSTO_ORCAMENTO", l.objetoCustoOrcamento);
    put("CODIGO_FUNCIONARIO", l.funcionario);
    put("CODIGO_UNIDADE_MEDIDA", l.unidade);
    put("OBSERVACAO", l.observacao);
    put("USO_INTERNO", l.usoInterno);
    put("MARCA", l.marca);
    put("QUANTIDADE", l.quantidade);
    put("PRIORIDADE", l.prioridade);
    put("FORMA", l.forma);
    put("APROVADO", l.aprovado);
    // The service order bypasses put so that a cleared order goes through codigoOuNulo. For
    // example, a field holding 12 with ordemServico 0 differs, so null is written. A null field
    // with 0 reads as equal and is left untouched.
    if (q.field(QStringLiteral("SEQUENCIAL_ORDEM_SERVICO")).asFloat() != l.ordemServico)
        q.field(QStringLiteral("SEQUENCIAL_ORDEM_SERVICO")).setValue(codigoOuNulo(l.ordemServico));
    put("ESTOQUE_ATUAL", l.estoqueAtual);
    put("MEDIA_CONSUMO", l.mediaConsumo);
    put("SUGESTAO_COMPRA", l.sugestaoCompra);
}

} // namespace zavra::compras
