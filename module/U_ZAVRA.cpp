/*
 * Shared helpers of the module's windows. Each database helper builds its own Query on Data_Base,
 * binds its values as parameters, opens or executes it and reads the first row. SubstituiTexto,
 * upperAscii and lowerAscii only work on text. LeParametrosSessao is the one helper that changes
 * the database: it reads the host's session rows and then deletes them.
 */
#include "module/U_ZAVRA.h"

#include "module/U_Datamodule_Library.h"
#include "platform/db/Query.h"

namespace zavra::compras {

using db::Query;
using db::Variant;

// Only a to z move, by 32 code points, so "Ação" becomes "AçãO".
QString upperAscii(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return out;
}

QString lowerAscii(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

bool VerificaPermissao(const QString& acao, const QString& nomeTela) {
    // The server knows the rights model, '*' rows (every window, every action) included.
    Query q(Data_Base());
    q.addSql(QStringLiteral("SELECT ZAVRA.PKG_ZAVRA.VERIFICA_PERMISSAO(:acao, :tela) PERMITIDO FROM DUAL"));
    q.param(QStringLiteral("acao")).setAsText(acao);
    q.param(QStringLiteral("tela")).setAsText(nomeTela);
    q.open();
    // True only when the server returns exactly 1.
    return q.field(QStringLiteral("PERMITIDO")).asFloat() == 1;
}

QString NomeEmpresa(double codigoEmpresa) {
    // A code of 0 or less never reaches the database.
    if (codigoEmpresa <= 0)
        return QStringLiteral("<Todas>");
    Query q(Data_Base());
    q.addSql(QStringLiteral("select RAZAO_SOCIAL NOME from ZAVRA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    q.param(QStringLiteral("empresa")).setAsFloat(codigoEmpresa);
    q.open();
    if (q.isEmpty())
        return QString();
    return upperAscii(q.field(QStringLiteral("NOME")).asText());
}

std::optional<QImage> LogotipoEmpresa() {
    // The try also covers Data_Base throwing when the data module does not exist.
    try {
        Query q(Data_Base());
        q.addSql(QStringLiteral("SELECT LOGOTIPO FROM ZAVRA_FIS.EMPRESA"));
        q.addSql(QStringLiteral(" WHERE CODIGO_EMPRESA = ZAVRA.PKG_ZAVRA.GET_EMPRESA"));
        q.open();
        // A null LOGOTIPO is checked before its bytes are read.
        if (q.isEmpty() || q.field(QStringLiteral("LOGOTIPO")).isNull())
            return std::nullopt;
        QImage image;
        if (!image.loadFromData(q.field(QStringLiteral("LOGOTIPO")).value().toBlob()))
            return std::nullopt;
        return image;
    } catch (...) {
        // A missing or unreadable logo never stops a report: it prints without one.
        return std::nullopt;
    }
}

QString UsuarioConectado() {
    Query q(Data_Base());
    // The quoted alias keeps the field name "USER" as written.
    q.addSql(QStringLiteral("select user \"USER\" from dual"));
    q.open();
    return q.field(QStringLiteral("USER")).asText();
}

Variant BuscaCampo(const QString& tabela, const QString& coluna, const QString& chave, const QString& condicao,
                   const Variant& valor) {
    Query q(Data_Base());
    // For table T, column C and key K this gives "SELECT C FROM T WHERE K = :1"; the names are put
    // into the statement, and only the value is bound.
    q.addSql(QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM ") + tabela + QStringLiteral(" WHERE ") + chave +
             QStringLiteral(" = :1"));
    if (!condicao.isEmpty())
        q.addSql(QStringLiteral("AND (") + condicao + QStringLiteral(")"));
    // The value is bound as text whatever its type.
    q.param(QStringLiteral("1")).setAsText(valor.toText());
    q.open();
    if (q.isEmpty())
        return Variant();
    // The first column of the first row.
    return q.field(0).value();
}

Variant ValorConfiguracao(const QString& coluna) {
    Query q(Data_Base());
    // The column text is put into the statement; only the first row is read.
    q.addSql(QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM ZAVRA.CONFIG_ZAVRA"));
    q.open();
    if (q.isEmpty())
        return Variant();
    return q.field(0).value();
}

Variant EmpresaAtual() {
    Query q(Data_Base());
    q.addSql(QStringLiteral("select ZAVRA.PKG_ZAVRA.Get_Empresa EMPRESA from dual"));
    q.open();
    const Variant v = q.field(QStringLiteral("EMPRESA")).value();
    // A null company becomes 0, and any other value is converted to an integer.
    if (v.isNull())
        return Variant(qint64(0));
    return Variant(v.toInteger());
}

void SubstituiNoSQL(Query& query, const QString& marcador, const QString& substituto) {
    // Each line is replaced on its own, so a marker split across two lines is not found.
    QStringList lines = query.sql();
    for (QString& line : lines)
        line = SubstituiTexto(line, marcador, substituto);
    query.setSql(lines);
}

QDateTime DataServidor() {
    Query q(Data_Base());
    q.addSql(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    q.open();
    return q.field(QStringLiteral("Data")).asDateTime();
}

QString SubstituiTexto(const QString& texto, const QString& procurado, const QString& substituto) {
    // Without this, an empty search text would match at the same position on every pass and the
    // loop would never end.
    if (procurado.isEmpty())
        return texto;
    QString out;
    int from = 0;
    for (;;) {
        const int at = texto.indexOf(procurado, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        out += texto.mid(from, at - from);
        out += substituto;
        // The search goes on after the matched part of texto, so a replacement is never searched
        // again: "aaa" with "aa" replaced by "b" gives "ba".
        from = at + procurado.size();
    }
    out += texto.mid(from);
    return out;
}

Variant Iif(const Variant& condicao, const Variant& seVerdadeiro, const Variant& seFalso) {
    bool truth = false;
    switch (condicao.type()) {
    case Variant::Type::Null: truth = false; break;
    case Variant::Type::Float:
    // A number counts as true when it is not zero.
    case Variant::Type::Integer: truth = condicao.toFloat() != 0; break;
    case Variant::Type::Text: {
        // "True"/"False" or a number; any other text is a conversion error naming it.
        const QString t = condicao.toText().trimmed().toUpper();
        if (t == QLatin1String("TRUE"))
            truth = true;
        else if (t == QLatin1String("FALSE") || t.isEmpty())
            truth = false;
        else
            truth = condicao.toFloat() != 0;
        break;
    }
    // Any other type counts as true.
    default: truth = true; break;
    }
    return truth ? seVerdadeiro : seFalso;
}

QString LeParametrosSessao() {
    QString text;
    {
        Query q(Data_Base());
        q.addSql(QStringLiteral("select * from zavra.zavra_session where name like '*BDE*%' order by n_value"));
        q.open();
        for (q.first(); !q.isEof(); q.next()) {
            // The "*BDE*" marker is removed from the name, so "*BDE*USER NAME" becomes "USER
            // NAME".
            const QString name = SubstituiTexto(q.field(QStringLiteral("name")).asText(), QStringLiteral("*BDE*"), QString());
            text += name + QLatin1Char('=') + q.field(QStringLiteral("c_value")).asText() + QLatin1Char('\n');
        }
    }
    Query del(Data_Base());
    del.addSql(QStringLiteral("delete zavra.zavra_session where name like '*BDE*%'"));
    // The rows are deleted after they are read, so a second call finds none of them unless they
    // are written again.
    del.execute();
    return text;
}

} // namespace zavra::compras
