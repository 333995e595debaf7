// nimbrel-bench-core: the command path's figures beside bare references, measured in turns.
// Prints one tab-separated row per figure: name, reference, unit, the figure's samples, the
// reference's samples (comma-separated, one per pair), aim. bench/run.sh makes the table.
//   nimbrel-bench-core <harness> <work dir> <pairs>
#include <sodium.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/uuid.hpp"
#include "harness_client.hpp"
#include "validation/clock_state.hpp"
#include "validation/clock_documents.hpp"

namespace {

namespace fs = std::filesystem;
using nimbrel::bench::HarnessClient;
using nimbrel::common::Json;

// Each sample is the mean of 20 calls, or of 5 for the largest-document figures, where the code
// divides this by 4 with integer division. The records limit is 32 × 1024 × 1024 bytes, the exact
// size of the document the tracker save figure writes.
constexpr int kCallsPerSample = 20;
constexpr std::size_t kRecordsLimit = 33'554'432;

// Uses the steady clock, so a change of the wall clock during a run cannot stretch or shrink an
// interval; only differences between two readings mean anything.
double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Mean milliseconds of `calls` runs of `body`.
double sample(int calls, const std::function<void()>& body) {
  // A single pair of clock readings surrounds the whole loop, so the per-call cost of reading the
  // clock is left out of the mean; `calls` must be at least one for the division to give a finite
  // figure.
  const double start = now_ms();
  for (int i = 0; i < calls; ++i) body();
  return (now_ms() - start) / calls;
}

// Writes each value with four decimals and commas only between values, so {1.5, 2} gives
// "1.5000,2.0000" and an empty vector gives an empty field.
std::string joined(const std::vector<double>& values) {
  std::string out;
  for (const double value : values) {
    if (!out.empty()) out += ',';
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    out += text;
  }
  return out;
}

void row(const char* figure, const char* reference, const char* unit, const std::vector<double>& ours,
         const std::vector<double>& bare, const char* aim) {
  // Flushed after every row so each figure is out as soon as it is measured, even when standard
  // output is a pipe or file and would otherwise be fully buffered.
  std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", figure, reference, unit, joined(ours).c_str(), joined(bare).c_str(), aim);
  std::fflush(stdout);
}

// Alternates the figure and its reference `pairs` times.
void paired(int pairs, const std::function<double()>& ours, const std::function<double()>& bare,
            std::vector<double>& ours_out, std::vector<double>& bare_out) {
  // Inside each pair the figure always runs before its reference, so slow drift of the machine
  // falls on both sides alike. With an empty `bare`, only the figure is sampled and `bare_out` is
  // left as it was.
  for (int i = 0; i < pairs; ++i) {
    ours_out.push_back(ours());
    if (bare) bare_out.push_back(bare());
  }
}

Json answer_value(const Json& answer, const char* what) {
  // A missing "ok" member counts as false; the error carries at most the first 300 characters of
  // the answer so a huge document does not flood the message. A successful answer without "value"
  // throws from `at`.
  if (answer.value("ok", false) != true) throw std::runtime_error(std::string(what) + ": " + answer.dump().substr(0, 300));
  return answer.at("value");
}

// The largest clock document that validates: the most sessions, each with the longest zone name.
Json largest_clock_document(std::uint64_t now) {
  using nimbrel::testing::session;
  Json sessions = Json::array();
  // 10 days in milliseconds times kMaxSessions / 10 equals kMaxSessions days; multiplying before
  // dividing keeps the value exact. Sessions then start one second apart and each lasts 999 ms, so
  // they never overlap and all end well before `now`.
  const std::uint64_t start = now - 10ULL * 24 * 3600 * 1000 * nimbrel::validation::kMaxSessions / 10;
  for (unsigned i = 0; i < nimbrel::validation::kMaxSessions; ++i) {
    Json one = session(nimbrel::testing::uuid_for(i + 1), start + i * 1000ULL, start + i * 1000ULL + 999);
    // Every session gets the same long zone name, so each one dumps to the largest text this field
    // allows.
    one["timeZone"] = "America/Argentina/ComodRivadavia";
    sessions.push_back(std::move(one));
  }
  return nimbrel::testing::clock_document(std::move(sessions));
}

// A records document of exactly `size` bytes as the tracker writes it: notes of 4500-byte texts.
std::string records_of_size(std::size_t size, std::uint64_t now) {
  // A three-byte UTF-8 character; the sizing below depends on it being exactly three bytes.
  const std::string euro = "\xe2\x82\xac";
  // Every note has the same fields and a fresh random id. The size check at the end throws if any
  // note dumps to a different length than the one measured.
  auto note = [&](const std::string& text) {
    return Json{{"schemaVersion", 2}, {"id", nimbrel::common::random_uuid_v4()}, {"mode", "daily-window"},
                {"session", nullptr}, {"recordedAtMs", now - 1000}, {"timeZone", "UTC"}, {"kind", "note"},
                {"text", text}};
  };
  std::string full;
  // 1500 characters of three bytes each give the 4500-byte text.
  for (int i = 0; i < 1500; ++i) full += euro;
  Json records = {{"schemaVersion", 3u}, {"dailyLogs", Json::array()}, {"dailySessions", Json::array()},
                  {"fastingSessions", Json::array()}, {"entries", Json::array()}};
  records["entries"].push_back(note("a"));
  // `base` is the document with a single note whose text is the one byte "a". Each further full
  // note adds its own text plus one comma in the array, hence the + 1 in `per_note`. `size` must
  // be at least `base`, or the unsigned subtraction below wraps.
  const std::size_t base = records.dump().size();
  const std::size_t per_note = note(full).dump().size() + 1;
  const std::size_t notes = (size - base) / per_note;
  // The first note's text replaces "a" with `rest` bytes, so it absorbs the remainder. Example: if
  // size − base is 10000 and per_note is 4700, then notes = 2 and rest = 601 (200 three-byte
  // characters plus one "a"). The first note grows by 600 bytes and the two full notes add 9400,
  // giving exactly 10000 more.
  const std::size_t rest = 1 + (size - base) % per_note;
  std::string last;
  for (std::size_t i = 0; i < rest / 3; ++i) last += euro;
  last.append(rest % 3, 'a');
  records["entries"].back()["text"] = last;
  for (std::size_t i = 0; i < notes; ++i) records["entries"].push_back(note(full));
  std::string text = records.dump();
  // Catches any case where escaping or field lengths break the arithmetic above.
  if (text.size() != size) throw std::runtime_error("records document of the wrong size");
  return text;
}

// A bare SQLite database with the clock store's pragmas and schema.
class BareStore {
 public:
  // Opens or creates the file. Extended result codes are turned on, and a busy connection waits up
  // to 3 seconds before failing. Both tables hold a single row through CHECK(id=1).
  explicit BareStore(const fs::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      throw std::runtime_error("bare sqlite open");
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 3000);
    // secure_delete makes SQLite overwrite freed content, and DELETE journal mode removes the
    // rollback journal at each commit; both add work to every write, which the reference must pay
    // too.
    exec("PRAGMA secure_delete=ON; PRAGMA journal_mode=DELETE;");
    exec("CREATE TABLE IF NOT EXISTS state (id INTEGER PRIMARY KEY CHECK(id=1), revision TEXT NOT NULL, data TEXT); "
         "CREATE TABLE IF NOT EXISTS desktop_options (id INTEGER PRIMARY KEY CHECK(id=1), data TEXT NOT NULL);");
  }
  ~BareStore() { sqlite3_close(db_); }

