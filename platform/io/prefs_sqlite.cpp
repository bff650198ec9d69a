// The preference store as one SQLite file. Nothing is cached: every read asks the database, so a
// second instance of the game sees what the first one committed.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <cstring>
#include <chrono>
#include <optional>

#include "platform/core/text.hpp"
#include "platform/core/prefs.hpp"
#include "platform/io/file_util.hpp"

namespace tesslar {
namespace {

// A float is kept as its bits (std::bit_cast, which the browser build's library lacks).
uint32_t floatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
float floatFromBits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

namespace fs = std::filesystem;

constexpr int kApplicationId = 0x54534C52;  // "TSLR" in the file header
constexpr int kFormatVersion = 1;
// A store holds small values; a larger file is not one of ours.
constexpr size_t kMaxStoreBytes = size_t{256} << 20;

// Floats are kept as their IEEE-754 bits so that -0, NaN payloads and denormals read back exactly.
constexpr const char* kCreateTable = R"sql(
CREATE TABLE prefs (
  key   TEXT NOT NULL PRIMARY KEY,
  kind  TEXT NOT NULL,
  value NOT NULL,
  CHECK ((kind = 'int' AND typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647)
      OR (kind = 'float' AND typeof(value) = 'integer' AND value BETWEEN 0 AND 4294967295)
      OR (kind = 'string' AND typeof(value) = 'text'))
) WITHOUT ROWID)sql";

struct DbCloser {
  void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Resets the statement when the use ends; a read left open would pin an old snapshot.
class StmtUse {
 public:
  // Borrows the statement, so the owning Stmt has to outlive it. Two uses of one statement must
  // not overlap: the inner one would reset the outer one's row.
  explicit StmtUse(const Stmt& stmt) : stmt_(stmt.get()) {}
  ~StmtUse() {
    sqlite3_reset(stmt_);
    // bindText passes pointers without copying, so a binding kept past this point would refer to
    // text the caller may have freed.
    sqlite3_clear_bindings(stmt_);
  }
  StmtUse(const StmtUse&) = delete;
  StmtUse& operator=(const StmtUse&) = delete;
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_;
};

// An empty string_view may have no data pointer, which SQLite would take for NULL.
int bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  // The null destructor makes SQLite keep the pointer instead of a copy, so the text has to stay
  // alive until StmtUse clears the bindings. The length is passed, so the view needs no
  // terminating zero.
  return sqlite3_bind_text64(stmt, index, text.empty() ? "" : text.data(), text.size(), nullptr, SQLITE_UTF8);
}

std::string columnText(sqlite3_stmt* stmt, int column) {
  // Text before size: sqlite3_column_text may convert the value to UTF-8, and sqlite3_column_bytes
  // then gives the length of that form. An SQL NULL comes back as an empty string.
  const auto* text = sqlite3_column_text(stmt, column);
  const int size = sqlite3_column_bytes(stmt, column);
  return text != nullptr ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size))
                         : std::string();
}

// These words are stored in the kind column, so they must match both the CHECK in kCreateTable and
// the comparisons in rowEntry; a different word would make the insert fail.
const char* kindName(PrefKind kind) {
  switch (kind) {
    case PrefKind::Int:
      return "int";
    case PrefKind::Float:
      return "float";
    case PrefKind::String:
      return "string";
  }
  return "int";
}

// Columns: key, kind, value. Empty when the row does not hold a value we could have written.
std::optional<PrefEntry> rowEntry(sqlite3_stmt* stmt) {
  PrefEntry e;
  e.key = columnText(stmt, 0);
  const std::string kind = columnText(stmt, 1);
  const int type = sqlite3_column_type(stmt, 2);
  const sqlite3_int64 number = sqlite3_column_int64(stmt, 2);
  if (kind == "int" && type == SQLITE_INTEGER && number >= INT32_MIN && number <= INT32_MAX) {
    e.kind = PrefKind::Int;
    e.intValue = static_cast<int32_t>(number);
  } else if (kind == "float" && type == SQLITE_INTEGER && number >= 0 && number <= UINT32_MAX) {
    e.kind = PrefKind::Float;
    e.floatValue = floatFromBits(static_cast<uint32_t>(number));
  } else if (kind == "string" && type == SQLITE_TEXT) {
    e.kind = PrefKind::String;
    e.stringValue = columnText(stmt, 2);
  } else {
    return std::nullopt;
  }
  return e;
}

