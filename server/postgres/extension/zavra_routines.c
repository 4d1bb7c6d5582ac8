/*
 * The stock and purchasing routines of the server on PostgreSQL, compiled. A statement such as
 * the consumption analysis calls a dozen routines per material; the PL/pgSQL routines run one
 * indexed statement per call. These functions take their place under the same names: the first
 * calls of a statement go to the PL/pgSQL routine (renamed NAME$PLPGSQL when these are installed);
 * once a statement has made enough calls, the tables they read are read once for the rest of the
 * statement, and later calls add up the material's rows:
 *  - the newest balance of every material and warehouse (ULTIMO_SALDO_ESTOQUE);
 *  - the ledger rows from the earliest first day the statement's calls asked for, each with its
 *    warehouse (registered or not, and its company);
 *  - the quantities still open on purchase orders;
 *  - the quantities still open on purchase requests up to one day.
 * The figures are numeric and added with numeric's own exact addition, then divided by numeric's
 * division, so every answer is the PL/pgSQL routine's to the last digit and scale. A call the
 * tables cannot answer (NULL arguments, a day before the rows read, a balance with a newer row,
 * an unknown kind, another day for the requests) goes to the PL/pgSQL routine.
 *
 * What was read belongs to one statement (the statement, the transaction, the command counter
 * and the snapshot, its bounds and the count of transactions completed) and is read in its own
 * snapshot. A later statement is answered from it only where the server's change counter shows
 * that the table it came from has not changed since (VERSAO_DADOS(tabelas)); the rest is read
 * again, so a write (this session's or a committed one of another) is always seen. What a
 * transaction read after writing goes at its end. What a session read is also left in a file of
 * the server's for the next sessions, which take it instead of reading the table while the
 * table's count is the same ("tables shared between sessions" below).
 */
#include "postgres.h"

#include "access/htup_details.h"
#include "access/parallel.h"
#include "access/xact.h"
#include "access/xlog.h"
#include "access/xlog_internal.h"
#include "access/xlogrecovery.h"
#include "catalog/namespace.h"
#include "catalog/pg_class.h"
#include "catalog/pg_proc.h"
#include "catalog/pg_type.h"
#include "common/hashfn.h"
#include "executor/spi.h"
#include "fmgr.h"
#include "miscadmin.h"
#include "nodes/makefuncs.h"
#include "nodes/params.h"
#include "parser/parse_func.h"
#include "pgstat.h"
#include "port/pg_crc32c.h"
#include "storage/fd.h"
#include "storage/proc.h"
#include "storage/procarray.h"
#include "utils/acl.h"
#include "utils/array.h"
#include "utils/builtins.h"
#include "utils/datum.h"
#include "utils/fmgrprotos.h"
#include "utils/lsyscache.h"
#include "utils/memutils.h"
#include "utils/numeric.h"
#include "utils/rls.h"
#include "utils/snapmgr.h"
#include "utils/syscache.h"
#include "utils/timestamp.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

PG_MODULE_MAGIC;

/* Calls of one statement answered by the PL/pgSQL routines before the tables are read. */
#define CALLS_BEFORE_TABLES 64
/* A table's file this small is taken from a statement's first call: taking it costs less than the
 * PL/pgSQL routines' first calls in a new session (compiling them, planning their statements), and
 * a statement asking about one material pays no more for it. Larger files wait for the calls. */
#define EARLY_FILE_LARGEST ((Size)4 * 1024 * 1024)
/* A kept table whose materials changed in more than these is read again whole, not caught up. */
#define CATCH_UP_LARGEST 5000
/* Tables larger than this are not kept between transactions (the session would hold them idle). */
#define KEPT_TABLES_BUDGET ((Size)64 * 1024 * 1024)

/* ---- the statement the tables belong to ------------------------------------------------------ */

typedef struct StatementKey {
    LocalTransactionId lxid;
    TimestampTz started;
    CommandId command;
    TransactionId xmin, xmax;
    uint64 completions; /* transactions completed when the snapshot was taken: a statement run
                           again inside a function takes a new snapshot, which may differ from the
                           last in the transactions it sees as running alone */
} StatementKey;

/* A ledger row of the window. */
typedef struct LedgerRow {
    int32 next;      /* the material's next row, -1 at the end (first, as in every chained row) */
    int32 warehouse; /* index in warehouses */
    Timestamp day;
    Datum entries;   /* numeric */
    Datum exits;     /* numeric */
} LedgerRow;

/* The newest ledger row of a material and warehouse (ULTIMO_SALDO_ESTOQUE). */
typedef struct NewestRow {
    int32 next;
    int32 warehouse; /* index in warehouses */
    Timestamp day;
    Datum balance;   /* numeric */
    Datum unitCost;  /* numeric */
} NewestRow;

/* An open order item or request row. */
typedef struct OpenRow {
    int32 next;
    Datum company;   /* numeric */
    Datum warehouse; /* numeric (requests; may be NULL) */
    bool noWarehouse;
    Datum year, number; /* numeric (requests) */
    Datum quantity;  /* numeric, the open quantity */
} OpenRow;

typedef struct Warehouse {
    Datum code;     /* numeric */
    bool registered;
    Datum company;  /* numeric, when registered */
} Warehouse;

/* A material's rows in one table: the first and the last (-1: none), each row naming the next. */
typedef struct Chain {
    int32 first, last;
} Chain;

/* A material's chains in the four tables. */
typedef struct MaterialEntry {
    Datum code; /* numeric */
    uint32 hash; /* of the code, as the materials' hash table has it */
    Chain newest, ledger, orders, requests;
} MaterialEntry;

/* The materials by code: the index of each one's entry. */
typedef struct MaterialSlot {
    Datum code; /* numeric, the entry's */
    uint32 hash;
    char status;
    int32 entry;
} MaterialSlot;

#define SH_PREFIX materials
#define SH_ELEMENT_TYPE MaterialSlot
#define SH_KEY_TYPE Datum
#define SH_KEY code
#define SH_HASH_KEY(tb, key) DatumGetUInt32(DirectFunctionCall1(hash_numeric, key))
#define SH_EQUAL(tb, a, b) (DatumGetInt32(DirectFunctionCall2(numeric_cmp, a, b)) == 0)
#define SH_STORE_HASH
#define SH_GET_HASH(tb, a) a->hash
#define SH_SCOPE static inline
#define SH_DECLARE
#define SH_DEFINE
#include "lib/simplehash.h"

/* The tables the routines read, in the order VERSAO_DADOS(tabelas) is asked about them. */
enum { T_WAREHOUSES, T_NEWEST, T_LEDGER, T_ORDER_ITEMS, T_ORDERS, T_REQUESTS, TABLE_COUNT };
static const char* const tableNames[TABLE_COUNT] = {"ALMOXARIFADO",       "ULTIMO_SALDO_ESTOQUE", "CONTA_CORRENTE_ESTOQUE",
                                                    "ITEM_ORDEM_COMPRA", "ORDEM_COMPRA",         "SOLICITACAO_COMPRA"};

/* The change counter as a statement saw it: per table (`perTable`: the server counts each table's
 * changes, and the tables exist as `oids`), or the whole database's (`total`). */
typedef struct Versions {
    Oid counter; /* ALTERACAO_DADOS itself: made again, its sums start again */
    bool perTable;
    Oid oids[TABLE_COUNT];
    int64 of[TABLE_COUNT];
    int64 total;
} Versions;

typedef struct Tables {
    MemoryContext context;
    StatementKey key;
    bool keyed;
    bool reading; /* a table is being read */
    uint64 calls;
    /* Kept for later statements: read where the server counts its changes, by transactions that
     * had written nothing, as the change counter stood at `versions`; `fromEarlier`: read by an
     * earlier statement than the one calling. */
    bool versioned, keepable, fromEarlier;
    /* Tables looked for in the files before the calls allowed reading them, and those taken so
     * (bits by table). */
    unsigned triedEarly, takenEarly;
    /* The snapshot the tables held are as of (pg_current_snapshot() as text; NULL: not asked):
     * the writes a later statement sees that it did not are those to catch up with; and the
     * storage of the ledger and the newest balances then (a load the counter missed gives new). */
    char* seenSnapshot;
    Oid seenStorage[TABLE_COUNT];
    Versions versions;
    Oid reader; /* the role they were read as (another may not see the same rows) */
    materials_hash* materials;
    MaterialEntry* entries; /* in the order the materials were first read */
    int32 entryCount, entryCapacity;
    bool warehousesRead;
    Warehouse* warehouses;
    int warehouseCount, warehouseCapacity;

    bool newestRead;
    NewestRow* newest;
    int32 newestCount, newestCapacity;

    bool ledgerRead;
    Timestamp ledgerFrom;    /* first day of the rows read */
    Timestamp earliestAsked; /* earliest first day the calls asked for (DT_NOEND: none) */
    LedgerRow* ledger;
    int32 ledgerCount, ledgerCapacity;

    bool ordersRead;
    OpenRow* orders;
    int32 orderCount, orderCapacity;

    bool requestsRead;
    Timestamp requestsBefore; /* the requests read are those before this instant */
    OpenRow* requests;
    int32 requestCount, requestCapacity;

    /* The numerics of each table's rows (T_NEWEST, T_LEDGER, T_ORDERS, T_REQUESTS; children of
     * `context`, made when first needed), so that a table read again gives back its old ones. */
    MemoryContext rowsOf[TABLE_COUNT];
    MemoryContext readingInto; /* the one of the table being read */

    int32 lastMaterial;          /* the entry asked for last, + 1 (0: none) */
    Datum lastKept[8];           /* the last value kept of each column of the table being read */
    char* keptBlock;             /* the block the numerics read are copied into, its room left and size */
    Size keptFree, keptBlockSize;
    int readingTable;            /* the table being read */
    /* The blocks of each table's numerics (a file of the table writes them as they are). */
    struct KeptBlock {
        char* start;
        Size used;
    } * blocks[TABLE_COUNT];
    int blockCount[TABLE_COUNT], blockCapacity[TABLE_COUNT];
    bool* companyOf;             /* warehousesOfCompany's answer for companyOfFor */
    int companyOfCount;
    Datum companyOfFor;
} Tables;

static Tables tables;

/* What this session's routines did since it began (ROTINAS_COMPILADAS$LEITURAS). */
static struct {
    uint64 statements; /* statements whose calls the tables counted */
    uint64 answered;   /* calls the tables answered */
    uint64 delegated;  /* calls passed to the PL/pgSQL routine */
    uint64 newest, ledger, orders, requests; /* times each table was read */
    uint64 kept;       /* statements answered from tables an earlier one read */
    uint64 shared;     /* tables taken from another session's file */
    uint64 caughtUp;   /* kept tables brought up to date by reading the materials changed */
    Size largest;      /* the most memory the tables took */
} counts;

/* Drops what was read (the memory context itself stays, empty). */
static void resetTables(void) {
    if (tables.context)
        MemoryContextReset(tables.context);
    memset(((char*)&tables) + sizeof(MemoryContext), 0, sizeof(tables) - sizeof(MemoryContext));
}

static void abandonShared(void);

/* What was read is dropped with the transaction that read it, unless it may be kept (the next
 * statement then checks the change counter first). */
static void dropTables(XactEvent event, void* arg) {
    (void)arg;
    if (event != XACT_EVENT_COMMIT && event != XACT_EVENT_ABORT && event != XACT_EVENT_PARALLEL_COMMIT &&
        event != XACT_EVENT_PARALLEL_ABORT && event != XACT_EVENT_PREPARE)
        return;
    abandonShared();
    if (tables.keepable && !tables.reading && (event == XACT_EVENT_COMMIT || event == XACT_EVENT_ABORT) &&
        MemoryContextMemAllocated(tables.context, true) <= KEPT_TABLES_BUDGET)
        return;
    resetTables();
}

/* The server's change counter as the calling statement sees it: it grows with every change of a
 * table, committed or the session's own. Per table read ("ZAVRA"."VERSAO_DADOS"(tabelas)) where the
 * server counts them, else the whole database's ("ZAVRA"."VERSAO_DADOS"()); false when the server
 * has no counter. */
static bool readVersions(Versions* out) {
    List* name = list_make2(makeString(pstrdup("ZAVRA")), makeString(pstrdup("VERSAO_DADOS")));
    const Oid arrayOfOids[1] = {OIDARRAYOID};
    const Oid perTable = LookupFuncName(name, 1, arrayOfOids, true);
    const Oid schema = get_namespace_oid("ZAVRA_MAT", true), counterSchema = get_namespace_oid("ZAVRA", true);
    Oid total;
    memset(out, 0, sizeof(*out));
    out->counter = OidIsValid(counterSchema) ? get_relname_relid("ALTERACAO_DADOS", counterSchema) : InvalidOid;
    out->perTable = OidIsValid(perTable) && OidIsValid(schema);
    for (int i = 0; out->perTable && i < TABLE_COUNT; ++i) {
        out->oids[i] = get_relname_relid(tableNames[i], schema);
        out->perTable = OidIsValid(out->oids[i]);
    }
    if (out->perTable) {
        Datum oids[TABLE_COUNT];
        Datum* sums;
        bool* nulls;
        int n;
        ArrayType* asked;
        Datum answer;
        for (int i = 0; i < TABLE_COUNT; ++i)
            oids[i] = ObjectIdGetDatum(out->oids[i]);
        asked = construct_array(oids, TABLE_COUNT, OIDOID, sizeof(Oid), true, TYPALIGN_INT);
        answer = OidFunctionCall1(perTable, PointerGetDatum(asked));
        deconstruct_array(DatumGetArrayTypeP(answer), INT8OID, sizeof(int64), FLOAT8PASSBYVAL, TYPALIGN_DOUBLE, &sums,
                          &nulls, &n);
        if (n != TABLE_COUNT)
            elog(ERROR, "zavra routines: VERSAO_DADOS answered %d tables of %d", n, TABLE_COUNT);
        for (int i = 0; i < TABLE_COUNT; ++i)
            out->of[i] = nulls[i] ? -1 : DatumGetInt64(sums[i]);
        return true;
    }
    total = LookupFuncName(name, 0, NULL, true);
    if (!OidIsValid(total))
        return false;
    out->total = DatumGetInt64(OidFunctionCall0(total));
    return true;
}

