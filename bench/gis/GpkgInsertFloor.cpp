// The floor of a GeoPackage run under SQLite: how long SQLite itself takes to
// insert the rows of a finished GeoPackage, already in memory, into a fresh
// file, with nothing else to do (no DM to read, no geometry to build, no
// styles, no syncs). Every table with rows is copied: the feature tables and
// the spatial index's node, rowid and parent tables, in the same column
// order, by prepared multi-row inserts inside one transaction, with no
// rollback journal and no syncs (as the GeoPackage output writes). Rows per
// insert: 1, 64 (what the output uses) and 256; each figure the best of three.
//
// usage: bench_gpkg_insert_floor FILE.gpkg SCRATCH.db
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct ValueFree {
    void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
};
using Value = std::unique_ptr<sqlite3_value, ValueFree>;

struct Table {
    std::string name;
    std::string create;  // its CREATE TABLE statement
    int columns = 0;
    std::vector<Value> values;  // row by row
    std::size_t rows() const { return columns == 0 ? 0 : values.size() / static_cast<std::size_t>(columns); }
};

struct StatementFree {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFree>;

struct DatabaseClose {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseClose>;

Statement Prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(db));
        return nullptr;
    }
    return Statement(statement);
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// Every ordinary table but GeoPackage's and SQLite's own and the styles: the
// tables whose rows a run writes in bulk.
bool LoadTables(sqlite3* db, std::vector<Table>& tables) {
    Statement list = Prepare(db,
                             "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'gpkg%' "
                             "AND name NOT LIKE 'sqlite%' AND name <> 'layer_styles' AND sql NOT LIKE '%VIRTUAL%' "
                             "ORDER BY name");
    if (!list) return false;
    while (sqlite3_step(list.get()) == SQLITE_ROW) {
        Table table;
        table.name = reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0));
        table.create = reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 1));
        tables.push_back(std::move(table));
    }
    for (Table& table : tables) {
        Statement rows = Prepare(db, "SELECT * FROM " + Quoted(table.name) + " ORDER BY rowid");
        if (!rows) return false;
        table.columns = sqlite3_column_count(rows.get());
        while (sqlite3_step(rows.get()) == SQLITE_ROW) {
            for (int c = 0; c < table.columns; ++c) {
                table.values.emplace_back(sqlite3_value_dup(sqlite3_column_value(rows.get(), c)));
            }
        }
    }
    return true;
}

std::string InsertOf(const Table& table, std::size_t rows) {
    std::string sql = "INSERT INTO " + Quoted(table.name) + " VALUES ";
    for (std::size_t r = 0; r < rows; ++r) {
        sql += r == 0 ? "(" : ",(";
        for (int c = 0; c < table.columns; ++c) sql += c == 0 ? "?" : ",?";
        sql += ")";
    }
    return sql;
}

// Inserts rows [from, to) of the table, `batch` rows a statement.
bool InsertRows(sqlite3* db, const Table& table, std::size_t from, std::size_t to, std::size_t batch) {
    if (from >= to) return true;
    Statement insert = Prepare(db, InsertOf(table, batch));
    if (!insert) return false;
    const auto columns = static_cast<std::size_t>(table.columns);
    for (std::size_t row = from; row < to; row += batch) {
        for (std::size_t k = 0; k < batch * columns; ++k) {
            sqlite3_bind_value(insert.get(), static_cast<int>(k + 1), table.values[row * columns + k].get());
        }
        if (sqlite3_step(insert.get()) != SQLITE_DONE) {
            std::fprintf(stderr, "%s: %s\n", table.name.c_str(), sqlite3_errmsg(db));
            return false;
        }
        sqlite3_reset(insert.get());
    }
    return true;
}

// One copy into a fresh file: the seconds from the tables' creation to the
// file's close, or a negative number on failure.
double CopyOnce(const std::vector<Table>& tables, const std::string& scratch, std::size_t batch) {
    std::error_code ignored;
    std::filesystem::remove(scratch, ignored);
    const Clock::time_point start = Clock::now();
    sqlite3* opened = nullptr;
    if (sqlite3_open(scratch.c_str(), &opened) != SQLITE_OK) return -1;
    Database db(opened);
    if (sqlite3_exec(db.get(), "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        return -1;
    }
    for (const Table& table : tables) {
        if (sqlite3_exec(db.get(), table.create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return -1;
    }
    for (const Table& table : tables) {
        const std::size_t whole = table.rows() / batch * batch;
        if (!InsertRows(db.get(), table, 0, whole, batch) || !InsertRows(db.get(), table, whole, table.rows(), 1)) {
            return -1;
        }
    }
    if (sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return -1;
    db.reset();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::filesystem::remove(scratch, ignored);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_gpkg_insert_floor FILE.gpkg SCRATCH.db\n");
        return 2;
    }
    // As the GeoPackage output sets it: no global count of SQLite's memory.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    sqlite3* opened = nullptr;
    if (sqlite3_open_v2(argv[1], &opened, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: cannot be opened\n", argv[1]);
        sqlite3_close(opened);
        return 1;
    }
    Database source(opened);
    std::vector<Table> tables;
    if (!LoadTables(source.get(), tables)) return 1;
    source.reset();
    std::size_t rows = 0;
    for (const Table& table : tables) rows += table.rows();
    std::printf("%zu rows in %zu tables (SQLite %s)\n", rows, tables.size(), sqlite3_libversion());
    for (const std::size_t batch : {std::size_t{1}, std::size_t{64}, std::size_t{256}}) {
        double best = 1e300;
        for (int repeat = 0; repeat < 3; ++repeat) {
            const double seconds = CopyOnce(tables, argv[2], batch);
            if (seconds < 0) {
                std::fprintf(stderr, "the copy into %s failed\n", argv[2]);
                return 1;
            }
            best = std::min(best, seconds);
        }
        std::printf("rows per insert %3zu: %.3f s\n", batch, best);
    }
    return 0;
}
