/*
 * Rewrites dotted names on one level of Nodes for the target dialect. applyExpression finds where
 * each name chain starts (a word or quoted name not after a dot), measures it with chainEnd and
 * reads its parts with chainParts. Depending on what follows the chain (a bracket, an outer-join
 * mark or .*) and on the catalog, it splices in a replacement or skips past the chain. foldTable
 * and isDual serve table positions, and routineName builds a stored routine's name for either
 * dialect. Errors use ORA-00903 for bad table names and ORA-00904 for unknown or over-long dotted
 * names.
 */
#include "platform/db/sql/NameRewrite.h"

#include "platform/db/SqliteExtension.h"
#include "platform/db/sql/OracleErrors.h"
#include "platform/db/sql/Quoting.h"

namespace zavra::db::sql {

namespace {
bool isNamePart(const Node& n) { return n.isLeaf(Token::Kind::Word) || n.isLeaf(Token::Kind::Quoted); }

Nodes call(const std::string& name, std::vector<Nodes> args, const std::string& lead) {
    return makeCall(name, std::move(args), lead);
}

// Every word of a dotted name as a quoted name (the case Oracle reads it in).
Nodes quotedChain(Nodes chain) {
    // Only unquoted words change; quoted parts keep their case and the dots stay as they are.
    for (Node& n : chain)
        if (n.isLeaf(Token::Kind::Word)) {
            n.tok.kind = Token::Kind::Quoted;
            n.tok.text = upperWord(n.tok.text);
        }
    return chain;
}
} // namespace

Nodes NameRewrite::routineName(const std::string& dotted, Dialect dialect, const std::string& lead) {
    // On SQLite the whole dotted name is mapped by sqliteRoutineName into one word.
    if (dialect == Dialect::Sqlite)
        return {makeWord(sqliteRoutineName(dotted), lead)};
    // SCHEMA.PKG.ROUTINE -> "SCHEMA"."PKG__ROUTINE"; a name without schema stays one name.
    const size_t dot = dotted.find('.');
    // The first dot separates the schema, and later dots become "__": "S.PKG.R" gives "S" and
    // "PKG__R", while "R" alone gives one quoted "R".
    std::string routine = dot == std::string::npos ? dotted : dotted.substr(dot + 1);
    for (size_t p = routine.find('.'); p != std::string::npos; p = routine.find('.', p))
        routine.replace(p, 1, "__");
    Nodes out;
    if (dot != std::string::npos) {
        out.push_back(makeLeaf(Token::Kind::Quoted, dotted.substr(0, dot), lead));
        out.push_back(makeLeaf(Token::Kind::Dot, ".", ""));
    }
    // The lead goes on whichever node comes first.
    out.push_back(makeLeaf(Token::Kind::Quoted, routine, out.empty() ? lead : ""));
    return out;
}

size_t NameRewrite::chainEnd(const Nodes& seq, size_t i) {
    // Returning i unchanged means there is no chain at i.
    if (i >= seq.size() || !isNamePart(seq[i]))
        return i;
    size_t e = i + 1;
    // A chain alternates name, dot, name: A.B.C ends at i+5. A dot not followed by a name ends the
    // chain before that dot.
    while (e + 1 < seq.size() && seq[e].isLeaf(Token::Kind::Dot) && isNamePart(seq[e + 1]))
        e += 2;
    return e;
}

std::vector<std::string> NameRewrite::chainParts(const Nodes& seq, size_t begin, size_t end) {
    std::vector<std::string> parts;
    // Steps by two to skip the dots, so a chain of n parts spans 2n-1 nodes.
    for (size_t i = begin; i < end; i += 2)
        parts.push_back(seq[i].isLeaf(Token::Kind::Word) ? upperWord(seq[i].tok.text) : seq[i].tok.text);
    return parts;
}

std::string NameRewrite::joinParts(const std::vector<std::string>& parts, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) {
        if (i > from)
            out += '.';
        out += parts[i];
    }
    return out;
}

