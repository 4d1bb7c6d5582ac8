#pragma once
// Drives the rewrite steps over one SQL statement (SELECT, INSERT, UPDATE, DELETE, and the few
// statements passed through as they are): walks its queries and subqueries, applies to each SELECT
// the clause order, the select-list aliases, the FROM folding and the outer joins, and to every
// expression the name, literal and concatenation steps. Knows which result column names a query
// has, as Oracle reports them.
// Created per translation; not shared between threads.
#include "platform/db/sql/Node.h"
#include "platform/db/sql/Translator.h"

#include <optional>

namespace zavra::db::sql {

class StatementRewriter {
public:
    StatementRewriter(const Catalog& catalog, Dialect dialect) : m_catalog(catalog), m_dialect(dialect) {}

    struct Result {
        bool returnsRows = false;
        std::vector<std::string> columnNames; // empty when not known (a * over a table)
    };

    // Rewrites the statement in place. Throws DatabaseError for what Oracle would reject.
    Result rewrite(Nodes& statement);

    // Rewrites one expression (all its levels) in place.
    void expression(Nodes& seq, bool decodeArguments = false);

private:
    using Names = std::optional<std::vector<std::string>>;
    struct FromItem {
        Nodes nodes;
        std::string name;
        Names columns; // of a subquery
    };

    Names query(Nodes& seq);
    Names select(Nodes& member);
    std::vector<FromItem> fromItems(Nodes& body, bool keepDual);
    void ansiFrom(Nodes& body);
    Nodes table(const Nodes& chain);
    void insert(Nodes& seq);
    void update(Nodes& seq);
    void remove(Nodes& seq);

    bool postgres() const { return m_dialect == Dialect::PostgreSQL; }
    // A name for a subquery in FROM written without one (Oracle allows it, PostgreSQL does not).
    Node subqueryAlias();

    const Catalog& m_catalog;
    const Dialect m_dialect;
    int m_subqueries = 0;
};

} // namespace zavra::db::sql