  // One immediate transaction: read the row, write a new revision and the text.
  void commit(const std::string& text) {
    // BEGIN IMMEDIATE takes the write lock before the read, so the read-then-write pair cannot be
    // interleaved with another writer.
    exec("BEGIN IMMEDIATE");
    read();
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v2(db_,
                       "INSERT INTO state(id, revision, data) VALUES(1, ?1, ?2) ON CONFLICT(id) DO UPDATE SET "
                       "revision=excluded.revision, data=excluded.data",
                       -1, &upsert, nullptr);
    const std::string revision = nimbrel::common::random_uuid_v4();
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes before the call returns.
    sqlite3_bind_text(upsert, 1, revision.data(), static_cast<int>(revision.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(upsert, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(upsert) != SQLITE_DONE) throw std::runtime_error("bare upsert");
    sqlite3_finalize(upsert);
    exec("COMMIT");
  }

  // Returns the byte length of the stored data, or 0 when there is no row yet or the data is NULL;
  // the text itself is not copied out.
  std::size_t read() {
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db_, "SELECT revision, data FROM state WHERE id=1", -1, &select, nullptr);
    std::size_t bytes = 0;
    if (sqlite3_step(select) == SQLITE_ROW) bytes = static_cast<std::size_t>(sqlite3_column_bytes(select, 1));
    sqlite3_finalize(select);
    return bytes;
  }

 private:
  void exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
  }
  sqlite3* db_ = nullptr;
};

// Wall-clock time, for document timestamps and validation "now"; intervals use now_ms instead.
std::uint64_t wall_ms() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

