// libpq, loaded when the program first speaks to a PostgreSQL server. Most runs use the embedded
// file, and loading libpq with the libraries it brings (Kerberos, LDAP, TLS) costs a process
// about 13 ms at start. So nothing links libpq: the platform library defines the libpq functions
// the system calls, each forwarding to the library opened on its first call (its soname,
// libpq.so.5). The declarations come from libpq-fe.h, so a definition whose signature differs
// from libpq's fails the build; a function the system starts to call fails to link until it is
// listed here.
#include <libpq-fe.h>

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace {

void* libpq() {
    // A failed opening throws, and the next call tries again.
    static void* const handle = [] {
        void* h = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            const char* why = dlerror();
            throw std::runtime_error(
                std::string("a biblioteca do PostgreSQL (libpq.so.5) não pôde ser carregada: ") +
                (why ? why : "?"));
        }
        return h;
    }();
    return handle;
}

template <typename Function> Function libpqFunction(const char* name) {
    void* symbol = dlsym(libpq(), name);
    if (!symbol) throw std::runtime_error(std::string("a biblioteca do PostgreSQL não tem a função ") + name);
    return reinterpret_cast<Function>(symbol);
}

} // namespace

#define ZAVRA_LIBPQ(ret, name, params, args)                                                                 \
    extern "C" ret name params {                                                                             \
        static const auto function = libpqFunction<decltype(&name)>(#name);                                  \
        return function args;                                                                                \
    }

// clang-format off
ZAVRA_LIBPQ(int, PQbackendPID, (const PGconn* conn), (conn))
ZAVRA_LIBPQ(void, PQclear, (PGresult* res), (res))
ZAVRA_LIBPQ(char*, PQcmdStatus, (PGresult* res), (res))
ZAVRA_LIBPQ(char*, PQcmdTuples, (PGresult* res), (res))
ZAVRA_LIBPQ(PGconn*, PQconnectdb, (const char* conninfo), (conninfo))
ZAVRA_LIBPQ(void, PQconninfoFree, (PQconninfoOption* connOptions), (connOptions))
ZAVRA_LIBPQ(PQconninfoOption*, PQconninfoParse, (const char* conninfo, char** errmsg), (conninfo, errmsg))
ZAVRA_LIBPQ(char*, PQdb, (const PGconn* conn), (conn))
ZAVRA_LIBPQ(PGresult*, PQdescribePrepared, (PGconn* conn, const char* stmt), (conn, stmt))
ZAVRA_LIBPQ(char*, PQerrorMessage, (const PGconn* conn), (conn))
ZAVRA_LIBPQ(PGresult*, PQexec, (PGconn* conn, const char* query), (conn, query))
ZAVRA_LIBPQ(PGresult*, PQexecParams,
            (PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
             const char* const* paramValues, const int* paramLengths, const int* paramFormats,
             int resultFormat),
            (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat))
ZAVRA_LIBPQ(PGresult*, PQexecPrepared,
            (PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues,
             const int* paramLengths, const int* paramFormats, int resultFormat),
            (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat))
ZAVRA_LIBPQ(void, PQfinish, (PGconn* conn), (conn))
ZAVRA_LIBPQ(int, PQfmod, (const PGresult* res, int field_num), (res, field_num))
ZAVRA_LIBPQ(char*, PQfname, (const PGresult* res, int field_num), (res, field_num))
ZAVRA_LIBPQ(void, PQfreemem, (void* ptr), (ptr))
ZAVRA_LIBPQ(Oid, PQftable, (const PGresult* res, int field_num), (res, field_num))
ZAVRA_LIBPQ(int, PQftablecol, (const PGresult* res, int field_num), (res, field_num))
ZAVRA_LIBPQ(Oid, PQftype, (const PGresult* res, int field_num), (res, field_num))
ZAVRA_LIBPQ(int, PQgetCopyData, (PGconn* conn, char** buffer, int async), (conn, buffer, async))
ZAVRA_LIBPQ(PGresult*, PQgetResult, (PGconn* conn), (conn))
ZAVRA_LIBPQ(int, PQgetisnull, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
ZAVRA_LIBPQ(int, PQgetlength, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
ZAVRA_LIBPQ(char*, PQgetvalue, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
ZAVRA_LIBPQ(char*, PQhost, (const PGconn* conn), (conn))
ZAVRA_LIBPQ(int, PQnfields, (const PGresult* res), (res))
ZAVRA_LIBPQ(int, PQntuples, (const PGresult* res), (res))
ZAVRA_LIBPQ(PGresult*, PQprepare,
            (PGconn* conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes),
            (conn, stmtName, query, nParams, paramTypes))
ZAVRA_LIBPQ(int, PQputCopyData, (PGconn* conn, const char* buffer, int nbytes), (conn, buffer, nbytes))
ZAVRA_LIBPQ(int, PQputCopyEnd, (PGconn* conn, const char* errormsg), (conn, errormsg))
ZAVRA_LIBPQ(char*, PQresultErrorField, (const PGresult* res, int fieldcode), (res, fieldcode))
ZAVRA_LIBPQ(char*, PQresultErrorMessage, (const PGresult* res), (res))
ZAVRA_LIBPQ(ExecStatusType, PQresultStatus, (const PGresult* res), (res))
ZAVRA_LIBPQ(int, PQsendQuery, (PGconn* conn, const char* query), (conn, query))
ZAVRA_LIBPQ(int, PQsendQueryPrepared,
            (PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues,
             const int* paramLengths, const int* paramFormats, int resultFormat),
            (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat))
ZAVRA_LIBPQ(int, PQsetClientEncoding, (PGconn* conn, const char* encoding), (conn, encoding))
ZAVRA_LIBPQ(PQnoticeProcessor, PQsetNoticeProcessor, (PGconn* conn, PQnoticeProcessor proc, void* arg),
            (conn, proc, arg))
ZAVRA_LIBPQ(int, PQsetSingleRowMode, (PGconn* conn), (conn))
ZAVRA_LIBPQ(ConnStatusType, PQstatus, (const PGconn* conn), (conn))
ZAVRA_LIBPQ(PGTransactionStatusType, PQtransactionStatus, (const PGconn* conn), (conn))
ZAVRA_LIBPQ(unsigned char*, PQunescapeBytea, (const unsigned char* strtext, size_t* retbuflen),
            (strtext, retbuflen))
// clang-format on
