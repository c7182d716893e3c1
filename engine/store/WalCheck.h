// WalCheck: tells whether the write-ahead log beside a database file is that database's own,
// before SQLite opens the file and replays whatever log it finds there into it.
//
// SQLite keeps nothing in the database that names its log, so a save put back from a backup next
// to the log of a later (or other) save would get that log's pages written into it. The evidence
// that a log is not the file's own, in the order it is looked at:
//  - its header is not a log header SQLite accepts (magic, format version, page size, checksum);
//  - its page size differs from the database's (a WAL file never changes its page size);
//  - the database's save generation lies outside what the log can have started from.
// The save generation is the header's user_version, which every save write raises by one in its
// own transaction (starting from a random number when the file is made), so every committed
// transaction of ours carries page 1 into the log. A log started right after a full checkpoint of
// a database at generation g; its first committed copy of page 1 holds g or g + 1, later ones
// more, and checkpoints copy committed pages only, so the file's own generation always lies
// between (first - 1) and the last committed copy in the log. Only frames SQLite itself would
// replay count (matching salts, valid running checksum, up to the last commit). Without a page-1
// copy in the log, or a database at generation 0 (made before generations, or never saved), there
// is no evidence and the log is trusted: an own log after a crash is never taken for foreign.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// Why dbFile + "-wal" is not dbFile's own log, or nullopt when nothing shows that (no log, an
// empty one, or one that fits). Never changes either file.
std::optional<std::string> foreignLogReason(const std::filesystem::path& dbFile);

// The generation that follows g: raised by one, skipping 0 (which means "none").
inline uint32_t nextSaveGeneration(uint32_t g) { return g + 1 == 0 ? 1 : g + 1; }

}  // namespace engine