void state_figures(HarnessClient& harness, BareStore& bare, int pairs) {
  const std::uint64_t now = wall_ms();
  // What the pipe and the harness's line handling add to every call below.
  std::vector<double> trip, none;
  // Harness-only baseline with no reference, so `none` stays empty and the row prints an empty
  // reference field.
  paired(
      pairs,
      [&] {
        return sample(kCallsPerSample, [&] { answer_value(harness.call("system_time_zone", "{}"), "system_time_zone"); });
      },
      nullptr, trip, none);
  row("harness round trip (system_time_zone)", "-", "ms", trip, {}, "reported");

  // Each commit sends the revision the previous commit returned as its expected revision, so the
  // commits below must run in order and the chain runs through both the small and the largest
  // documents. The first sends "empty".
  std::string revision = "empty";
  auto commit = [&](const Json& document) {
    // Json(revision).dump() quotes and escapes the revision. The document is dumped inside every
    // timed call, so that serialisation counts toward the harness figure.
    const std::string args = "{\"expected\":" + Json(revision).dump() + ",\"data\":" + document.dump() + "}";
    revision = answer_value(harness.call("commit_state", args), "commit_state").at("revision").get<std::string>();
  };

  const Json small = nimbrel::testing::clock_document();
  const std::string small_text = small.dump();
  std::vector<double> ours, reference;
  // The bare side gets the text made once beforehand, so it measures only the SQLite transaction.
  paired(
      pairs, [&] { return sample(kCallsPerSample, [&] { commit(small); }); },
      [&] { return sample(kCallsPerSample, [&] { bare.commit(small_text); }); }, ours, reference);
  row("commit_state, small document (harness)", "bare SQLite immediate transaction", "ms", ours, reference, "<= 2x");

  ours.clear();
  reference.clear();
  // Both sides now read what the small commits above left in their stores.
  paired(
      pairs, [&] { return sample(kCallsPerSample, [&] { answer_value(harness.call("read_state", "{}"), "read_state"); }); },
      [&] { return sample(kCallsPerSample, [&] { bare.read(); }); }, ours, reference);
  row("read_state, small document (harness)", "bare SQLite select", "ms", ours, reference, "<= 2x");

  const Json largest = largest_clock_document(now);
  // Validated once, against the current time, before any timing, so a document the validator would
  // refuse stops the run instead of producing error figures.
  if (!nimbrel::validation::validate_clock_state(largest, wall_ms())) throw std::runtime_error("largest document invalid");
  const std::string largest_text = largest.dump();
  ours.clear();
  reference.clear();
  paired(
      pairs, [&] { return sample(kCallsPerSample / 4, [&] { commit(largest); }); },
      [&] { return sample(kCallsPerSample / 4, [&] { bare.commit(largest_text); }); }, ours, reference);
  // Integer division rounds the size down, e.g. 150000 bytes is named 146 KiB.
  const std::string name = "commit_state, largest clock document " + std::to_string(largest_text.size() / 1024) + " KiB";
  row(name.c_str(), "bare SQLite immediate transaction", "ms", ours, reference, "< 20 ms");

  ours.clear();
  reference.clear();
  // Runs after the largest commits, so both sides read the largest document.
  paired(
      pairs, [&] { return sample(kCallsPerSample / 4, [&] { answer_value(harness.call("read_state", "{}"), "read_state"); }); },
      [&] { return sample(kCallsPerSample / 4, [&] { bare.read(); }); }, ours, reference);
  row("read_state, largest clock document", "bare SQLite select", "ms", ours, reference, "<= 2x");

  ours.clear();
  // `reference` keeps its earlier values, but with no bare side nothing is added and the row
  // passes an empty list.
  paired(
      pairs,
      [&] {
        return sample(kCallsPerSample / 4, [&] {
          if (!nimbrel::validation::validate_clock_state(largest, wall_ms())) throw std::runtime_error("invalid");
        });
      },
      nullptr, ours, reference);
  row("validation of the largest clock document (in process)", "-", "ms", ours, {}, "reported");
}