/* What was read and must be read again: a bit per table (a table made again under another oid
 * too), all of them when the counters cannot be compared table by table or the counter itself was
 * made again. */
static unsigned changedTables(const Versions* then, const Versions* now) {
    unsigned changed = 0;
    if (then->perTable != now->perTable || then->counter != now->counter)
        return ~0u;
    if (!now->perTable)
        return then->total == now->total ? 0 : ~0u;
    for (int i = 0; i < TABLE_COUNT; ++i)
        if (then->oids[i] != now->oids[i] || then->of[i] != now->of[i])
            changed |= 1u << i;
    return changed;
}

void _PG_init(void);
void _PG_init(void) { RegisterXactCallback(dropTables, NULL); }

/* A call the tables answered. */
#define ANSWER(value)            \
    do {                         \
        ++counts.answered;       \
        PG_RETURN_DATUM(value);  \
    } while (0)

/* ---- helpers ---------------------------------------------------------------------------------- */

static bool numericEqual(Datum a, Datum b) { return DatumGetInt32(DirectFunctionCall2(numeric_cmp, a, b)) == 0; }
/* A whole number as a numeric made once for the session, to compare with and divide by (answers
 * are copies in the caller's memory). */
static Datum constantValue(Datum* made, int32 value) {
    if (!*made) {
        MemoryContext old = MemoryContextSwitchTo(TopMemoryContext);
        *made = DirectFunctionCall1(int4_numeric, Int32GetDatum(value));
        MemoryContextSwitchTo(old);
    }
    return *made;
}
static Datum zeroValue(void) {
    static Datum zero = (Datum)0;
    return constantValue(&zero, 0);
}
static Datum numericZero(void) { return datumCopy(zeroValue(), false, -1); }
/* The sign of a numeric: below, at or above 0. */
static int signOf(Datum n) { return DatumGetInt32(DirectFunctionCall2(numeric_cmp, n, zeroValue())); }
/* Whether an argument is 0 ("every company", "every warehouse"); a statement passes the same
 * few, so the last one found not 0 is remembered by its bytes. */
static bool sameBytes(Datum a, Datum b);
static bool isZero(Datum n) {
    static union {
        int32 align;
        char bytes[64];
    } notZero;
    static bool known = false;
    const struct varlena* v = (const struct varlena*)DatumGetPointer(n);
    Size size;
    if (sameBytes(n, zeroValue()))
        return true;
    if (known && sameBytes(PointerGetDatum(notZero.bytes), n))
        return false;
    if (signOf(n) == 0)
        return true;
    if (!VARATT_IS_EXTERNAL(v) && !VARATT_IS_COMPRESSED(v) && (size = VARSIZE_ANY_EXHDR(v)) + VARHDRSZ <= sizeof(notZero)) {
        SET_VARSIZE(notZero.bytes, VARHDRSZ + size);
        memcpy(VARDATA(notZero.bytes), VARDATA_ANY(v), size);
        known = true;
    }
    return false;
}

/* A running sum of numerics (0: nothing added yet) and the value added (0: NULL, which a sum
 * passes over). */
static Datum plus(Datum sum, Datum value) {
    if (!value)
        return sum;
    return sum ? DirectFunctionCall2(numeric_add, sum, value) : value;
}
/* The sum as an answer in the caller's memory (0 when nothing was added, as coalesce(sum, 0)). */
static Datum sumOrZero(Datum sum) { return sum ? datumCopy(sum, false, -1) : numericZero(); }

/* The last instants a date computation was asked for and its answers: a statement passes the same
 * few dates to every call. */
#define KNOWN_DATES 4
typedef struct KnownDates {
    int count, next;
    Timestamp in[KNOWN_DATES], out[KNOWN_DATES];
} KnownDates;

static bool knownDate(const KnownDates* known, Timestamp t, Timestamp* out) {
    for (int i = 0; i < known->count; ++i)
        if (known->in[i] == t) {
            *out = known->out[i];
            return true;
        }
    return false;
}
static Timestamp rememberDate(KnownDates* known, Timestamp t, Timestamp out) {
    known->in[known->next] = t;
    known->out[known->next] = out;
    known->next = (known->next + 1) % KNOWN_DATES;
    if (known->count < KNOWN_DATES)
        ++known->count;
    return out;
}

static Timestamp truncated(KnownDates* known, const char* unit, Timestamp t) {
    Timestamp out;
    if (knownDate(known, t, &out))
        return out;
    return rememberDate(known, t,
                        DatumGetTimestamp(DirectFunctionCall2(timestamp_trunc, CStringGetTextDatum(unit), TimestampGetDatum(t))));
}
static Timestamp dayStart(Timestamp t) {
    static KnownDates known;
    return truncated(&known, "day", t);
}
static Timestamp monthStart(Timestamp t) {
    static KnownDates known;
    return truncated(&known, "month", t);
}
static Timestamp addInterval(Timestamp t, int32 months, int32 days) {
    Interval span;
    span.month = months;
    span.day = days;
    span.time = 0;
    return DatumGetTimestamp(DirectFunctionCall2(timestamp_pl_interval, TimestampGetDatum(t), IntervalPGetDatum(&span)));
}
/* The end of the date's day: the start of the next one. */
static Timestamp dayEnd(Timestamp t) {
    static KnownDates known;
    Timestamp out;
    if (knownDate(&known, t, &out))
        return out;
    return rememberDate(&known, t, addInterval(dayStart(t), 0, 1));
}

static StatementKey currentKey(bool* ok) {
    StatementKey key;
    memset(&key, 0, sizeof(key));
    *ok = ActiveSnapshotSet();
    if (*ok) {
        Snapshot snapshot = GetActiveSnapshot();
        key.lxid = MyProc->lxid;
        key.started = GetCurrentStatementStartTimestamp();
        key.command = snapshot->curcid;
        key.xmin = snapshot->xmin;
        key.xmax = snapshot->xmax;
        key.completions = snapshot->snapXactCompletionCount;
    }
    return key;
}

/* Empty tables for the statement `key`. */
static void startTables(StatementKey key) {
    resetTables();
    tables.key = key;
    tables.keyed = true;
    tables.earliestAsked = DT_NOEND;
}

static void forgetChanged(unsigned changed);
static unsigned catchUp(unsigned changed, const Versions* now);
static void seeSnapshot(void);

/* Whether what was read for `table` (T_NEWEST, T_LEDGER, T_ORDERS with its items, T_REQUESTS)
 * changed, by the bits of changedTables. */
static bool readChanged(unsigned changed, int table) {
    const unsigned from = table == T_ORDERS ? (1u << T_ORDER_ITEMS) | (1u << T_ORDERS) : 1u << table;
    return (changed & from) != 0;
}

/* Whether a table read stays when those that changed are forgotten. */
static bool keepsSome(unsigned changed) {
    return (tables.newestRead && !readChanged(changed, T_NEWEST)) || (tables.ledgerRead && !readChanged(changed, T_LEDGER)) ||
           (tables.ordersRead && !readChanged(changed, T_ORDERS)) ||
           (tables.requestsRead && !readChanged(changed, T_REQUESTS));
}

/* Counts the call; false when the tables cannot answer it (no statement calls). A table answers
 * once held: kept from an earlier statement, taken from a small file at any call, or read (or
 * taken from any file) once mayRead. */
static bool tablesServe(void) {
    bool ok;
    StatementKey key = currentKey(&ok);
    if (!ok)
        return false;
    if (!tables.context)
        tables.context = AllocSetContextCreate(TopMemoryContext, "zavra routine tables", ALLOCSET_DEFAULT_SIZES);
    /* `reading` still set: an error stopped a read half way (a cancel caught by an exception block) */
    if (!tables.keyed || tables.reading || memcmp(&key, &tables.key, sizeof(key)) != 0) {
        Versions now;
        unsigned changed = ~0u;
        ++counts.statements;
        if (tables.keyed && !tables.reading && tables.keepable && !TransactionIdIsValid(GetTopTransactionIdIfAny()) &&
            tables.reader == GetUserId() && readVersions(&now))
            changed = changedTables(&tables.versions, &now);
        if (!(changed & (1u << T_WAREHOUSES)) && keepsSome(changed)) {
            /* what did not change since it was read answers from the first call; the ledger and the
             * newest balances catch up with the materials changed where the log of them tells them
             * all; the rest is read again in this statement's snapshot, whose counters the tables
             * now carry */
            const bool moved = changed != 0;
            if (moved) {
                const unsigned stale = catchUp(changed, &now);
                if (stale)
                    forgetChanged(stale);
                tables.seenSnapshot = NULL; /* (not as of these counts until seeSnapshot has answered) */
            }
            tables.versions = now;
            if (moved)
                seeSnapshot();
            tables.key = key;
            tables.fromEarlier = true;
            tables.calls = 0;
            tables.triedEarly = 0;
            ++counts.kept;
        } else {
            startTables(key);
        }
    }
    ++tables.calls;
    return true;
}

/* Whether a table not read yet may be read: the statement has called often enough (a statement
 * asking about one material does not read whole tables). */
static bool mayRead(void) { return tables.calls > CALLS_BEFORE_TABLES; }

/* Whether the tables held may be dropped for others read at another first day, when `table` does
 * not hold what a call asks: it was not read for this statement's calls (kept from an earlier
 * one, or taken from a file at its first ones). */
static bool heldBeforeAsked(int table) { return tables.fromEarlier || (tables.takenEarly & (1u << table)) != 0; }

/* Forgets the rows of the tables that changed (bits of changedTables), so that they are read
 * again; every row names its warehouse, so a change of the warehouses is not one of them. */
static void forgetChanged(unsigned changed) {
    const Chain none = {-1, -1};
    const bool newest = readChanged(changed, T_NEWEST), ledger = readChanged(changed, T_LEDGER),
               orders = readChanged(changed, T_ORDERS), requests = readChanged(changed, T_REQUESTS);
    for (int t = 0; t < TABLE_COUNT; ++t)
        if (tables.rowsOf[t] && readChanged(changed, t)) {
            MemoryContextReset(tables.rowsOf[t]);
            tables.blockCount[t] = 0;
        }
    for (int32 i = 0; i < tables.entryCount; ++i) {
        MaterialEntry* m = &tables.entries[i];
        if (newest)
            m->newest = none;
        if (ledger)
            m->ledger = none;
        if (orders)
            m->orders = none;
        if (requests)
            m->requests = none;
    }
    if (newest)
        tables.newestRead = false, tables.newestCount = 0;
    if (ledger) {
        /* read again from the same first day (the statement asks what the last one did) */
        if (tables.ledgerRead && tables.ledgerFrom < tables.earliestAsked)
            tables.earliestAsked = tables.ledgerFrom;
        tables.ledgerRead = false, tables.ledgerCount = 0;
    }
    if (orders)
        tables.ordersRead = false, tables.orderCount = 0;
    if (requests)
        tables.requestsRead = false, tables.requestCount = 0;
}

/* Drops tables an earlier statement read that cannot answer this one (it asks for earlier days or
 * another day's requests), so it reads its own. */
static void restartTables(void) {
    const uint64 calls = tables.calls;
    const Timestamp earliest = tables.earliestAsked;
    startTables(tables.key);
    tables.calls = calls;
    tables.earliestAsked = earliest; /* the days the statement asked before stay asked */
}

/* Whether two varlena values (numerics) have the same bytes after their headers: then they are
 * the same value (the converse does not hold: 1 and 1.0 differ in scale). */
static bool sameBytes(Datum a, Datum b) {
    const struct varlena* x = (const struct varlena*)DatumGetPointer(a);
    const struct varlena* y = (const struct varlena*)DatumGetPointer(b);
    Size n;
    if (VARATT_IS_EXTERNAL(x) || VARATT_IS_COMPRESSED(x) || VARATT_IS_EXTERNAL(y) || VARATT_IS_COMPRESSED(y))
        return false;
    n = VARSIZE_ANY_EXHDR(x);
    return n == VARSIZE_ANY_EXHDR(y) && memcmp(VARDATA_ANY(x), VARDATA_ANY(y), n) == 0;
}

/* A numeric value copied into the tables' memory with a full header (a packed one would be
 * copied again by every comparison). */
static Datum kept(Datum value) {
    MemoryContext old = MemoryContextSwitchTo(tables.context);
    Datum copy = PointerGetDatum(PG_DETOAST_DATUM_COPY(value));
    MemoryContextSwitchTo(old);
    return copy;
}