class SqliteStore final : public PreferenceStore {
 public:
  SqliteStore(const fs::path& file, std::chrono::milliseconds busyTimeout);
  // A read-only copy of a store file's bytes, in memory.
  SqliteStore(const fs::path& file, std::string bytes);

  int32_t getInt(std::string_view key, int32_t fallback) const override {
    const auto e = find(key);
    // A value of another kind counts as absent: after setFloat, getInt gives the fallback, not a
    // converted number.
    return e && e->kind == PrefKind::Int ? e->intValue : fallback;
  }
  float getFloat(std::string_view key, float fallback) const override {
    const auto e = find(key);
    return e && e->kind == PrefKind::Float ? e->floatValue : fallback;
  }
  std::string getString(std::string_view key, std::string_view fallback) const override {
    auto e = find(key);
    return e && e->kind == PrefKind::String ? std::move(e->stringValue) : std::string(fallback);
  }
  // A damaged row or a failed read also gives false, after find has reported it.
  bool hasKey(std::string_view key) const override { return find(key).has_value(); }

  bool setInt(std::string_view key, int32_t value) override { return put(key, PrefKind::Int, value, {}); }
  bool setFloat(std::string_view key, float value) override {
    return put(key, PrefKind::Float, floatBits(value), {});
  }
  bool setString(std::string_view key, std::string_view value) override {
    return put(key, PrefKind::String, 0, value);
  }
  bool deleteKey(std::string_view key) override;
  bool deleteAll() override;
  std::vector<PrefEntry> entries() const override;
  bool transaction(const std::function<bool()>& body) override;

 private:
  struct Contents {
    int64_t applicationId = 0;
    int64_t version = 0;
    int64_t objects = 0;
    // A new or zero-length file gives three zeros, and so does a database that was never given any
    // content; such a file is taken over as a fresh store.
    bool empty() const { return applicationId == 0 && version == 0 && objects == 0; }
  };

  // One line, whatever the path or SQLite's detail holds (an integrity report has several).
  [[noreturn]] void fail(const std::string& what) const { throw StoreError(printable(name_ + ": " + what)); }
  [[noreturn]] void failSql(int rc, const std::string& doing) const;
  void exec(const char* sql, const char* doing);
  void useWriteAheadLog();
  Contents inspect();
  void checkShape(const Contents& contents);
  void quickCheck();
  void initialise();
  Stmt prepare(const char* sql);

  std::optional<PrefEntry> find(std::string_view key) const;
  bool put(std::string_view key, PrefKind kind, int64_t number, std::string_view text);
  bool finishWrite(int rc, std::string_view what);
  void rollback() noexcept;

  std::string name_;
  Db db_;  // declared before the statements, which must be finalised first
  Stmt select_, upsert_, remove_, removeAll_, list_, begin_, commit_, rollback_;
  bool inTransaction_ = false;
  bool transactionFailed_ = false;
  std::chrono::milliseconds busyTimeout_{0};
};

SqliteStore::SqliteStore(const fs::path& file, std::chrono::milliseconds busyTimeout) {
  std::error_code ec;
  fs::path path = fs::absolute(file, ec);
  if (ec) path = file;
  // Absolute, so that SQLite never takes the name for a "file:" URI.
  path = path.lexically_normal();
  name_ = path.string();

  // SQLite names the write-ahead log after the name it is given, so a second name for the file
  // (a hard link, or a link) would be a second store over the same data, each writer blind to the
  // other's log. Neither is resolved to "the" file (a hard link has no first name): both are refused.
  struct stat st{};
  if (::lstat(name_.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) fail("is a symbolic link; give the store's own file, not a link to it");
    if (S_ISDIR(st.st_mode)) fail("is a folder, not a preference store");
    if (!S_ISREG(st.st_mode)) fail("is not a regular file");
    if (st.st_nlink > 1)
      fail("has " + formatInt(static_cast<int64_t>(st.st_nlink)) +
           " names (hard links); a store must have one, or writes through the others are lost");
    // Checked by hand as well: SQLite only notices when the system refuses, which it never does for root.
    if ((st.st_mode & S_IWUSR) == 0) fail("is read-only");
  } else if (errno != ENOENT) {
    fail(std::string("cannot be examined: ") + std::strerror(errno));
  } else if (const fs::path folder = path.parent_path(); !folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec) fail("cannot create its folder: " + ec.message());
  }

  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(
      name_.c_str(), &raw,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOFOLLOW, nullptr);
  db_.reset(raw);
  if (rc != SQLITE_OK) failSql(rc, "cannot be opened");
  busyTimeout_ = busyTimeout;
  sqlite3_busy_timeout(db_.get(), static_cast<int>(busyTimeout.count()));
  // The name checked above could have been swapped before SQLite opened it.
  if (struct stat now{}; ::lstat(name_.c_str(), &now) != 0 || !S_ISREG(now.st_mode) || now.st_nlink > 1 ||
                         (st.st_ino != 0 && (now.st_ino != st.st_ino || now.st_dev != st.st_dev)))
    fail("changed while it was being opened (replaced, linked or removed)");

  // Look before writing anything, so that a file that is not ours stays exactly as it is.
  const Contents contents = inspect();
  if (sqlite3_db_readonly(db_.get(), "main") != 0) fail("is read-only");
  const bool fresh = contents.empty();
  if (!fresh) {
    checkShape(contents);
    quickCheck();
  }

  // WAL with FULL sync: a commit is on disk when the call returns, and a reader never blocks a writer.
  useWriteAheadLog();
  exec("PRAGMA synchronous = FULL", "cannot be set up");
  if (fresh) initialise();

  select_ = prepare("SELECT key, kind, value FROM prefs WHERE key = ?1");
  upsert_ = prepare("INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)");
  remove_ = prepare("DELETE FROM prefs WHERE key = ?1");
  removeAll_ = prepare("DELETE FROM prefs");
  list_ = prepare("SELECT key, kind, value FROM prefs ORDER BY key");
  begin_ = prepare("BEGIN IMMEDIATE");
  commit_ = prepare("COMMIT");
  rollback_ = prepare("ROLLBACK");
}

