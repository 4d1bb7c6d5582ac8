/*
 * Cuts one SELECT into its head, select list and named clauses, then writes them back in a fixed
 * order. split moves the nodes out of member, so assemble works only on what split returned. Only
 * top-level nodes are read: the keywords of a subquery sit inside a parenthesis node and are not
 * seen. Example: "SELECT a FROM t HAVING COUNT(*) > 1 GROUP BY a" comes back as "SELECT a FROM t
 * GROUP BY a HAVING COUNT(*) > 1".
 */
#include "platform/db/sql/ClauseOrderRewrite.h"

#include "platform/db/sql/OracleErrors.h"

namespace zavra::db::sql {

ClauseOrderRewrite::Select ClauseOrderRewrite::split(Nodes&& member) {
    if (member.empty() || !member.front().isWord("SELECT"))
        raiseOracleError(928);
    Select s;
    s.head.push_back(std::move(member.front()));
    size_t i = 1;
    if (i < member.size() && (member[i].isWord("DISTINCT") || member[i].isWord("UNIQUE") || member[i].isWord("ALL"))) {
        Node m = std::move(member[i++]);
        if (m.isWord("UNIQUE"))
            m.tok.text = "DISTINCT";
        s.head.push_back(std::move(m));
    }
    // current is the clause now collecting nodes. Nodes before the first clause keyword go to the
    // select list.
    std::optional<Clause>* current = nullptr;
    bool forUpdate = false;
    for (; i < member.size(); ++i) {
        Node& n = member[i];
        // A two-word keyword counts only with its second word; a lone GROUP or ORDER is kept as an
        // ordinary node of the current clause.
        const bool byFollows = i + 1 < member.size() && member[i + 1].isWord("BY");
        const bool withFollows = i + 1 < member.size() && member[i + 1].isWord("WITH");
        std::optional<Clause>* next = nullptr;
        size_t words = 1;
        if (n.isWord("FROM"))
            next = &s.from;
        else if (n.isWord("WHERE"))
            next = &s.where;
        else if (n.isWord("GROUP") && byFollows)
            next = &s.groupBy, words = 2;
        else if (n.isWord("HAVING"))
            next = &s.having;
        else if (n.isWord("ORDER") && byFollows)
            next = &s.orderBy, words = 2;
        else if (n.isWord("START") && withFollows)
            next = &s.startWith, words = 2;
        else if (n.isWord("CONNECT") && byFollows)
            next = &s.connectBy, words = 2;
        else if (n.isWord("FOR") && i + 1 < member.size() && member[i + 1].isWord("UPDATE"))
            forUpdate = true;
        else if (n.isWord("INTO"))
            raiseOracleError(933); // SELECT ... INTO belongs to PL/SQL

        if (forUpdate) {
            // FOR UPDATE [OF ...] [NOWAIT] ends the statement.
            s.forUpdate = true;
            // Everything from FOR onward is dropped; the only thing kept is whether NOWAIT appears
            // anywhere in it.
            for (size_t k = i; k < member.size(); ++k)
                s.noWait = s.noWait || member[k].isWord("NOWAIT");
            break;
        }
        if (next) {
            // A clause given twice is ORA-00933.
            if (next->has_value())
                raiseOracleError(933);
            next->emplace();
            (*next)->keyword.assign(std::make_move_iterator(member.begin() + static_cast<long>(i)),
                                    std::make_move_iterator(member.begin() + static_cast<long>(i + words)));
            current = next;
            // Skips the second word of a two-word keyword.
            i += words - 1;
            continue;
        }
        if (current)
            (*current)->body.push_back(std::move(n));
        else
            s.list.push_back(std::move(n));
    }
    // An empty select list, or a clause keyword with nothing after it, is ORA-00936.
    if (s.list.empty())
        raiseOracleError(936);
    for (const std::optional<Clause>* c : {&s.from, &s.where, &s.groupBy, &s.having, &s.orderBy, &s.startWith, &s.connectBy})
        if (c->has_value() && (*c)->body.empty())
            raiseOracleError(936);
    return s;
}

Nodes ClauseOrderRewrite::assemble(Select&& s) {
    Nodes out = std::move(s.head);
    appendNodes(out, std::move(s.list));
    // START WITH and CONNECT BY go between WHERE and GROUP BY. FOR UPDATE and NOWAIT are not
    // written.
    for (std::optional<Clause>* c : {&s.from, &s.where, &s.startWith, &s.connectBy, &s.groupBy, &s.having, &s.orderBy}) {
        if (!c->has_value())
            continue;
        appendNodes(out, std::move((*c)->keyword));
        appendNodes(out, std::move((*c)->body));
    }
    return out;
}

} // namespace zavra::db::sql