/* The 2 MB-aligned part of a large block is asked of the kernel in 2 MB pages, where it gives them
 * on request (transparent huge pages, "madvise"): a session touches every page of what it reads
 * for the first time, and on a virtual machine a fault per 4 kB page costs more than the reading.
 * Only blocks of about 4 MB and more hold such a part (the row arrays, a file's numerics). */
#define HUGE_PAGE ((uintptr_t)2 * 1024 * 1024)

static void* allocLarge(MemoryContext context, Size size) {
    char* block = MemoryContextAllocHuge(context, size);
#ifdef MADV_HUGEPAGE
    const uintptr_t from = TYPEALIGN(HUGE_PAGE, (uintptr_t)block), to = TYPEALIGN_DOWN(HUGE_PAGE, (uintptr_t)block + size);
    if (to > from)
        (void)madvise((void*)from, to - from, MADV_HUGEPAGE);
#endif
    return block;
}

/* The tables' rows keep their numerics in blocks (a value is a few bytes; a chunk of its own
 * cost more than the value). */
#define KEPT_BLOCK (64 * 1024)

/* A row's numeric kept for the tables: the same bytes as the last one kept for that column share
 * its copy (the ledger repeats its zeros and quantities). */
static Datum keptShared(Datum value, Datum* lastOfColumn) {
    const struct varlena* v;
    Size size, room;
    struct varlena* copy;
    if (*lastOfColumn && sameBytes(*lastOfColumn, value))
        return *lastOfColumn;
    v = (const struct varlena*)DatumGetPointer(value);
    if (VARATT_IS_EXTERNAL(v) || VARATT_IS_COMPRESSED(v)) {
        MemoryContext old = MemoryContextSwitchTo(tables.readingInto);
        *lastOfColumn = PointerGetDatum(PG_DETOAST_DATUM_COPY(value));
        MemoryContextSwitchTo(old);
        return *lastOfColumn;
    }
    size = VARSIZE_ANY_EXHDR(v);
    room = MAXALIGN(VARHDRSZ + size);
    if (room > tables.keptFree) {
        const int t = tables.readingTable;
        /* blocks of a table's read grow to a huge page */
        if (tables.blockCount[t] > 0)
            tables.blocks[t][tables.blockCount[t] - 1].used = tables.keptBlockSize - tables.keptFree;
        tables.keptBlockSize = Max(tables.keptBlockSize ? Min(tables.keptBlockSize * 2, HUGE_PAGE) : KEPT_BLOCK, room);
        tables.keptBlock = allocLarge(tables.readingInto, tables.keptBlockSize);
        tables.keptFree = tables.keptBlockSize;
        if (tables.blockCount[t] == tables.blockCapacity[t]) {
            tables.blockCapacity[t] = tables.blockCapacity[t] ? tables.blockCapacity[t] * 2 : 16;
            tables.blocks[t] = tables.blocks[t] ? repalloc(tables.blocks[t], sizeof(struct KeptBlock) * tables.blockCapacity[t])
                                                : MemoryContextAlloc(tables.context, sizeof(struct KeptBlock) * tables.blockCapacity[t]);
        }
        tables.blocks[t][tables.blockCount[t]].start = tables.keptBlock;
        tables.blocks[t][tables.blockCount[t]++].used = 0;
    }
    copy = (struct varlena*)tables.keptBlock;
    SET_VARSIZE(copy, VARHDRSZ + size);
    memcpy(VARDATA(copy), VARDATA_ANY(v), size);
    tables.keptBlock += room;
    tables.keptFree -= room;
    return *lastOfColumn = PointerGetDatum(copy);
}

/* The array with room for `wanted` rows, its first `count` kept. */
static void* withRoom(void* array, int32* capacity, int32 count, int64 wanted, Size size) {
    char* bigger;
    if (wanted > PG_INT32_MAX)
        elog(ERROR, "zavra routines: more than %d rows in a table", PG_INT32_MAX);
    bigger = allocLarge(tables.context, (Size)wanted * size);
    if (array) {
        memcpy(bigger, array, (Size)count * size);
        pfree(array);
    }
    *capacity = (int32)wanted;
    return bigger;
}

static void* grow(void* array, int32* capacity, int32 count, Size size) {
    if (count < *capacity)
        return array;
    return withRoom(array, capacity, count, *capacity ? (int64)*capacity * 2 : 4096, size);
}

/* The material's entry (added when `add`: entries may then move). The statement asks about one
 * material several times in a row, and materials mostly in the order the tables list them (by
 * code): the last entry and the few after it are tried first, by their bytes. */
static MaterialEntry* material(Datum code, bool add) {
    MaterialSlot* slot;
    const int32 last = tables.lastMaterial - 1;
    if (last >= 0) {
        for (int32 i = last; i < tables.entryCount && i <= last + 4; ++i)
            if (sameBytes(tables.entries[i].code, code)) {
                tables.lastMaterial = i + 1;
                return &tables.entries[i];
            }
        if (!add && numericEqual(tables.entries[last].code, code))
            return &tables.entries[last];
    }
    if (!tables.materials) {
        if (!add)
            return NULL;
        tables.materials = materials_create(tables.context, 1024, NULL);
    }
    slot = materials_lookup(tables.materials, code);
    if (!slot) {
        const Chain none = {-1, -1};
        bool found;
        MaterialEntry* entry;
        if (!add)
            return NULL;
        tables.entries = grow(tables.entries, &tables.entryCapacity, tables.entryCount, sizeof(MaterialEntry));
        entry = &tables.entries[tables.entryCount];
        entry->code = kept(code);
        entry->newest = entry->ledger = entry->orders = entry->requests = none;
        slot = materials_insert(tables.materials, entry->code, &found);
        entry->hash = slot->hash;
        slot->entry = tables.entryCount++;
    }
    tables.lastMaterial = slot->entry + 1;
    return &tables.entries[slot->entry];
}

/* Room for `more` materials (a file says how many it brings). */
static void roomForMaterials(int32 more) {
    const uint64 wanted = (uint64)tables.entryCount + (uint64)more;
    if (wanted > (uint64)tables.entryCapacity)
        tables.entries = withRoom(tables.entries, &tables.entryCapacity, tables.entryCount, (int64)wanted, sizeof(MaterialEntry));
    if (!tables.materials)
        tables.materials = materials_create(tables.context, (uint32)Max(wanted, 1024), NULL);
    else if (wanted > tables.materials->grow_threshold)
        materials_grow(tables.materials, wanted * 10 / 9 + 1); /* the table's fill factor is 0.9 */
}

/* The material's entry, added when new (its code copied to `codes`, a block of the tables' with
 * room for it), by its code's hash as a file gives it (after roomForMaterials). */
static MaterialEntry* materialHashed(Datum code, uint32 hash, char** codes) {
    MaterialSlot* slot;
    bool found;
    slot = materials_insert_hash(tables.materials, code, hash, &found);
    if (!found) {
        const Chain none = {-1, -1};
        const Size size = VARSIZE(DatumGetPointer(code));
        MaterialEntry* entry;
        tables.entries = grow(tables.entries, &tables.entryCapacity, tables.entryCount, sizeof(MaterialEntry));
        entry = &tables.entries[tables.entryCount];
        memcpy(*codes, DatumGetPointer(code), size);
        entry->code = PointerGetDatum(*codes);
        *codes += MAXALIGN(size);
        entry->hash = hash;
        entry->newest = entry->ledger = entry->orders = entry->requests = none;
        slot->code = entry->code;
        slot->entry = tables.entryCount++;
    }
    return &tables.entries[slot->entry];
}

/* The warehouse's index (-1: none); the same bytes as the last one found are that one. */
static int warehouseIndex(Datum code) {
    static int last = -1;
    if (last >= 0 && last < tables.warehouseCount && sameBytes(tables.warehouses[last].code, code))
        return last;
    for (int i = 0; i < tables.warehouseCount; ++i)
        if (sameBytes(tables.warehouses[i].code, code))
            return last = i;
    for (int i = 0; i < tables.warehouseCount; ++i)
        if (numericEqual(tables.warehouses[i].code, code))
            return last = i;
    return -1;
}

/* A row read: its columns (1-based, as SPI numbers them), as the executor hands them over. */
typedef struct ReadRow {
    const Datum* values;
    const bool* nulls;
} ReadRow;

static Datum column(const ReadRow* r, int column) { return r->values[column - 1]; }

/* The row's value of a numeric column as kept in the tables' memory (0 for NULL, `isNull` set). */
static Datum keptValue(const ReadRow* r, int column, bool* isNull) {
    *isNull = r->nulls[column - 1];
    if (*isNull)
        return (Datum)0;
    return keptShared(r->values[column - 1], &tables.lastKept[column - 1]);
}


/* A new row at the end of an array of rows whose first member is `int32 next`, chained after the
 * material's last row of that table. */
static void* appendChained(void** rows, int32* count, int32* capacity, Size size, Chain* chain) {
    char* row;
    const int32 index = *count;
    *rows = grow(*rows, capacity, index, size);
    row = (char*)*rows + (Size)index * size;
    memset(row, 0, size);
    *(int32*)row = -1;
    if (chain->last >= 0)
        *(int32*)((char*)*rows + (Size)chain->last * size) = index;
    else
        chain->first = index;
    chain->last = index;
    ++*count;
    return row;
}

/* Hands each row of a query to a table's `add` as the executor makes it (no copy of the row). */
typedef struct RowReceiver {
    DestReceiver receiver;
    void (*add)(const ReadRow*);
} RowReceiver;

static bool receiveRow(TupleTableSlot* slot, DestReceiver* self) {
    ReadRow row;
    slot_getallattrs(slot);
    row.values = slot->tts_values;
    row.nulls = slot->tts_isnull;
    ((RowReceiver*)self)->add(&row);
    return true;
}
static void startRows(DestReceiver* self, int operation, TupleDesc desc) {}
static void endRows(DestReceiver* self) {}

/* ---- tables shared between sessions -----------------------------------------------------------
 * A table read for a statement (the newest balances, the ledger window, the open orders, the open
 * requests) is also written, as built here, to a file of the server's own (pg_stat_tmp, which
 * backups leave out), headed by the change counter's counts of the tables its query reads. A
 * statement of another session that sees the same counts takes the table from that file instead
 * of reading it: the same rows, because every committed change adds to its table's count and a
 * snapshot sees every change an earlier one saw, so two snapshots with the same counts saw the
 * same changes. Only a session without writes of its own in the transaction writes or takes them
 * (its own would move the counts by what others cannot see); a session takes them only where it
 * may read the tables themselves (SELECT on each, USAGE on their schema, no row security), and not
 * under SERIALIZABLE, whose reads of the tables the server must see. One file per database, table
 * and $1 (the newest SHARED_FILES_PER_TABLE of a table stay), renamed into place whole.
 *
 * The file: the header; the warehouses the rows name (W offsets of their codes in the heap, none
 * for the orders and requests, whose rows name no warehouse by index); the materials with rows (M
 * of SharedMaterial); the rows as the array holds them (N, each numeric replaced by its offset in
 * the heap + 1, 0 for NULL); the heap of numerics (full headers, each at a MAXALIGN offset); the
 * trailer with the sections' sizes and a CRC-32C of all before it. The CRC, and every index and
 * offset, are checked before anything is taken: a table comes from a file whole or not at all. The header names the tables' storage
 * (relfilenode) too, so a truncation or a rewrite the counter missed still reads them again, and
 * the file is written only once the write-ahead log holds every commit its snapshot saw (a crash
 * cannot take back a change the file holds). */

#define SHARED_MAGIC "ZAVRA-T3"

typedef struct SharedHeader {
    char magic[8];
    uint32 query;  /* the hash of the query's text */
    uint32 layout; /* the hash of the rows' and materials' layout in memory */
    TimeLineID timeline; /* of the server's history (a promoted standby starts another) */
    Oid database, counter, counterFile;
    Oid oids[2]; /* the tables the query reads (the second InvalidOid for one), their storage and counts */
    Oid files[2];
    int64 of[2];
    bool bounded;
    Timestamp bound; /* the query's $1 */
    /* the snapshot the rows are as of (pg_current_snapshot() as text; empty: not known), from
     * which a later one catches up with the materials written since (not part of the rows' name) */
    char seen[512];
} SharedHeader;

/* The end of a file: its sections' sizes, and the CRC-32C of every byte before the CRC (its
 * last four bytes). */
typedef struct SharedTrailer {
    uint64 heap;
    int32 warehouses, materials, rows;
    pg_crc32c crc;
} SharedTrailer;

typedef struct SharedMaterial {
    uint64 code; /* offset in the heap */
    uint32 hash;
    Chain chain;
} SharedMaterial;

/* Where a table's rows are, and which of their members are numerics and a warehouse's index. */
typedef struct RowsLayout {
    void** rows;
    int32* count;
    int32* capacity;
    Size size;
    Size chain; /* of the table in MaterialEntry */
    int numerics;
    Size numeric[5];
    bool hasWarehouse;
    Size warehouse;
} RowsLayout;