SqliteStore::SqliteStore(const fs::path& file, std::string bytes) : name_(file.string()) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
  db_.reset(raw);
  if (rc != SQLITE_OK) failSql(rc, "cannot be read");
  // The copy, not the file, says "no write-ahead log": a database in memory cannot have one.
  if (bytes.size() >= 20 && bytes[18] == 2 && bytes[19] == 2) bytes[18] = bytes[19] = 1;
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size() + 1));
  if (!copy) fail("cannot be read (out of memory)");
  std::memcpy(copy, bytes.data(), bytes.size());
  rc = sqlite3_deserialize(db_.get(), "main", copy, static_cast<sqlite3_int64>(bytes.size()),
                           static_cast<sqlite3_int64>(bytes.size() + 1),
                           SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
  if (rc != SQLITE_OK) failSql(rc, "cannot be read");
  if (const Contents contents = inspect(); !contents.empty()) {
    checkShape(contents);
    quickCheck();
    list_ = prepare("SELECT key, kind, value FROM prefs ORDER BY key");
  }
}

void SqliteStore::failSql(int rc, const std::string& doing) const {
  // Without a handle there is no connection to ask, so the general text for the code is used.
  const std::string detail = db_ ? sqlite3_errmsg(db_.get()) : sqlite3_errstr(rc);
  // The connection returns extended codes, whose low byte is the primary one: 1032 & 0xff is 8,
  // SQLITE_READONLY.
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
      fail("is not a preference store (not an SQLite database)");
    case SQLITE_CORRUPT:
      fail("is damaged (" + detail + ")");
    case SQLITE_READONLY:
      fail("is read-only (" + detail + ")");
    default:
      fail(doing + ": " + detail);
  }
}

// Switching a new file to WAL needs a lock that SQLite does not wait for, so when a second instance
// creates the same store at the same moment one of them has to try again.
void SqliteStore::useWriteAheadLog() {
  const Stmt stmt = prepare("PRAGMA journal_mode = WAL");
  const auto deadline = std::chrono::steady_clock::now() + busyTimeout_;
  for (;;) {
    const int rc = sqlite3_step(stmt.get());
    const std::string mode = rc == SQLITE_ROW ? columnText(stmt.get(), 0) : "";
    if (mode == "wal") return;
    const bool busy = rc == SQLITE_ROW || (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
    if (!busy || std::chrono::steady_clock::now() > deadline) {
      if (rc != SQLITE_ROW) failSql(rc, "cannot switch to write-ahead logging");
      fail("cannot switch to write-ahead logging (the journal stays in " + mode + " mode)");
    }
    sqlite3_reset(stmt.get());
    sqlite3_sleep(2);
  }
}

void SqliteStore::exec(const char* sql, const char* doing) {
  const int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) failSql(rc, doing);
}

Stmt SqliteStore::prepare(const char* sql) {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  Stmt stmt(raw);
  if (rc != SQLITE_OK) failSql(rc, "cannot be read");
  return stmt;
}

