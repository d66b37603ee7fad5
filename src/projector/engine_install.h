#pragma once
// The engine of a standalone projector, installed once per user into
// $XDG_DATA_HOME/lumenforge/engine/<id>/ the way the player runtime is: unpacked into a staging
// folder beside its place and renamed into place, held with a shared lock (engine/<id>.lock) for
// as long as a player runs from it, and used once the registration child has checked its files
// and written the manifest. Projectors that carry the same engine share the folder.
#include <filesystem>
#include <string>

#include "projector/engine_bundle.h"
#include "projector/resources.h"

namespace lf::projector {

// engine/ in the user's data folder, from XDG_DATA_HOME, else HOME (the launcher that installs
// the engine reads no account database); empty when neither is set.
std::filesystem::path EngineRootFolder();

// The folder holds the file list an install writes last, and the player.
bool LooksLikeEngine(const std::filesystem::path& dir);
// ... and the manifest the registration child writes once it has checked every file.
bool IsRegisteredEngine(const std::filesystem::path& dir);

// Opens `lockFile` (made when missing) and holds it shared, waiting while another process holds
// it exclusively. The descriptor stays open across exec, so that the player the launcher becomes
// holds the lock until it ends. -1 with `error` when the file cannot be opened.
int HoldEngineLockShared(const std::filesystem::path& lockFile, std::string& error);
// Trades the lock for an exclusive one without waiting: false while another process holds it.
bool TryEngineLockExclusive(int fd);
// Back to shared (waiting for nobody: this process holds it).
void ShareEngineLock(int fd);

// Installs the engine carried as `entry` of `reader` as `dir`, reading its compressed stream in
// pieces and checking the entry's checksum at the end: a damaged or cut resource installs nothing.
// When another start installed it first, that folder stays.
bool InstallEngine(const ResourceReader& reader, const ResourceEntry& entry, const EngineHeader& header,
                   const std::filesystem::path& dir, std::string& error);

// Replaces the engine at `dir` (one that did not pass the registration check) by the carried one.
// The caller holds the lock exclusively.
bool ReinstallEngine(const ResourceReader& reader, const ResourceEntry& entry, const EngineHeader& header,
                     const std::filesystem::path& dir, std::string& error);

// The registration child's work: checks the size and CRC-32 of every file in the file list,
// then writes the manifest. False with `error` naming the first file that does not match.
bool RegisterEngine(const std::filesystem::path& dir, std::string& error);

}  // namespace lf::projector