void tracker_figures(HarnessClient& harness, int pairs) {
  const std::string passphrase = "a quiet harbour at dawn";
  auto request = [&](const Json& body) {
    return answer_value(harness.call("logging_request", "{\"request\":" + Json(body.dump()).dump() + "}"), "logging_request");
  };
  Json status = request({{"op", "status"}});
  // `current` always holds the latest answer value; its revision, and later its lease, feed the
  // next request.
  Json current = request({{"op", "enroll"}, {"expected", status.at("revision")}, {"secret", passphrase}, {"consent", true}});

  // The same parameters as the vault key: Argon2id13, 3 passes, 64 MiB, one lane.
  unsigned char salt[crypto_pwhash_SALTBYTES] = {};
  unsigned char key[32];
  std::vector<double> ours, reference;
  paired(
      pairs,
      [&] {
        // The lock stays outside the timed span; only unlock is measured. Its expected revision
        // comes from the lock's answer.
        current = request({{"op", "lock"}});
        const double start = now_ms();
        current = request({{"op", "unlock"}, {"expected", current.at("revision")}, {"secret", passphrase}});
        return now_ms() - start;
      },
      [&] {
        const double start = now_ms();
        // opslimit 3 and memlimit 65536 × 1024 bytes (64 MiB) with Argon2id13. The derived key is
        // written out and never used: only the time counts.
        if (crypto_pwhash(key, sizeof key, passphrase.data(), passphrase.size(), salt, 3, 65536ULL * 1024,
                          crypto_pwhash_ALG_ARGON2ID13) != 0) {
          throw std::runtime_error("crypto_pwhash");
        }
        return now_ms() - start;
      },
      ours, reference);
  row("unlock (harness)", "bare crypto_pwhash, same parameters", "ms", ours, reference, "<= 1.05x");

  // Built once, outside every pair.
  const std::string records = records_of_size(kRecordsLimit, wall_ms());
  ours.clear();
  paired(
      pairs,
      [&] {
        // The records text is already JSON, so it is spliced in raw. Building this body is not
        // timed.
        const std::string body = "{\"op\":\"save\",\"expected\":" + current.at("revision").dump() +
                                 ",\"lease\":" + current.at("lease").dump() + ",\"records\":" + records + "}";
        const double start = now_ms();
        // Turning the body into an escaped JSON string happens after `start`, so escaping about 32
        // MiB is counted in the figure.
        const Json saved = answer_value(harness.call("logging_request", "{\"request\":" + Json(body).dump() + "}"), "save");
        const double took = now_ms() - start;
        // Only the revision is carried forward; the lease from the last unlock is reused for every
        // save.
        current["revision"] = saved.at("revision");
        return took;
      },
      nullptr, ours, reference);
  row("tracker save, records at the 32 MiB limit (harness)", "-", "ms", ours, {}, "reported");
}

}  // namespace

// The page-side figures (bench/bridge_bench.mjs) take their documents and bare references here:
//   nimbrel-bench-core --documents <dir>: writes small.json and largest.json, valid now;
//   nimbrel-bench-core --bare <database> <document file> <commit|read> <calls>: prints the mean ms.
int bridge_helper(int argc, char** argv) {
  // main only calls this when argv[1] exists and starts with "--".
  const std::string mode = argv[1];
  if (mode == "--documents" && argc == 3) {
    const fs::path dir = argv[2];
    const auto write = [](const fs::path& file, const std::string& text) {
      std::FILE* out = std::fopen(file.c_str(), "w");
      if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size()) throw std::runtime_error("write");
      std::fclose(out);
    };
    write(dir / "small.json", nimbrel::testing::clock_document().dump());
    write(dir / "largest.json", largest_clock_document(wall_ms()).dump());
    return 0;
  }
  if (mode == "--bare" && argc == 6) {
    std::FILE* in = std::fopen(argv[3], "r");
    if (in == nullptr) throw std::runtime_error("document file");
    std::string text;
    char chunk[65536];
    // Reads the whole file in 64 KiB chunks, whatever its size.
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) text.append(chunk, got);
    std::fclose(in);
    BareStore bare(argv[2]);
    const int calls = std::atoi(argv[5]);
    const bool commit = std::string(argv[4]) == "commit";
    // In read mode, one commit first puts a row in the store so every read has data to return.
    if (!commit) bare.commit(text);
    // Casting the read to void gives both branches of the conditional the same type.
    std::printf("%.4f\n", sample(calls, [&] { commit ? bare.commit(text) : static_cast<void>(bare.read()); }));
    return 0;
  }
  std::fprintf(stderr, "usage: nimbrel-bench-core --documents <dir> | --bare <database> <file> <commit|read> <calls>\n");
  return 2;
}

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]).starts_with("--")) {
    try {
      return bridge_helper(argc, argv);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "nimbrel-bench-core: %s\n", error.what());
      return 1;
    }
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: nimbrel-bench-core <harness> <work dir> <pairs>\n");
    return 2;
  }
  const fs::path harness_path = argv[1];
  const fs::path work = argv[2];
  const int pairs = std::atoi(argv[3]);
  // sodium_init must succeed before crypto_pwhash runs; a return below 0 means failure.
  if (pairs < 1 || sodium_init() < 0) return 2;
  try {
    fs::create_directories(work / "bare");
    {
      HarnessClient harness(harness_path, work / "state");
      BareStore bare(work / "bare" / "clock.sqlite");
      state_figures(harness, bare, pairs);
    }
    HarnessClient harness(harness_path, work / "tracker");
    tracker_figures(harness, pairs);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "nimbrel-bench-core: %s\n", error.what());
    return 1;
  }
  return 0;
}