// The first real read of the file, since opening alone does not look at its contents; a file that
// is not a database is therefore noticed here and not at the open.
SqliteStore::Contents SqliteStore::inspect() {
  const Stmt stmt = prepare(
      "SELECT (SELECT application_id FROM pragma_application_id),"
      " (SELECT user_version FROM pragma_user_version), (SELECT count(*) FROM sqlite_schema)");
  const int rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_ROW) failSql(rc, "cannot be read");
  return {sqlite3_column_int64(stmt.get(), 0), sqlite3_column_int64(stmt.get(), 1),
          sqlite3_column_int64(stmt.get(), 2)};
}

void SqliteStore::checkShape(const Contents& contents) {
  if (contents.applicationId != kApplicationId || contents.version < 1) {
    fail("is not a preference store (an SQLite database of another kind)");
  }
  // With the format at 1, a file that says 2 stops here, before its table is compared, so the
  // message names the real reason.
  if (contents.version > kFormatVersion) {
    fail("was written by a newer version (store format " + formatInt(contents.version) + ")");
  }
  const Stmt stmt =
      prepare("SELECT name, type, \"notnull\", pk FROM pragma_table_info('prefs') ORDER BY cid");
  std::string shape;
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    shape += columnText(stmt.get(), 0) + " " + columnText(stmt.get(), 1) + " " +
             formatInt(sqlite3_column_int64(stmt.get(), 2)) + " " +
             formatInt(sqlite3_column_int64(stmt.get(), 3)) + ";";
  }
  if (rc != SQLITE_DONE) failSql(rc, "cannot be read");
  // Each column adds its name, type, notnull and pk. The value column is declared without a type,
  // so nothing stands between the two spaces in "value  1 0;".
  if (shape != "key TEXT 1 1;kind TEXT 1 0;value  1 0;") {
    fail("is not a preference store (its table has another shape)");
  }
}

// The store is small, so reading all of it once at start-up is cheap and catches a damaged file.
void SqliteStore::quickCheck() {
  const Stmt stmt = prepare("PRAGMA quick_check");
  const int rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_ROW) failSql(rc, "cannot be read");
  // A sound file gives the single row "ok", a damaged one a row for each problem; the first is
  // enough for the message.
  if (const std::string verdict = columnText(stmt.get(), 0); verdict != "ok") {
    fail("is damaged (" + verdict + ")");
  }
}

void SqliteStore::initialise() {
  // The table and both header numbers are committed together, so another instance sees a complete
  // store or an empty file. If a step throws, the constructor fails and closing the connection
  // undoes the rest.
  exec("BEGIN IMMEDIATE", "cannot be created");
  // Another instance may have created the table since we looked.
  const Contents contents = inspect();
  if (contents.empty()) {
    exec(kCreateTable, "cannot be created");
    exec(("PRAGMA application_id = " + formatInt(kApplicationId)).c_str(), "cannot be created");
    exec(("PRAGMA user_version = " + formatInt(kFormatVersion)).c_str(), "cannot be created");
  }
  exec("COMMIT", "cannot be created");
  // The other instance got there first, so nothing was written here and its table has not been
  // checked yet.
  if (!contents.empty()) checkShape(contents);
}

std::optional<PrefEntry> SqliteStore::find(std::string_view key) const {
  const StmtUse use(select_);
  int rc = bindText(use.get(), 1, key);
  if (rc == SQLITE_OK) rc = sqlite3_step(use.get());
  // An absent key is normal and stays silent; the failures below are reported, though the caller
  // gets the same nullopt.
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) {
    reportError(name_ + ": could not read \"" + std::string(key) + "\": " + sqlite3_errmsg(db_.get()));
    return std::nullopt;
  }
  auto e = rowEntry(use.get());
  if (!e) reportError(name_ + ": the value of \"" + std::string(key) + "\" is damaged");
  return e;
}

std::vector<PrefEntry> SqliteStore::entries() const {
  std::vector<PrefEntry> out;
  if (!list_) return out;  // an empty copy
  const StmtUse use(list_);
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(use.get())) == SQLITE_ROW) {
    if (auto e = rowEntry(use.get())) {
      out.push_back(std::move(*e));
    } else {
      reportError(name_ + ": the value of \"" + columnText(use.get(), 0) + "\" is damaged");
    }
  }
  if (rc != SQLITE_DONE) {
    reportError(name_ + ": could not list the values: " + sqlite3_errmsg(db_.get()));
    out.clear();
  }
  return out;
}