static RowsLayout rowsLayout(int table) {
    RowsLayout l;
    memset(&l, 0, sizeof(l));
    switch (table) {
    case T_NEWEST:
        l = (RowsLayout){(void**)&tables.newest, &tables.newestCount, &tables.newestCapacity, sizeof(NewestRow),
                         offsetof(MaterialEntry, newest), 2, {offsetof(NewestRow, balance), offsetof(NewestRow, unitCost)},
                         true, offsetof(NewestRow, warehouse)};
        break;
    case T_LEDGER:
        l = (RowsLayout){(void**)&tables.ledger, &tables.ledgerCount, &tables.ledgerCapacity, sizeof(LedgerRow),
                         offsetof(MaterialEntry, ledger), 2, {offsetof(LedgerRow, entries), offsetof(LedgerRow, exits)},
                         true, offsetof(LedgerRow, warehouse)};
        break;
    case T_ORDERS:
    case T_REQUESTS:
        l = (RowsLayout){table == T_ORDERS ? (void**)&tables.orders : (void**)&tables.requests,
                         table == T_ORDERS ? &tables.orderCount : &tables.requestCount,
                         table == T_ORDERS ? &tables.orderCapacity : &tables.requestCapacity,
                         sizeof(OpenRow),
                         table == T_ORDERS ? offsetof(MaterialEntry, orders) : offsetof(MaterialEntry, requests),
                         5,
                         {offsetof(OpenRow, company), offsetof(OpenRow, warehouse), offsetof(OpenRow, year),
                          offsetof(OpenRow, number), offsetof(OpenRow, quantity)},
                         false, 0};
        break;
    }
    return l;
}

/* A file being written (fd -1: none), removed when an error stops it. */
static struct {
    int fd;
    char temp[MAXPGPATH];
} writing = {.fd = -1};

/* A table's file for the query's $1 (`h`: its header): periods and days that differ between
 * buyers each have theirs. */
static void sharedPath(char* out, int table, const SharedHeader* h) {
    snprintf(out, MAXPGPATH, "%s/zavra-%u-%s-%016llx.rows", PG_STAT_TMP_DIR, MyDatabaseId, tableNames[table],
             h->bounded ? (unsigned long long)h->bound : 0ULL);
}

/* The layout of a table's rows and of the files' materials, as this build has them. */
static uint32 layoutOf(const RowsLayout* l) {
    const uint64 parts[] = {l->size, l->chain, (uint64)l->numerics, l->numeric[0], l->numeric[1], l->numeric[2],
                            l->numeric[3], l->numeric[4], l->hasWarehouse, l->warehouse, sizeof(SharedMaterial),
                            sizeof(Chain), sizeof(Datum), MAXIMUM_ALIGNOF, offsetof(OpenRow, noWarehouse)};
    return hash_bytes((const unsigned char*)parts, (int)sizeof(parts));
}

/* A table's storage (relfilenode; InvalidOid: none, or storage given by a transaction the
 * statement's snapshot does not see, such as a TRUNCATE committed since it was taken: the
 * snapshot reads the new storage as empty). */
static Oid storageOf(Oid table) {
    HeapTuple tuple = SearchSysCache1(RELOID, ObjectIdGetDatum(table));
    Oid file = InvalidOid;
    if (HeapTupleIsValid(tuple)) {
        const TransactionId made = HeapTupleHeaderGetXmin(tuple->t_data);
        if (!TransactionIdIsNormal(made) || !ActiveSnapshotSet() || !XidInMVCCSnapshot(made, GetActiveSnapshot()))
            file = ((Form_pg_class)GETSTRUCT(tuple))->relfilenode;
        ReleaseSysCache(tuple);
    }
    return file;
}

/* The timeline the server writes (or, a standby, replays) its history on. */
static TimeLineID timelineNow(void) {
    TimeLineID timeline = 0;
    if (RecoveryInProgress())
        GetXLogReplayRecPtr(&timeline);
    else
        timeline = GetWALInsertionTimeLine();
    return timeline;
}

/* The header a file of `table` read with `sql` (and $1 `bound`) carries now: false when the
 * tables cannot be shared (own writes, no per-table counts or none yet, a parallel worker, row
 * security on one of them). */
static bool sharedHeader(int table, const char* sql, const Timestamp* bound, SharedHeader* h) {
    RowsLayout l;
    if (table == T_WAREHOUSES || !tables.keepable || !tables.versions.perTable || IsParallelWorker())
        return false;
    l = rowsLayout(table);
    memset(h, 0, sizeof(*h));
    memcpy(h->magic, SHARED_MAGIC, sizeof(h->magic));
    h->query = hash_bytes((const unsigned char*)sql, (int)strlen(sql));
    h->layout = layoutOf(&l);
    h->timeline = timelineNow();
    h->database = MyDatabaseId;
    h->counter = tables.versions.counter;
    h->counterFile = storageOf(h->counter); /* the counter emptied by TRUNCATE counts again from 0 */
    if (!OidIsValid(h->counterFile))
        return false;
    h->oids[0] = tables.versions.oids[table];
    h->of[0] = tables.versions.of[table];
    if (table == T_ORDERS) {
        h->oids[1] = tables.versions.oids[T_ORDER_ITEMS];
        h->of[1] = tables.versions.of[T_ORDER_ITEMS];
    }
    for (int i = 0; i < 2; ++i)
        if (OidIsValid(h->oids[i])) {
            /* a count of 0: a counter made again after the snapshot was taken, or not counting yet */
            if (h->of[i] <= 0 || check_enable_rls(h->oids[i], InvalidOid, true) != RLS_NONE)
                return false;
            h->files[i] = storageOf(h->oids[i]);
            if (!OidIsValid(h->files[i]))
                return false;
        }
    h->bounded = bound != NULL;
    h->bound = bound ? *bound : 0;
    if (tables.seenSnapshot && strlen(tables.seenSnapshot) < sizeof(h->seen))
        strcpy(h->seen, tables.seenSnapshot);
    return true;
}

/* Whether two headers name the same rows (the sections aside). */
static bool sameRows(const SharedHeader* a, const SharedHeader* b) {
    return memcmp(a->magic, b->magic, sizeof(a->magic)) == 0 && a->query == b->query && a->layout == b->layout &&
           a->timeline == b->timeline && a->database == b->database && a->counter == b->counter &&
           a->counterFile == b->counterFile && a->oids[0] == b->oids[0] && a->oids[1] == b->oids[1] &&
           a->files[0] == b->files[0] && a->files[1] == b->files[1] && a->of[0] == b->of[0] && a->of[1] == b->of[1] &&
           a->bounded == b->bounded && a->bound == b->bound;
}

/* Whether a file's header `f` names the rows of an earlier snapshot of the same table and storage
 * than `h`, from which the ledger or the newest balances may catch up (its snapshot known). */
static bool olderRows(const SharedHeader* f, const SharedHeader* h, int table) {
    SharedHeader same = *f;
    if ((table != T_LEDGER && table != T_NEWEST) || f->seen[0] == '\0' || memchr(f->seen, '\0', sizeof(f->seen)) == NULL ||
        f->of[0] <= 0 || f->of[0] >= h->of[0])
        return false;
    same.of[0] = h->of[0];
    return sameRows(&same, h);
}

/* Whether the file in place holds these rows or newer ones of the same storage (a session that
 * may not take it, under SERIALIZABLE, need not write it again, and a snapshot older than the
 * file's does not put its rows in place of newer ones). */
static bool sharedFileHolds(const char* path, const SharedHeader* h) {
    SharedHeader found, ours = *h;
    const int fd = OpenTransientFile(path, O_RDONLY | PG_BINARY);
    struct stat st;
    bool holds;
    if (fd < 0)
        return false;
    holds = fstat(fd, &st) == 0 && st.st_size >= (off_t)(sizeof(SharedHeader) + sizeof(SharedTrailer)) &&
            read(fd, &found, sizeof(found)) == (ssize_t)sizeof(found) && found.of[0] >= h->of[0] && found.of[1] >= h->of[1];
    CloseTransientFile(fd);
    if (!holds)
        return false;
    ours.of[0] = found.of[0];
    ours.of[1] = found.of[1];
    return sameRows(&found, &ours);
}

/* Removes the file being written (an error stopped it). */
static void abandonShared(void) {
    if (writing.fd >= 0) {
        unlink(writing.temp);
        writing.fd = -1;
    }
}

/* Files of one table kept for other $1 than the last one written (the newest ones). */
#define SHARED_FILES_PER_TABLE 4

/* Removes the files of databases dropped since, those a session that ended left unfinished, and
 * the oldest of `table`'s in this database beyond SHARED_FILES_PER_TABLE (never `written`, the one
 * just written). */
static void removeStaleShared(int table, const char* written) {
    DIR* dir = AllocateDir(PG_STAT_TMP_DIR);
    struct dirent* entry;
    struct {
        char name[MAXPGPATH];
        time_t changed;
    } kept[SHARED_FILES_PER_TABLE + 1];
    int keptCount = 0;
    char path[MAXPGPATH];
    while ((entry = ReadDirExtended(dir, PG_STAT_TMP_DIR, LOG)) != NULL) {
        unsigned database = 0;
        char name[NAMEDATALEN], bound[17];
        int used = 0;
        const char* rest;
        struct stat st;
        if (sscanf(entry->d_name, "zavra-%u-%63[A-Z_]-%16[0-9a-f].rows%n", &database, name, bound, &used) < 3 || used == 0)
            continue;
        rest = entry->d_name + used;
        snprintf(path, sizeof(path), "%s/%s", PG_STAT_TMP_DIR, entry->d_name);
        if (!SearchSysCacheExists1(DATABASEOID, ObjectIdGetDatum((Oid)database)) ||
            (*rest == '.' && atoi(rest + 1) != MyProcPid && BackendPidGetProc(atoi(rest + 1)) == NULL)) {
            unlink(path);
            continue;
        }
        if (*rest != '\0' || database != MyDatabaseId || strcmp(name, tableNames[table]) != 0 || stat(path, &st) != 0)
            continue;
        /* the newest ones stay (the one just written first): insert in order of change, newest first */
        if (strcmp(path, written) == 0)
            st.st_mtime = (time_t)PG_INT64_MAX;
        {
            int at = keptCount;
            while (at > 0 && kept[at - 1].changed < st.st_mtime) {
                if (at < SHARED_FILES_PER_TABLE + 1)
                    kept[at] = kept[at - 1];
                --at;
            }
            if (at < SHARED_FILES_PER_TABLE + 1) {
                strlcpy(kept[at].name, path, sizeof(kept[at].name));
                kept[at].changed = st.st_mtime;
            }
            if (keptCount < SHARED_FILES_PER_TABLE + 1)
                ++keptCount;
            if (keptCount == SHARED_FILES_PER_TABLE + 1) {
                unlink(kept[SHARED_FILES_PER_TABLE].name);
                keptCount = SHARED_FILES_PER_TABLE;
            }
        }
    }
    FreeDir(dir);
}

/* The heap of a file being made: the blocks of the table's numerics as they are, then the values
 * kept elsewhere (codes, a value too large for a block), each at a MAXALIGN offset. */
typedef struct HeapBuilder {
    const struct KeptBlock* blocks;
    int blockCount, lastBlock;
    uint64* blockAt; /* each block's offset in the heap */
    uint64 blocksSize;
    char* extra;     /* the values after the blocks */
    Size extraUsed, extraSize;
} HeapBuilder;

/* The value's offset in the heap + 1 (0: NULL). */
static uint64 heapAt(HeapBuilder* heap, Datum value) {
    const char* p = DatumGetPointer(value);
    Size n, at;
    if (!value)
        return 0;
    /* the block of the value before first (a row's values follow or share the last ones), then
     * each block */
    for (int k = -1; k < heap->blockCount; ++k) {
        const int i = k < 0 ? heap->lastBlock : k;
        const struct KeptBlock* b = &heap->blocks[i];
        if (i < heap->blockCount && p >= b->start && p < b->start + b->used) {
            heap->lastBlock = i;
            return heap->blockAt[i] + (uint64)(p - b->start) + 1;
        }
    }
    n = VARSIZE_ANY(p);
    at = heap->extraUsed;
    if (at + MAXALIGN(n) > heap->extraSize) {
        heap->extraSize = Max(heap->extraSize * 2, at + MAXALIGN(n) + 64 * 1024);
        heap->extra = heap->extra ? repalloc_huge(heap->extra, heap->extraSize)
                                  : MemoryContextAllocHuge(CurrentMemoryContext, heap->extraSize);
    }
    memset(heap->extra + at, 0, MAXALIGN(n));
    memcpy(heap->extra + at, p, n);
    heap->extraUsed = at + MAXALIGN(n);
    return heap->blocksSize + at + 1;
}

static bool writeAll(int fd, const void* data, Size size, pg_crc32c* crc) {
    Size done = 0;
    if (crc)
        COMP_CRC32C(*crc, data, size);
    while (done < size) {
        const ssize_t n = write(fd, (const char*)data + done, Min(size - done, (Size)64 * 1024 * 1024));
        if (n <= 0)
            return false;
        done += (Size)n;
    }
    return true;
}

#define SHARED_CHUNK ((Size)256 * 1024)

/* The end of what the write-ahead log holds now (its insert position names the first record's
 * place past the next page's header when at a page's start: the end is before that header). */
static XLogRecPtr walInserted(void) {
    const XLogRecPtr at = GetXLogInsertRecPtr();
    if (XLogSegmentOffset(at, wal_segment_size) == SizeOfXLogLongPHD)
        return at - SizeOfXLogLongPHD;
    if (at % XLOG_BLCKSZ == SizeOfXLogShortPHD)
        return at - SizeOfXLogShortPHD;
    return at;
}

