#include "engine/store/WalCheck.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/core/PlainFile.h"
#include "engine/store/DataFiles.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Layout of SQLite's files, from its file format description.
constexpr std::size_t kDbHeaderSize = 100;
constexpr std::size_t kDbPageSizeAt = 16;    // 2 bytes, big-endian; 1 means 65536
constexpr std::size_t kDbGenerationAt = 60;  // user_version, 4 bytes, big-endian
constexpr std::size_t kWalHeaderSize = 32;
constexpr std::size_t kFrameHeaderSize = 24;
constexpr uint32_t kWalMagic = 0x377f0682;  // the low bit says whether checksums are big-endian
constexpr uint32_t kWalVersion = 3007000;

uint32_t be32(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

uint32_t le32(const unsigned char* p) {
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | uint32_t{p[0]};
}

// SQLite's log checksum: running sums over pairs of 32-bit words, continuing from `sum`.
void checksum(bool bigEndian, const unsigned char* data, std::size_t size,
              std::array<uint32_t, 2>& sum) {
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const uint32_t x0 = bigEndian ? be32(data + i) : le32(data + i);
    const uint32_t x1 = bigEndian ? be32(data + i + 4) : le32(data + i + 4);
    sum[0] += x0 + sum[1];
    sum[1] += x1 + sum[0];
  }
}

// Opened as a plain file only: a FIFO or a device in place of either file would block or never end.
using File = PlainFile;

struct DbHeader {
  uint32_t pageSize = 0;
  uint32_t generation = 0;
};

std::optional<DbHeader> readDbHeader(const fs::path& p) {
  File f(p);
  std::array<unsigned char, kDbHeaderSize> h{};
  if (!f || !f.read(h.data(), h.size())) return std::nullopt;
  DbHeader header;
  header.pageSize = uint32_t{h[kDbPageSizeAt]} << 8 | h[kDbPageSizeAt + 1];
  if (header.pageSize == 1) header.pageSize = 65536;
  header.generation = be32(h.data() + kDbGenerationAt);
  return header;
}

struct LogFacts {
  std::optional<std::string> badHeader;
  std::array<unsigned char, kWalHeaderSize> header{};
  uint32_t pageSize = 0;
  // The generation in each committed copy of page 1, in log order.
  std::vector<uint32_t> generations;
};

// Reads the log as SQLite's recovery would; nullopt when there is no log header to read.
std::optional<LogFacts> readLog(const fs::path& wal) {
  File f(wal);
  LogFacts facts;
  if (!f || !f.read(facts.header.data(), facts.header.size())) return std::nullopt;
  const unsigned char* h = facts.header.data();
  const uint32_t magic = be32(h);
  if ((magic & ~1u) != kWalMagic) {
    facts.badHeader = "it does not start like a write-ahead log";
    return facts;
  }
  const bool bigEndian = (magic & 1u) != 0;
  std::array<uint32_t, 2> sum{0, 0};
  checksum(bigEndian, h, 24, sum);
  if (sum[0] != be32(h + 24) || sum[1] != be32(h + 28)) {
    facts.badHeader = "its header checksum is wrong";
    return facts;
  }
  if (be32(h + 4) != kWalVersion) {
    facts.badHeader = "it is of log format " + std::to_string(be32(h + 4));
    return facts;
  }
  facts.pageSize = be32(h + 8);
  if (facts.pageSize < 512 || facts.pageSize > 65536 || (facts.pageSize & (facts.pageSize - 1))) {
    facts.badHeader = "its page size " + std::to_string(facts.pageSize) + " is not one SQLite uses";
    return facts;
  }

  std::vector<unsigned char> frame(kFrameHeaderSize + facts.pageSize);
  std::vector<uint32_t> pending;  // page-1 copies of the transaction not yet committed
  while (f.read(frame.data(), frame.size())) {
    const unsigned char* fh = frame.data();
    // A frame of an older pass over the file, or a torn one, ends what SQLite would replay.
    if (!std::equal(fh + 8, fh + 16, h + 16)) break;
    const uint32_t page = be32(fh);
    if (page == 0) break;
    checksum(bigEndian, fh, 8, sum);
    checksum(bigEndian, fh + kFrameHeaderSize, facts.pageSize, sum);
    if (sum[0] != be32(fh + 16) || sum[1] != be32(fh + 20)) break;
    if (page == 1) pending.push_back(be32(fh + kFrameHeaderSize + kDbGenerationAt));
    if (be32(fh + 4) != 0) {  // a commit: the database's size in pages after it
      facts.generations.insert(facts.generations.end(), pending.begin(), pending.end());
      pending.clear();
    }
  }
  return facts;
}

std::optional<std::string> judge(const DbHeader& db, const LogFacts& log) {
  if (log.badHeader) return *log.badHeader;
  if (log.pageSize != db.pageSize) {
    return "its pages are " + std::to_string(log.pageSize) + " bytes, the database's " +
           std::to_string(db.pageSize);
  }
  if (db.generation == 0 || log.generations.empty()) return std::nullopt;
  // Unsigned arithmetic: the generations may wrap around.
  const uint32_t from = log.generations.front() - 1;
  const uint32_t to = log.generations.back();
  if (db.generation - from <= to - from) return std::nullopt;
  return "the database is at save generation " + std::to_string(db.generation) +
         ", the log goes on from generation " + std::to_string(from) + " to " + std::to_string(to);
}

}  // namespace

std::optional<std::string> foreignLogReason(const fs::path& dbFile) {
  const fs::path wal = withSuffix(dbFile, "-wal");
  const auto db = readDbHeader(dbFile);
  if (!db) return std::nullopt;  // no database header to hold the log against
  const auto log = readLog(wal);
  if (!log) return std::nullopt;  // no log, or one shorter than a header: SQLite finds it empty
  auto verdict = judge(*db, *log);
  if (!verdict) return std::nullopt;
  // Another running game may be using both files right now, and its log is its own. If either
  // header moved while we read, say nothing rather than judge a moving target.
  const auto dbAgain = readDbHeader(dbFile);
  File f(wal);
  std::array<unsigned char, kWalHeaderSize> header{};
  if (!dbAgain || dbAgain->generation != db->generation || !f ||
      !f.read(header.data(), header.size()) || header != log->header) {
    return std::nullopt;
  }
  return verdict;
}

}  // namespace engine