void NameRewrite::applyExpression(Nodes& seq, const Catalog& catalog, Dialect dialect) {
    const bool pg = dialect == Dialect::PostgreSQL;
    size_t i = 0;
    while (i < seq.size()) {
        // A name right after a dot is not treated as the start of a new chain.
        if (!isNamePart(seq[i]) || (i > 0 && seq[i - 1].isLeaf(Token::Kind::Dot))) {
            ++i;
            continue;
        }
        size_t e = chainEnd(seq, i);
        std::vector<std::string> parts = chainParts(seq, i, e);
        const size_t count = parts.size();
        const std::string lead = seq[i].tok.lead;
        const bool called = e < seq.size() && seq[e].isParen();
        const bool marked = e < seq.size() && seq[e].isLeaf(Token::Kind::OuterJoin);
        const bool starred = e + 1 < seq.size() && seq[e].isLeaf(Token::Kind::Dot) && seq[e + 1].isOp("*");
        // Splices in the replacement and moves i just past it.
        auto replace = [&](Nodes with) {
            seq.erase(seq.begin() + static_cast<long>(i), seq.begin() + static_cast<long>(e));
            seq.insert(seq.begin() + static_cast<long>(i), with.begin(), with.end());
            i += with.size();
        };

        if (starred) {
            // PostgreSQL reads t.* and schema.table.* itself, so these stay as written.
            if (pg && count <= 2) { // the server knows schema.table.*
                i = e;
                continue;
            }
            if (count == 2) { // schema.table.*
                // On SQLite S.T.* loses its first part and dot to become T.*; a plain t.* is left
                // alone.
                seq.erase(seq.begin() + static_cast<long>(i), seq.begin() + static_cast<long>(i) + 2);
                seq[i].tok.lead = lead;
            } else if (count > 2) {
                // Three or more parts before .* cannot be folded, so the joined name is reported.
                raiseOracleError(904, "\"" + joinParts(parts, 0, count) + "\": identificador inválido");
            }
            i = i + 1;
            continue;
        }
        const bool lastIsWord = seq[e - 1].isLeaf(Token::Kind::Word);
        // Only an unquoted NEXTVAL or CURRVAL, without brackets, counts as a sequence call.
        if (count >= 2 && !called && lastIsWord && (parts.back() == "NEXTVAL" || parts.back() == "CURRVAL")) {
            // S.SEQ1.NEXTVAL becomes NEXTVAL('S.SEQ1') on SQLite; on PostgreSQL each part before
            // the last passes through quotedName first.
            std::string name = joinParts(parts, 0, count - 1);
            if (pg) {
                name.clear();
                for (size_t k = 0; k + 1 < count; ++k)
                    name += (k > 0 ? "." : "") + quotedName(parts[k]);
            }
            Node seqName = makeLeaf(Token::Kind::String, name, "");
            replace(call(parts.back(), {{seqName}}, lead));
            continue;
        }
        if (count >= 2) {
            const std::string dotted = joinParts(parts, 0, count);
            if (called) {
                // A dotted call must name a catalog routine, otherwise ORA-00904 names it.
                if (!catalog.isRoutine(dotted))
                    raiseOracleError(904, "\"" + dotted + "\": identificador inválido");
                replace(routineName(dotted, dialect, lead));
            } else if (!marked && catalog.isRoutine(dotted)) {
                Nodes name = routineName(dotted, dialect, lead);
                name.push_back(makeParen({}, ""));
                replace(std::move(name));
            } else if (count == 3 && pg) { // schema.table.column: the server has the schema
                i = e;
            } else if (count == 3) { // schema.table.column
                // On SQLite the schema and its dot are removed, and i = e - 2 lands just past the
                // shortened chain.
                seq.erase(seq.begin() + static_cast<long>(i), seq.begin() + static_cast<long>(i) + 2);
                seq[i].tok.lead = lead;
                i = e - 2;
            } else if (count > 3) {
                raiseOracleError(904, "\"" + dotted + "\": identificador inválido");
            } else {
                // Two parts that name no routine, such as table.column, stay as written.
                i = e;
            }
            continue;
        }
        // Pseudo-columns are recognised only as a single unquoted word without brackets; a quoted
        // "SYSDATE" stays a name.
        if (!called && seq[i].isLeaf(Token::Kind::Word)) {
            const std::string& w = parts.front();
            if (w == "SYSDATE" || w == "SYSTIMESTAMP" || w == "CURRENT_DATE" || w == "CURRENT_TIMESTAMP" ||
                w == "LOCALTIMESTAMP") {
                // All five date words map to the same replacement: SYSDATE() on SQLite, or
                // kPostgresSysdate as raw text.
                replace(pg ? Nodes{makeLeaf(Token::Kind::Raw, kPostgresSysdate, lead)} : call("SYSDATE", {}, lead));
                continue;
            }
            if (w == "USER") {
                replace(pg ? Nodes{makeLeaf(Token::Kind::Raw, "upper(session_user)", lead)} : call("USER", {}, lead));
                continue;
            }
        }
        i = e;
    }
}

Nodes NameRewrite::foldTable(const Nodes& chain, Dialect dialect) {
    size_t e = chainEnd(chain, 0);
    // chain must be exactly one name of one or two parts (one or three nodes); anything else,
    // including a leading non-name, raises ORA-00903.
    if (e == 0 || e != chain.size() || chain.size() > 3)
        raiseOracleError(903);
    if (dialect == Dialect::PostgreSQL)
        return quotedChain(chain);
    if (chain.size() == 1)
        return chain;
    // On SQLite schema.table keeps only the table node, which takes the schema's lead.
    Node table = chain[2];
    table.tok.lead = chain[0].tok.lead;
    return {table};
}

bool NameRewrite::isDual(const Nodes& chain) {
    // Matches DUAL alone or qualified, with the last part an unquoted word in any case, when the
    // whole chain is one name.
    return !chain.empty() && chain.size() <= 3 && chain.back().isWord("DUAL") && chainEnd(chain, 0) == chain.size();
}

} // namespace zavra::db::sql