/* Writes the table just read (`table`, carrying `h`) to its file, in place of the last one. */
static void writeShared(int table, const SharedHeader* h) {
    const RowsLayout l = rowsLayout(table);
    const int32 count = *l.count;
    const int32 perChunk = (int32)(SHARED_CHUNK / l.size);
    char path[MAXPGPATH];
    HeapBuilder heap;
    SharedTrailer end;
    uint64* warehouses;
    SharedMaterial* materials;
    char* chunk;
    int32 m = 0;
    bool ok;
    sharedPath(path, table, h);
    if (sharedFileHolds(path, h))
        return;
    memset(&heap, 0, sizeof(heap));
    memset(&end, 0, sizeof(end));
    if (tables.blockCount[table] > 0)
        tables.blocks[table][tables.blockCount[table] - 1].used = tables.keptBlockSize - tables.keptFree;
    heap.blocks = tables.blocks[table];
    heap.blockCount = tables.blockCount[table];
    heap.blockAt = palloc(sizeof(uint64) * (Size)(heap.blockCount + 1));
    for (int i = 0; i < heap.blockCount; ++i) {
        heap.blockAt[i] = heap.blocksSize;
        heap.blocksSize += heap.blocks[i].used;
    }
    /* the warehouses known, where a row names one by its index, and the materials with rows */
    end.warehouses = l.hasWarehouse ? tables.warehouseCount : 0;
    warehouses = palloc0(sizeof(uint64) * (Size)(end.warehouses + 1));
    for (int i = 0; i < end.warehouses; ++i)
        warehouses[i] = heapAt(&heap, tables.warehouses[i].code) - 1;
    materials = MemoryContextAllocHuge(CurrentMemoryContext, sizeof(SharedMaterial) * (Size)(tables.entryCount + 1));
    for (int32 i = 0; i < tables.entryCount; ++i) {
        const MaterialEntry* e = &tables.entries[i];
        const Chain* chain = (const Chain*)((const char*)e + l.chain);
        if (chain->first < 0)
            continue;
        memset(&materials[m], 0, sizeof(materials[m]));
        materials[m].code = heapAt(&heap, e->code) - 1;
        materials[m].hash = e->hash;
        materials[m].chain = *chain;
        ++m;
    }
    end.materials = m;
    end.rows = count;

    /* every commit the rows show is in the write-ahead log on disk before the file is in place
     * (with synchronous_commit off a crash could otherwise take back a change the file holds) */
    if (!RecoveryInProgress())
        XLogFlush(walInserted());
    abandonShared(); /* one an error stopped in a subtransaction (its descriptor closed with it) */
    snprintf(writing.temp, MAXPGPATH, "%s.%d", path, MyProcPid);
    writing.fd = OpenTransientFile(writing.temp, O_WRONLY | O_CREAT | O_TRUNC | PG_BINARY);
    if (writing.fd < 0)
        return;
    INIT_CRC32C(end.crc);
    chunk = palloc(SHARED_CHUNK);
    ok = writeAll(writing.fd, h, sizeof(*h), &end.crc) &&
         writeAll(writing.fd, warehouses, sizeof(uint64) * (Size)end.warehouses, &end.crc) &&
         writeAll(writing.fd, materials, sizeof(SharedMaterial) * (Size)m, &end.crc);
    for (int32 from = 0; ok && from < count; from += perChunk) {
        const int32 n = Min(perChunk, count - from);
        memcpy(chunk, (const char*)*l.rows + (Size)from * l.size, (Size)n * l.size);
        for (int32 i = 0; i < n; ++i)
            for (int k = 0; k < l.numerics; ++k) {
                Datum* d = (Datum*)(chunk + (Size)i * l.size + l.numeric[k]);
                *d = (Datum)heapAt(&heap, *d);
            }
        ok = writeAll(writing.fd, chunk, (Size)n * l.size, &end.crc);
    }
    for (int i = 0; ok && i < heap.blockCount; ++i)
        ok = writeAll(writing.fd, heap.blocks[i].start, heap.blocks[i].used, &end.crc);
    ok = ok && (!heap.extraUsed || writeAll(writing.fd, heap.extra, heap.extraUsed, &end.crc));
    end.heap = heap.blocksSize + heap.extraUsed;
    COMP_CRC32C(end.crc, &end, offsetof(SharedTrailer, crc));
    FIN_CRC32C(end.crc);
    ok = ok && writeAll(writing.fd, &end, sizeof(end), NULL);
    ok = CloseTransientFile(writing.fd) == 0 && ok;
    writing.fd = -1;
    if (!ok || rename(writing.temp, path) != 0)
        unlink(writing.temp);
    pfree(chunk);
    pfree(heap.blockAt);
    pfree(warehouses);
    pfree(materials);
    if (heap.extra)
        pfree(heap.extra);
    removeStaleShared(table, path);
}

/* Whether the session may take the rows of these tables from a file instead of reading them. */
static bool mayLoadShared(const SharedHeader* h) {
    if (IsolationIsSerializable())
        return false;
    for (int i = 0; i < 2; ++i)
        if (OidIsValid(h->oids[i]) &&
            (pg_class_aclcheck(h->oids[i], GetUserId(), ACL_SELECT) != ACLCHECK_OK ||
             pg_namespace_aclcheck(get_rel_namespace(h->oids[i]), GetUserId(), ACL_USAGE) != ACLCHECK_OK ||
             check_enable_rls(h->oids[i], InvalidOid, true) != RLS_NONE))
            return false;
    return true;
}

/* Maps the whole file (read only, its pages mapped at once); false when it is missing or
 * unreadable. */