bool SqliteStore::put(std::string_view key, PrefKind kind, int64_t number, std::string_view text) {
  // After a failed write SQLite may have ended the transaction; later writes must not commit alone.
  if (inTransaction_ && transactionFailed_) return false;
  const StmtUse use(upsert_);
  int rc = bindText(use.get(), 1, key);
  if (rc == SQLITE_OK) rc = sqlite3_bind_text(use.get(), 2, kindName(kind), -1, nullptr);
  if (rc == SQLITE_OK) {
    // The value parameter that does not belong to the kind is ignored: number for a string, text
    // for the others.
    rc = kind == PrefKind::String ? bindText(use.get(), 3, text) : sqlite3_bind_int64(use.get(), 3, number);
  }
  if (rc == SQLITE_OK) rc = sqlite3_step(use.get());
  return finishWrite(rc, "write \"" + std::string(key) + "\"");
}

bool SqliteStore::deleteKey(std::string_view key) {
  if (inTransaction_ && transactionFailed_) return false;
  const StmtUse use(remove_);
  int rc = bindText(use.get(), 1, key);
  if (rc == SQLITE_OK) rc = sqlite3_step(use.get());
  // Deleting an absent key succeeds too, so true means that the key is gone, not that it existed.
  return finishWrite(rc, "delete \"" + std::string(key) + "\"");
}

bool SqliteStore::deleteAll() {
  if (inTransaction_ && transactionFailed_) return false;
  const StmtUse use(removeAll_);
  return finishWrite(sqlite3_step(use.get()), "delete all values");
}

// Takes the result of the step, or of a bind that failed before it; these statements return no
// rows, so success is SQLITE_DONE. Call it while the StmtUse is still alive, so that the message
// is read before the reset.
bool SqliteStore::finishWrite(int rc, std::string_view what) {
  if (rc == SQLITE_DONE) return true;
  reportError(name_ + ": could not " + std::string(what) + ": " + sqlite3_errmsg(db_.get()));
  if (inTransaction_) transactionFailed_ = true;
  return false;
}

void SqliteStore::rollback() noexcept {
  // After some errors, such as a full disk, SQLite may have ended the transaction itself; ROLLBACK
  // would then be an error, so the connection is asked first.
  if (sqlite3_get_autocommit(db_.get()) == 0) {
    const StmtUse use(rollback_);
    sqlite3_step(use.get());
  }
  inTransaction_ = false;
}

bool SqliteStore::transaction(const std::function<bool()>& body) {
  if (inTransaction_) {
    reportError(name_ + ": transactions do not nest");
    return false;
  }
  {
    const StmtUse use(begin_);
    if (sqlite3_step(use.get()) != SQLITE_DONE) {
      reportError(name_ + ": could not start a transaction (" + std::string(sqlite3_errmsg(db_.get())) +
                  "); nothing that would have run in it was run");
      return false;
    }
  }
  inTransaction_ = true;
  transactionFailed_ = false;
  struct Undo {
    SqliteStore& store;
    ~Undo() {
      if (store.inTransaction_) store.rollback();
    }
  } undo{*this};

  if (!body() || transactionFailed_) {
    rollback();
    return false;
  }
  int rc = SQLITE_OK;
  std::string detail;
  {
    const StmtUse use(commit_);
    rc = sqlite3_step(use.get());
    if (rc != SQLITE_DONE) detail = sqlite3_errmsg(db_.get());
  }
  if (rc != SQLITE_DONE) {
    reportError(name_ + ": could not commit: " + detail);
    rollback();
    return false;
  }
  inTransaction_ = false;
  return true;
}

}  // namespace

std::vector<PrefEntry> readStoreFile(const std::filesystem::path& file) {
  std::string bytes, why;
  const std::string name = file.string();
  if (!readFileCapped(file, kMaxStoreBytes, bytes, why)) throw StoreError(printable(name + ": " + why));
  // What a writer still holds in its log is not in the file yet.
  struct stat wal{};
  if (::stat((name + "-wal").c_str(), &wal) == 0 && wal.st_size > 0)
    throw StoreError(printable(name + ": has changes in its write-ahead log (" + name +
                               "-wal) that are not in the file yet; close the program that has it open"));
  return SqliteStore(file, std::move(bytes)).entries();
}

std::unique_ptr<PreferenceStore> openSqliteStore(const std::filesystem::path& file,
                                                 std::chrono::milliseconds busyTimeout) {
  return std::make_unique<SqliteStore>(file, busyTimeout);
}

}  // namespace tesslar