static bool mapWholeFile(const char* path, Size largest, char** out, Size* size) {
    struct stat st;
    void* map;
    const int fd = OpenTransientFile(path, O_RDONLY | PG_BINARY);
    if (fd < 0)
        return false;
    if (fstat(fd, &st) != 0 || st.st_size < (off_t)(sizeof(SharedHeader) + sizeof(SharedTrailer)) ||
        (uint64)st.st_size > (uint64)largest) {
        CloseTransientFile(fd);
        return false;
    }
    *size = (Size)st.st_size;
    map = mmap(NULL, *size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    CloseTransientFile(fd);
    if (map == MAP_FAILED)
        return false;
    *out = map;
    return true;
}

/* Whether `at` (an offset in the heap + 1, 0 for NULL) names a whole numeric of the heap. */
static bool inHeap(const char* heap, uint64 size, uint64 at) {
    const struct varlena* v;
    if (at == 0)
        return true;
    if (at - 1 >= size || size - (at - 1) < VARHDRSZ + sizeof(uint16) || (at - 1) % MAXIMUM_ALIGNOF != 0)
        return false;
    v = (const struct varlena*)(heap + at - 1);
    return VARATT_IS_4B_U(v) && VARSIZE(v) >= VARHDRSZ + sizeof(uint16) && VARSIZE(v) <= size - (at - 1);
}

/* Whether `at` (an offset in the heap) names a whole numeric of it: a value that may not be NULL. */
static bool inHeapNotNull(const char* heap, uint64 size, uint64 at) { return at < size && inHeap(heap, size, at + 1); }

/* Where a file's sections are. */
typedef struct SharedSections {
    const uint64* warehouses;
    const SharedMaterial* materials;
    const char* rows;
    const char* heap;
} SharedSections;

/* Whether a file (`size` bytes, its trailer `end`) is whole, its CRC right, and every index and
 * offset in it names what it should; its sections in `out`. */
static bool sharedFileSound(const char* file, Size size, const SharedTrailer* end, const RowsLayout* l, SharedSections* out) {
    Size at = sizeof(SharedHeader);
    pg_crc32c crc;
    if (end->warehouses < 0 || end->materials < 0 || end->rows < 0 || end->warehouses > 1000000 ||
        (!l->hasWarehouse && end->warehouses != 0))
        return false;
    out->warehouses = (const uint64*)(file + at);
    at += sizeof(uint64) * (Size)end->warehouses;
    out->materials = (const SharedMaterial*)(file + at);
    at += sizeof(SharedMaterial) * (Size)end->materials;
    out->rows = file + at;
    at += l->size * (Size)end->rows;
    out->heap = file + at;
    if (at > size - sizeof(SharedTrailer) || size - sizeof(SharedTrailer) - at != end->heap)
        return false;
    INIT_CRC32C(crc);
    COMP_CRC32C(crc, file, size - sizeof(pg_crc32c));
    FIN_CRC32C(crc);
    if (!EQ_CRC32C(crc, end->crc))
        return false;
    for (int32 i = 0; i < end->warehouses; ++i)
        if (!inHeapNotNull(out->heap, end->heap, out->warehouses[i]))
            return false;
    for (int32 i = 0; i < end->materials; ++i) {
        const SharedMaterial* s = &out->materials[i];
        if (!inHeapNotNull(out->heap, end->heap, s->code) || s->chain.first < 0 || s->chain.first >= end->rows ||
            s->chain.last < s->chain.first || s->chain.last >= end->rows)
            return false;
    }
    for (int32 i = 0; i < end->rows; ++i) {
        const char* row = out->rows + (Size)i * l->size;
        int32 next, warehouse;
        memcpy(&next, row, sizeof(next));
        if (next != -1 && (next <= i || next >= end->rows)) /* a chain only goes forward: no cycle */
            return false;
        if (l->hasWarehouse) {
            memcpy(&warehouse, row + l->warehouse, sizeof(warehouse));
            if (warehouse < 0 || warehouse >= end->warehouses)
                return false;
        } else {
            unsigned char flag; /* a bool: 0 or 1 */
            memcpy(&flag, row + offsetof(OpenRow, noWarehouse), 1);
            if (flag > 1)
                return false;
        }
        for (int k = 0; k < l->numerics; ++k) {
            Datum d;
            memcpy(&d, row + l->numeric[k], sizeof(d));
            if (!inHeap(out->heap, end->heap, (uint64)d))
                return false;
        }
    }
    return true;
}

static int rowWarehouseOf(Datum code);
static void roomForMaterials(int32 more);
static MaterialEntry* materialHashed(Datum code, uint32 hash, char** codes);

/* Takes `table` from the file another statement wrote when it carries the header `h` this
 * statement would write, or that of an earlier snapshot to catch up from (olderRows), and is no
 * larger than `largest`; false (nothing taken) when there is none that fits. The file's header in
 * `found`. */
static bool loadShared(int table, const SharedHeader* h, Size largest, SharedHeader* found) {
    const RowsLayout l = rowsLayout(table);
    char path[MAXPGPATH];
    char* file;
    Size size;
    SharedHeader f;
    SharedTrailer end;
    SharedSections at;
    bool ok;
    if (*l.count != 0 || !mayLoadShared(h))
        return false;
    sharedPath(path, table, h);
    if (!mapWholeFile(path, largest, &file, &size))
        return false;
    memcpy(&f, file, sizeof(f));
    memcpy(&end, file + size - sizeof(end), sizeof(end));
    *found = f;
    ok = sameRows(&f, h) || olderRows(&f, h, table);
    if (ok && !sharedFileSound(file, size, &end, &l, &at)) {
        ok = false;
        unlink(path); /* damaged: the session writes it again once it has read the table */
    }
    PG_TRY();
    {
        if (ok) {
            char* heap = end.heap ? allocLarge(tables.readingInto, end.heap) : NULL;
            int* warehouseOf = palloc(sizeof(int) * (Size)(end.warehouses + 1));
            char* to;
            if (heap)
                memcpy(heap, at.heap, end.heap);
            for (int32 i = 0; i < end.warehouses; ++i)
                warehouseOf[i] = rowWarehouseOf(PointerGetDatum(heap + at.warehouses[i]));
            if (end.rows > *l.capacity)
                *l.rows = withRoom(*l.rows, l.capacity, 0, end.rows, l.size);
            to = *l.rows;
            if (end.rows > 0)
                memcpy(to, at.rows, l.size * (Size)end.rows);
            for (int32 i = 0; i < end.rows; ++i) {
                char* row = to + (Size)i * l.size;
                for (int k = 0; k < l.numerics; ++k) {
                    Datum* d = (Datum*)(row + l.numeric[k]);
                    if (*d)
                        *d = PointerGetDatum(heap + (*d - 1));
                }
                if (l.hasWarehouse) {
                    int32* w = (int32*)(row + l.warehouse);
                    *w = warehouseOf[*w];
                }
            }
            *l.count = end.rows;
            if (end.materials > 0) {
                /* the codes of materials not entered yet, copied together into the tables' memory */
                Size codesSize = 0;
                char* codes = NULL;
                for (int32 i = 0; i < end.materials; ++i)
                    if (!tables.materials ||
                        !materials_lookup_hash(tables.materials, PointerGetDatum(heap + at.materials[i].code), at.materials[i].hash))
                        codesSize += MAXALIGN(VARSIZE(heap + at.materials[i].code));
                if (codesSize)
                    codes = allocLarge(tables.context, codesSize);
                roomForMaterials(end.materials);
                for (int32 i = 0; i < end.materials; ++i) {
                    MaterialEntry* e = materialHashed(PointerGetDatum(heap + at.materials[i].code), at.materials[i].hash, &codes);
                    *(Chain*)((char*)e + l.chain) = at.materials[i].chain;
                }
            }
            pfree(warehouseOf);
        }
    }
    PG_FINALLY();
    {
        munmap(file, size);
    }
    PG_END_TRY();
    return ok;
}

/* Marks a table read, and counts it. */
static void finishRead(bool* read, uint64* times) {
    tables.reading = false;
    *read = true;
    counts.largest = Max(counts.largest, MemoryContextMemAllocated(tables.context, true));
    if (times)
        ++*times;
}

static void readWarehouses(void);
static bool caughtUpFromFile(int table, const SharedHeader* found, const SharedHeader* now);

/* Runs a query of rows through SPI in the statement's snapshot (never in parallel), its `n`
 * parameters of `types` given `values`, and hands each row to `add` as the executor makes it. */
static void queryRows(const char* sql, int n, Oid* types, const Datum* values, void (*add)(const ReadRow*)) {
    SPIPlanPtr plan;
    SPIExecuteOptions options;
    RowReceiver receiver;
    if (SPI_connect() != SPI_OK_CONNECT)
        elog(ERROR, "zavra routines: SPI_connect failed");
    plan = SPI_prepare_cursor(sql, n, types, 0);
    if (!plan)
        elog(ERROR, "zavra routines: %s", SPI_result_code_string(SPI_result));
    memset(&options, 0, sizeof(options));
    if (n > 0) {
        options.params = makeParamList(n);
        for (int i = 0; i < n; ++i) {
            options.params->params[i].value = values[i];
            options.params->params[i].isnull = false;
            options.params->params[i].pflags = PARAM_FLAG_CONST;
            options.params->params[i].ptype = types[i];
        }
    }
    options.read_only = true;
    memset(&receiver, 0, sizeof(receiver));
    receiver.receiver.receiveSlot = receiveRow;
    receiver.receiver.rStartup = startRows;
    receiver.receiver.rShutdown = endRows;
    receiver.receiver.rDestroy = endRows;
    receiver.receiver.mydest = DestNone;
    receiver.add = add;
    options.dest = &receiver.receiver;
    if (SPI_execute_plan_extended(plan, &options) < 0)
        elog(ERROR, "zavra routines: the query of a table failed");
    SPI_finish();
}

/* Reads `table` once for the statement (and the warehouses with it when `withWarehouses`): takes
 * it from another session's file where one fits, or runs the query (with the instant `bound` as $1
 * when given; never in parallel: were the routines called in a parallel worker, it reads its own),
 * hands each row to `add`, its numerics kept in the table's memory, and writes the table's file;
 * then marks it `read` and counts it. Before the statement may read (mayRead) it only looks for a
 * small file, once: false when the table is not held after all. */
static bool readOnce(int table, bool* read, uint64* times, const char* sql, const Timestamp* bound,
                     void (*add)(const ReadRow*), bool withWarehouses) {
    Oid types[1] = {TIMESTAMPOID};
    Datum bounds[1] = {(Datum)0};
    SharedHeader header, found;
    bool shared;
    const bool early = table != T_WAREHOUSES && !mayRead();
    if (*read)
        return true;
    if (early) {
        if (tables.triedEarly & (1u << table))
            return false;
        tables.triedEarly |= 1u << table;
    } else if (withWarehouses) {
        readWarehouses();
    }
    if (!tables.versioned) { /* the counter in the snapshot the tables are read in */
        tables.versioned = true;
        tables.keepable = readVersions(&tables.versions);
        tables.reader = GetUserId();
        if (tables.keepable)
            seeSnapshot();
    }
    /* every table kept must have been read as the counter stood, and not with own writes */
    tables.keepable = tables.keepable && !IsParallelWorker() && !TransactionIdIsValid(GetTopTransactionIdIfAny()) &&
                      tables.reader == GetUserId();
    if (table == T_WAREHOUSES) {
        tables.readingInto = tables.context;
    } else {
        if (!tables.rowsOf[table])
            tables.rowsOf[table] = AllocSetContextCreate(tables.context, "zavra routine rows", ALLOCSET_DEFAULT_SIZES);
        tables.readingInto = tables.rowsOf[table];
    }
    tables.keptBlock = NULL;
    tables.keptFree = tables.keptBlockSize = 0;
    tables.readingTable = table;
    tables.blockCount[table] = 0; /* (a read the table's memory is given back before) */
    tables.reading = true;
    memset(tables.lastKept, 0, sizeof(tables.lastKept));
    shared = sharedHeader(table, sql, bound, &header);
    if (shared && loadShared(table, &header, early ? EARLY_FILE_LARGEST : (Size)PG_INT64_MAX, &found)) {
        if (caughtUpFromFile(table, &found, &header)) {
            ++counts.shared;
            finishRead(read, times);
            if (early) {
                tables.takenEarly |= 1u << table;
                if (withWarehouses)
                    readWarehouses();
            }
            return true;
        }
        /* the file's rows are older than the log still tells of: given back, the table is read */
        forgetChanged(1u << table);
        memset(tables.lastKept, 0, sizeof(tables.lastKept));
    }
    if (early) {
        tables.reading = false;
        return false;
    }
    if (bound)
        bounds[0] = TimestampGetDatum(*bound);
    queryRows(sql, bound ? 1 : 0, types, bounds, add);
    if (shared)
        writeShared(table, &header);
    finishRead(read, times);
    return true;
}

/* ---- the warehouses and the ledger ------------------------------------------------------------ */

/* A warehouse at the end of the list (its code and company copied into the tables' memory). */
static int appendWarehouse(Datum code, bool registered, Datum company) {
    Warehouse* w;
    tables.warehouses = grow(tables.warehouses, &tables.warehouseCapacity, tables.warehouseCount, sizeof(Warehouse));
    w = &tables.warehouses[tables.warehouseCount];
    w->code = kept(code);
    w->registered = registered;
    w->company = registered ? kept(company) : (Datum)0;
    return tables.warehouseCount++;
}

static void addWarehouse(const ReadRow* row) {
    const int known = warehouseIndex(column(row, 1));
    if (known >= 0 && !tables.warehouses[known].registered) {
        /* named by a row taken before the warehouses were read */
        tables.warehouses[known].registered = true;
        tables.warehouses[known].company = kept(column(row, 2));
        tables.companyOfCount = -1;
        return;
    }
    appendWarehouse(column(row, 1), true, column(row, 2));
}

/* The index of the warehouse a row names, added when ALMOXARIFADO has no row for it. */
static int rowWarehouseOf(Datum code) {
    const int w = warehouseIndex(code);
    return w >= 0 ? w : appendWarehouse(code, false, (Datum)0);
}

/* The index of a row's warehouse (column `at`). */
static int rowWarehouse(const ReadRow* r, int at) { return rowWarehouseOf(column(r, at)); }

static void addNewestRow(const ReadRow* row) {
    bool isNull;
    MaterialEntry* m;
    NewestRow* r;
    int w;
    m = material(column(row, 1), true);
    w = rowWarehouse(row, 2);
    r = appendChained((void**)&tables.newest, &tables.newestCount, &tables.newestCapacity, sizeof(NewestRow), &m->newest);
    r->day = DatumGetTimestamp(column(row, 3));
    r->warehouse = w;
    r->balance = keptValue(row, 4, &isNull);
    r->unitCost = keptValue(row, 5, &isNull);
}

static void addLedgerRow(const ReadRow* row) {
    bool isNull;
    MaterialEntry* m;
    LedgerRow* r;
    int w;
    m = material(column(row, 1), true);
    w = rowWarehouse(row, 3);
    r = appendChained((void**)&tables.ledger, &tables.ledgerCount, &tables.ledgerCapacity, sizeof(LedgerRow), &m->ledger);
    r->day = DatumGetTimestamp(column(row, 2));
    r->warehouse = w;
    r->entries = keptValue(row, 4, &isNull);
    r->exits = keptValue(row, 5, &isNull);
}

static void readWarehouses(void) {
    readOnce(T_WAREHOUSES, &tables.warehousesRead, NULL, "SELECT \"CODIGO_ALMOXARIFADO\", \"CODIGO_EMPRESA\" FROM \"ZAVRA_MAT\".\"ALMOXARIFADO\"",
             NULL, addWarehouse, false);
}

/* True when the ledger rows from `from` on are held (reading them when the statement has called
 * often enough, from the earliest day its calls asked for). */
static bool ledgerFrom(Timestamp from) {
    if (!tablesServe())
        return false;
    if (from < tables.earliestAsked && (!tables.ledgerRead || heldBeforeAsked(T_LEDGER)))
        tables.earliestAsked = from; /* (a restart reads from there) */
    if (tables.ledgerRead && from < tables.ledgerFrom && heldBeforeAsked(T_LEDGER)) {
        if (!mayRead())
            return false; /* the tables held stay for the calls they answer */
        restartTables();
    }
    if (!tables.ledgerRead) {
        tables.ledgerFrom = tables.earliestAsked;
        if (!readOnce(T_LEDGER, &tables.ledgerRead, &counts.ledger,
                      "SELECT \"CODIGO_MATERIAL\", \"DATA_SALDO\"::timestamp, \"CODIGO_ALMOXARIFADO\", \"QUANTIDADE_ENTRADA\","
                      " \"QUANTIDADE_SAIDA\" FROM \"ZAVRA_MAT\".\"CONTA_CORRENTE_ESTOQUE\" WHERE \"DATA_SALDO\" >= $1",
                      &tables.ledgerFrom, addLedgerRow, true))
            return false;
    }
    return from >= tables.ledgerFrom;
}

/* Which rows of the window a call adds up. */
typedef struct LedgerFilter {
    Timestamp from, before; /* [from, before) */
    bool registeredOnly;    /* the routine joins ALMOXARIFADO */
    int warehouse;          /* -2: any; -1: none matches; else the index */
    bool anyCompany;
    Datum company;
    bool entries;           /* add entries (else exits) */
} LedgerFilter;

/* Which warehouses are registered and of the company, by index (kept for the last company asked). */
static const bool* warehousesOfCompany(Datum company) {
    if (!tables.companyOf || tables.companyOfCount != tables.warehouseCount || !numericEqual(tables.companyOfFor, company)) {
        bool* of = MemoryContextAlloc(tables.context, sizeof(bool) * (Size)(tables.warehouseCount + 1));
        for (int i = 0; i < tables.warehouseCount; ++i)
            of[i] = tables.warehouses[i].registered && numericEqual(tables.warehouses[i].company, company);
        if (tables.companyOf)
            pfree(tables.companyOf);
        if (tables.companyOfFor)
            pfree(DatumGetPointer(tables.companyOfFor));
        tables.companyOf = of;
        tables.companyOfCount = tables.warehouseCount;
        tables.companyOfFor = kept(company);
    }
    return tables.companyOf;
}

static Datum sumLedger(Datum code, const LedgerFilter* f) {
    Datum sum = (Datum)0;
    const bool* companyOf = f->anyCompany ? NULL : warehousesOfCompany(f->company);
    MaterialEntry* m = material(code, false);
    if (m && f->warehouse != -1)
        for (int32 i = m->ledger.first; i >= 0; i = tables.ledger[i].next) {
            const LedgerRow* r = &tables.ledger[i];
            if (r->day < f->from || r->day >= f->before)
                continue;
            if (f->registeredOnly && !tables.warehouses[r->warehouse].registered)
                continue;
            if (f->warehouse >= 0 && r->warehouse != f->warehouse)
                continue;
            if (!f->anyCompany && !companyOf[r->warehouse])
                continue;
            sum = plus(sum, f->entries ? r->entries : r->exits);
        }
    /* a copy: the caller's memory holds the answer, the tables keep theirs */
    return sumOrZero(sum);
}

/* ---- falling back to the PL/pgSQL routine ----------------------------------------------------- */

/* The PL/pgSQL routine the function stands for (NAME$PLPGSQL, same arguments), kept per call site. */
static FmgrInfo* plpgsqlRoutine(FunctionCallInfo fcinfo) {
    FmgrInfo* routine = (FmgrInfo*)fcinfo->flinfo->fn_extra;
    if (!routine) {
        HeapTuple proc = SearchSysCache1(PROCOID, ObjectIdGetDatum(fcinfo->flinfo->fn_oid));
        Form_pg_proc form;
        char name[NAMEDATALEN];
        List* qualified;
        Oid oid;
        if (!HeapTupleIsValid(proc))
            elog(ERROR, "zavra routines: function %u not found", fcinfo->flinfo->fn_oid);
        form = (Form_pg_proc)GETSTRUCT(proc);
        snprintf(name, sizeof(name), "%s$PLPGSQL", NameStr(form->proname));
        qualified = list_make2(makeString(get_namespace_name(form->pronamespace)), makeString(pstrdup(name)));
        oid = LookupFuncName(qualified, form->pronargs, form->proargtypes.values, false);
        ReleaseSysCache(proc);
        routine = MemoryContextAllocZero(fcinfo->flinfo->fn_mcxt, sizeof(FmgrInfo));
        fmgr_info_cxt(oid, routine, fcinfo->flinfo->fn_mcxt);
        fcinfo->flinfo->fn_extra = routine;
    }
    return routine;
}

static Datum callPlpgsql(FunctionCallInfo fcinfo) {
    LOCAL_FCINFO(call, FUNC_MAX_ARGS);
    FmgrInfo* routine = plpgsqlRoutine(fcinfo);
    Datum result;
    ++counts.delegated;
    InitFunctionCallInfoData(*call, routine, fcinfo->nargs, fcinfo->fncollation, NULL, NULL);
    for (int i = 0; i < fcinfo->nargs; ++i)
        call->args[i] = fcinfo->args[i];
    result = FunctionCallInvoke(call);
    fcinfo->isnull = call->isnull;
    return result;
}

/* True when an argument is NULL (the PL/pgSQL routine answers those); otherwise the numeric
 * arguments (the bits of `numerics`) are given full headers once for the call's comparisons. The
 * material's code is left as it came: it is found by its bytes, which a packed header does not
 * change, and copied when kept. */
static bool anyNull(FunctionCallInfo fcinfo, unsigned numerics) {
    for (int i = 0; i < fcinfo->nargs; ++i)
        if (PG_ARGISNULL(i))
            return true;
    for (int i = 0; i < fcinfo->nargs; ++i)
        if (numerics & (1u << i))
            fcinfo->args[i].value = PointerGetDatum(PG_DETOAST_DATUM(fcinfo->args[i].value));
    return false;
}

/* The warehouse argument as a filter: -2 any (0), -1 none has it, else its index. */
static int warehouseFilter(Datum code) { return isZero(code) ? -2 : warehouseIndex(code); }


static Datum divide(Datum sum, Datum by) { return DirectFunctionCall2(numeric_div, sum, by); }

/* ---- the ledger routines ---------------------------------------------------------------------- */

/* CONSUMO_ACUMULADO(almoxarifado, material, data, tipo): exits of the month so far (AT) or of
 * the month before (AN), of one warehouse (0: every one, registered or not). */
PG_FUNCTION_INFO_V1(zavra_consumo_acumulado);
Datum zavra_consumo_acumulado(PG_FUNCTION_ARGS) {
    LedgerFilter f;
    text* kind;
    Timestamp month;
    if (anyNull(fcinfo, 0x1))
        return callPlpgsql(fcinfo);
    kind = PG_GETARG_TEXT_PP(3);
    if (VARSIZE_ANY_EXHDR(kind) != 2 ||
        (memcmp(VARDATA_ANY(kind), "AT", 2) != 0 && memcmp(VARDATA_ANY(kind), "AN", 2) != 0))
        return callPlpgsql(fcinfo);
    month = monthStart(PG_GETARG_TIMESTAMP(2));
    if (memcmp(VARDATA_ANY(kind), "AT", 2) == 0) {
        f.from = month;
        f.before = dayEnd(PG_GETARG_TIMESTAMP(2));
    } else {
        f.from = addInterval(month, -1, 0);
        f.before = month;
    }
    if (!ledgerFrom(f.from))
        return callPlpgsql(fcinfo);
    f.registeredOnly = false;
    f.warehouse = warehouseFilter(PG_GETARG_DATUM(0));
    f.anyCompany = true;
    f.company = (Datum)0;
    f.entries = false;
    ANSWER(sumLedger(PG_GETARG_DATUM(1), &f));
}

/* The exits or receipts of whole days [de, ate] in a company's registered warehouses (0: all). */
static Datum periodOfCompany(FunctionCallInfo fcinfo, bool entries) {
    LedgerFilter f;
    if (anyNull(fcinfo, 0x8))
        return callPlpgsql(fcinfo);
    f.from = dayStart(PG_GETARG_TIMESTAMP(1));
    f.before = dayEnd(PG_GETARG_TIMESTAMP(2));
    if (!ledgerFrom(f.from))
        return callPlpgsql(fcinfo);
    f.registeredOnly = true;
    f.warehouse = -2;
    f.anyCompany = isZero(PG_GETARG_DATUM(3));
    f.company = PG_GETARG_DATUM(3);
    f.entries = entries;
    ANSWER(sumLedger(PG_GETARG_DATUM(0), &f));
}

/* SAIDAS and CONSUMO_MEDIO_PERIODO(material, de, ate, empresa). */
PG_FUNCTION_INFO_V1(zavra_saidas);
Datum zavra_saidas(PG_FUNCTION_ARGS) { return periodOfCompany(fcinfo, false); }

/* ENTRADAS(material, de, ate, empresa). */
PG_FUNCTION_INFO_V1(zavra_entradas);
Datum zavra_entradas(PG_FUNCTION_ARGS) { return periodOfCompany(fcinfo, true); }

/* CONSUMO_MEDIO(material, data): the exits of the 91 days ending on the date over 13 weeks. */
PG_FUNCTION_INFO_V1(zavra_consumo_medio);
Datum zavra_consumo_medio(PG_FUNCTION_ARGS) {
    static Datum weeks = (Datum)0;
    LedgerFilter f;
    if (anyNull(fcinfo, 0x0))
        return callPlpgsql(fcinfo);
    f.from = addInterval(dayStart(PG_GETARG_TIMESTAMP(1)), 0, -90);
    f.before = dayEnd(PG_GETARG_TIMESTAMP(1));
    if (!ledgerFrom(f.from))
        return callPlpgsql(fcinfo);
    f.registeredOnly = true;
    f.warehouse = -2;
    f.anyCompany = true;
    f.company = (Datum)0;
    f.entries = false;
    ANSWER(divide(sumLedger(PG_GETARG_DATUM(0), &f), constantValue(&weeks, 13)));
}

/* CONSUMO_MEDIO_PERIODO_MES(material, de, ate, meses): the exits of [de, ate] over the months. */
PG_FUNCTION_INFO_V1(zavra_consumo_medio_periodo_mes);
Datum zavra_consumo_medio_periodo_mes(PG_FUNCTION_ARGS) {
    LedgerFilter f;
    if (anyNull(fcinfo, 0x8) || signOf(PG_GETARG_DATUM(3)) <= 0)
        return callPlpgsql(fcinfo);
    f.from = dayStart(PG_GETARG_TIMESTAMP(1));
    f.before = dayEnd(PG_GETARG_TIMESTAMP(2));
    if (!ledgerFrom(f.from))
        return callPlpgsql(fcinfo);
    f.registeredOnly = true;
    f.warehouse = -2;
    f.anyCompany = true;
    f.company = (Datum)0;
    f.entries = false;
    ANSWER(divide(sumLedger(PG_GETARG_DATUM(0), &f), PG_GETARG_DATUM(3)));
}

/* ---- catching up with the writes of the materials ----------------------------------------------
 * Every statement that writes the ledger or the newest balances leaves a row naming the materials
 * it changed in ZAVRA.ALTERACAO_MATERIAIS, with its transaction's id. A statement that finds such a
 * table kept but its count moved asks MATERIAIS_ALTERADOS for the rows of the transactions the
 * tables' snapshot had not seen committed. Where there are exactly as many as the count moved (no
 * truncation, no load with the triggers off, no change of a definition, none pruned), they are
 * every change since, and only those materials' rows are read again (their chains start anew, the
 * old rows stay unchained in the arrays until the table is read again whole). */

/* The snapshot the tables are as of, from now on: this statement's. */
static void seeSnapshot(void) {
    MemoryContext old;
    char* text = NULL;
    tables.seenStorage[T_LEDGER] = storageOf(tables.versions.oids[T_LEDGER]);
    tables.seenStorage[T_NEWEST] = storageOf(tables.versions.oids[T_NEWEST]);
    if (SPI_connect() != SPI_OK_CONNECT)
        elog(ERROR, "zavra routines: SPI_connect failed");
    if (SPI_execute("SELECT pg_catalog.pg_current_snapshot()::text", true, 1) == SPI_OK_SELECT && SPI_processed == 1)
        text = SPI_getvalue(SPI_tuptable->vals[0], SPI_tuptable->tupdesc, 1);
    old = MemoryContextSwitchTo(tables.context);
    tables.seenSnapshot = text ? pstrdup(text) : NULL;
    MemoryContextSwitchTo(old);
    SPI_finish();
}

/* The materials changed in `table` since the snapshot `seen` (as text), as a numeric[] copied into
 * the caller's memory; (Datum)0 when the log cannot tell them all (its rows are not `writes`), or
 * they are too many. */
static Datum materialsChanged(int table, const char* seen, int64 writes) {
    Oid types[2] = {OIDOID, TEXTOID};
    List* name = list_make2(makeString(pstrdup("ZAVRA")), makeString(pstrdup("MATERIAIS_ALTERADOS")));
    const Oid function = LookupFuncName(name, 2, types, true);
    Datum values[2];
    Datum answer = (Datum)0;
    bool isNull;
    if (!OidIsValid(function) || pg_proc_aclcheck(function, GetUserId(), ACL_EXECUTE) != ACLCHECK_OK ||
        pg_namespace_aclcheck(get_func_namespace(function), GetUserId(), ACL_USAGE) != ACLCHECK_OK)
        return (Datum)0;
    values[0] = ObjectIdGetDatum(tables.versions.oids[table]);
    values[1] = CStringGetTextDatum(seen);
    if (SPI_connect() != SPI_OK_CONNECT)
        elog(ERROR, "zavra routines: SPI_connect failed");
    if (SPI_execute_with_args("SELECT escritas, tudo, materiais, cardinality(materiais) FROM \"ZAVRA\".\"MATERIAIS_ALTERADOS\"($1, $2)",
                              2, types, values, NULL, true, 1) == SPI_OK_SELECT &&
        SPI_processed == 1) {
        HeapTuple row = SPI_tuptable->vals[0];
        TupleDesc desc = SPI_tuptable->tupdesc;
        const int64 statements = DatumGetInt64(SPI_getbinval(row, desc, 1, &isNull));
        const bool all = DatumGetBool(SPI_getbinval(row, desc, 2, &isNull));
        const Datum materials = SPI_getbinval(row, desc, 3, &isNull);
        const bool none = isNull;
        const int32 count = DatumGetInt32(SPI_getbinval(row, desc, 4, &isNull));
        if (statements == writes && !all && !none && count <= CATCH_UP_LARGEST)
            answer = SPI_datumTransfer(materials, false, -1);
    }
    SPI_finish();
    return answer;
}

static void addLedgerRow(const ReadRow* row);
static void addNewestRow(const ReadRow* row);

/* Reads again the rows of `table` (T_LEDGER or T_NEWEST, held) of the materials of `materials`
 * (numeric[]), their chains started anew. */
static void readMaterials(int table, Datum materials) {
    Datum* codes;
    bool* nulls;
    int n;
    Oid types[2] = {NUMERICARRAYOID, TIMESTAMPOID};
    Datum values[2];
    const Chain none = {-1, -1};
    deconstruct_array(DatumGetArrayTypeP(materials), NUMERICOID, -1, false, TYPALIGN_INT, &codes, &nulls, &n);
    for (int i = 0; i < n; ++i) {
        MaterialEntry* m = nulls[i] ? NULL : material(codes[i], false);
        if (m && table == T_LEDGER)
            m->ledger = none;
        else if (m)
            m->newest = none;
    }
    tables.readingInto = tables.rowsOf[table];
    tables.keptBlock = NULL;
    tables.keptFree = tables.keptBlockSize = 0;
    tables.readingTable = table;
    tables.reading = true;
    memset(tables.lastKept, 0, sizeof(tables.lastKept));
    values[0] = materials;
    values[1] = TimestampGetDatum(tables.ledgerFrom);
    queryRows(table == T_LEDGER
                  ? "SELECT \"CODIGO_MATERIAL\", \"DATA_SALDO\"::timestamp, \"CODIGO_ALMOXARIFADO\", \"QUANTIDADE_ENTRADA\","
                    " \"QUANTIDADE_SAIDA\" FROM \"ZAVRA_MAT\".\"CONTA_CORRENTE_ESTOQUE\""
                    " WHERE \"CODIGO_MATERIAL\" = ANY ($1) AND \"DATA_SALDO\" >= $2"
                  : "SELECT \"CODIGO_MATERIAL\", \"CODIGO_ALMOXARIFADO\", \"DATA_SALDO\"::timestamp, \"SALDO\", \"CUSTO_MEDIO\""
                    " FROM \"ZAVRA_MAT\".\"ULTIMO_SALDO_ESTOQUE\" WHERE \"CODIGO_MATERIAL\" = ANY ($1)",
              table == T_LEDGER ? 2 : 1, types, values, table == T_LEDGER ? addLedgerRow : addNewestRow);
    tables.reading = false;
}

/* Brings `table` (T_LEDGER or T_NEWEST, held as the snapshot `seen` saw it) up to date with the
 * `writes` counted since, where the log of changed materials tells them all; false when not. */
static bool catchUpWith(int table, const char* seen, int64 writes) {
    const Datum materials = materialsChanged(table, seen, writes);
    if (!materials)
        return false;
    readMaterials(table, materials);
    ++counts.caughtUp;
    return true;
}

/* Whether the rows just taken from a file (header `found`) are those of the statement (header
 * `now`): the same, or an earlier snapshot's brought up to date with the materials written since. */
static bool caughtUpFromFile(int table, const SharedHeader* found, const SharedHeader* now) {
    return found->of[0] == now->of[0] || catchUpWith(table, found->seen, now->of[0] - found->of[0]);
}

/* Brings the kept ledger and newest balances whose counts moved (bits of changedTables) up to date
 * where the log of changed materials tells every change since their snapshot; the bits of the
 * tables still to read again. */
static unsigned catchUp(unsigned changed, const Versions* now) {
    static const int caught[] = {T_LEDGER, T_NEWEST};
    if (!tables.seenSnapshot || !now->perTable || !tables.versions.perTable)
        return changed;
    for (int k = 0; k < 2; ++k) {
        const int t = caught[k];
        const bool held = t == T_LEDGER ? tables.ledgerRead : tables.newestRead;
        if (held && (changed & (1u << t)) && now->oids[t] == tables.versions.oids[t] && now->of[t] > tables.versions.of[t] &&
            OidIsValid(tables.seenStorage[t]) && storageOf(now->oids[t]) == tables.seenStorage[t] &&
            catchUpWith(t, tables.seenSnapshot, now->of[t] - tables.versions.of[t]))
            changed &= ~(1u << t);
    }
    return changed;
}

/* ---- balances --------------------------------------------------------------------------------- */

/* True when the newest rows are held (reading them when the statement has called often enough). */
static bool newestRows(void) {
    return tablesServe() &&
           readOnce(T_NEWEST, &tables.newestRead, &counts.newest,
                    "SELECT \"CODIGO_MATERIAL\", \"CODIGO_ALMOXARIFADO\", \"DATA_SALDO\"::timestamp, \"SALDO\", \"CUSTO_MEDIO\""
                    " FROM \"ZAVRA_MAT\".\"ULTIMO_SALDO_ESTOQUE\"",
                    NULL, addNewestRow, true);
}

/* Whether a newest row counts for a company's routine: its warehouse is registered and of the
 * company (`of`: warehousesOfCompany; NULL: every registered warehouse). */
static bool ofCompany(const NewestRow* r, const bool* of) {
    return of ? of[r->warehouse] : tables.warehouses[r->warehouse].registered;
}

/* The stock of the material up to the day in the company's warehouses: the balances of each
 * warehouse's newest row up to the day, added up. False when a warehouse has a row after the day
 * (its row up to the day is an older one). */
static bool stockOfCompany(Datum code, Timestamp before, Datum company, Datum* out) {
    const bool* of = isZero(company) ? NULL : warehousesOfCompany(company);
    MaterialEntry* m = material(code, false);
    Datum sum = (Datum)0;
    if (m)
        for (int32 i = m->newest.first; i >= 0; i = tables.newest[i].next) {
            const NewestRow* r = &tables.newest[i];
            if (!ofCompany(r, of))
                continue;
            if (r->day >= before)
                return false;
            sum = plus(sum, r->balance);
        }
    *out = sumOrZero(sum);
    return true;
}

/* ESTOQUE_ATUAL(material, data, empresa). */
PG_FUNCTION_INFO_V1(zavra_estoque_atual);
Datum zavra_estoque_atual(PG_FUNCTION_ARGS) {
    Datum stock;
    if (anyNull(fcinfo, 0x4) || !newestRows() ||
        !stockOfCompany(PG_GETARG_DATUM(0), dayEnd(PG_GETARG_TIMESTAMP(1)), PG_GETARG_DATUM(2), &stock))
        return callPlpgsql(fcinfo);
    ANSWER(stock);
}

/* ESTOQUE_ATUAL_ALMOXARIFADO(material, almoxarifado, data): the balance of the warehouse's newest
 * row up to the day (0: every warehouse of every company). */
PG_FUNCTION_INFO_V1(zavra_estoque_atual_almoxarifado);
Datum zavra_estoque_atual_almoxarifado(PG_FUNCTION_ARGS) {
    Timestamp before;
    MaterialEntry* m;
    int w;
    if (anyNull(fcinfo, 0x2) || !newestRows())
        return callPlpgsql(fcinfo);
    before = dayEnd(PG_GETARG_TIMESTAMP(2));
    if (isZero(PG_GETARG_DATUM(1))) {
        Datum stock;
        if (!stockOfCompany(PG_GETARG_DATUM(0), before, zeroValue(), &stock))
            return callPlpgsql(fcinfo);
        ANSWER(stock);
    }
    w = warehouseIndex(PG_GETARG_DATUM(1));
    m = material(PG_GETARG_DATUM(0), false);
    if (m && w >= 0)
        for (int32 i = m->newest.first; i >= 0; i = tables.newest[i].next) {
            const NewestRow* r = &tables.newest[i];
            if (r->warehouse != w)
                continue;
            if (r->day >= before)
                return callPlpgsql(fcinfo);
            ANSWER(datumCopy(r->balance, false, -1));
        }
    ANSWER(numericZero());
}

/* CUSTO_MEDIO(material, data, empresa): the average unit cost over the positive balances of each
 * of the company's warehouses' newest row up to the day, weighted by them; with no positive
 * balance, the cost of the newest of those rows (the lowest warehouse code among rows of one day),
 * or 0 without rows. */
PG_FUNCTION_INFO_V1(zavra_custo_medio);
Datum zavra_custo_medio(PG_FUNCTION_ARGS) {
    Timestamp before;
    const bool* of;
    MaterialEntry* m;
    Datum positive = (Datum)0, value = (Datum)0;
    const NewestRow* newest = NULL;
    if (anyNull(fcinfo, 0x4) || !newestRows())
        return callPlpgsql(fcinfo);
    before = dayEnd(PG_GETARG_TIMESTAMP(1));
    of = isZero(PG_GETARG_DATUM(2)) ? NULL : warehousesOfCompany(PG_GETARG_DATUM(2));
    m = material(PG_GETARG_DATUM(0), false);
    if (m)
        for (int32 i = m->newest.first; i >= 0; i = tables.newest[i].next) {
            const NewestRow* r = &tables.newest[i];
            if (!ofCompany(r, of))
                continue;
            if (r->day >= before)
                return callPlpgsql(fcinfo);
            if (signOf(r->balance) > 0) {
                Datum product = DirectFunctionCall2(numeric_mul, r->balance, r->unitCost);
                positive = plus(positive, r->balance);
                value = plus(value, product);
            }
            if (!newest || r->day > newest->day ||
                (r->day == newest->day &&
                 DatumGetInt32(DirectFunctionCall2(numeric_cmp, tables.warehouses[r->warehouse].code,
                                                   tables.warehouses[newest->warehouse].code)) < 0))
                newest = r;
        }
    if (positive && signOf(positive) > 0)
        ANSWER(divide(value, positive));
    ANSWER(newest ? datumCopy(newest->unitCost, false, -1) : numericZero());
}

/* ---- open orders and requests ----------------------------------------------------------------- */

static void addOrder(const ReadRow* row) {
    bool isNull;
    MaterialEntry* m;
    OpenRow* r;
    m = material(column(row, 1), true);
    r = appendChained((void**)&tables.orders, &tables.orderCount, &tables.orderCapacity, sizeof(OpenRow), &m->orders);
    r->company = keptValue(row, 2, &isNull);
    r->quantity = keptValue(row, 3, &isNull);
}

/* PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE(material, empresa): what is still to be received on open
 * orders of the company (0: every one). */
PG_FUNCTION_INFO_V1(zavra_quantidade_pendente);
Datum zavra_quantidade_pendente(PG_FUNCTION_ARGS) {
    MaterialEntry* m;
    Datum sum = (Datum)0;
    bool anyCompany;
    if (anyNull(fcinfo, 0x2) || !tablesServe() ||
        !readOnce(T_ORDERS, &tables.ordersRead, &counts.orders,
                  "SELECT I.\"CODIGO_MATERIAL\", O.\"CODIGO_EMPRESA\","
                  " GREATEST(I.\"QUANTIDADE\" - coalesce(I.\"QUANTIDADE_RECEBIDA\", 0), 0)"
                  " FROM \"ZAVRA_MAT\".\"ITEM_ORDEM_COMPRA\" I JOIN \"ZAVRA_MAT\".\"ORDEM_COMPRA\" O"
                  " ON O.\"ANO_ORDEM_COMPRA\" = I.\"ANO_ORDEM_COMPRA\" AND O.\"NUMERO_ORDEM_COMPRA\" = I.\"NUMERO_ORDEM_COMPRA\""
                  " WHERE O.\"SITUACAO\" = 'A'",
                  NULL, addOrder, false))
        return callPlpgsql(fcinfo);
    anyCompany = isZero(PG_GETARG_DATUM(1));
    m = material(PG_GETARG_DATUM(0), false);
    if (m)
        for (int32 i = m->orders.first; i >= 0; i = tables.orders[i].next) {
            const OpenRow* r = &tables.orders[i];
            if (!anyCompany && !numericEqual(r->company, PG_GETARG_DATUM(1)))
                continue;
            sum = plus(sum, r->quantity);
        }
    ANSWER(sumOrZero(sum));
}

static void addRequest(const ReadRow* row) {
    bool isNull;
    MaterialEntry* m;
    OpenRow* r;
    m = material(column(row, 1), true);
    r = appendChained((void**)&tables.requests, &tables.requestCount, &tables.requestCapacity, sizeof(OpenRow), &m->requests);
    r->warehouse = keptValue(row, 2, &r->noWarehouse);
    r->company = keptValue(row, 3, &isNull);
    r->year = keptValue(row, 4, &isNull);
    r->number = keptValue(row, 5, &isNull);
    r->quantity = keptValue(row, 6, &isNull);
}

/* PKG_SOLICITACAO_COMPRA.QUANTIDADE_SOLICITACAO(material, almoxarifado, empresa, data, ano,
 * numero): what is still open on approved requests up to the date not yet on a purchase, of a
 * warehouse and a company (0: every one), leaving one request out. */
PG_FUNCTION_INFO_V1(zavra_quantidade_solicitacao);
Datum zavra_quantidade_solicitacao(PG_FUNCTION_ARGS) {
    MaterialEntry* m;
    Datum sum = (Datum)0;
    Timestamp before;
    bool anyWarehouse, anyCompany;
    if (anyNull(fcinfo, 0x36))
        return callPlpgsql(fcinfo);
    before = dayEnd(PG_GETARG_TIMESTAMP(3));
    if (!tablesServe())
        return callPlpgsql(fcinfo);
    if (tables.requestsRead && tables.requestsBefore != before) {
        if (!heldBeforeAsked(T_REQUESTS) || !mayRead())
            return callPlpgsql(fcinfo);
        restartTables();
    }
    if (!tables.requestsRead) {
        tables.requestsBefore = before;
        if (!readOnce(T_REQUESTS, &tables.requestsRead, &counts.requests,
                      "SELECT S.\"CODIGO_MATERIAL\", S.\"CODIGO_ALMOXARIFADO\", S.\"CODIGO_EMPRESA\", S.\"ANO_SOLICITACAO\","
                      " S.\"NUMERO_SOLICITACAO\", GREATEST(S.\"QUANTIDADE\" - CASE WHEN S.\"DATA_BAIXA\" < $1"
                      " THEN coalesce(S.\"QUANTIDADE_BAIXADA\", S.\"QUANTIDADE\") ELSE 0 END, 0)"
                      " FROM \"ZAVRA_MAT\".\"SOLICITACAO_COMPRA\" S"
                      " WHERE S.\"DATA\" < $1 AND S.\"APROVADO\" IN ('S', 'P') AND S.\"ID_ITEM_COMPRA\" IS NULL",
                      &tables.requestsBefore, addRequest, false))
            return callPlpgsql(fcinfo);
    }
    anyWarehouse = isZero(PG_GETARG_DATUM(1));
    anyCompany = isZero(PG_GETARG_DATUM(2));
    m = material(PG_GETARG_DATUM(0), false);
    if (m)
        for (int32 i = m->requests.first; i >= 0; i = tables.requests[i].next) {
            const OpenRow* r = &tables.requests[i];
            if (!anyWarehouse && (r->noWarehouse || !numericEqual(r->warehouse, PG_GETARG_DATUM(1))))
                continue;
            if (!anyCompany && !numericEqual(r->company, PG_GETARG_DATUM(2)))
                continue;
            if (numericEqual(r->year, PG_GETARG_DATUM(4)) && numericEqual(r->number, PG_GETARG_DATUM(5)))
                continue;
            sum = plus(sum, r->quantity);
        }
    ANSWER(sumOrZero(sum));
}

/* ---- what the routines did -------------------------------------------------------------------- */

/* ROTINAS_COMPILADAS$LEITURAS(): this session's counts since it began, as
 * "instrucoes=N respondidas=N repassadas=N saldos=N razao=N ordens=N solicitacoes=N mantidas=N
 * memoria=N compartilhadas=N alcancadas=N" (the table reads include those taken from another
 * session's file, which "compartilhadas" counts; "alcancadas": tables caught up with the materials
 * written since they were read). */
PG_FUNCTION_INFO_V1(zavra_routine_counts);
Datum zavra_routine_counts(PG_FUNCTION_ARGS) {
    char text[256];
    snprintf(text, sizeof(text),
             "instrucoes=" UINT64_FORMAT " respondidas=" UINT64_FORMAT " repassadas=" UINT64_FORMAT " saldos=" UINT64_FORMAT
             " razao=" UINT64_FORMAT " ordens=" UINT64_FORMAT " solicitacoes=" UINT64_FORMAT " mantidas=" UINT64_FORMAT " memoria=%zu compartilhadas=" UINT64_FORMAT
             " alcancadas=" UINT64_FORMAT,
             counts.statements, counts.answered, counts.delegated, counts.newest, counts.ledger, counts.orders,
             counts.requests, counts.kept, counts.largest, counts.shared, counts.caughtUp);
    PG_RETURN_TEXT_P(cstring_to_text(text));
}
